// Native decoder: types in declarator syntax, printed in a prefix pass
// (what stands before the declarator) and a suffix pass (what follows it).
#include "demangle/native_decoder.h"

namespace ofs {

namespace {

struct qualifier_word {
    const char* code;
    const char* word;
};
constexpr qualifier_word qualifier_words[] = {
    {"C", "const"}, {"V", "volatile"}, {"E", "far"}, {"I", "ioport"}, {"O", "onchip"}, {"Dr", "restrict"},
};

// The qualifier code at `p`, or null.
const qualifier_word* qualifier_at(native_decode_control_block& c, const char* p) {
    for (const qualifier_word& row : qualifier_words)
        if (native_starts(c, p, row.code)) return &row;
    return nullptr;
}

// <qualifier>* where <qualifier> ::= C | V | E | I | O | Dr
const char* skip_qualifiers(native_decode_control_block& c, const char* p) {
    while (const qualifier_word* q = qualifier_at(c, p)) p += q->code[1] != '\0' ? 2 : 1;
    return p;
}

// The words of the qualifier run [p, end), separated by blanks.
bool emit_qualifier_words(native_decode_control_block& c, const char* p, const char* end) {
    bool any = false;
    while (p < end) {
        const qualifier_word* q = qualifier_at(c, p);
        if (q == nullptr) break;
        // The blank goes in before the second and later words only, so "CV" gives "const volatile"
        // with nothing after it. Callers use the result to decide whether a trailing blank is due.
        if (any) native_emit_char(c, ' ');
        native_emit(c, q->word);
        any = true;
        p += q->code[1] != '\0' ? 2 : 1;
    }
    return any;
}

struct builtin_code {
    const char* code;
    const char* text;
};
constexpr builtin_code builtin_codes[] = {
    {"v", "void"},     {"b", "bool"},           {"c", "char"},       {"s", "short"},     {"i", "int"},
    {"l", "long"},     {"L", "long long"},      {"f", "float"},      {"d", "double"},    {"r", "long double"},
    {"w", "wchar_t"},  {"g", "char16_t"},       {"k", "char32_t"},   {"j", "__nullptr"}, {"n", "std::nullptr_t"},
    {"u", "auto"},     {"q", "decltype(auto)"}, {"m16", "__int128"}, {"m1", "__int8"},   {"m2", "__int16"},
    {"m4", "__int32"}, {"m5", "__int40_t"},     {"m8", "__int64"},
};

// <function head> ::= [_R | _E] [K]
// Steps over what follows 'F' before the parameters: "_R"/"_E", then 'K'.
const char* skip_function_head(native_decode_control_block& c, const char* p, const char** ref) {
    *ref = nullptr;
    if (native_starts(c, p, "_R")) {
        *ref = "&";
        p += 2;
    } else if (native_starts(c, p, "_E")) {
        *ref = "&&";
        p += 2;
    }
    if (native_at(c, p) == 'K') ++p;
    return p;
}

// A single '_' after the parameters introduces the return type, as in "Fi_v". A double '_' does
// not count as one and is left unread for the caller.
bool return_type_follows(native_decode_control_block& c, const char* p) {
    return native_at(c, p) == '_' && native_at(c, p, 1) != '_';
}

// <array bound> ::= _ <template argument> | O <operand> | <digits>
// The bound of an array type after 'A', silently; returns the position of
// the element type.
const char* skip_array_bound(native_decode_control_block& c, const char* p) {
    // Output is muted for the whole function, but the position still advances: the prefix pass
    // needs the element type, while the bound is printed later by the suffix pass. For "A10_i" the
    // result points at 'i'.
    decode_silence quiet(c.head);
    if (native_at(c, p) == '_') {
        p = decode_native_template_arg(c, p + 1, false, false);
    } else if (native_at(c, p) == 'O') {
        p = decode_native_operand(c, p, false);
    } else {
        while (decode_is_digit(native_at(c, p))) ++p;
    }
    if (native_at(c, p) != '_') {
        native_fail(c);
        return p;
    }
    return p + 1;
}

}  // namespace

bool is_native_qualifier_code(native_decode_control_block& c, const char* p) { return qualifier_at(c, p) != nullptr; }

// <qualifier>* where <qualifier> ::= C | V | E | I | O | Dr
const char* decode_native_qualifiers(native_decode_control_block& c, const char* p, bool trailing_blank) {
    const char* end = skip_qualifiers(c, p);
    if (emit_qualifier_words(c, p, end) && trailing_blank) native_emit_char(c, ' ');
    return end;
}

// <builtin type> ::= <qualifier>* (<qualified name> | a <digits> _ <builtin type>
//                  | [S | U | x] <type code>)
const char* decode_native_builtin_type(native_decode_control_block& c, const char* p) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    p = decode_native_qualifiers(c, p, true);
    const char ch = native_at(c, p);
    if (decode_is_digit(ch) || ch == 'Q' || ch == 'Z') return decode_native_qualified_name(c, p, false, nullptr, false);
    if (ch == 'a') {
        native_emit(c, "__attribute__((vector_size(");
        ++p;
        while (decode_is_digit(native_at(c, p))) native_emit_char(c, native_at(c, p++));
        native_emit(c, "))) ");
        if (native_at(c, p) != '_') {
            native_fail(c);
            return p;
        }
        return decode_native_builtin_type(c, p + 1);
    }
    if (ch == 'S' || ch == 'U' || ch == 'x') {
        native_emit(c, ch == 'S' ? "signed " : ch == 'U' ? "unsigned " : "_Complex ");
        ++p;
    }
    switch (native_at(c, p)) {
    case 't':
        native_emit(c, "typeof(");
        p = decode_native_type(c, p + 1);
        native_emit_char(c, ')');
        return p;
    case 'o':
        native_emit(c, "__underlying_type(");
        p = decode_native_type(c, p + 1);
        native_emit_char(c, ')');
        return p;
    case 'p':
        native_emit(c, "typeof(");
        p = decode_native_operand(c, p + 1, false);
        native_emit_char(c, ')');
        return p;
    case 'y':
        native_emit(c, "decltype(");
        p = decode_native_operand(c, p + 1, false);
        native_emit_char(c, ')');
        return p;
    case 'Y':
        native_emit(c, "decltype((");
        p = decode_native_operand(c, p + 1, false);
        native_emit(c, "))");
        return p;
    default: break;
    }
    for (const builtin_code& row : builtin_codes) {
        if (!native_starts(c, p, row.code)) continue;
        native_emit(c, row.text);
        return p + (row.code[1] == '\0' ? 1 : row.code[2] == '\0' ? 2 : 3);
    }
    native_fail(c);
    return p;
}

namespace {

// The qualifier words of the run [run, t) after what a declarator form
// printed, with a blank after them when `trailing_blank` is set.
void emit_qualifiers_after(native_decode_control_block& c, const char* run, const char* t, bool trailing_blank) {
    if (emit_qualifier_words(c, run, t) && trailing_blank) native_emit_char(c, ' ');
}

// <pointer type> ::= (P | R | Hh | Ht) <type> | (Hi | Hp) <type>
// Pointers, references and handles (`code` and `next` the letters at `t`,
// the qualifiers from `run`): the pointee's prefix and the declarator's
// sign, or the interior_ptr<> and pin_ptr<> templates around the pointee.
const char* pointer_type_prefix(native_decode_control_block& c, const char* run, const char* t, char code, char next,
                                bool trailing_blank) {
    if (code == 'P' || code == 'R' || next == 'h' || next == 't') {
        const char* inner = t + (code == 'H' ? 2 : 1);
        const char* end = decode_native_type_prefix(c, inner, true, true);
        native_emit(c, code == 'P' ? "*" : code == 'R' ? "&" : next == 'h' ? "^" : "%");
        emit_qualifiers_after(c, run, t, trailing_blank);
        return end;
    }
    if (next != 'i' && next != 'p') {
        native_fail(c);
        return t;
    }
    native_emit(c, next == 'i' ? "interior_ptr<" : "pin_ptr<");
    const char* end = decode_native_type_prefix(c, t + 2, true, false);
    native_emit_char(c, '>');
    emit_qualifiers_after(c, run, t, trailing_blank);
    return end;
}

// <member pointer type> ::= M <qualified name> <type>
// The member's prefix, then "Class::*" and the qualifiers from `run`.
const char* member_pointer_type_prefix(native_decode_control_block& c, const char* run, const char* t,
                                       bool trailing_blank) {
    const char* member;
    {
        decode_silence quiet(c.head);
        member = decode_native_qualified_name(c, t + 1, false, nullptr, false);
    }
    const char* end = decode_native_type_prefix(c, member, true, true);
    decode_native_qualified_name(c, t + 1, false, nullptr, false);
    native_emit(c, "::*");
    emit_qualifiers_after(c, run, t, trailing_blank);
    return end;
}

// <function type> ::= F <function head> <parameters> [_ <return type>]
// Before the declarator a function type prints its return type's prefix and,
// in a declarator, the '(' the suffix closes.
const char* function_type_prefix(native_decode_control_block& c, const char* t, bool in_declarator) {
    const char* ref = nullptr;
    const char* q = skip_function_head(c, t + 1, &ref);
    {
        decode_silence quiet(c.head);
        q = decode_native_param_list(c, q);
    }
    if (return_type_follows(c, q)) q = decode_native_type_prefix(c, q + 1, false, true);
    if (in_declarator) native_emit_char(c, '(');
    return q;
}

}  // namespace

// <type> ::= <qualifier>* <pointer type> | <qualifier>* <member pointer type>
//        ::= <qualifier>* <function type>
//        ::= <qualifier>* A <array bound> _ <type> | Dp <type> | <builtin type>
// The part of a type before the declarator position.
const char* decode_native_type_prefix(native_decode_control_block& c, const char* p, bool in_declarator,
                                      bool trailing_blank) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    const char* const run = p;
    const char* t = skip_qualifiers(c, p);
    const char code = native_at(c, t);
    const char next = native_at(c, t, 1);

    if (code == 'P' || code == 'R' || code == 'H') return pointer_type_prefix(c, run, t, code, next, trailing_blank);
    if (code == 'M') return member_pointer_type_prefix(c, run, t, trailing_blank);
    if (code == 'F') return function_type_prefix(c, t, in_declarator);
    if (code == 'A') {
        const char* element = skip_array_bound(c, t + 1);
        const char* end = decode_native_type_prefix(c, element, false, true);
        if (in_declarator) native_emit_char(c, '(');
        return end;
    }
    if (code == 'D' && next != 'r') {
        if (next != 'p') {
            native_fail(c);
            return t;
        }
        return decode_native_type_prefix(c, t + 2, false, false);
    }
    const char* end = decode_native_builtin_type(c, p);
    if (trailing_blank) native_emit_char(c, ' ');
    return end;
}

namespace {

// <array bound> ::= _ <constant> | O <expression> | 0 | <digits>   (then _)
// An array's bound in brackets after the declarator (closing its
// parenthesis when `in_declarator`). Returns the position after the '_'
// that ends the bound, or null (a failure).
const char* array_type_suffix(native_decode_control_block& c, const char* p, bool in_declarator) {
    if (in_declarator) native_emit_char(c, ')');
    native_emit_char(c, '[');
    ++p;
    if (native_at(c, p) == '_') {
        p = decode_native_template_arg(c, p + 1, false, false);
    } else if (native_at(c, p) == 'O') {
        p = decode_native_operand(c, p, false);
    } else if (native_at(c, p) == '0' && native_at(c, p, 1) == '_') {
        ++p;
    } else {
        while (decode_is_digit(native_at(c, p))) native_emit_char(c, native_at(c, p++));
    }
    if (native_at(c, p) != '_') {
        native_fail(c);
        return nullptr;
    }
    native_emit_char(c, ']');
    return p + 1;
}

// <function type> ::= F <function head> <parameters> [_ <return type>]
// After the declarator a function type prints its parameters, its
// qualifier words (the run [run, p)), its return type's suffix and its
// reference qualifier.
void function_type_suffix(native_decode_control_block& c, const char* run, const char* p, bool in_declarator) {
    if (in_declarator) native_emit_char(c, ')');
    const char* ref = nullptr;
    const char* q = skip_function_head(c, p + 1, &ref);
    q = decode_native_param_list(c, q);
    if (run != p) {
        native_emit_char(c, ' ');
        emit_qualifier_words(c, run, p);
    }
    if (return_type_follows(c, q)) decode_native_type_suffix(c, q + 1, false);
    if (ref != nullptr) native_emit(c, ref);
}

}  // namespace

// <type>, the part after the declarator position: pointers and member
// pointers are stepped over, arrays print their bounds and a function type
// its parameters, qualifiers and return type's suffix.
void decode_native_type_suffix(native_decode_control_block& c, const char* p, bool in_declarator) {
    decode_frame frame(c.head);
    if (!frame.ok()) return;
    for (;;) {
        if (!decode_charge(c.head, 1)) return;
        const char* const run = p;
        p = skip_qualifiers(c, p);
        const char code = native_at(c, p);
        const char next = native_at(c, p, 1);
        if (code == 'P' || code == 'R') {
            in_declarator = true;
            p += 1;
        } else if (code == 'H') {
            if (next != 'h' && next != 't' && next != 'i' && next != 'p') return;
            in_declarator = true;
            p += 2;
        } else if (code == 'M') {
            decode_silence quiet(c.head);
            p = decode_native_qualified_name(c, p + 1, false, nullptr, false);
            in_declarator = true;
        } else if (code == 'A') {
            p = array_type_suffix(c, p, in_declarator);
            if (p == nullptr) return;
            in_declarator = false;
        } else if (code == 'D' && next != 'r') {
            if (next != 'p') {
                native_fail(c);
                return;
            }
            native_emit(c, "...");
            in_declarator = false;
            p += 2;
        } else if (code == 'F') {
            function_type_suffix(c, run, p, in_declarator);
            return;
        } else {
            return;
        }
    }
}

// <type>, both parts
const char* decode_native_type(native_decode_control_block& c, const char* p) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    // Both passes start at the same position, and the order of the calls is the order of the
    // output. Only the prefix pass reports where the type ends.
    const char* end = decode_native_type_prefix(c, p, false, false);
    decode_native_type_suffix(c, p, false);
    return end;
}

namespace {

// The parameters a list has decoded so far, as the repeats see them.
struct native_param_repeats {
    const char* remembered[10] = {};  // where parameters 1 to 9 start; null for a repeat's
    std::uint32_t number = 1;         // the number of the next parameter
};

// <repeat> ::= T <digit> | N <count> <digit>
// One parameter decoded again from where the earlier parameter `digit`
// started; a repeat of a repeat, of a later parameter or of 0 is an error.
void repeat_param(native_decode_control_block& c, native_param_repeats& r, char digit) {
    const std::uint32_t d = decode_is_digit(digit) ? static_cast<std::uint32_t>(digit - '0') : 0;
    if (d == 0 || d >= r.number || r.remembered[d] == nullptr) {
        native_fail(c);
        return;
    }
    decode_native_type(c, r.remembered[d]);
    ++r.number;
}

// <parameter types> ::= (<type> | T <digit> | N <digit> <digit>)+
// The parameters, separated by ", ", up to the end of the name, 'F', '_'
// or 'e'. `*printed` is set once a parameter was decoded.
const char* param_types(native_decode_control_block& c, const char* p, bool* printed) {
    native_param_repeats r;
    for (;;) {
        const char ch = native_at(c, p);
        if (ch == 'T') {
            repeat_param(c, r, native_at(c, p, 1));
            p = decode_skip(c.head, p, 2);
        } else if (ch == 'N') {
            const char count = native_at(c, p, 1);
            if (!decode_is_digit(count) || count == '0') {
                // A count of 0 would leave a dangling separator.
                native_fail(c);
                return p;
            }
            for (char k = '0'; k < count && c.head.error == 0; ++k) {
                if (k != '0') native_emit(c, ", ");
                repeat_param(c, r, native_at(c, p, 2));
            }
            p = decode_skip(c.head, p, 3);
        } else {
            if (r.number <= 9) r.remembered[r.number] = p;
            const char* before = p;
            p = decode_native_type(c, p);
            ++r.number;
            if (p == before) native_fail(c);
        }
        *printed = true;
        if (c.head.error != 0) return p;
        const char after = native_at(c, p);
        if (after == '\0' || after == 'F' || after == '_' || after == 'e') return p;
        native_emit(c, ", ");
    }
}

}  // namespace

// <parameters> ::= v | <parameter types> [e]   (T and N repeat earlier
//                  parameters; e is ...)
const char* decode_native_param_list(native_decode_control_block& c, const char* p) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    native_emit_char(c, '(');
    bool printed = false;
    if (native_at(c, p) == 'v') {
        ++p;
    } else {
        p = param_types(c, p, &printed);
    }
    if (native_at(c, p) == 'e') {
        if (printed) native_emit(c, ", ");
        native_emit(c, "...");
        ++p;
    }
    native_emit_char(c, ')');
    return p;
}

}  // namespace ofs
