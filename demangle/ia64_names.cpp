// IA-64 decoder: names (nested, unscoped, local, source names, unnamed types
// and closures, constructors and destructors, ABI tags).
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "demangle/ia64_decoder.h"

namespace ofs {

namespace {

struct Identifier_chars {
    bool ok[256] = {};
    Identifier_chars() {
        for (int ch = 'a'; ch <= 'z'; ++ch) ok[ch] = true;
        for (int ch = 'A'; ch <= 'Z'; ++ch) ok[ch] = true;
        for (int ch = '0'; ch <= '9'; ++ch) ok[ch] = true;
        ok[static_cast<unsigned char>('_')] = true;
        ok[static_cast<unsigned char>('$')] = true;
    }
};
const Identifier_chars identifier_chars;

// Letters, digits, '_' and '$' of the "C" locale.
bool is_identifier_char(char ch) { return identifier_chars.ok[static_cast<unsigned char>(ch)]; }

#if defined(__SSE2__)
constexpr size_t identifier_block = 16;
constexpr unsigned identifier_block_mask = 0xFFFFu;

// Copies sixteen characters from `from` to `to` and answers which of them
// are identifier characters (bit i for character i), as `is_identifier_char`
// decides. Bytes from 0x80 up compare below every bound (signed), so they
// are never taken for letters or digits.
inline unsigned copy_identifier_block(char* to, const char* from) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), b);
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(b, _mm_set1_epi8('9' + 1)));
    // Folding 0x20 in maps exactly the upper- and lower-case letters onto 'a'..'z'.
    const __m128i folded = _mm_or_si128(b, _mm_set1_epi8(0x20));
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
    const __m128i other = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('_')), _mm_cmpeq_epi8(b, _mm_set1_epi8('$')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(digit, letter), other)));
}
#endif

bool valid_structor(char kind, char digit) {
    if (kind == 'C') return digit == '1' || digit == '2' || digit == '3' || digit == '8' || digit == '9';
    return digit == '0' || digit == '1' || digit == '2' || digit == '7' || digit == '9';
}

// Prints a constructor's or destructor's class name again, without
// recording anything.
void reprint_plain_name(ia64_decode_control_block& c, const ia64_plain_name& last) {
    if (last.abbrev != nullptr) {
        if (*last.abbrev == '\0') c.fail();
        ia64_emit_string(c, last.abbrev);
        return;
    }
    if (last.text == nullptr) {
        c.fail();
        return;
    }
    Ia64_raise no_record(c.no_substitution);
    std::uint32_t conversion = 0;
    decode_ia64_plain_component(c, last.text, &conversion);
}

// <CV-qualifiers> ::= [r] [V] [K]
// The qualifiers of a member function, in any order, as `Ia64_cv` bits.
const char* read_cv_qualifiers(ia64_decode_control_block& c, const char* p, std::uint32_t* cv) {
    for (;;) {
        char q = c.at(p);
        if (q == 'K')
            *cv |= ia64_cv_const;
        else if (q == 'V')
            *cv |= ia64_cv_volatile;
        else if (q == 'r')
            *cv |= ia64_cv_restrict;
        else
            return p;
        ++p;
        c.charge(1);
    }
}

// <nested-name> ::= N [<CV-qualifiers>] [<ref-qualifier>] <prefix> <unqualified-name> E
// <ref-qualifier> ::= R | O
// A qualified name; `*info` learns its qualifiers, its reference qualifier,
// whether it names a constructor, destructor or conversion operator, and
// whether an encoding of it has a return type (a template's that is none).
const char* nested_name(ia64_decode_control_block& c, const char* p, ia64_name_info* info) {
    p = read_cv_qualifiers(c, p + 1, &info->cv_qualifiers);
    if (c.at(p) == 'R') {
        info->ref_qualifier = 1;
        ++p;
    } else if (c.at(p) == 'O') {
        info->ref_qualifier = 2;
        ++p;
    }
    std::uint32_t structor_or_conversion = 0, has_template_args = 0;
    char code = ' ';
    p = decode_ia64_prefix(c, p, 0, &structor_or_conversion, &has_template_args, &code, nullptr);
    if (c.at(p) != 'E') {
        c.fail();
        return p;
    }
    ++p;
    info->structor_code = code;
    info->no_return_type = (has_template_args == 0 || structor_or_conversion != 0) ? 1 : 0;
    return p;
}

}  // namespace

// <name> ::= <nested-name> | <unscoped-name> | <local-name>
//        ::= <unscoped-template-name> <template-args>
// <unscoped-template-name> ::= <unscoped-name> | <substitution>
const char* decode_ia64_entity_name(ia64_decode_control_block& c, const char* p, ia64_name_info* info, unsigned flags) {
    Ia64_level level(c);
    *info = ia64_name_info();
    if (c.error) return p;
    if (c.at(p) == 'B') {
        c.fail();
        return p;
    }
    Ia64_raise quiet(c.suppress, (flags & ia64_name_printed) == 0);
    if (c.at(p) == 'N') return nested_name(c, p, info);
    if (c.at(p) == 'Z') return decode_ia64_local_name(c, p, info);
    if (c.at(p) == 'S' && c.at(p, 1) != '\0' && c.at(p, 2) == 'I') {
        p = decode_ia64_substitution(c, p, Ia64_type_part::whole, 0, 0, 0, nullptr, nullptr);
        p = decode_ia64_template_args(c, p);
        info->no_return_type = 0;
        return p;
    }
    const char* start = p;
    const size_t text_start = c.out_len;
    p = decode_ia64_unscoped_name(c, p, info);
    if (c.error) return p;
    if (c.at(p) == 'I') {
        decode_ia64_add_printed_substitution(c, start, ia64_sub_unscoped_template, 0, 0, 0, text_start, c.out_len,
                                             nullptr);
        p = decode_ia64_template_args(c, p);
    } else {
        info->no_return_type = 1;
    }
    return p;
}

// <unqualified-name> ::= <source-name> | <unnamed-type-name> | <operator-name>
//                    ::= cv <type>   (a conversion operator)
const char* decode_ia64_plain_component(ia64_decode_control_block& c, const char* p, std::uint32_t* conversion) {
    *conversion = 0;
    char ch = c.at(p);
    if (ia64_is_digit(ch)) return decode_ia64_source_name(c, p, 0);
    if (ch == 'U' && (c.at(p, 1) == 'l' || c.at(p, 1) == 't')) return decode_ia64_unnamed_type_name(c, p);
    ia64_emit_literal(c, "operator ");
    if (ch == 'c' && c.at(p, 1) == 'v') {
        *conversion = 1;
        c.conversion_seen = 1;
        return decode_ia64_type(c, p + 2, c.alternate_conversion ? 1 : 0, 0);
    }
    ia64_operator op;
    if (!decode_ia64_operator_name(c, p, &op)) {
        c.fail();
        return p;
    }
    decode_ia64_emit_operator(c, op);
    ia64_emit_string(c, op.closing);
    return c.skip(p, static_cast<size_t>(op.code_length));
}

// <abi-tags> ::= <abi-tag>+
// <abi-tag> ::= B <source-name>
const char* decode_ia64_read_abi_tags(ia64_decode_control_block& c, const char* p) {
    bool first = true;
    while (!c.error && c.at(p) == 'B') {
        std::int32_t len = 0;
        p = decode_ia64_number(c, p + 1, &len);
        if (c.error) return p;
        if (len < 1 || c.left(p) < static_cast<size_t>(len)) {
            c.fail();
            return p;
        }
        ia64_emit_string(c, first ? "[abi:" : ",");
        ia64_emit_chars(c, p, static_cast<size_t>(len));
        p += len;
        first = false;
    }
    if (!first) ia64_emit_char(c, ']');
    return p;
}

namespace {

// <ctor-dtor-name> ::= C1 | C2 | C3 | CI1 <type> | CI2 <type> | D0 | D1 | D2
// A constructor or destructor (`ch` its letter) prints the class's last
// plain name, `last`, again: after '~' for a destructor, '!' for a
// finalizer. Its code letter goes to `*structor_code`.
const char* structor_component(ia64_decode_control_block& c, const char* p, char ch, const ia64_plain_name& last,
                               char* structor_code) {
    char digit = c.at(p, 1);
    if (ch == 'D') ia64_emit_char(c, digit == '7' ? '!' : '~');
    reprint_plain_name(c, last);
    if (!valid_structor(ch, digit)) {
        c.fail();
        return p;
    }
    *structor_code = digit;
    p = decode_ia64_abi_tags(c, p + 2);
    if (c.at(p) == 'M') ++p;
    return p;
}

// <prefix> ::= <prefix> <unqualified-name> [<abi-tags>] [M]
// One plain component of a prefix (`ch` its first character); the 'M' that
// ends a data-member prefix is skipped. `*conversion` tells a conversion
// operator.
const char* plain_prefix_component(ia64_decode_control_block& c, const char* p, char ch, std::uint32_t* conversion) {
    // The usual component, a source name, goes without the dispatch of the
    // unqualified name.
    p = ia64_is_digit(ch) ? decode_ia64_source_name(c, p, 0) : decode_ia64_plain_component(c, p, conversion);
    p = decode_ia64_abi_tags(c, p);
    if (c.at(p) == 'M') ++p;
    return p;
}

}  // namespace

// <prefix> ::= <prefix> <unqualified-name> | <template-prefix> <template-args>
//          ::= <template-param> | <decltype> | <substitution> | <prefix> <ctor-dtor-name>
// <ctor-dtor-name> ::= C1 | C2 | C3 | CI1 <type> | CI2 <type> | D0 | D1 | D2
const char* decode_ia64_prefix(ia64_decode_control_block& c, const char* p, std::uint32_t max_components,
                               std::uint32_t* structor_or_conversion, std::uint32_t* has_template_args,
                               char* structor_code, ia64_plain_name* last_name) {
    Ia64_level level(c);
    *structor_code = ' ';
    *structor_or_conversion = 0;
    *has_template_args = 0;
    ia64_plain_name last;
    const char* start = p;
    const size_t text_start = c.out_len;
    std::uint32_t walked = 0;
    while (!c.error) {
        char ch = c.at(p);
        *structor_or_conversion = 0;
        *has_template_args = 0;
        bool substituted = false;
        const char* component = p;
        if (ch == 'E' || ch == '\0') {
            c.fail();
            break;
        }
        if (ch == 'S') {
            ia64_plain_name from;
            p = decode_ia64_substitution(c, p, Ia64_type_part::whole, 0, 0, 0, &from, nullptr);
            last = from;
            substituted = true;
            if (c.at(p) == 'E') c.fail();
        } else if (ch == 'T') {
            p = decode_ia64_template_param(c, p);
        } else if (ch == 'D' && (c.at(p, 1) == 'T' || c.at(p, 1) == 't')) {
            p = decode_ia64_builtin_type(c, p, 0);
        } else if (ch == 'C' || ch == 'D') {
            *structor_or_conversion = 1;
            p = structor_component(c, p, ch, last, structor_code);
        } else {
            std::uint32_t conversion = 0;
            p = plain_prefix_component(c, p, ch, &conversion);
            if (conversion) *structor_or_conversion = 1;
            last.text = component;
            last.abbrev = nullptr;
        }
        if (c.error) break;
        if (c.at(p) == 'I') {
            if (!substituted)
                decode_ia64_add_printed_substitution(c, start, ia64_sub_template_prefix, walked, 0, 0, text_start,
                                                     c.out_len, nullptr);
            p = decode_ia64_template_args(c, p);
            *has_template_args = 1;
        }
        ++walked;
        if (c.error || c.at(p) == 'E') break;
        // A substitution is not recorded again, but a template-id made of one
        // ("SaIiE") is a new candidate: without it every later reference would
        // name the wrong component.
        if (!substituted || *has_template_args)
            decode_ia64_add_printed_substitution(c, start, ia64_sub_prefix, walked, 0, 0, text_start, c.out_len, &last);
        if (max_components != 0 && walked >= max_components) break;
        ia64_emit_literal(c, "::");
    }
    if (last_name != nullptr) *last_name = last;
    return p;
}

// <unscoped-name> ::= <unqualified-name> | St <unqualified-name>
const char* decode_ia64_unscoped_name(ia64_decode_control_block& c, const char* p, ia64_name_info* info) {
    if (c.at(p) == 'S' && c.at(p, 1) == 't') {
        ia64_emit_literal(c, "std::");
        p += 2;
    }
    std::uint32_t conversion = 0;
    p = decode_ia64_plain_component(c, p, &conversion);
    info->no_return_type = conversion ? 1 : 0;
    return decode_ia64_abi_tags(c, p);
}

// <local-name> ::= Z <function encoding> E <entity name> [<discriminator>]
//              ::= Z <function encoding> E s [<discriminator>]
//              ::= Z <function encoding> Ed [<parameter number>] _ <entity name>
const char* decode_ia64_local_name(ia64_decode_control_block& c, const char* p, ia64_name_info* info) {
    p = decode_ia64_nested_encoding(c, p + 1, 1);
    if (c.error) return p;
    if (c.at(p) != 'E') {
        c.fail();
        return p;
    }
    ++p;
    ia64_emit_literal(c, "::");
    char ch = c.at(p);
    if (ch == 's') {
        ia64_emit_literal(c, "string");
        ++p;
    } else if (ch == 'd') {
        ++p;
        std::uint32_t number = 1;
        p = decode_ia64_unnamed_index(c, p, &number);
        if (c.error) return p;
        ia64_emit_literal(c, "[default argument ");
        ia64_emit_unsigned(c, number);
        ia64_emit_literal(c, " (from end)]::");
        p = decode_ia64_entity_name(c, p, info, ia64_name_printed);
    } else {
        p = decode_ia64_entity_name(c, p, info, ia64_name_printed);
    }
    if (c.error || c.at(p) != '_') return p;
    std::int32_t value = 0;
    if (ia64_is_digit(c.at(p, 1))) {
        value = c.at(p, 1) - '0';
        p += 2;
    } else if (c.at(p, 1) == '_') {
        p = decode_ia64_number(c, p + 2, &value);
        if (c.error) return p;
        if (c.at(p) != '_') {
            c.fail();
            return p;
        }
        ++p;
    } else {
        c.fail();
        return p;
    }
    if (value < 0) {
        c.fail();
        return p;
    }
    ia64_emit_literal(c, " (instance ");
    ia64_emit_unsigned(c, static_cast<std::uint32_t>(value) + 2);
    ia64_emit_char(c, ')');
    return p;
}

namespace {

// <source-name> of a sized integer: (i | u) [n] <digits>
// "i40" or "un8": the letter, an optional 'n' and digits filling the whole
// identifier.
const char* decode_sized_integer(ia64_decode_control_block& c, const char* p, size_t len) {
    const char* stop = p + len;
    const char* q = p + 1;
    bool negative = false;
    if (q < stop && *q == 'n') {
        negative = true;
        ++q;
    }
    if (q == stop) {
        c.fail();
        return stop;
    }
    std::uint32_t bits = 0;
    for (; q < stop; ++q) {
        if (!ia64_is_digit(*q)) {
            c.fail();
            return stop;
        }
        bits = bits * 10u + static_cast<std::uint32_t>(*q - '0');
    }
    if (negative) bits = 0u - bits;
    // An integer of no bits has no spelling; such a name is not decoded.
    if (bits == 0) {
        c.fail();
        return stop;
    }
    ia64_emit_string(c, *p == 'u' ? "unsigned __int" : "__int");
    ia64_emit_unsigned(c, bits);
    ia64_emit_literal(c, "_t");
    return stop;
}

// The identifiers that print otherwise: a sized integer (when allowed),
// "_INTERNAL..." and "_GLOBAL__N_...". Null for any other identifier, which
// is then neither charged nor printed here.
const char* decode_special_source_name(ia64_decode_control_block& c, const char* p, size_t len, int sized_integer) {
    const char* stop = p + len;
    if (sized_integer && len >= 2 && (*p == 'i' || *p == 'u')) {
        c.charge(len);
        return decode_sized_integer(c, p, len);
    }
    if (len >= 9 && std::memcmp(p, "_INTERNAL", 9) == 0) {
        c.charge(len);
        ia64_emit_literal(c, "[local to ");
        if (len > 10 && p[9] == '_' && ia64_is_digit(p[10])) {
            std::uint32_t m = 0;
            const char* q = p + 10;
            while (q < stop && ia64_is_digit(*q)) {
                m = m * 10u + static_cast<std::uint32_t>(*q - '0');
                if (m > len) break;
                ++q;
            }
            if (q >= stop || *q != '_' || m < 1 || static_cast<size_t>(stop - (q + 1)) < m) {
                c.fail();
                return stop;
            }
            ia64_emit_chars(c, q + 1, m);
        } else {
            ia64_emit_chars(c, p, len);
        }
        ia64_emit_char(c, ']');
        return stop;
    }
    if (len >= 11 && std::memcmp(p, "_GLOBAL__N_", 11) == 0) {
        c.charge(len);
        ia64_emit_literal(c, "<unnamed>");
        return stop;
    }
    return nullptr;
}

// Copies the identifier [p, p + len) to `to` (room for it and its NUL
// checked by the caller) and answers whether every character is an
// identifier character. On false the copy is garbage: the decoding fails.
[[gnu::always_inline]] inline bool copy_identifier(const ia64_decode_control_block& c, char* to, const char* p,
                                                   size_t len) {
#if defined(__SSE2__)
    // Sixteen characters a step. A shorter identifier is copied as a whole
    // block too when the block stays inside the readable input (up to the
    // zero byte after the NUL) and inside the buffer: the characters past
    // the identifier land where the text goes on and are overwritten or
    // never part of it. A longer one takes whole blocks and a last block
    // that overlaps the one before.
    const size_t readable = static_cast<size_t>(c.input_end + 2 - p);
    if (len >= identifier_block || (readable >= identifier_block && c.out_size - c.out_len >= identifier_block)) {
        if (len <= identifier_block) {
            const unsigned mask = (1u << len) - 1u;
            return (copy_identifier_block(to, p) & mask) == mask;
        }
        unsigned all = identifier_block_mask;
        for (size_t i = 0; i + identifier_block < len; i += identifier_block)
            all &= copy_identifier_block(to + i, p + i);
        all &= copy_identifier_block(to + len - identifier_block, p + len - identifier_block);
        return all == identifier_block_mask;
    }
#else
    (void)c;
#endif
    // Eight characters per step (one load and one store), each checked
    // against the table without a branch.
    const unsigned char* from = reinterpret_cast<const unsigned char*>(p);
    const bool* ok = identifier_chars.ok;
    bool valid = true;
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        std::memcpy(to + i, p + i, 8);
        valid &= ok[from[i]] & ok[from[i + 1]] & ok[from[i + 2]] & ok[from[i + 3]] & ok[from[i + 4]] & ok[from[i + 5]] &
                 ok[from[i + 6]] & ok[from[i + 7]];
    }
    for (; i < len; ++i) {
        to[i] = p[i];
        valid &= ok[from[i]];
    }
    return valid;
}

// <source-name> ::= <positive length number> <identifier>
// Every form: long lengths, the identifiers that print otherwise, text that
// is not printed, and names near a limit. Kept out of line: inlined into
// the short path below it would make that path save and restore all the
// registers the full reading needs.
[[gnu::noinline]] const char* decode_source_name_in_full(ia64_decode_control_block& c, const char* p,
                                                         int sized_integer) {
    std::int32_t value = 0;
    // The usual short length, read here; up to eight digits cannot wrap.
    const char* q = p;
    std::uint32_t v = 0;
    while (q - p < 8 && ia64_is_digit(c.at(q))) {
        v = v * 10u + static_cast<std::uint32_t>(*q - '0');
        ++q;
    }
    if (q != p && !ia64_is_digit(c.at(q))) {
        value = static_cast<std::int32_t>(v);
        c.charge(static_cast<size_t>(q - p));
        p = q;
    } else {
        p = decode_ia64_number(c, p, &value);
    }
    if (c.error) return p;
    if (c.at(p) == '\0' || value < 1) {
        c.fail();
        return p;
    }
    size_t len = static_cast<size_t>(value);
    if (c.left(p) < len) {
        c.fail();
        return c.input_end;
    }
    const char* stop = p + len;
    if ((sized_integer && len >= 2 && (*p == 'i' || *p == 'u')) || *p == '_') {
        if (const char* special = decode_special_source_name(c, p, len, sized_integer)) return special;
    }
    // An identifier is charged once for reading it and once for printing
    // it; with room for both, and the text printed, the two are one step.
    if (c.suppress == 0 && c.out_len + len < c.out_size && c.work_limit - c.work >= 2 * len) {
        const bool valid = copy_identifier(c, c.out + c.out_len, p, len);
        c.work += valid ? 2 * len : len;
        if (valid) {
            c.out_len += len;
            return stop;
        }
        c.fail();
        return stop;
    }
    c.charge(len);
    bool valid = true;
    for (const char* q = p; q < stop; ++q) valid &= is_identifier_char(*q);
    if (valid) {
        ia64_emit_chars(c, p, len);
        return stop;
    }
    c.fail();
    return stop;
}

}  // namespace

// <source-name> ::= <positive length number> <identifier>
// Most source names have a length of one or two digits and an ordinary
// identifier that is printed: that case is read here, charged exactly as
// the full reading charges it (the digits, then the identifier once read
// and once printed), in a routine small enough to cost little to enter.
// Anything else, or anything near a limit, takes the full reading.
const char* decode_ia64_source_name(ia64_decode_control_block& c, const char* p, int sized_integer) {
    // p[0] and p[1] are readable at any position; p[2] is when p[1] is a
    // digit (it then stands before the NUL).
    const unsigned d0 = static_cast<unsigned char>(p[0]) - unsigned('0');
    const unsigned d1 = static_cast<unsigned char>(p[1]) - unsigned('0');
    if (d0 <= 9 && d0 != 0 && c.suppress == 0) {
        const bool two = d1 <= 9;
        if (!two || !ia64_is_digit(p[2])) {
            const size_t digits = two ? 2 : 1;
            const size_t len = two ? d0 * 10 + d1 : d0;
            const char* id = p + digits;
            const char first = *id;
            // "_INTERNAL..." and "_GLOBAL__N_..." are nine and eleven long.
            if (static_cast<size_t>(c.input_end - id) >= len && (first != '_' || len < 9) && first != '\0' &&
                !(sized_integer && len >= 2 && (first == 'i' || first == 'u')) && c.out_len + len < c.out_size &&
                c.work_limit - c.work >= digits + 2 * len) {
                const bool valid = copy_identifier(c, c.out + c.out_len, id, len);
                c.work += digits + (valid ? 2 * len : len);
                if (valid)
                    c.out_len += len;
                else
                    c.fail();
                return id + len;
            }
        }
    }
    return decode_source_name_in_full(c, p, sized_integer);
}

// [<number>] _   (the index of unnamed types, instances, default
//                 arguments and template parameters)
const char* decode_ia64_unnamed_index(ia64_decode_control_block& c, const char* p, std::uint32_t* instance) {
    *instance = 1;
    if (c.at(p) != '_') {
        std::int32_t n = 0;
        p = decode_ia64_number(c, p, &n);
        if (c.error) return p;
        if (n < 0) {
            c.fail();
            return p;
        }
        *instance = static_cast<std::uint32_t>(n) + 2;
    }
    if (c.at(p) != '_') {
        c.fail();
        return p;
    }
    return p + 1;
}

// <unnamed-type-name> ::= Ut [<nonnegative number>] _ | <closure-type-name>
// <closure-type-name> ::= Ul <lambda-sig> E [<nonnegative number>] _
const char* decode_ia64_unnamed_type_name(ia64_decode_control_block& c, const char* p) {
    Ia64_level level(c);
    if (c.error) return p;
    if (c.at(p, 1) == 't') {
        std::uint32_t instance = 0;
        p = decode_ia64_unnamed_index(c, p + 2, &instance);
        if (c.error) return p;
        ia64_emit_literal(c, "[unnamed type (instance ");
        ia64_emit_unsigned(c, instance);
        ia64_emit_literal(c, ")]");
        return p;
    }
    ia64_emit_literal(c, "[lambda(");
    p = decode_ia64_parameter_list(c, p + 2);
    ia64_emit_char(c, ')');
    if (c.error) return p;
    if (c.at(p) != 'E') {
        c.fail();
        return p;
    }
    ++p;
    std::uint32_t instance = 1;
    p = decode_ia64_unnamed_index(c, p, &instance);
    if (c.error) return p;
    ia64_emit_literal(c, " (instance ");
    ia64_emit_unsigned(c, instance);
    ia64_emit_literal(c, ")]");
    return p;
}

}  // namespace ofs
