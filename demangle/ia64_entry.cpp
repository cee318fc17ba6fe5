// IA-64 decoder: output rule, number reader, the entry with its two attempts,
// and the two passes over an encoding.
#include "demangle/ia64_decoder.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace ofs {

void decode_ia64_print_cv_qualifiers(ia64_decode_control_block& c, std::uint32_t cv, int trailing_blank) {
    static const char* const words[3] = {"const", "volatile", "restrict"};
    bool any = false;
    for (int bit = 0; bit < 3; ++bit) {
        if ((cv & (1u << bit)) == 0) continue;
        if (any) ia64_emit_char(c, ' ');
        ia64_emit_string(c, words[bit]);
        any = true;
    }
    if (any && trailing_blank) ia64_emit_char(c, ' ');
}

void decode_ia64_emit_slow(ia64_decode_control_block& c, const char* s, size_t n) {
    if (c.suppress == 0 && c.overflow == 0 && c.exhausted == 0 && c.out_len + n >= c.out_size &&
        c.out_len + n <= decode_output_limit) {
        // `s` may be a remembered text inside the buffer being replaced.
        const bool inside = c.out != nullptr && std::less_equal<const char*>()(c.out, s) &&
                            std::less<const char*>()(s, c.out + c.out_size);
        const size_t from = inside ? static_cast<size_t>(s - c.out) : 0;
        size_t size = c.out_size < 1024 ? 1024 : c.out_size;
        while (size <= c.out_len + n) size *= 2;
        if (size > decode_output_limit + 1) size = decode_output_limit + 1;
        std::unique_ptr<char[]> grown(new (std::nothrow) char[size]);
        if (!grown) {
            // No memory for the text: the name does not decode.
            c.fail();
            return;
        }
        if (c.out_len != 0) std::memcpy(grown.get(), c.out, c.out_len);
        c.own_out = std::move(grown);
        c.out = c.own_out.get();
        c.out_size = size;
        if (inside) s = c.out + from;
    }
    for (size_t i = 0; i < n; ++i) decode_emit_char(c, s[i]);
}

namespace {

// Decimal digits of `v`, written backwards so that they end at `end`;
// returns where they start. Instances and template parameters print a
// number in most names, and a formatted print costs ten times this.
char* decimal_digits(char* end, std::uint32_t v) {
    do {
        *--end = static_cast<char>('0' + v % 10u);
        v /= 10u;
    } while (v != 0);
    return end;
}

}  // namespace

void ia64_emit_signed(ia64_decode_control_block& c, std::int32_t v) {
    char text[16];
    char* const end = text + sizeof text;
    // The magnitude in unsigned arithmetic, so that INT32_MIN needs no care.
    const std::uint32_t magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    char* begin = decimal_digits(end, magnitude);
    if (v < 0) *--begin = '-';
    ia64_emit_chars(c, begin, static_cast<size_t>(end - begin));
}

void ia64_emit_unsigned(ia64_decode_control_block& c, std::uint32_t v) {
    char text[16];
    char* const end = text + sizeof text;
    const char* begin = decimal_digits(end, v);
    ia64_emit_chars(c, begin, static_cast<size_t>(end - begin));
}

// <number> ::= [n] <non-negative decimal integer>
// An optional 'n' and decimal digits; the value wraps in 32 bits as the
// shared `decode_read_signed` does (unsigned arithmetic, so the wrap is
// defined), read here in one loop because every source name starts with one.
const char* decode_ia64_number(ia64_decode_control_block& c, const char* p, std::int32_t* value) {
    const char* q = p;
    const char* end = c.input_end;
    if (c.exhausted == 0 && q < end && *q == 'n') ++q;
    const char* digits = q;
    std::uint32_t v = 0;
    if (c.exhausted == 0) {
        while (q < end && ia64_is_digit(*q)) {
            v = v * 10u + static_cast<std::uint32_t>(*q - '0');
            ++q;
        }
    }
    c.charge(static_cast<size_t>(q - p) + 1);
    if (c.exhausted != 0 || q == digits) {
        c.fail();
        *value = 0;
        return q;
    }
    if (digits != p) v = 0u - v;
    *value = v <= 0x7FFFFFFFu ? static_cast<std::int32_t>(v) : -static_cast<std::int32_t>(~v) - 1;
    return q;
}

bool ia64_at_list_end(ia64_decode_control_block& c, const char* p) {
    char ch = c.at(p);
    return ch == 'E' || ch == '\0' || ((ch == 'R' || ch == 'O') && c.at(p, 1) == 'E');
}

// <bare-function-type> ::= <signature type>+   (v alone: none; z: ...)
// Parameter types of a function, printed (subject to `suppress`) and
// separated by ", ". "v" alone is no parameter; 'z' is "..." and must be last.
const char* decode_ia64_parameter_list(ia64_decode_control_block& c, const char* p) {
    if (ia64_at_list_end(c, p)) {
        c.fail();
        return p;
    }
    if (c.at(p) == 'v' && ia64_at_list_end(c, p + 1)) return p + 1;
    for (;;) {
        if (c.at(p) == 'z') {
            ia64_emit_literal(c, "...");
            ++p;
            if (!ia64_at_list_end(c, p)) c.fail();
            return p;
        }
        p = decode_ia64_type(c, p, 1, 0);
        if (c.error || ia64_at_list_end(c, p)) return p;
        ia64_emit_literal(c, ", ");
    }
}

namespace {

void emit_structor_suffix(ia64_decode_control_block& c, char code) {
    switch (code) {
    case ' ':
    case '1':
    case '7': return;
    case '0': ia64_emit_literal(c, " [deleting]"); return;
    case '2': ia64_emit_literal(c, " [subobject]"); return;
    case '3': ia64_emit_literal(c, " [allocating]"); return;
    case '8': ia64_emit_literal(c, " [static]"); return;
    case '9': ia64_emit_literal(c, " [delegation]"); return;
    default: c.fail(); return;
    }
}

}  // namespace

// The mangled text gives the name first and the return type after it; the
// text shows the return type first. One pass decodes the encoding in mangled
// order (which is also the order in which substitution candidates must be
// recorded), printing the name and then the return type, and then swaps the
// two pieces in the buffer. The buffer holds exactly the `out_len`
// characters printed so far (it grows with the text), so the swap is a
// rotation of its tail.
namespace {

// Moves the return type [type, end) in front of the name [name, type), in
// pieces of up to 128 characters: each piece goes through a small stack
// copy while the name moves past it with one block move. A short type (the
// usual case) is one piece; a rotation character by character costs several
// times that.
void rotate_return_type(char* name, char* type, char* end) {
    char held[128];
    while (type != end) {
        const size_t piece = std::min(static_cast<size_t>(end - type), sizeof held);
        std::memcpy(held, type, piece);
        std::memmove(name + piece, name, static_cast<size_t>(type - name));
        std::memcpy(name, held, piece);
        name += piece;
        type += piece;
    }
}

}  // namespace

// <encoding> ::= <function name> <bare-function-type>
//          ::= <data name>
const char* decode_ia64_encoding(ia64_decode_control_block& c, const char* p, int full_decode) {
    Ia64_level level(c);
    if (c.error) return p;
    const size_t name_start = c.out_len;
    ia64_name_info info;
    p = decode_ia64_entity_name(c, p, &info, ia64_name_printed);
    if (c.error) return p;

    char ch = c.at(p);
    if (ch != '\0' && ch != 'E') {
        if (ch == 'Q') {
            ia64_emit_literal(c, " [overriding ");
            ia64_name_info overridden;
            p = decode_ia64_entity_name(c, p + 1, &overridden, ia64_name_printed);
            ia64_emit_literal(c, "] ");
            if (c.error) return p;
        }
        if (info.no_return_type == 0) {
            const size_t type_start = c.out_len;
            {
                Ia64_raise quiet(c.suppress, !full_decode);
                p = decode_ia64_type(c, p, 1, 0);
                ia64_emit_char(c, ' ');
            }
            if (c.error) return p;
            if (c.overflow == 0 && c.out_len != type_start) {
                rotate_return_type(c.out + name_start, c.out + type_start, c.out + c.out_len);
                decode_ia64_shift_memos(c, name_start, type_start, c.out_len);
            }
        }
        {
            Ia64_raise quiet(c.suppress, !full_decode);
            ia64_emit_char(c, '(');
            p = decode_ia64_parameter_list(c, p);
            ia64_emit_char(c, ')');
        }
        if (c.error) return p;
        if (info.cv_qualifiers != 0) {
            ia64_emit_char(c, ' ');
            decode_ia64_cv_qualifiers(c, info.cv_qualifiers, 0);
        }
        if (info.ref_qualifier != 0) ia64_emit_string(c, info.ref_qualifier == 1 ? " &" : " &&");
    }
    emit_structor_suffix(c, info.structor_code);
    return p;
}

// <encoding> ::= <special-name>
//          ::= <function name> <bare-function-type> | <data name>
const char* decode_ia64_nested_encoding(ia64_decode_control_block& c, const char* p, int full_decode) {
    if (c.error) return p;
    char ch = c.at(p);
    if (ch == 'T' || (ch == 'G' && c.at(p, 1) == 'V')) return decode_ia64_special_name(c, p);
    return decode_ia64_encoding(c, p, full_decode);
}

namespace {

// <mangled-name> ::= _Z <encoding>
// (anything else is read as a <type>)
// One attempt over the whole name; returns the end position.
const char* decode_attempt(ia64_decode_control_block& c, const char* name, int full_decode) {
    c.out_len = 0;
    c.error = 0;
    c.overflow = 0;
    c.suppress = 0;
    c.no_substitution = 0;
    c.conversion_seen = 0;
    c.substitutions.count = 0;
    if (c.at(name) == '_' && c.at(name, 1) == 'Z') {
        const char* p = name + 2;
        return decode_ia64_nested_encoding(c, p, full_decode);
    }
    const char* end = decode_ia64_type_prefix(c, name, 0, 0, 0, 1);
    decode_ia64_type_suffix(c, name, 0, 0);
    return end;
}

}  // namespace

void decode_ia64_name(char* name, char* out, size_t out_size, std::uint32_t* error_out, std::uint32_t* overflow_out,
                      size_t* required_out, int full_decode) {
    decode_ia64_name(name, std::strlen(name), out, out_size, error_out, overflow_out, required_out, full_decode);
}

void decode_ia64_name(char* name, size_t length, char* out, size_t out_size, std::uint32_t* error_out,
                      std::uint32_t* overflow_out, size_t* required_out, int full_decode) {
    ia64_decode_control_block c;
    // The printing fast paths compare against the buffer's size alone, so a
    // buffer larger than any text may be is used only up to that bound: a text
    // that reaches it takes the shared output rule, which fails the decoding.
    decode_head_init(c, out, std::min(out_size, decode_output_limit + 1), name + length);
    c.fail_counter = &c.no_substitution;
    c.caller_out = out;
    c.caller_size = out_size;
    // The table starts in the record, without a first call to grow it.
    c.substitutions.entries = c.substitutions.inline_entries;
    c.substitutions.capacity = ia64_inline_substitutions;

    const char* end = decode_attempt(c, name, full_decode);
    if (c.error && c.conversion_seen && c.exhausted == 0) {
        // The alternate reading of a conversion operator's type: template
        // arguments may follow its template parameter. It spends what is left
        // of the one budget of this decoding; a first reading that used it up
        // leaves nothing to try again with.
        c.alternate_conversion = 1;
        decode_ia64_release_substitutions(c);
        end = decode_attempt(c, name, full_decode);
    }

    // Characters left over after a complete name make the decoding fail.
    if (c.error == 0 && c.at(end) != '\0') c.fail();
    if (c.error) {
        // A name that does not decode fails whatever the buffer; asking the
        // driver for a larger one would only repeat the failure.
        c.overflow = 0;
    } else if (c.out_len >= c.caller_size) {
        // The text and its NUL do not fit: the caller's buffer gets the
        // beginning of the text, cut and terminated.
        c.error = 1;
        c.overflow = 1;
        if (c.caller_size != 0) {
            if (c.out != c.caller_out) std::memcpy(c.caller_out, c.out, c.caller_size - 1);
            c.caller_out[c.caller_size - 1] = '\0';
        }
    } else {
        if (c.out != c.caller_out) std::memcpy(c.caller_out, c.out, c.out_len);
        c.caller_out[c.out_len] = '\0';
    }
    decode_ia64_release_substitutions(c);
    *error_out = c.error;
    *overflow_out = c.overflow;
    *required_out = c.out_len + 1;
}

}  // namespace ofs
