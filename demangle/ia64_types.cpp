// IA-64 decoder: types in declarator form (prefix and suffix halves),
// builtin, 'D' and vendor types.
#include <cstring>

#include "demangle/ia64_decoder.h"

namespace ofs {

namespace {

enum Vendor_qualifier { vq_none, vq_handle, vq_trkref, vq_interior_ptr, vq_pin_ptr };

struct Vendor_qualifier_row {
    const char* mangled;
    Vendor_qualifier kind;
};

const Vendor_qualifier_row vendor_qualifiers[] = {
    {"U8__handle", vq_handle},
    {"U8__trkref", vq_trkref},
    {"U14__interior_ptr", vq_interior_ptr},
    {"U9__pin_ptr", vq_pin_ptr},
};

const Vendor_qualifier_row* find_vendor_qualifier(ia64_decode_control_block& c, const char* p) {
    if (c.at(p) != 'U') return nullptr;
    for (const Vendor_qualifier_row& row : vendor_qualifiers) {
        if (c.starts(p, row.mangled)) return &row;
    }
    return nullptr;
}

// <CV-qualifiers> ::= [r] [V] [K]
[[gnu::always_inline]] inline const char* read_qualifiers(ia64_decode_control_block& c, const char* p,
                                                          std::uint32_t* cv) {
    for (;;) {
        char ch = c.at(p);
        if (ch == 'K')
            *cv |= ia64_cv_const;
        else if (ch == 'V')
            *cv |= ia64_cv_volatile;
        else if (ch == 'r')
            *cv |= ia64_cv_restrict;
        else
            return p;
        ++p;
        c.charge(1);
    }
}

// Builtin codes get no substitution entry of their own.
bool is_builtin_code(ia64_decode_control_block& c, const char* p) {
    char ch = c.at(p);
    if (ch >= 'a' && ch <= 'z') return ch != 'r' && ch != 'u';
    if (ch == 'D') {
        char d = c.at(p, 1);
        return d != 'T' && d != 't' && d != 'Y' && d != 'y' && d != 'p' && d != 'u';
    }
    return false;
}

void record_type(ia64_decode_control_block& c, const char* qualified, const char* unqualified,
                 std::uint32_t template_args_allowed, bool both) {
    decode_ia64_add_substitution(c, unqualified, ia64_sub_type, 0, template_args_allowed);
    if (both && qualified != unqualified)
        decode_ia64_add_substitution(c, qualified, ia64_sub_type, 0, template_args_allowed);
}

// A builtin type's spelling with its length, so that printing it needs no
// measuring.
struct Builtin_spelling {
    const char* text;
    size_t len;
};

template <size_t N>
constexpr Builtin_spelling spelled(const char (&text)[N]) {
    return Builtin_spelling{text, N - 1};
}
constexpr Builtin_spelling unspelled{nullptr, 0};

const Builtin_spelling lowercase_types[26] = {
    spelled("signed char"),         // a
    spelled("bool"),                // b
    spelled("char"),                // c
    spelled("double"),              // d
    spelled("long double"),         // e
    spelled("float"),               // f
    unspelled,                      // g
    spelled("unsigned char"),       // h
    spelled("int"),                 // i
    spelled("unsigned int"),        // j
    unspelled,                      // k
    spelled("long"),                // l
    spelled("unsigned long"),       // m
    spelled("__int128"),            // n
    spelled("unsigned __int128"),   // o
    unspelled,                      // p
    unspelled,                      // q
    unspelled,                      // r
    spelled("short"),               // s
    spelled("unsigned short"),      // t
    unspelled,                      // u (vendor type, below)
    spelled("void"),                // v
    spelled("wchar_t"),             // w
    spelled("long long"),           // x
    spelled("unsigned long long"),  // y
    unspelled,                      // z
};

// <array dimension> ::= <number> | <expression>   (up to the '_')
// Skips an array dimension up to (not including) its '_'; prints it when
// `print` is set (the suffix half).
const char* array_dimension(ia64_decode_control_block& c, const char* p, bool print) {
    if (ia64_is_digit(c.at(p))) {
        const char* q = p;
        while (ia64_is_digit(c.at(q))) ++q;
        c.charge(static_cast<size_t>(q - p));
        if (print) ia64_emit_chars(c, p, static_cast<size_t>(q - p));
        return q;
    }
    if (c.at(p) == '_') return p;
    Ia64_raise quiet(c.suppress, !print);
    Ia64_raise no_record(c.no_substitution, print);
    return decode_ia64_expression(c, p);
}

}  // namespace

bool is_ia64_vendor_qualifier(ia64_decode_control_block& c, const char* p) {
    return find_vendor_qualifier(c, p) != nullptr;
}

namespace {

// <type> ::= <CV-qualifiers> <type> | <builtin-type> | <class-enum-type> | <function-type>
//        ::= <array-type> | <pointer-to-member-type> | <template-param> | <decltype>
//        ::= P <type> | R <type> | O <type> | C <type> | Dp <type> | <substitution>
[[gnu::noinline]] const char* decode_type_in_full(ia64_decode_control_block& c, const char* p,
                                                  int template_args_allowed, int pack_expansion) {
    const char* end = decode_ia64_type_prefix(c, p, 0, 0, 0, template_args_allowed);
    if (c.error) return end;
    if (pack_expansion) ia64_emit_literal(c, "...");
    // Only these forms print anything after the declarator position.
    switch (c.at(p)) {
    case 'K':
    case 'V':
    case 'r':
    case 'S':
    case 'C':
    case 'O':
    case 'P':
    case 'R':
    case 'U':
    case 'M':
    case 'F':
    case 'A': decode_ia64_type_suffix(c, p, 0, 0); break;
    default: break;
    }
    return end;
}

}  // namespace

// A builtin type of one letter, the most frequent type of all, is read here
// without the levels of the general reading when nothing is near a limit:
// the same charge (one level, then each character printed or dropped), the
// same text, nothing recorded and nothing after the declarator. This
// routine makes no call on that path, so entering it costs almost nothing.
const char* decode_ia64_type(ia64_decode_control_block& c, const char* p, int template_args_allowed,
                             int pack_expansion) {
    const char first = c.at(p);
    if (first >= 'a' && first <= 'z') {
        const Builtin_spelling& type = lowercase_types[first - 'a'];
        const size_t n = type.len + (pack_expansion ? 3 : 0);
        if (type.text != nullptr && c.error == 0 && c.depth < decode_depth_limit && c.work_limit - c.work > n) {
            if (c.suppress != 0) {
                c.work += n + 1;
                return p + 1;
            }
            if (c.out_len + n < c.out_size) {
                char* to = c.out + c.out_len;
                ia64_copy_short_text(to, type.text, type.len);
                if (pack_expansion) std::memcpy(to + type.len, "...", 3);
                c.out_len += n;
                c.work += n + 1;
                return p + 1;
            }
        }
    }
    return decode_type_in_full(c, p, template_args_allowed, pack_expansion);
}

namespace {

// The rarer forms of the type prefix are kept out of line (`noinline`), so
// that entering it for the usual ones (names, builtins, pointers, back
// references) does not save and restore the registers the rare ones need.
// They take the record by value: built only where one of them is called,
// it need not be stored on the usual paths.

// What every form of the type prefix needs: the type with its qualifiers
// (`start`) and after them (`type`), the qualifiers, and how it prints.
struct Type_prefix {
    const char* start;
    const char* type;
    std::uint32_t cv;
    int in_declarator;
    int trailing_blank;
    int template_args_allowed;
    std::uint32_t targs;  // template arguments allowed, as a table entry records it
    bool qualified;
};

// <substitution> [<template-args>]
const char* substituted_type_prefix(ia64_decode_control_block& c, const Type_prefix& x) {
    const char* q = decode_ia64_substitution(c, x.type, Ia64_type_part::prefix, x.cv, x.in_declarator, x.trailing_blank,
                                             nullptr, nullptr);
    if (c.error) return q;
    if (c.at(q) == 'I') {
        q = decode_ia64_template_args(c, q);
        if (c.error) return q;
        record_type(c, x.start, x.type, x.targs, x.qualified);
    } else if (x.qualified) {
        decode_ia64_add_substitution(c, x.start, ia64_sub_type, 0, x.targs);
    }
    return q;
}

// <type> ::= P <type> | R <type> | O <type> | C <type>
// The qualifiers of a pointer or reference print after its mark.
const char* pointer_type_prefix(ia64_decode_control_block& c, const Type_prefix& x, char mark) {
    if (mark == 'C') ia64_emit_literal(c, "_Complex ");
    const char* q = decode_ia64_type_prefix(c, x.type + 1, 0, 1, 1, x.template_args_allowed);
    if (mark == 'P')
        ia64_emit_char(c, '*');
    else if (mark == 'R')
        ia64_emit_char(c, '&');
    else if (mark == 'O')
        ia64_emit_literal(c, "&&");
    decode_ia64_cv_qualifiers(c, x.cv, 1);
    if (c.error) return q;
    record_type(c, x.start, x.type, x.targs, true);
    return q;
}

// <type> ::= U <vendor qualifier> <type>   (handles, tracking references,
//                                            interior and pinning pointers)
[[gnu::noinline]] const char* vendor_qualified_type_prefix(ia64_decode_control_block& c, Type_prefix x,
                                                           const Vendor_qualifier_row& vq) {
    const char* inner = x.type + std::strlen(vq.mangled);
    const char* q = inner;
    switch (vq.kind) {
    case vq_handle:
    case vq_trkref:
        q = decode_ia64_type_prefix(c, inner, 0, 1, 1, x.template_args_allowed);
        ia64_emit_char(c, vq.kind == vq_handle ? '^' : '%');
        break;
    case vq_interior_ptr:
    case vq_pin_ptr:
        ia64_emit_string(c, vq.kind == vq_interior_ptr ? "interior_ptr<" : "pin_ptr<");
        q = decode_ia64_type_prefix(c, inner, 0, 1, 0, x.template_args_allowed);
        ia64_emit_char(c, '>');
        break;
    case vq_none: break;
    }
    decode_ia64_cv_qualifiers(c, x.cv, 1);
    if (c.error) return q;
    record_type(c, x.start, x.type, x.targs, true);
    return q;
}

// <pointer-to-member-type> ::= M <class type> <member type>
[[gnu::noinline]] const char* member_pointer_type_prefix(ia64_decode_control_block& c, Type_prefix x) {
    const char* member;
    {
        Ia64_raise quiet(c.suppress);
        member = decode_ia64_type(c, x.type + 1, 1, 0);
    }
    const char* q = decode_ia64_type_prefix(c, member, 0, 1, 1, x.template_args_allowed);
    {
        Ia64_raise no_record(c.no_substitution);
        decode_ia64_type(c, x.type + 1, 1, 0);
    }
    ia64_emit_literal(c, "::*");
    decode_ia64_cv_qualifiers(c, x.cv, 1);
    if (c.error) return q;
    record_type(c, x.start, x.type, x.targs, true);
    return q;
}

// <function-type> ::= F [Y] <bare-function-type> [<ref-qualifier>] E
// The prefix is the return type; the parameters print with the suffix.
[[gnu::noinline]] const char* function_type_prefix(ia64_decode_control_block& c, Type_prefix x) {
    const char* q = x.type + 1;
    if (c.at(q) == 'Y') ++q;
    q = decode_ia64_type_prefix(c, q, 0, 0, 1, x.template_args_allowed);
    {
        Ia64_raise quiet(c.suppress);
        q = decode_ia64_parameter_list(c, q);
    }
    if (c.error) return q;
    if (c.at(q) == 'R' || c.at(q) == 'O') ++q;
    if (c.at(q) != 'E') {
        c.fail();
        return q;
    }
    ++q;
    if (x.in_declarator) ia64_emit_char(c, '(');
    decode_ia64_add_substitution(c, x.type, ia64_sub_type, 0, x.targs);
    return q;
}

// <array-type> ::= A <positive dimension number> _ <element type>
//              ::= A [<dimension expression>] _ <element type>
// The prefix is the element type; the dimension prints with the suffix.
[[gnu::noinline]] const char* array_type_prefix(ia64_decode_control_block& c, Type_prefix x) {
    const char* q = array_dimension(c, x.type + 1, false);
    if (c.error) return q;
    if (c.at(q) != '_') {
        c.fail();
        return q;
    }
    q = decode_ia64_type_prefix(c, q + 1, 0, 0, 1, x.template_args_allowed);
    if (x.in_declarator) ia64_emit_char(c, '(');
    if (c.error) return q;
    record_type(c, x.start, x.type, x.targs, true);
    return q;
}

// <type> ::= <builtin-type> | <class-enum-type> | <template-param> [<template-args>]
//        ::= <decltype> | U8__vector <type> | U11__cl_vector <number> _ <type>
const char* simple_type_prefix(ia64_decode_control_block& c, const Type_prefix& x) {
    const char ch = c.at(x.type);
    decode_ia64_cv_qualifiers(c, x.cv, 1);
    const char* q = x.type;
    if (ch != 'U') {
    } else if (c.starts(q, "U8__vector")) {
        ia64_emit_literal(c, "__attribute__((vector_size(?))) ");
        q += 10;
    } else if (c.starts(q, "U11__cl_vector")) {
        std::int32_t n = 0;
        q = decode_ia64_number(c, q + 14, &n);
        if (c.error) return q;
        ia64_emit_literal(c, "OpenCL Vector of ");
        ia64_emit_unsigned(c, static_cast<std::uint32_t>(n));
        ia64_emit_char(c, ' ');
        q = c.skip(q, 1);
    }
    const size_t text_start = c.out_len;
    if (ch == 'N' && c.error == 0) {
        // A nested class name, the usual class type, goes to the name
        // reading directly, as the builtin reading would send it.
        ia64_name_info info;
        q = decode_ia64_entity_name(c, q, &info, ia64_name_printed);
    } else {
        q = decode_ia64_builtin_type(c, q, x.template_args_allowed);
    }
    const size_t text_end = c.out_len;
    if (x.trailing_blank) ia64_emit_char(c, ' ');
    if (c.error) return q;
    if (c.no_substitution == 0) {
        if (!is_builtin_code(c, x.type)) {
            if (ch != 'U') {
                decode_ia64_add_printed_substitution(c, x.type, ia64_sub_type, 0, x.targs, 1, text_start, text_end,
                                                     nullptr);
            } else {
                decode_ia64_add_substitution(c, x.type, ia64_sub_type, 0, x.targs);
            }
        }
        if (x.qualified) decode_ia64_add_substitution(c, x.start, ia64_sub_type, 0, x.targs);
    }
    return q;
}

}  // namespace

// <type> ::= <CV-qualifiers> <type>, printed up to the declarator position:
// everything but what follows a function's or an array's declarator.
const char* decode_ia64_type_prefix(ia64_decode_control_block& c, const char* p, std::uint32_t cv, int in_declarator,
                                    int trailing_blank, int template_args_allowed) {
    Ia64_level level(c);
    if (c.error) return p;
    const char first = c.at(p);
    const char* t = first == 'K' || first == 'V' || first == 'r' ? read_qualifiers(c, p, &cv) : p;
    // Read before the record below is built in memory, so that the dispatch
    // does not wait for its stores.
    const char ch = c.at(t);
    const Type_prefix x{
        p, t, cv, in_declarator, trailing_blank, template_args_allowed, template_args_allowed ? 1u : 0u, t != p};
    if (ch == 'S' && c.at(t, 1) != 't') return substituted_type_prefix(c, x);
    switch (ch) {
    case 'C':
    case 'P':
    case 'R':
    case 'O': return pointer_type_prefix(c, x, ch);
    case 'U':
        if (const Vendor_qualifier_row* vq = find_vendor_qualifier(c, t))
            return vendor_qualified_type_prefix(c, x, *vq);
        break;
    case 'M': return member_pointer_type_prefix(c, x);
    case 'F': return function_type_prefix(c, x);
    case 'A': return array_type_prefix(c, x);
    default: break;
    }
    return simple_type_prefix(c, x);
}

namespace {

// The suffix of a function type at `p` ('F'): its parameters, qualifiers
// and reference qualifier. Returns where its return type starts (whose own
// suffix follows), or null when the suffix ends here. Out of line, as are
// the rarer type prefixes.
[[gnu::noinline]] const char* function_type_suffix(ia64_decode_control_block& c, const char* p, std::uint32_t cv,
                                                   int in_declarator) {
    if (in_declarator) ia64_emit_char(c, ')');
    const char* return_type = p + 1;
    if (c.at(return_type) == 'Y') ++return_type;
    const char* q;
    {
        Ia64_raise quiet(c.suppress);
        Ia64_raise no_record(c.no_substitution);
        q = decode_ia64_type(c, return_type, 1, 0);
    }
    ia64_emit_char(c, '(');
    {
        Ia64_raise no_record(c.no_substitution);
        q = decode_ia64_parameter_list(c, q);
    }
    ia64_emit_char(c, ')');
    if (c.error) return nullptr;
    std::uint32_t ref = 0;
    if (c.at(q) == 'R')
        ref = 1;
    else if (c.at(q) == 'O')
        ref = 2;
    if (ref) ++q;
    if (c.at(q) != 'E') {
        c.fail();
        return nullptr;
    }
    if (cv != 0) {
        ia64_emit_char(c, ' ');
        decode_ia64_cv_qualifiers(c, cv, 0);
    }
    if (ref) ia64_emit_string(c, ref == 1 ? " &" : " &&");
    return return_type;
}

// The suffix of an array type at `p` ('A'): its dimension. Returns where
// its element type starts, or null when the suffix ends here.
[[gnu::noinline]] const char* array_type_suffix(ia64_decode_control_block& c, const char* p, int in_declarator) {
    if (in_declarator) ia64_emit_char(c, ')');
    ia64_emit_char(c, '[');
    const char* q = array_dimension(c, p + 1, true);
    if (c.error) return nullptr;
    if (c.at(q) != '_') {
        c.fail();
        return nullptr;
    }
    ia64_emit_char(c, ']');
    return q + 1;
}

}  // namespace

// <type>, the part after the declarator position: a function's parameters
// and qualifiers, an array's dimensions
void decode_ia64_type_suffix(ia64_decode_control_block& c, const char* p, std::uint32_t cv, int in_declarator) {
    Ia64_level level(c);
    while (!c.error) {
        char ch = c.at(p);
        if (ch == 'K' || ch == 'V' || ch == 'r') {
            p = read_qualifiers(c, p, &cv);
            ch = c.at(p);
        }
        switch (ch) {
        case 'S':
            if (c.at(p, 1) != 't')
                decode_ia64_substitution(c, p, Ia64_type_part::suffix, cv, in_declarator, 0, nullptr, nullptr);
            return;
        case 'C':
        case 'O':
        case 'P':
        case 'R':
            ++p;
            in_declarator = 1;
            cv = 0;
            continue;
        case 'U': {
            const Vendor_qualifier_row* vq = find_vendor_qualifier(c, p);
            if (vq == nullptr) return;
            p += std::strlen(vq->mangled);
            in_declarator = 1;
            cv = 0;
            continue;
        }
        case 'M': {
            Ia64_raise quiet(c.suppress);
            Ia64_raise no_record(c.no_substitution);
            p = decode_ia64_type(c, p + 1, 1, 0);
            in_declarator = 1;
            cv = 0;
            continue;
        }
        case 'F':
            p = function_type_suffix(c, p, cv, in_declarator);
            if (p == nullptr) return;
            in_declarator = 0;
            cv = 0;
            continue;
        case 'A':
            p = array_type_suffix(c, p, in_declarator);
            if (p == nullptr) return;
            in_declarator = 0;
            cv = 0;
            continue;
        default: return;
        }
    }
}

namespace {

struct D_simple_row {
    char code;
    const char* text;
};

const D_simple_row d_simple_types[] = {
    {'n', "std::nullptr_t"}, {'N', "__nullptr"}, {'a', "auto"},
    {'c', "decltype(auto)"}, {'i', "char32_t"},  {'s', "char16_t"},
};

// <builtin-type> ::= Dn | DN | Da | Dc | Di | Ds
// <decltype> ::= Dt <expression> E | DT <expression> E
// <type> ::= Dp <type>   (a pack expansion), and the vendor typeof forms
// The 'D' forms, out of line: the builtin types of one letter and the
// names are what a type mostly is.
[[gnu::noinline]] const char* d_builtin_type(ia64_decode_control_block& c, const char* p) {
    char d = c.at(p, 1);
    for (const D_simple_row& row : d_simple_types) {
        if (row.code == d) {
            ia64_emit_string(c, row.text);
            return p + 2;
        }
    }
    const char* q = p + 2;
    switch (d) {
    case 't':
    case 'T':
    case 'Y':
        ia64_emit_string(c, d == 't' ? "decltype(" : d == 'T' ? "decltype((" : "typeof(");
        q = decode_ia64_expression(c, q);
        ia64_emit_string(c, d == 'T' ? "))" : ")");
        break;
    case 'y':
    case 'u':
        ia64_emit_string(c, d == 'y' ? "typeof(" : "__underlying_type(");
        q = decode_ia64_type(c, q, 1, 0);
        ia64_emit_char(c, ')');
        break;
    case 'p': return decode_ia64_type(c, q, 1, 1);
    default: c.fail(); return p;
    }
    if (c.error) return q;
    if (c.at(q) != 'E') {
        c.fail();
        return q;
    }
    return q + 1;
}

}  // namespace

// <builtin-type> ::= v | w | b | c | a | h | s | t | i | j | l | m | x | y | n | o
//                ::= f | d | e | Dn | Da | Dc | Di | Ds | u <source-name>
// <decltype> ::= Dt <expression> E | DT <expression> E
// <class-enum-type> ::= <name>
const char* decode_ia64_builtin_type(ia64_decode_control_block& c, const char* p, int template_args_allowed) {
    if (c.error) return p;
    char ch = c.at(p);
    if (ch >= 'a' && ch <= 'z') {
        if (ch == 'u') return decode_ia64_source_name(c, p + 1, 1);
        const Builtin_spelling& type = lowercase_types[ch - 'a'];
        if (type.text == nullptr) {
            c.fail();
            return p;
        }
        ia64_emit_chars(c, type.text, type.len);
        return p + 1;
    }
    if (ch == 'D') return d_builtin_type(c, p);
    if (ch == 'T') {
        const char* q = decode_ia64_template_param(c, p);
        if (template_args_allowed && !c.error && c.at(q) == 'I') {
            decode_ia64_add_substitution(c, p, ia64_sub_template_template_param, 0, 0);
            q = decode_ia64_template_args(c, q);
        }
        return q;
    }
    ia64_name_info info;
    return decode_ia64_entity_name(c, p, &info, ia64_name_printed);
}

}  // namespace ofs
