#include "demangle/demangler.h"

#include "demangle/decode_driver.h"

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
    : ia64_mode(false), pool(string_pool) {}

Cofs_demangler_impl::~Cofs_demangler_impl() = default;

void Cofs_demangler_impl::set_ia64_mode(bool on) { ia64_mode = on; }

Cofs_string& Cofs_demangler_impl::demangle(Cofs_string& out, const char* name, bool full_decode,
                                           unsigned max_len) {
    out = Cofs_string();
    if (name == nullptr) return out;
    // The limit applies to the stored name, before anything is stripped.
    if (max_len != 0 && std::strlen(name) >= max_len) return out;
    try {
        const bool ia64 = ia64_mode;
        if (!ia64 && (name[0] == '_' || name[0] == '$')) ++name;

        const char* decoded = name;
        if (!ia64 || std::strncmp(name, "_Z", 2) == 0)
            decoded = decode_symbol_name(
                name, full_decode, ia64 ? Cofs_decode_scheme::ia64 : Cofs_decode_scheme::native);
        if (decoded == nullptr) return out;
        if (!ia64) {
            // Only a text that ends in a bracketed group with a '=' in it can
            // hold a " [with ...]" clause; any other text is interned as it is.
            const std::size_t length = std::strlen(decoded);
            if (length != 0 && decoded[length - 1] == ']' &&
                std::memchr(decoded, '=', length) != nullptr) {
                std::string text(decoded, length);
                expand_with_clause(text);
                out = pool != nullptr ? pool->intern(text.c_str()) : Cofs_string();
                return out;
            }
        }
        // The text lies in the thread's own buffer until its next decoding.
        out = pool != nullptr ? pool->intern(decoded) : Cofs_string();
    } catch (...) {
        // Out of memory: no text.
        out = Cofs_string();
    }
    return out;
}

}  // namespace ofs
