#include "demangle/demangler.h"

#include "demangle/decode_driver.h"
#include "fileio/string_pool.h"

#include <cstring>
#include <string>

namespace ofs {

// Decoding takes no lock: the decoders keep their state in per-call control
// records and the driver's buffers belong to the calling thread, so front
// ends of different files (each with its own pool) decode in parallel.

Cofs_demangler::Cofs_demangler() = default;
Cofs_demangler::Cofs_demangler(const Cofs_demangler&) = default;
Cofs_demangler& Cofs_demangler::operator=(const Cofs_demangler&) = default;
Cofs_demangler::~Cofs_demangler() = default;

Cofs_demangler_impl::Cofs_demangler_impl(Cofs_string_pool* string_pool)
    : ia64_mode(false), pool(string_pool), own_pool(nullptr) {}

Cofs_demangler_impl::Cofs_demangler_impl(Cofs_string_pool_impl* string_pool)
    : ia64_mode(false), pool(string_pool), own_pool(string_pool) {}

Cofs_demangler_impl::~Cofs_demangler_impl() = default;

void Cofs_demangler_impl::set_ia64_mode(bool on) { ia64_mode = on; }

Cofs_string Cofs_demangler_impl::intern(const char* text, std::size_t length) {
    if (own_pool != nullptr) return own_pool->intern(text, length);
    return pool != nullptr ? pool->intern(text) : Cofs_string();
}

Cofs_string& Cofs_demangler_impl::demangle(Cofs_string& out, const char* name, bool full_decode, unsigned max_len) {
    out = Cofs_string();
    if (name == nullptr) return out;
    std::size_t length = std::strlen(name);
    // The limit applies to the stored name, before anything is stripped.
    if (max_len != 0 && length >= max_len) return out;
    try {
        const bool ia64 = ia64_mode;
        if (!ia64 && (name[0] == '_' || name[0] == '$')) {
            ++name;
            --length;
        }

        // A name outside the IA-64 scheme is its own text; in the native
        // scheme every name goes to the decoder.
        const char* decoded = name;
        std::size_t decoded_length = length;
        if (!ia64 || (name[0] == '_' && name[1] == 'Z'))
            decoded = decode_symbol_name(name, length, full_decode,
                                         ia64 ? Cofs_decode_scheme::ia64 : Cofs_decode_scheme::native, &decoded_length);
        if (decoded == nullptr) return out;
        // Only a native text that ends in a bracketed group with a '=' in it
        // can hold a " [with ...]" clause; any other text is interned as it is.
        if (!ia64 && decoded_length != 0 && decoded[decoded_length - 1] == ']' &&
            std::memchr(decoded, '=', decoded_length) != nullptr) {
            std::string text(decoded, decoded_length);
            expand_with_clause(text);
            out = intern(text.c_str(), text.size());
            return out;
        }
        // The text lies in the thread's own buffer until its next decoding.
        out = intern(decoded, decoded_length);
    } catch (...) {
        // Out of memory: no text.
        out = Cofs_string();
    }
    return out;
}

}  // namespace ofs
