#include "demangle/decode_driver.h"

#include "demangle/decoder.h"
#include "demangle/native_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ofs {

namespace {

// The largest buffer a decoder may ask for: the longest text a decoding may
// produce, its NUL, and the area a native compressed name expands into. A
// decoder asking for more is refused (the name is then handed back unchanged).
constexpr std::size_t max_output_size = decode_output_limit + 1 + native_cpr_limit + 1;

// The characters a clause expansion may visit: this many per character of
// the text, and this many more.
constexpr std::size_t clause_work_factor = 16;
constexpr std::size_t clause_work_floor = std::size_t(1) << 20;

struct decode_output_buffer {
    std::size_t size = 512;
    char* buffer = nullptr;

    ~decode_output_buffer() { std::free(buffer); }

    bool grow_to(std::size_t new_size) {
        char* grown = static_cast<char*>(std::realloc(buffer, new_size));
        if (grown == nullptr) return false;
        buffer = grown;
        size = new_size;
        return true;
    }
};

// The thread's working copy of the name being decoded, kept at its largest
// size so far: a decoding then costs no heap allocation at all.
struct decode_working_copy {
    std::size_t size = 0;
    char* buffer = nullptr;

    ~decode_working_copy() { std::free(buffer); }

    // Room for `length` characters, the NUL and the extra zero byte.
    bool reserve(std::size_t length) {
        if (length <= size - 2 && buffer != nullptr) return true;
        std::size_t new_size = size < 256 ? 256 : size;
        while (new_size < length + 2) new_size *= 2;
        char* grown = static_cast<char*>(std::realloc(buffer, new_size));
        if (grown == nullptr) return false;
        buffer = grown;
        size = new_size;
        return true;
    }
};

// Both buffers of a thread in one thread-local object, reached once per
// decoding: the library is position independent, so every access to a
// thread-local object is a call into the dynamic linker (and a check that
// the object is constructed), several per name if each use reached it.
struct decode_thread_buffers {
    decode_output_buffer output;
    decode_working_copy working;
};

thread_local decode_thread_buffers thread_buffers;

}  // namespace

const char* decode_symbol_name(const char* name, bool full_decode, Cofs_decode_scheme scheme) {
    std::size_t text_length = 0;
    return decode_symbol_name(name, std::strlen(name), full_decode, scheme, &text_length);
}

const char* decode_symbol_name(const char* name, std::size_t length, bool full_decode, Cofs_decode_scheme scheme,
                               std::size_t* text_length) {
    decode_thread_buffers& buffers = thread_buffers;
    decode_output_buffer& output = buffers.output;
    decode_working_copy& working = buffers.working;
    if (output.buffer == nullptr) {
        output.buffer = static_cast<char*>(std::malloc(output.size));
        if (output.buffer == nullptr) return nullptr;
    }
    if (!working.reserve(length)) return nullptr;

    std::uint32_t error = 1;
    std::size_t required = 0;
    for (;;) {
        // The decoders never see the caller's text: each run gets a fresh
        // copy, its NUL and one more zero byte that a decoder may look at.
        std::memcpy(working.buffer, name, length);
        working.buffer[length] = '\0';
        working.buffer[length + 1] = '\0';

        std::uint32_t overflow = 0;
        required = 0;
        switch (scheme) {
        case Cofs_decode_scheme::native:
            decode_native_name(working.buffer, output.buffer, output.size, &error, &overflow, &required,
                               full_decode ? 1 : 0);
            break;
        case Cofs_decode_scheme::ia64:
            decode_ia64_name(working.buffer, length, output.buffer, output.size, &error, &overflow, &required,
                             full_decode ? 1 : 0);
            break;
        }
        if (error == 0 || overflow == 0) break;
        // Every retry must make the buffer strictly larger, or the loop
        // would not end; a decoder that asks otherwise has failed.
        if (required <= output.size || required > max_output_size || !output.grow_to(required)) {
            error = 1;
            break;
        }
    }

    if (error == 0 && output.buffer[0] != '\0') {
        // The IA-64 decoder asks for exactly its text and the NUL; the
        // native one may ask for more (room for a compressed name).
        *text_length = scheme == Cofs_decode_scheme::ia64 ? required - 1 : std::strlen(output.buffer);
        return output.buffer;
    }

    if (length >= output.size && !output.grow_to(length + 1)) return nullptr;
    std::memcpy(output.buffer, name, length + 1);
    *text_length = length;
    return output.buffer;
}

std::size_t decode_thread_buffer_size() {
    const decode_output_buffer& output = thread_buffers.output;
    return output.buffer != nullptr ? output.size : 0;
}

void expand_with_clause(std::string& text) {
    static constexpr char value_delimiters[] = ",]";

    if (text.empty() || text.back() != ']' || text.find('=') == std::string::npos) return;
    const std::size_t open = text.rfind('[');
    if (open == std::string::npos || open == 0) return;

    // Each entry searches and rewrites the text before the clause, so a
    // clause of many entries over a long text costs their product. The
    // characters visited are counted against a multiple of the text's
    // length; a clause that would pass it is left as printed. Real clauses
    // cost a small fraction of it.
    const std::size_t budget = clause_work_factor * text.size() + clause_work_floor;
    std::size_t spent = 0;

    // The character before the '[' (the blank of " [with") goes with the clause.
    std::string result = text.substr(0, open - 1);
    for (std::size_t eq = text.find('=', open); eq != std::string::npos; eq = text.find('=', eq + 1)) {
        const std::size_t blank = text.rfind(' ', eq);
        const std::size_t name_start = blank == std::string::npos ? 0 : blank + 1;
        const std::size_t name_len = eq - name_start;
        std::size_t value_end = text.find_first_of(value_delimiters, eq + 1);
        if (value_end == std::string::npos) value_end = text.size();
        spent += name_len + (value_end - eq) + result.size();
        if (spent > budget) return;
        if (name_len == 0) continue;
        const std::size_t at = result.find(text.data() + name_start, 0, name_len);
        if (at != std::string::npos) result.replace(at, name_len, text, eq + 1, value_end - eq - 1);
    }
    text = std::move(result);
}

}  // namespace ofs
