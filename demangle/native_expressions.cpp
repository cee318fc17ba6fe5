// Native decoder: expressions, their operands and the operator table.
#include "demangle/native_decoder.h"

#include <cstdio>
#include <cstring>

namespace ofs {

namespace {

//                       code   text                 type   cast   post   call   brace  literal
constexpr native_operator operators[] = {
    {"apl", "+=", false, false, false, false, false, false},
    {"ami", "-=", false, false, false, false, false, false},
    {"amu", "*=", false, false, false, false, false, false},
    {"adv", "/=", false, false, false, false, false, false},
    {"amd", "%=", false, false, false, false, false, false},
    {"aer", "^=", false, false, false, false, false, false},
    {"aad", "&=", false, false, false, false, false, false},
    {"aor", "|=", false, false, false, false, false, false},
    {"ars", ">>=", false, false, false, false, false, false},
    {"als", "<<=", false, false, false, false, false, false},
    {"ppe", "++", false, false, false, false, false, false},
    {"mme", "--", false, false, false, false, false, false},
    {"nwa", "new[]", false, false, false, false, false, false},
    {"dla", "delete[]", false, false, false, false, false, false},
    {"nw", "new", false, false, false, false, false, false},
    {"gc", "gcnew", false, false, false, false, false, false},
    {"dl", "delete", false, false, false, false, false, false},
    {"pl", "+", false, false, false, false, false, false},
    {"mi", "-", false, false, false, false, false, false},
    {"ml", "*", false, false, false, false, false, false},
    {"dv", "/", false, false, false, false, false, false},
    {"md", "%", false, false, false, false, false, false},
    {"er", "^", false, false, false, false, false, false},
    {"ad", "&", false, false, false, false, false, false},
    {"or", "|", false, false, false, false, false, false},
    {"co", "~", false, false, false, false, false, false},
    {"nt", "!", false, false, false, false, false, false},
    {"as", "=", false, false, false, false, false, false},
    {"lt", "<", false, false, false, false, false, false},
    {"gt", ">", false, false, false, false, false, false},
    {"ls", "<<", false, false, false, false, false, false},
    {"rs", ">>", false, false, false, false, false, false},
    {"eq", "==", false, false, false, false, false, false},
    {"ne", "!=", false, false, false, false, false, false},
    {"le", "<=", false, false, false, false, false, false},
    {"ge", ">=", false, false, false, false, false, false},
    {"aa", "&&", false, false, false, false, false, false},
    {"oo", "||", false, false, false, false, false, false},
    {"pp", "++", false, false, true, false, false, false},
    {"mm", "--", false, false, true, false, false, false},
    {"cm", ",", false, false, false, false, false, false},
    {"rm", "->*", false, false, false, false, false, false},
    {"rf", "->", false, false, false, false, false, false},
    {"cl", "()", false, false, false, false, false, false},
    {"cp", "()", false, false, false, true, false, false},
    {"vc", "[]", false, false, false, false, false, false},
    {"qs", "?", false, false, false, false, false, false},
    {"mn", "<?", false, false, false, false, false, false},
    {"mx", ">?", false, false, false, false, false, false},
    {"ds", ".*", false, false, false, false, false, false},
    {"dt", ".", false, false, false, false, false, false},
    {"ps", "+", false, false, false, false, false, false},
    {"ng", "-", false, false, false, false, false, false},
    {"de", "*", false, false, false, false, false, false},
    {"ao", "&", false, false, false, false, false, false},
    {"rl", "__real(", false, false, false, false, false, false},
    {"im", "__imag(", false, false, false, false, false, false},
    {"dc", "dynamic_cast<", true, true, false, false, false, false},
    {"sc", "static_cast<", true, true, false, false, false, false},
    {"cc", "const_cast<", true, true, false, false, false, false},
    {"rc", "reinterpret_cast<", true, true, false, false, false, false},
    {"sf", "safe_cast<", true, true, false, false, false, false},
    {"tw", "throw ", false, false, false, false, false, false},
    {"sz", "sizeof(", true, false, false, false, false, false},
    {"cs", "cast", true, false, false, false, false, false},
    {"af", "__alignof__(", true, false, false, false, false, false},
    {"uu", "__uuidof(", true, false, false, false, false, false},
    {"ty", "typeid(", true, false, false, false, false, false},
    {"ct", "::typeid", true, false, false, false, false, false},
    {"bi", "builtin-operation", false, false, false, false, false, false},
    {"sp", "...", false, false, true, false, false, false},
    {"sk", "sizeof...(", true, false, false, false, false, false},
    {"ht", "%", false, false, false, false, false, false},
    {"sb", "subscript", false, false, false, false, false, false},
    {"il", "{", false, false, false, false, true, false},
    {"tl", "{", true, false, false, false, true, false},
    {"nx", "noexcept(", false, false, false, false, false, false},
    {"li", "\"\"", false, false, false, false, false, true},
    {"aw", "co_await", false, false, false, false, false, false},
};
static_assert(sizeof operators / sizeof operators[0] == 79, "the operator table has 79 codes");

bool code_is(const native_operator* op, const char* code) { return std::strcmp(op->code, code) == 0; }

// <operand>{count}, printed separated by ", "
// Operands after the count, separated by ", ".
const char* emit_operand_list(native_decode_control_block& c, const char* p, std::uint32_t count, bool parenthesize) {
    for (std::uint32_t i = 0; i < count && c.head.error == 0; ++i) {
        if (i != 0) native_emit(c, ", ");
        p = decode_native_operand(c, p, parenthesize);
    }
    return p;
}

// <count> <operand>{count}, printed separated by ", " between `open` and
// `close`.
const char* emit_counted_operands(native_decode_control_block& c, const char* p, char open, char close) {
    std::uint32_t count = 0;
    p = decode_native_delimited_number(c, p, &count);
    native_emit_char(c, open);
    p = emit_operand_list(c, p, count, true);
    native_emit_char(c, close);
    return p;
}

// <expression> ::= O (nw | nwa) [g] <count> <operand>* <type> [[bi] <count> <operand>*] O
//              ::= O gc <count> <operand>* <type> [[bi] <count> <operand>*] O
// nw, nwa, gc: [::]new [(placement)] type [initializer]; gcnew's arguments
// print after its type.
const char* emit_new_expression(native_decode_control_block& c, const native_operator* op, const char* p) {
    std::uint32_t count = 0;
    const bool gc = code_is(op, "gc");
    if (!gc && native_at(c, p) == 'g') {
        native_emit(c, "::");
        ++p;
    }
    native_emit(c, op->text);
    native_emit_char(c, ' ');
    p = decode_native_delimited_number(c, p, &count);
    if (gc) {
        // gcnew's arguments print after its type.
        const char* args = p;
        {
            decode_silence quiet(c.head);
            p = emit_operand_list(c, p, count, true);
        }
        p = decode_native_type(c, p);
        if (count != 0) {
            native_emit_char(c, '(');
            emit_operand_list(c, args, count, true);
            native_emit(c, ") ");
        }
    } else {
        if (count != 0) {
            native_emit_char(c, '(');
            p = emit_operand_list(c, p, count, true);
            native_emit(c, ") ");
        }
        p = decode_native_type(c, p);
    }
    if (native_at(c, p) == 'O') return p;
    const bool braced = native_starts(c, p, "bi");
    if (braced) p += 2;
    return emit_counted_operands(c, p, braced ? '{' : '(', braced ? '}' : ')');
}

// <expression> ::= O bi _ <number> _ <count> <operand>* O
// bi: builtin-operation-<N>(operands).
const char* emit_builtin_operation(native_decode_control_block& c, const char* p) {
    if (native_at(c, p) != '_') {
        native_fail(c);
        return p;
    }
    std::uint32_t number = 0;
    p = decode_native_number(c, p + 1, &number);
    if (number > 99 || native_at(c, p) != '_') {
        native_fail(c);
        return p;
    }
    native_emit(c, "builtin-operation-");
    decode_emit_unsigned(c.head, number);
    return emit_counted_operands(c, p + 1, '(', ')');
}

// <expression> ::= O <cast code> <type> <count> <operand>* O
// The casts written as templates: static_cast<type>(operands) and the like.
const char* emit_template_cast(native_decode_control_block& c, const native_operator* op, const char* p) {
    native_emit(c, op->text);
    p = decode_native_type(c, p);
    native_emit_char(c, '>');
    return emit_counted_operands(c, p, '(', ')');
}

// <expression> ::= O cs <type> <count> <operand>* O
// cs: (type) operand for one operand, type(operands) for any other count.
const char* emit_functional_cast(native_decode_control_block& c, const char* p) {
    std::uint32_t count = 0;
    const char* type = p;
    {
        decode_silence quiet(c.head);
        p = decode_native_type(c, p);
    }
    p = decode_native_delimited_number(c, p, &count);
    if (count == 1) {
        native_emit_char(c, '(');
        decode_native_type(c, type);
        native_emit_char(c, ')');
        return decode_native_operand(c, p, true);
    }
    decode_native_type(c, type);
    native_emit_char(c, '(');
    p = emit_operand_list(c, p, count, true);
    native_emit_char(c, ')');
    return p;
}

// <expression> ::= O ct <type> <count> <operand>* O
// ct: type followed by the operator's text and the operands.
const char* emit_construction(native_decode_control_block& c, const native_operator* op, const char* p) {
    std::uint32_t count = 0;
    p = decode_native_type(c, p);
    native_emit(c, op->text);
    p = decode_native_delimited_number(c, p, &count);
    return emit_operand_list(c, p, count, true);
}

// <expression> ::= O <sizeof code> (e <count> <operand>* | X <count> <operand>*
//                                   | <type> <count> <operand>*) O
// The sizeof family: the operator's text, then a type or an expression.
const char* emit_sizeof_family(native_decode_control_block& c, const native_operator* op, const char* p) {
    std::uint32_t count = 0;
    native_emit(c, op->text);
    if (native_at(c, p) == 'e') {
        native_emit(c, "expr");
        p = decode_native_delimited_number(c, p + 1, &count);
        {
            decode_silence quiet(c.head);
            p = emit_operand_list(c, p, count, true);
        }
    } else if (native_at(c, p) == 'X') {
        p = decode_native_delimited_number(c, p + 1, &count);
        p = emit_operand_list(c, p, count, true);
    } else {
        p = decode_native_type(c, p);
        p = decode_native_delimited_number(c, p, &count);
        {
            decode_silence quiet(c.head);
            p = emit_operand_list(c, p, count, true);
        }
    }
    native_emit_char(c, ')');
    return p;
}

// <expression> ::= O <braced code> [<type>] <count> <operand>* O
// Braced initializer lists, after a type when the operator has one.
const char* emit_braced_list(native_decode_control_block& c, const native_operator* op, const char* p) {
    if (op->operand_is_type) p = decode_native_type(c, p);
    return emit_counted_operands(c, p, '{', '}');
}

// <expression> ::= O (cl | cp | sb) <count> <operand> (T <type> | <operand>){count - 1} O
// Calls and subscripts: the callee, then its arguments in parentheses (an
// argument after 'T' is a type) or its index in brackets.
const char* emit_call_or_subscript(native_decode_control_block& c, const native_operator* op, const char* p,
                                   std::uint32_t count) {
    if (count == 0) return p;
    const bool subscript = code_is(op, "sb");
    p = decode_native_operand(c, p, true);
    native_emit_char(c, subscript ? '[' : '(');
    for (std::uint32_t i = 1; i < count && c.head.error == 0; ++i) {
        if (i != 1) native_emit(c, ", ");
        if (!subscript && native_at(c, p) == 'T')
            p = decode_native_type(c, p + 1);
        else
            p = decode_native_operand(c, p, subscript || op->call_args);
    }
    native_emit_char(c, subscript ? ']' : ')');
    return p;
}

// <expression> ::= O <operator code> <count> <operand>{count} O    (a count of 0 to 3)
// Prefix, postfix, binary and ternary operators by their count of operands;
// with none only "throw" prints. Any other count is an error.
const char* emit_operator_by_count(native_decode_control_block& c, const native_operator* op, const char* p,
                                   std::uint32_t count) {
    switch (count) {
    case 0:
        if (code_is(op, "tw")) native_emit(c, op->text);
        return p;
    case 1:
        if (op->postfix) {
            p = decode_native_operand(c, p, true);
            native_emit(c, op->text);
            return p;
        }
        native_emit(c, op->text);
        if (code_is(op, "dl") || code_is(op, "dla")) native_emit_char(c, ' ');
        return decode_native_operand(c, p, true);
    case 2:
    case 3:
        p = decode_native_operand(c, p, true);
        if (code_is(op, "vc")) {
            native_emit_char(c, '[');
            p = decode_native_operand(c, p, true);
            native_emit_char(c, ']');
        } else {
            native_emit(c, op->text);
            p = decode_native_operand(c, p, true);
        }
        if (count == 3) {
            native_emit_char(c, ':');
            p = decode_native_operand(c, p, true);
        }
        return p;
    default: native_fail(c); return p;
    }
}

// <expression> ::= O <operator code> [g] <count> <operand>{count} O
// Operators with a count of operands: the call-like forms (__real, __imag,
// noexcept), calls and subscripts, and the operators of emit_operator_by_count,
// "::" first for a global delete.
const char* emit_counted_operator(native_decode_control_block& c, const native_operator* op, const char* p) {
    std::uint32_t count = 0;
    bool global = false;
    if ((code_is(op, "dl") || code_is(op, "dla")) && native_at(c, p) == 'g') {
        global = true;
        ++p;
    }
    p = decode_native_delimited_number(c, p, &count);
    if (c.head.error != 0) return p;
    if (code_is(op, "rl") || code_is(op, "im") || code_is(op, "nx")) {
        native_emit(c, op->text);
        p = emit_operand_list(c, p, count, true);
        native_emit_char(c, ')');
        return p;
    }
    if (code_is(op, "cl") || code_is(op, "cp") || code_is(op, "sb")) return emit_call_or_subscript(c, op, p, count);
    if (global) native_emit(c, "::");
    return emit_operator_by_count(c, op, p, count);
}

// <expression> ::= O <operator code> <own items> <count> <operand>* O
// The operator's own items and operands, between the code and the closing 'O'.
const char* emit_expression_body(native_decode_control_block& c, const native_operator* op, const char* p) {
    if (code_is(op, "nw") || code_is(op, "nwa") || code_is(op, "gc")) return emit_new_expression(c, op, p);
    if (code_is(op, "bi")) return emit_builtin_operation(c, p);
    if (op->template_cast) return emit_template_cast(c, op, p);
    if (code_is(op, "cs")) return emit_functional_cast(c, p);
    if (code_is(op, "ct")) return emit_construction(c, op, p);
    if (op->operand_is_type && !op->braced) return emit_sizeof_family(c, op, p);
    if (op->braced) return emit_braced_list(c, op, p);
    return emit_counted_operator(c, op, p);
}

}  // namespace

// <operator code> ::= pl | mi | ml | ... (the operator table)
const native_operator* decode_native_operator(native_decode_control_block& c, const char* p, std::size_t* consumed) {
    for (const native_operator& op : operators) {
        if (native_starts(c, p, op.code)) {
            *consumed = std::strlen(op.code);
            return &op;
        }
    }
    *consumed = 2;
    return nullptr;
}
// <function parameter> ::= I <qualifier>* <number> [_ <number>] I
const char* decode_native_function_param_ref(native_decode_control_block& c, const char* p) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    p = decode_native_qualifiers(c, p + 1, true);
    std::uint32_t n = 0, k = 0;
    p = decode_native_number(c, p, &n);
    if (c.head.error != 0) return p;
    if (native_at(c, p) == '_') {
        p = decode_native_number(c, p + 1, &k);
        if (c.head.error != 0) return p;
    }
    if (native_at(c, p) != 'I') {
        native_fail(c);
        return p;
    }
    char text[80];
    if (n == 0)
        std::snprintf(text, sizeof text, "this");
    else if (k == 0)
        std::snprintf(text, sizeof text, "param#%ld", static_cast<long>(n));
    else
        std::snprintf(text, sizeof text, "param#%ld[up %ld level%s]", static_cast<long>(n), static_cast<long>(k),
                      k >= 2 ? "s" : "");
    native_emit(c, text);
    return p + 1;
}

// <operand> ::= <function parameter> | __ <simple name> __ | <constant>
const char* decode_native_operand(native_decode_control_block& c, const char* p, bool parenthesize) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    if (native_at(c, p) == 'I') return decode_native_function_param_ref(c, p);
    if (native_starts(c, p, "__")) {
        p = decode_native_simple_name(c, p, 0, true, nullptr, nullptr, nullptr, nullptr);
        if (!native_starts(c, p, "__")) {
            native_fail(c);
            return p;
        }
        return p + 2;
    }
    return decode_native_template_arg(c, p, true, parenthesize);
}

// <expression> ::= O <operator code> <own items> <count> <operand>* O
const char* decode_native_expression(native_decode_control_block& c, const char* p, bool parenthesize) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    std::size_t consumed = 0;
    const native_operator* op = decode_native_operator(c, p + 1, &consumed);
    if (op == nullptr) {
        native_fail(c);
        return decode_skip(c.head, p, 1 + consumed);
    }
    if (parenthesize) native_emit_char(c, '(');
    p = emit_expression_body(c, op, p + 1 + consumed);
    if (parenthesize) native_emit_char(c, ')');
    if (native_at(c, p) != 'O') {
        native_fail(c);
        return p;
    }
    return p + 1;
}

}  // namespace ofs
