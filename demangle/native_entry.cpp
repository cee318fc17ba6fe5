// The native decoder's entry: names copied unchanged, compressed names,
// special names and the dispatch to the name decoders.
#include "demangle/decoder.h"
#include "demangle/native_decoder.h"

#include <cstring>

namespace ofs {

// <length> ::= <decimal digits>   (the count of characters that follow;
//              the readable input ends after them)
const char* decode_native_length_prefix(native_decode_control_block& c, const char* p, std::uint32_t* length,
                                        const char** saved_end) {
    bool clipped = false;
    std::size_t digits = 0;
    const char* after = decode_read_length(c.head, p, length, &clipped, &digits);
    if (digits == 0) {
        native_fail(c);
        *length = 0;
        *saved_end = c.head.input_end;
        return p;
    }
    if (clipped) native_fail(c);
    *saved_end = c.head.input_end;
    c.head.input_end = after + *length;
    return after;
}

// <number> ::= <decimal digits>
const char* decode_native_number(native_decode_control_block& c, const char* p, std::uint32_t* value) {
    std::size_t digits = 0;
    p = decode_read_decimal(c.head, p, value, &digits);
    if (digits == 0) native_fail(c);
    return p;
}

// <delimited number> ::= _ <digits> _ | <digit> <digit> _ | <digit>
const char* decode_native_delimited_number(native_decode_control_block& c, const char* p, std::uint32_t* value) {
    *value = 0;
    if (native_at(c, p) == '_') {
        std::size_t digits = 0;
        const char* after = decode_read_decimal(c.head, p + 1, value, &digits);
        if (digits == 0) {
            native_fail(c);
            return p + 1;
        }
        if (native_at(c, after) != '_') {
            native_fail(c);
            return after;
        }
        return after + 1;
    }
    const char d0 = native_at(c, p), d1 = native_at(c, p, 1);
    if (decode_is_digit(d0) && decode_is_digit(d1) && native_at(c, p, 2) == '_') {
        *value = static_cast<std::uint32_t>((d0 - '0') * 10 + (d1 - '0'));
        return p + 3;
    }
    if (decode_is_digit(d0)) {
        *value = static_cast<std::uint32_t>(d0 - '0');
        return p + 1;
    }
    native_fail(c);
    return p;
}

// A lookahead that consumes nothing and reports no failure. After the digits it wants either a
// letter with a "__" somewhere later in the readable input, as in "3foo__Fv", or "__U" followed by
// one of four kind letters.
bool is_native_mangled_name(native_decode_control_block& c, const char* p) {
    if (!decode_is_digit(native_at(c, p))) return false;
    while (decode_is_digit(native_at(c, p))) ++p;
    const char ch = native_at(c, p);
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
        for (const char* q = p + 1; native_at(c, q) != '\0'; ++q)
            if (native_at(c, q) == '_' && native_at(c, q, 1) == '_') return true;
        return false;
    }
    if (native_starts(c, p, "__U")) {
        const char kind = native_at(c, p, 3);
        return kind == 'd' || kind == 'l' || kind == 'm' || kind == 't';
    }
    return false;
}

namespace {

// <compressed count> ::= <digits> __
// The count of a compressed name, refused beyond native_cpr_limit. Returns
// the position after its "__", or null (a failure).
const char* read_compressed_count(native_decode_control_block& c, const char* p, std::size_t* count) {
    if (!decode_is_digit(native_at(c, p))) {
        native_fail(c);
        return nullptr;
    }
    std::size_t n = 0;
    for (char ch; decode_is_digit(ch = native_at(c, p)); ++p) {
        n = n * 10 + static_cast<std::size_t>(ch - '0');
        if (n > native_cpr_limit) {
            native_fail(c);
            return nullptr;
        }
    }
    if (!native_starts(c, p, "__")) {
        native_fail(c);
        return nullptr;
    }
    *count = n;
    return p + 2;
}

// <back copy> ::= J <number> J
// Appends to the `*len` bytes of `area` expanded so far (of `n` in all) the
// length-prefixed name expanded at offset <number>: its length digits and
// that many characters, all within what has been expanded. Returns the
// position after the closing 'J', or null (a failure).
const char* expand_back_copy(native_decode_control_block& c, const char* p, char* area, std::size_t* len,
                             std::size_t n) {
    decode_control_head& h = c.head;
    std::uint32_t k = 0;
    std::size_t digits = 0;
    const char* after = decode_read_decimal(h, p + 1, &k, &digits);
    if (digits == 0 || native_at(c, after) != 'J' || k >= *len || !decode_is_digit(area[k])) {
        native_fail(c);
        return nullptr;
    }
    std::size_t at = k, m = 0;
    while (at < *len && decode_is_digit(area[at])) {
        m = m * 10 + static_cast<std::size_t>(area[at] - '0');
        ++at;
        if (m > *len - at) {
            native_fail(c);
            return nullptr;
        }
    }
    const std::size_t count = (at - k) + m;
    if (count > n - *len || !decode_charge(h, count)) {
        native_fail(c);
        return nullptr;
    }
    std::memcpy(area + *len, area + k, count);
    *len += count;
    return after + 1;
}

// <compressed name> ::= __CPR <compressed count> (JJ | <back copy> | <character>)*
// Expands "__CPR<N>__<text>" into the last N + 1 bytes of the output buffer,
// which the decoded text then never reaches ("JJ" stands for a 'J'). Only
// bytes already expanded are ever read back, so the result never depends on
// what the buffer held before. Returns the expansion, or null when it failed
// or did not fit.
const char* expand_compressed_name(native_decode_control_block& c, const char* p) {
    decode_control_head& h = c.head;
    std::size_t n = 0;
    p = read_compressed_count(c, p, &n);
    if (p == nullptr) return nullptr;
    c.cpr_len = n;
    if (n + 1 >= h.out_size) {
        h.overflow = 1;
        return nullptr;
    }
    char* area = h.out + (h.out_size - (n + 1));
    h.out_size -= n + 1;

    std::size_t len = 0;
    while (native_at(c, p) != '\0') {
        if (native_at(c, p) != 'J') {
            if (len >= n) break;
            area[len++] = native_at(c, p);
            ++p;
            continue;
        }
        if (native_at(c, p, 1) == 'J') {
            if (len >= n) break;
            area[len++] = 'J';
            p += 2;
            continue;
        }
        p = expand_back_copy(c, p, area, &len, n);
        if (p == nullptr) return nullptr;
    }
    if (native_at(c, p) != '\0' || len != n) {
        native_fail(c);
        return nullptr;
    }
    area[n] = '\0';
    h.input_end = area + n;
    return area;
}

// Chooses which decoder reads the text behind the prefix and what is printed around it.
enum class special_kind { vtbl, function, ifunc, target, type, surrogate };

struct special_name {
    const char* prefix;
    const char* text;
    special_kind kind;
};

// No prefix in the table is the beginning of another, so at most one row matches and the order of
// rows does not matter. A new row has to keep this, or be placed with care.
constexpr special_name special_names[] = {
    {"__vtbl__", "virtual function table for ", special_kind::vtbl},
    {"__CBI__", "can-be-instantiated flag for ", special_kind::function},
    {"__DNI__", "do-not-instantiate flag for ", special_kind::function},
    {"__TIR__", "template-instantiation-request flag for ", special_kind::function},
    {"__LSG__", "initialization guard variable for ", special_kind::function},
    {"__THI__", "thread_local initialization routine for ", special_kind::function},
    {"__IFV__", "ifunc variable for ", special_kind::ifunc},
    {"__RES__", "resolver function for ", special_kind::ifunc},
    {"__IFC__", "ifunc function for ", special_kind::function},
    {"__TGT__", "", special_kind::target},
    {"__TWR__", "thread_local wrapper for ", special_kind::function},
    {"__TID_", "type identifier for ", special_kind::type},
    {"__T_", "typeinfo for ", special_kind::type},
    {"__VFE__", "surrogate in class ", special_kind::surrogate},
};

// <special name> ::= <special prefix> <name>   (__vtbl__, __STF__, __LSG__ and the
//                    others of the table)
// A special name at `s`: its end, or null when none matches.
const char* decode_special_name(native_decode_control_block& c, const char* s) {
    for (const special_name& row : special_names) {
        if (!native_starts(c, s, row.prefix)) continue;
        const char* p = s + std::strlen(row.prefix);
        native_emit(c, row.text);
        switch (row.kind) {
        case special_kind::vtbl:
            p = decode_native_full_name(c, p);
            // Further names joined by "__" are appended with " in ", so two names A and B print as
            // "A in B". The error test stops the loop after a failed name.
            while (c.head.error == 0 && native_starts(c, p, "__")) {
                native_emit(c, " in ");
                p = decode_native_full_name(c, p + 2);
            }
            return p;
        case special_kind::function: return decode_native_function_name(c, p, 0, false);
        case special_kind::ifunc:
            // The second prefix adds its own words to those already printed, as in "resolver
            // function for ifunc function for ".
            if (native_starts(c, p, "__IFC__")) {
                native_emit(c, "ifunc function for ");
                p += 7;
            }
            return decode_native_function_name(c, p, 0, false);
        case special_kind::target: {
            // The target text comes before the function name in the input but is printed after it,
            // so its bounds `target` and `q` are kept until the name has been decoded.
            const char* target = p;
            const char* q = p;
            while (native_at(c, q) != '\0' && !native_starts(c, q, "__")) ++q;
            // Fails both when no "__" closes the target text and when nothing follows that "__".
            if (native_at(c, q) == '\0' || native_at(c, q, 2) == '\0') {
                native_fail(c);
                return q;
            }
            const char* end = decode_native_function_name(c, q + 2, 0, false);
            native_emit(c, " __attribute__((target(");
            for (const char* t = target; t < q; ++t) native_emit_char(c, *t);
            native_emit(c, ")))");
            return end;
        }
        case special_kind::type: return decode_native_type(c, p);
        case special_kind::surrogate:
            // The class comes first as a type, then "__", then the function it is a surrogate for.
            p = decode_native_type(c, p);
            if (!native_starts(c, p, "__")) {
                native_fail(c);
                return p;
            }
            native_emit(c, " for ");
            return decode_native_function_name(c, p + 2, 0, false);
        }
    }
    return nullptr;
}

// <mangled name> ::= __ <qualified name> | __STV__ <identifier> __ ... | __ <digits> ...
//                ::= <function name>   (<simple name> when not decoded in full)
// The forms tried when no special name applies. Returns the stop position.
const char* decode_plain_name(native_decode_control_block& c, const char* s, bool full_decode) {
    if (native_starts(c, s, "__Q") || (native_starts(c, s, "__") && is_native_mangled_name(c, s + 2))) {
        if (native_at(c, s, 2) == 'Q') return decode_native_qualified_name(c, s + 2, false, nullptr, false);
        return decode_native_name_component(c, s + 2, false, nullptr);
    }
    if (native_starts(c, s, "__STV__")) {
        const char* p = s + 7;
        const char* q = p;
        for (; native_at(c, q) != '\0'; ++q) {
            if (q != p && native_at(c, q) == '_' && native_at(c, q, 1) == '_') break;
            native_emit_char(c, native_at(c, q));
        }
        if (native_at(c, q) == '\0') {
            native_fail(c);
            return q;
        }
        return c.head.input_end;  // the rest of the name is ignored
    }
    if (native_starts(c, s, "__") && decode_is_digit(native_at(c, s, 2))) {
        const char* p = s + 2;
        while (decode_is_digit(native_at(c, p))) ++p;
        const char ch = native_at(c, p);
        const char* from = nullptr;
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
            from = p;
        } else if (ch == '_' && decode_is_digit(native_at(c, p, 1))) {
            const char* q = p + 1;
            while (decode_is_digit(native_at(c, q))) ++q;
            if (native_at(c, q) == '_') from = q + 1;
        }
        if (from == nullptr) {
            native_fail(c);
            return p;
        }
        for (; native_at(c, from) != '\0'; ++from) native_emit_char(c, native_at(c, from));
        return from;
    }
    if (full_decode) return decode_native_function_name(c, s, 0, false);
    const char* end = decode_native_simple_name(c, s, 0, true, nullptr, nullptr, nullptr, nullptr);
    if (native_starts(c, end, "__")) return c.head.input_end;
    return end;
}

}  // namespace

void decode_native_name(char* name, char* out, std::size_t out_size, std::uint32_t* error, std::uint32_t* overflow,
                        std::size_t* required_size, int full_decode) {
    native_decode_control_block c{};
    decode_head_init(c.head, out, out_size, name + std::strlen(name), native_work_limit);
    const char* stop = c.head.input_end;

    const char* test = name;
    if (std::strncmp(name, "__Q", 3) != 0)
        while (*test == '_') ++test;
    if (std::strstr(test, "__") == nullptr) {
        native_emit(c, name);
    } else {
        const char* s = name;
        bool go_on = true;
        if (std::strncmp(name, "__CPR", 5) == 0) {
            s = expand_compressed_name(c, name + 5);
            go_on = s != nullptr;
        }
        if (go_on) {
            const char* special = full_decode != 0 ? decode_special_name(c, s) : nullptr;
            stop = special != nullptr ? special : decode_plain_name(c, s, full_decode != 0);
        }
    }

    decode_control_head& h = c.head;
    const std::size_t extra = c.cpr_len != 0 ? c.cpr_len + 1 : 0;
    if (h.exhausted != 0) {
        // Over the limits: no buffer size would help.
        *error = 1;
        *overflow = 0;
        *required_size = h.out_len + 1 + extra;
        return;
    }
    if (h.overflow != 0 || h.out_len >= h.out_size) {
        *error = 1;
        *overflow = 1;
        *required_size = h.out_len + 1 + extra;
        return;
    }
    h.out[h.out_len] = '\0';
    *error = (h.error != 0 || decode_peek(h, stop) != '\0') ? 1 : 0;
    *overflow = 0;
    *required_size = h.out_len + 1 + extra;
}

}  // namespace ofs
