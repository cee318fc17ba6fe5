// IA-64 decoder: expressions, literals, function parameters and unresolved
// names (template arguments, array bounds, decltype and typeof).
#include <cstdio>
#include <cstring>

#include "demangle/ia64_decoder.h"

namespace ofs {

namespace {

// The second character is read only when the first matches, and `code` must hold at least two
// characters.
bool two(ia64_decode_control_block& c, const char* p, const char* code) {
    return c.at(p) == code[0] && c.at(p, 1) == code[1];
}

// Neither an earlier error nor a mismatch moves `p`, so callers can chain this after another read
// without testing `c.error` in between. Only a match steps past `ch`.
const char* require(ia64_decode_control_block& c, const char* p, char ch) {
    if (c.error) return p;
    if (c.at(p) != ch) {
        c.fail();
        return p;
    }
    return p + 1;
}

bool text_is(const char* text, const char* expected) { return std::strcmp(text, expected) == 0; }

// <initializer> ::= pi <expression>* E | il <expression>* E   (or just E)
// 'E' ends the expression; "pi" and "il" carry an initialiser list.
const char* initializer(ia64_decode_control_block& c, const char* p) {
    // Each accepted form also consumes the 'E' that closes the whole new expression, so the
    // callers do not require one themselves. In "piLi1EE" the first 'E' ends the literal and the
    // second ends both the list and the expression.
    if (c.error) return p;
    if (c.at(p) == 'E') return p + 1;
    if (two(c, p, "pi")) {
        p = decode_ia64_delimited_list(c, p + 2, 'E', '(', ')');
        return require(c, p, 'E');
    }
    if (two(c, p, "il")) {
        p = decode_ia64_delimited_list(c, p + 2, 'E', '{', '}');
        return require(c, p, 'E');
    }
    c.fail();
    return p;
}

// <expression> ::= [gs] nw <expression>* _ <type> [<initializer>]
//              ::= [gs] na <expression>* _ <type> [<initializer>]
const char* new_expression(ia64_decode_control_block& c, const char* p, bool array) {
    ia64_emit_string(c, array ? "new[] " : "new ");
    // A '_' straight away means there are no placement arguments, and then no empty parentheses
    // are printed: "nw_iE" gives "new int".
    if (c.at(p) != '_') {
        p = decode_ia64_delimited_list(c, p, '_', '(', ')');
        ia64_emit_char(c, ' ');
    }
    p = require(c, p, '_');
    if (c.error) return p;
    p = decode_ia64_type(c, p, 1, 0);
    return initializer(c, p);
}

// <expression> ::= gcnew-form <expression>* _ <type> [<initializer>]   (a vendor form;
//              the placement prints after the type)
const char* gcnew_expression(ia64_decode_control_block& c, const char* p) {
    ia64_emit_literal(c, "gcnew ");
    const char* placement = p;
    if (c.at(p) != '_') {
        // The placement comes before the type in the name but after it in the text. This first
        // walk is silent and serves to find the '_' and, behind it, the type, while still
        // recording substitution candidates in mangled order.
        Ia64_raise quiet(c.suppress);
        while (!c.error && c.at(p) != '_') {
            if (c.at(p) == '\0') {
                c.fail();
                break;
            }
            p = decode_ia64_expression(c, p);
        }
    }
    p = require(c, p, '_');
    if (c.error) return p;
    p = decode_ia64_type(c, p, 1, 0);
    // The placement is read a second time from its saved start, now to print it. Recording is off
    // because the silent walk already added its candidates; adding them twice would shift the
    // numbers that later substitutions refer to. The returned position is dropped, since `p`
    // already stands behind the type.
    if (c.at(placement) != '_') {
        Ia64_raise no_record(c.no_substitution);
        decode_ia64_delimited_list(c, placement, '_', '(', ')');
        ia64_emit_char(c, ' ');
    }
    return initializer(c, p);
}

// <expression> ::= cv <type> <expression>
//              ::= cv <type> _ <expression>* E
const char* cast_expression(ia64_decode_control_block& c, const char* p) {
    const char* type_start = p;
    const char* q;
    {
        // What has to be printed before the type depends on the character after it, so the type is
        // read silently once to find its end and then read again from `type_start` to print it.
        Ia64_raise quiet(c.suppress);
        q = decode_ia64_type(c, p, 1, 0);
    }
    if (c.error) return q;
    Ia64_raise no_record(c.no_substitution);
    // Without '_' there is one operand and the C-style form: "cviLi1E" gives "(int)(int)1". With
    // '_' a list up to 'E' follows and the functional form is used: "cvi_Li1ELi2EE" gives
    // "int((int)1, (int)2)".
    if (c.at(q) != '_') {
        ia64_emit_char(c, '(');
        decode_ia64_type(c, type_start, 1, 0);
        ia64_emit_char(c, ')');
        return decode_ia64_expression(c, q);
    }
    decode_ia64_type(c, type_start, 1, 0);
    q = decode_ia64_delimited_list(c, q + 1, 'E', '(', ')');
    return require(c, q, 'E');
}

// <operand> ::= <expression> | TO <type>   (the latter where a type may stand)
const char* operand(ia64_decode_control_block& c, const char* p, bool type_allowed) {
    // Only the operands of builtin operations pass `type_allowed`; elsewhere "TO" gets no special
    // meaning and goes to the expression reader.
    if (type_allowed && two(c, p, "TO")) return decode_ia64_type(c, p + 2, 1, 0);
    return decode_ia64_expression(c, p);
}

// <expression> ::= <builtin operator-name> <operand>{arity}
// A vendor builtin operation: its name and its operands, a type among them
// after "TO", in parentheses.
const char* builtin_operation_operands(ia64_decode_control_block& c, const char* p, const ia64_operator& op) {
    decode_ia64_emit_operator(c, op);
    ia64_emit_char(c, '(');
    for (int i = 0; i < op.arity && !c.error; ++i) {
        if (i != 0) ia64_emit_literal(c, ", ");
        p = operand(c, p, true);
    }
    ia64_emit_char(c, ')');
    return p;
}

// <expression> ::= <subscript operator-name> <expression> <expression>{arity - 1}
// The subscripted expression, then its indexes in brackets.
const char* subscript_operands(ia64_decode_control_block& c, const char* p, const ia64_operator& op) {
    p = decode_ia64_expression(c, p);
    ia64_emit_char(c, '[');
    for (int i = 1; i < op.arity && !c.error; ++i) {
        if (i != 1) ia64_emit_literal(c, ", ");
        p = decode_ia64_expression(c, p);
    }
    ia64_emit_char(c, ']');
    return p;
}

// <expression> ::= <unary operator-name> <expression>
//              ::= (pp | mm) _ <expression>   (prefix; without the '_' postfix)
//              ::= (sc | dc | cc | rc | v112clisafe_cast) <type> <expression>
// A prefix or postfix increment or decrement, a named cast
// ("static_cast<type>(expression)") or a prefix operator.
const char* unary_operand(ia64_decode_control_block& c, const char* p, const ia64_operator& op) {
    if (text_is(op.text, "++") || text_is(op.text, "--")) {
        if (c.at(p) == '_') {
            ia64_emit_string(c, op.text);
            return decode_ia64_expression(c, p + 1);
        }
        p = decode_ia64_expression(c, p);
        ia64_emit_string(c, op.text);
        return p;
    }
    if (text_is(op.text, "static_cast") || text_is(op.text, "dynamic_cast") || text_is(op.text, "const_cast") ||
        text_is(op.text, "reinterpret_cast") || text_is(op.text, "safe_cast")) {
        ia64_emit_string(c, op.text);
        ia64_emit_char(c, '<');
        p = decode_ia64_type(c, p, 1, 0);
        ia64_emit_literal(c, ">(");
        p = decode_ia64_expression(c, p);
        ia64_emit_char(c, ')');
        return p;
    }
    ia64_emit_string(c, op.text);
    return decode_ia64_expression(c, p);
}

// <expression> ::= (st | at | ti | v17alignof | v18__uuidof | v16typeid) <type>
//              ::= v19clitypeid <type> | tr | li <source-name>
// The operators without an expression operand: a type's sizeof, alignof,
// typeid and the like, "::typeid" after its type, a bare throw and a
// literal operator's name. Null when the operator is none of them.
const char* operand_free_operator(ia64_decode_control_block& c, const char* p, const ia64_operator& op) {
    if (text_is(op.text, "sizeof(") || text_is(op.text, "alignof(") || text_is(op.text, "__alignof__(") ||
        text_is(op.text, "__uuidof(") || text_is(op.text, "typeid(")) {
        ia64_emit_string(c, op.text);
        return decode_ia64_type(c, p, 1, 0);
    }
    if (text_is(op.text, "::typeid")) {
        p = decode_ia64_type(c, p, 1, 0);
        ia64_emit_string(c, op.text);
        return p;
    }
    if (text_is(op.text, "throw")) {
        ia64_emit_string(c, op.text);
        return p;
    }
    if (op.kind == ia64_operator::literal) {
        ia64_emit_literal(c, "operator ");
        decode_ia64_emit_operator(c, op);
        return p;
    }
    return nullptr;
}

// <expression> ::= <unary operator-name> <expression>
//              ::= <binary operator-name> <expression> <expression>
//              ::= <ternary operator-name> <expression> <expression> <expression>
// An operator and its operands, in parentheses unless the operator's own
// closing text ends it.
const char* operator_expression(ia64_decode_control_block& c, const char* p, const ia64_operator& op) {
    p = c.skip(p, static_cast<size_t>(op.code_length));
    const bool parenthesised = *op.closing == '\0';
    if (parenthesised) ia64_emit_char(c, '(');
    if (op.kind == ia64_operator::builtin_operation) {
        p = builtin_operation_operands(c, p, op);
    } else if (op.kind == ia64_operator::subscript) {
        p = subscript_operands(c, p, op);
    } else if (op.arity == 1) {
        p = unary_operand(c, p, op);
    } else if (op.arity == 2) {
        p = decode_ia64_expression(c, p);
        ia64_emit_string(c, op.text);
        p = decode_ia64_expression(c, p);
    } else if (op.arity == 3) {
        p = decode_ia64_expression(c, p);
        ia64_emit_string(c, op.text);
        p = decode_ia64_expression(c, p);
        ia64_emit_char(c, ':');
        p = decode_ia64_expression(c, p);
    } else {
        const char* q = operand_free_operator(c, p, op);
        if (q == nullptr) {
            c.fail();
            return p;
        }
        p = q;
    }
    ia64_emit_string(c, op.closing);
    if (parenthesised) ia64_emit_char(c, ')');
    return p;
}

// <expression> ::= cp <source-name> [<template-args>] <expression>* E
// A call of an unqualified name that argument-dependent look-up does not
// search: the name in parentheses, then the arguments.
const char* unqualified_call_expression(ia64_decode_control_block& c, const char* p) {
    ia64_emit_char(c, '(');
    p = decode_ia64_source_name(c, p, 0);
    if (!c.error && c.at(p) == 'I') p = decode_ia64_template_args(c, p);
    ia64_emit_char(c, ')');
    p = decode_ia64_delimited_list(c, p, 'E', '(', ')');
    return require(c, p, 'E');
}

// <expression> ::= dt <expression> <unresolved-name> | pt <expression> <unresolved-name>
// Member access with '.' or "->", in parentheses.
const char* member_access_expression(ia64_decode_control_block& c, const char* p, bool arrow) {
    ia64_emit_char(c, '(');
    p = decode_ia64_expression(c, p);
    ia64_emit_string(c, arrow ? "->" : ".");
    p = decode_ia64_unresolved_name(c, p);
    ia64_emit_char(c, ')');
    return p;
}

// <expression> ::= sZ <template-param> | sZ <function-param>
// The size of a parameter pack; `p` is at the "sZ".
const char* pack_size_expression(ia64_decode_control_block& c, const char* p) {
    ia64_emit_literal(c, "sizeof...(");
    if (c.at(p, 2) == 'T')
        p = decode_ia64_template_param(c, p + 2);
    else if (c.at(p, 2) == 'f')
        p = decode_ia64_function_param(c, p + 2);
    else {
        c.fail();
        return p;
    }
    ia64_emit_char(c, ')');
    return p;
}

}  // namespace

// <expression>* <terminator>, printed between `open` and `close`
const char* decode_ia64_delimited_list(ia64_decode_control_block& c, const char* p, char terminator, char open,
                                       char close) {
    ia64_emit_char(c, open);
    bool first = true;
    while (!c.error && c.at(p) != terminator) {
        if (c.at(p) == '\0') {
            c.fail();
            break;
        }
        if (!first) ia64_emit_literal(c, ", ");
        p = decode_ia64_expression(c, p);
        first = false;
    }
    ia64_emit_char(c, close);
    return p;
}

// <expression> ::= <operator-name> <operands> | <template-param> | <function-param>
//              ::= <unresolved-name> | <expr-primary> | sZ <template-param> | ...
const char* decode_ia64_expression(ia64_decode_control_block& c, const char* p) {
    Ia64_level level(c);
    if (c.error) return p;
    char ch = c.at(p);
    if (ch == 'L') return decode_ia64_expr_primary(c, p);
    if (ch == 'T') return decode_ia64_template_param(c, p);
    if (two(c, p, "fp") || two(c, p, "fL")) return decode_ia64_function_param(c, p);
    if (two(c, p, "cl")) {
        p = decode_ia64_expression(c, p + 2);
        p = decode_ia64_delimited_list(c, p, 'E', '(', ')');
        return require(c, p, 'E');
    }
    if (two(c, p, "cp")) return unqualified_call_expression(c, p + 2);
    if (two(c, p, "cv")) return cast_expression(c, p + 2);
    if (two(c, p, "gs")) {
        ia64_emit_literal(c, "::");
        return decode_ia64_expression(c, p + 2);
    }
    if (two(c, p, "gc")) return gcnew_expression(c, p + 2);
    if (two(c, p, "nw") || two(c, p, "na")) return new_expression(c, p + 2, c.at(p, 1) == 'a');
    if (two(c, p, "dt") || two(c, p, "pt")) return member_access_expression(c, p + 2, ch == 'p');
    if (two(c, p, "sZ")) return pack_size_expression(c, p);
    if (two(c, p, "sp")) {
        p = decode_ia64_expression(c, p + 2);
        ia64_emit_literal(c, "...");
        return p;
    }
    if (two(c, p, "tl")) {
        p = decode_ia64_type(c, p + 2, 1, 0);
        p = decode_ia64_delimited_list(c, p, 'E', '{', '}');
        return require(c, p, 'E');
    }
    if (two(c, p, "il")) {
        p = decode_ia64_delimited_list(c, p + 2, 'E', '{', '}');
        return require(c, p, 'E');
    }
    ia64_operator op;
    if (decode_ia64_operator_name(c, p, &op)) return operator_expression(c, p, op);
    if (c.error) return p;
    return decode_ia64_unresolved_name(c, p);
}

namespace {

bool is_float_code(char ch) { return ch == 'd' || ch == 'e' || ch == 'f' || ch == 'g'; }

// <expr-primary> ::= L <complex float type> <value float> _ <value float> E
// A complex literal: "(type)(real+imaginaryi)".
const char* complex_literal(ia64_decode_control_block& c, const char* p) {
    ia64_emit_char(c, '(');
    p = decode_ia64_type(c, p, 1, 0);
    ia64_emit_literal(c, ")(");
    p = decode_ia64_float_literal(c, p);
    p = require(c, p, '_');
    ia64_emit_char(c, '+');
    p = decode_ia64_float_literal(c, p);
    ia64_emit_literal(c, "i)");
    return require(c, p, 'E');
}

// <expr-primary> ::= L <type> [n] <decimal digits> E | L <string type> E
// "(type)" and the value, or "(type)\"...\"" for a string literal.
const char* number_literal(ia64_decode_control_block& c, const char* p) {
    ia64_emit_char(c, '(');
    p = decode_ia64_type(c, p, 1, 0);
    ia64_emit_char(c, ')');
    if (c.error) return p;
    if (c.at(p) == 'E') {
        ia64_emit_literal(c, "\"...\"");
        return p + 1;
    }
    if (c.at(p) == 'n') {
        ia64_emit_char(c, '-');
        ++p;
    }
    const char* digits = p;
    while (ia64_is_digit(c.at(p))) ++p;
    if (p == digits) {
        c.fail();
        return p;
    }
    ia64_emit_chars(c, digits, static_cast<size_t>(p - digits));
    return require(c, p, 'E');
}

}  // namespace

// <expr-primary> ::= L <type> <value number> E | L <type> <value float> E
//                ::= L <string type> E | L _Z <encoding> E | L <mangled-name> E
//                ::= L Dn E | L DN E
// A literal; the type of one given as a back reference is looked up (without
// printing) to tell a complex literal by it.
const char* decode_ia64_expr_primary(ia64_decode_control_block& c, const char* p) {
    if (c.error) return p;
    ++p;
    if (two(c, p, "_Z")) {
        p = decode_ia64_nested_encoding(c, p + 2, 0);
        return require(c, p, 'E');
    }
    const char* recorded = nullptr;
    if (c.at(p) == 'S') {
        Ia64_raise quiet(c.suppress);
        Ia64_raise no_record(c.no_substitution);
        decode_ia64_substitution(c, p, Ia64_type_part::whole, 0, 0, 0, nullptr, &recorded);
        if (c.error) return p;
    }
    char ch = c.at(p);
    if (is_float_code(ch)) {
        ia64_emit_char(c, '(');
        p = decode_ia64_type(c, p, 1, 0);
        ia64_emit_char(c, ')');
        p = decode_ia64_float_literal(c, p);
        return require(c, p, 'E');
    }
    const bool complex_type = (ch == 'C' && is_float_code(c.at(p, 1))) ||
                              (recorded != nullptr && recorded[0] == 'C' && is_float_code(recorded[1]));
    if (complex_type) return complex_literal(c, p);
    if (c.starts(p, "DnE")) {
        ia64_emit_literal(c, "nullptr");
        return p + 3;
    }
    if (c.starts(p, "DNE")) {
        ia64_emit_literal(c, "__nullptr");
        return p + 3;
    }
    return number_literal(c, p);
}

// <value float> ::= <hexadecimal digits of the value>   (inside L <type> ... E)
// The value's bytes are written most significant first; the retry of a
// conversion operator reads the same name again and must print the same
// value, so the order never changes.
const char* decode_ia64_float_literal(ia64_decode_control_block& c, const char* p) {
    // The length is measured first, up to 'E', '_' or the end of the name. The terminator is left
    // for the caller to check.
    size_t n = 0;
    for (;;) {
        char ch = c.at(p, n);
        if (ch == 'E' || ch == '_' || ch == '\0') break;
        ++n;
    }
    c.charge(n);
    // Two digits make one byte, and 16 digits fill the 64 bits of `bits`. A longer value, such as
    // an extended one of 10 bytes in 20 digits, fails the decoding.
    if (n % 2 != 0 || n > 16) {
        c.fail();
        return p + n;
    }
    std::uint64_t bits = 0;
    for (size_t i = 0; i < n; i += 2) {
        int byte = 0;
        for (size_t k = 0; k < 2; ++k) {
            char ch = p[i + k];
            int digit;
            // Only lower-case hexadecimal digits are accepted.
            if (ch >= '0' && ch <= '9')
                digit = ch - '0';
            else if (ch >= 'a' && ch <= 'f')
                digit = ch - 'a' + 10;
            else {
                c.fail();
                return p + n;
            }
            byte = byte * 16 + digit;
        }
        // Each byte pushes the earlier ones up, so "3f800000" grows from 0x3f through 0x3f80 and
        // 0x3f8000 to 0x3f800000, whatever the byte order of the host.
        bits = (bits << 8) | static_cast<std::uint64_t>(byte);
    }
    char text[64];
    // The number of digits, not the type printed before it, decides how the pattern is read: up to
    // 8 digits as a float with 6 significant digits, more as a double with 15. `memcpy`
    // reinterprets the bits without breaking the aliasing rules.
    if (n <= 8) {
        std::uint32_t pattern = static_cast<std::uint32_t>(bits);
        float value;
        std::memcpy(&value, &pattern, sizeof value);
        std::snprintf(text, sizeof text, "%.*g", 6, static_cast<double>(value));
    } else {
        double value;
        std::memcpy(&value, &bits, sizeof value);
        std::snprintf(text, sizeof text, "%.*g", 15, value);
    }
    ia64_emit_string(c, text);
    // A whole number would look like an integer, so "1" becomes "1.0". "0.5" and "1e+20" already
    // show what they are, and "inf" or "nan" end in a letter and stay as they are.
    size_t len = std::strlen(text);
    if (std::strchr(text, '.') == nullptr && std::strchr(text, 'e') == nullptr && len != 0 &&
        ia64_is_digit(text[len - 1]))
        ia64_emit_literal(c, ".0");
    return p + n;
}

// <function-param> ::= fp <CV-qualifiers> [<parameter-2 number>] _
//                  ::= fL <L-1 number> p <CV-qualifiers> [<parameter-2 number>] _ | fpT
const char* decode_ia64_function_param(ia64_decode_control_block& c, const char* p) {
    const char* q = p + 1;
    std::int32_t level = 0;
    if (c.at(q) == 'L') {
        std::int32_t n = 0;
        q = decode_ia64_number(c, q + 1, &n);
        if (c.error) return q;
        if (n < 0) {
            c.fail();
            return q;
        }
        level = static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + 1);
    }
    if (c.at(q) != 'p') {
        c.fail();
        return q;
    }
    if (c.at(q, 1) == 'T') {
        ia64_emit_literal(c, "this");
        return q + 2;
    }
    ++q;
    std::uint32_t cv = 0;
    for (;;) {
        char ch = c.at(q);
        if (ch == 'K')
            cv |= ia64_cv_const;
        else if (ch == 'V')
            cv |= ia64_cv_volatile;
        else if (ch == 'r')
            cv |= ia64_cv_restrict;
        else
            break;
        ++q;
        c.charge(1);
    }
    std::uint32_t number = 1;
    q = decode_ia64_unnamed_index(c, q, &number);
    if (c.error) return q;
    if (cv & ia64_cv_const) ia64_emit_literal(c, "const ");
    if (cv & ia64_cv_volatile) ia64_emit_literal(c, "volatile ");
    if (cv & ia64_cv_restrict) ia64_emit_literal(c, "restrict ");
    ia64_emit_literal(c, "param#");
    if (level == 0) {
        ia64_emit_unsigned(c, number);
    } else if (c.suppress == 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%ld[up %ld level%s]", static_cast<long>(static_cast<std::int32_t>(number)),
                      static_cast<long>(level), level > 1 ? "s" : "");
        ia64_emit_string(c, text);
    }
    return q;
}

namespace {

// <simple-id> ::= <source-name> [<template-args>]
// A source name with its template arguments when 'I' follows.
const char* simple_id(ia64_decode_control_block& c, const char* p) {
    p = decode_ia64_source_name(c, p, 0);
    if (!c.error && c.at(p) == 'I') p = decode_ia64_template_args(c, p);
    return p;
}

// <unresolved-qualifier-level>+ E   (each a <simple-id>)
const char* qualifier_levels(ia64_decode_control_block& c, const char* p) {
    // "::" follows each level including the last, so the caller can print the base name directly
    // behind it: "1A1BE" gives "A::B::".
    while (!c.error && c.at(p) != 'E') {
        if (c.at(p) == '\0') {
            c.fail();
            return p;
        }
        p = simple_id(c, p);
        ia64_emit_literal(c, "::");
    }
    return require(c, p, 'E');
}

// <base-unresolved-name> ::= <simple-id> | on <operator-name> [<template-args>]
//                        ::= dn <destructor-name>
const char* base_name(ia64_decode_control_block& c, const char* p) {
    if (c.error) return p;
    if (two(c, p, "on")) {
        p += 2;
        ia64_emit_literal(c, "operator ");
        // A conversion operator is named by its target type, so it is handled before the operator
        // lookup and its type is read in place of an operator text.
        if (two(c, p, "cv")) {
            p = decode_ia64_type(c, p + 2, 1, 0);
        } else {
            ia64_operator op;
            if (!decode_ia64_operator_name(c, p, &op)) {
                c.fail();
                return p;
            }
            decode_ia64_emit_operator(c, op);
            p = c.skip(p, static_cast<size_t>(op.code_length));
        }
        if (!c.error && c.at(p) == 'I') p = decode_ia64_template_args(c, p);
        return p;
    }
    if (two(c, p, "dn")) {
        ia64_emit_char(c, '~');
        // A digit starts a source name, which may carry template arguments. Anything else is read
        // as a type, for example a template parameter whose destructor is named.
        if (ia64_is_digit(c.at(p, 2))) return simple_id(c, p + 2);
        return decode_ia64_type(c, p + 2, 1, 0);
    }
    return simple_id(c, p);
}

}  // namespace

// <unresolved-name> ::= [gs] <base-unresolved-name>
//                   ::= sr <unresolved-type> <base-unresolved-name>
//                   ::= srN <unresolved-type> <unresolved-qualifier-level>+ E
//                       <base-unresolved-name>
//                   ::= [gs] sr <unresolved-qualifier-level>+ E <base-unresolved-name>
const char* decode_ia64_unresolved_name(ia64_decode_control_block& c, const char* p) {
    Ia64_level level(c);
    if (c.error) return p;
    if (two(c, p, "gs")) {
        ia64_emit_literal(c, "::");
        p += 2;
    }
    if (!two(c, p, "sr")) return base_name(c, p);
    // The character after "sr" picks the form. A digit starts qualifier levels with no type in
    // front, closed by 'E': "sr1A1BE1x" gives "A::B::x". 'N' puts a type before such levels.
    // Anything else is a single type with no closing 'E', so "srT_1x" prints the type of T_ and
    // then "::x".
    char kind = c.at(p, 2);
    if (ia64_is_digit(kind)) {
        p = qualifier_levels(c, p + 2);
    } else if (kind == 'N') {
        p = decode_ia64_type(c, p + 3, 1, 0);
        ia64_emit_literal(c, "::");
        p = qualifier_levels(c, p);
    } else {
        p = decode_ia64_type(c, p + 2, 1, 0);
        ia64_emit_literal(c, "::");
    }
    return base_name(c, p);
}

}  // namespace ofs
