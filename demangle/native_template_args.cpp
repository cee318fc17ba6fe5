// Native decoder: template parameter placeholders, constants, operands,
// expressions and the operator table.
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
// The count is part of the check: adding or removing a table row stops the build until this number
// is changed too.
static_assert(sizeof operators / sizeof operators[0] == 79, "the operator table has 79 codes");

// The whole code is compared, so "nw" does not match "nwa". The text alone would not do, since
// different codes share one: both "cl" and "cp" have "()".
bool code_is(const native_operator* op, const char* code) {
    return std::strcmp(op->code, code) == 0;
}

// <operand>{count}, printed separated by ", "
// Operands after the count, separated by ", ".
const char* emit_operand_list(native_decode_control_block& c, const char* p, std::uint32_t count,
                              bool parenthesize) {
    // The count comes from the input and may be far larger than the text that follows. The error
    // test ends the loop at the first operand that cannot be decoded.
    for (std::uint32_t i = 0; i < count && c.head.error == 0; ++i) {
        if (i != 0) native_emit(c, ", ");
        p = decode_native_operand(c, p, parenthesize);
    }
    return p;
}

// <count> <operand>{count}, printed separated by ", " between `open` and
// `close`.
const char* emit_counted_operands(native_decode_control_block& c, const char* p, char open,
                                  char close) {
    std::uint32_t count = 0;
    p = decode_native_delimited_number(c, p, &count);
    // The brackets are written even for a count of zero, so an empty list shows as "()" or "{}".
    native_emit_char(c, open);
    p = emit_operand_list(c, p, count, true);
    native_emit_char(c, close);
    return p;
}

// <expression> ::= O (nw | nwa) [g] <count> <operand>* <type> [[bi] <count> <operand>*] O
//              ::= O gc <count> <operand>* <type> [[bi] <count> <operand>*] O
// nw, nwa, gc: [::]new [(placement)] type [initializer]; gcnew's arguments
// print after its type.
const char* emit_new_expression(native_decode_control_block& c, const native_operator* op,
                                const char* p) {
    std::uint32_t count = 0;
    const bool gc = code_is(op, "gc");
    // The 'g' for a global "::new" is read for nw and nwa alone. After gc the same position
    // already holds the operand count.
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
            // The arguments precede the type in the text. This silent pass steps over them to
            // reach the type, and `args` keeps the place for printing them afterwards.
            decode_silence quiet(c.head);
            p = emit_operand_list(c, p, count, true);
        }
        p = decode_native_type(c, p);
        if (count != 0) {
            native_emit_char(c, '(');
            // The returned position is dropped on purpose, because `p` already stands after the
            // type.
            emit_operand_list(c, args, count, true);
            native_emit(c, ") ");
        }
    } else {
        // Placement arguments are printed with parentheses when there are some, as in "new (a)
        // T(b)". A zero count leaves them out.
        if (count != 0) {
            native_emit_char(c, '(');
            p = emit_operand_list(c, p, count, true);
            native_emit(c, ") ");
        }
        p = decode_native_type(c, p);
    }
    // The closing 'O' directly after the type means that there is no initializer. It is left
    // unread, since decode_native_expression checks and consumes it.
    if (native_at(c, p) == 'O') return p;
    // The "bi" here is a mark for a braced initializer, not the operator of the same code. It
    // selects "T{a}" over "T(a)".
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
    // The number is limited to two digits' worth, 0 to 99, and must be closed by a second '_'.
    // "_5_" followed by its operands prints "builtin-operation-5(...)".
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
const char* emit_template_cast(native_decode_control_block& c, const native_operator* op,
                               const char* p) {
    native_emit(c, op->text);
    p = decode_native_type(c, p);
    // The table text ends with the opening bracket, as in "static_cast<", so just the closing one
    // is added here.
    native_emit_char(c, '>');
    return emit_counted_operands(c, p, '(', ')');
}

// <expression> ::= O cs <type> <count> <operand>* O
// cs: (type) operand for one operand, type(operands) for any other count.
const char* emit_functional_cast(native_decode_control_block& c, const char* p) {
    std::uint32_t count = 0;
    const char* type = p;
    {
        // The notation depends on the operand count, which stands after the type. The type is
        // therefore skipped silently now and printed from its saved position once the count is
        // known.
        decode_silence quiet(c.head);
        p = decode_native_type(c, p);
    }
    p = decode_native_delimited_number(c, p, &count);
    // One operand gives "(T)x". Two give "T(x, y)" and none gives "T()".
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
const char* emit_construction(native_decode_control_block& c, const native_operator* op,
                              const char* p) {
    std::uint32_t count = 0;
    p = decode_native_type(c, p);
    // The operator's text begins with "::", so it attaches directly to the type, as in
    // "T::typeid". Operands, if the count announces any, follow without brackets of their own.
    native_emit(c, op->text);
    p = decode_native_delimited_number(c, p, &count);
    return emit_operand_list(c, p, count, true);
}

// <expression> ::= O <sizeof code> (e <count> <operand>* | X <count> <operand>*
//                                   | <type> <count> <operand>*) O
// The sizeof family: the operator's text, then a type or an expression.
const char* emit_sizeof_family(native_decode_control_block& c, const native_operator* op,
                               const char* p) {
    std::uint32_t count = 0;
    native_emit(c, op->text);
    // After 'e' the operands are replaced by the word "expr", and after 'X' they are printed. Any
    // other character starts a type, which is printed while the operands behind it stay silent.
    if (native_at(c, p) == 'e') {
        native_emit(c, "expr");
        p = decode_native_delimited_number(c, p + 1, &count);
        {
            // Silent operands must still be decoded, because `p` has to reach the closing 'O' of
            // the expression.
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
    // The matching "(" is part of the table text, as in "sizeof(", for the operators that come
    // here.
    native_emit_char(c, ')');
    return p;
}

// <expression> ::= O <braced code> [<type>] <count> <operand>* O
// Braced initializer lists, after a type when the operator has one.
const char* emit_braced_list(native_decode_control_block& c, const native_operator* op,
                             const char* p) {
    // "tl" has a type and "il" has none. The "{" of their table text is not printed from here,
    // since the helper writes both braces.
    if (op->operand_is_type) p = decode_native_type(c, p);
    return emit_counted_operands(c, p, '{', '}');
}

// <expression> ::= O <operator code> [g] <count> <operand>{count} O
// Operators with a count of operands: the call-like forms, calls and
// subscripts, and prefix, postfix, binary and ternary operators.
const char* emit_counted_operator(native_decode_control_block& c, const native_operator* op,
                                  const char* p) {
    std::uint32_t count = 0;
    bool global = false;
    // Just the two delete codes accept 'g', which puts "::" in front of the operator. It has to be
    // consumed before the count is read.
    if ((code_is(op, "dl") || code_is(op, "dla")) && native_at(c, p) == 'g') {
        global = true;
        ++p;
    }
    p = decode_native_delimited_number(c, p, &count);
    // Without a valid count the branches below would choose a notation from a meaningless number.
    if (c.head.error != 0) return p;
    // These three have their opening parenthesis in the table text and need the closing one here.
    if (code_is(op, "rl") || code_is(op, "im") || code_is(op, "nx")) {
        native_emit(c, op->text);
        p = emit_operand_list(c, p, count, true);
        native_emit_char(c, ')');
        return p;
    }
    if (code_is(op, "cl") || code_is(op, "cp") || code_is(op, "sb")) {
        // The first operand is the thing called or subscripted, so with no operands there is
        // nothing to print.
        if (count == 0) return p;
        const bool subscript = code_is(op, "sb");
        p = decode_native_operand(c, p, true);
        native_emit_char(c, subscript ? '[' : '(');
        // Counting starts at 1 because the first operand is already out. Three operands a, b and c
        // print "a(b, c)", or "a[b, c]" for a subscript.
        for (std::uint32_t i = 1; i < count && c.head.error == 0; ++i) {
            if (i != 1) native_emit(c, ", ");
            // In a call a 'T' announces a type as argument. It is skipped and the type decoded in
            // its place. Subscripts do not have this form.
            if (!subscript && native_at(c, p) == 'T')
                p = decode_native_type(c, p + 1);
            else
                p = decode_native_operand(c, p, subscript || op->call_args);
        }
        native_emit_char(c, subscript ? ']' : ')');
        return p;
    }
    if (global) native_emit(c, "::");
    switch (count) {
    case 0:
        // A throw without operands is still visible as its keyword. The other codes print no
        // operator text with a zero count.
        if (code_is(op, "tw")) native_emit(c, op->text);
        return p;
    case 1:
        // The flag separates the two increments: "pp" prints "x++" and "ppe" prints "++x",
        // although both have the text "++".
        if (op->postfix) {
            p = decode_native_operand(c, p, true);
            native_emit(c, op->text);
            return p;
        }
        native_emit(c, op->text);
        // The texts of the delete codes end in a letter, so a space must separate them from the
        // operand. "throw " has the space in the table.
        if (code_is(op, "dl") || code_is(op, "dla")) native_emit_char(c, ' ');
        return decode_native_operand(c, p, true);
    // Two and three operands share their first steps. "qs" with a, b and c prints "a?b:c": the
    // table gives the '?' and the third operand brings the ':'.
    case 2:
    case 3:
        p = decode_native_operand(c, p, true);
        // The text "[]" cannot stand between the operands, so the brackets are placed around the
        // second one: "a[b]".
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
    // More than three operands fit no notation here; calls and subscripts, which may have more,
    // returned earlier.
    default: native_fail(c); return p;
    }
}

// <expression> ::= O <operator code> <own items> <count> <operand>* O
// The operator's own items and operands, between the code and the closing 'O'.
const char* emit_expression_body(native_decode_control_block& c, const native_operator* op,
                                 const char* p) {
    // The order of these tests carries meaning. The template casts, "cs" and "ct" also have
    // `operand_is_type` set and would be taken for the sizeof family if that test came first. "tl"
    // has it too and is kept out by `braced`.
    if (code_is(op, "nw") || code_is(op, "nwa") || code_is(op, "gc"))
        return emit_new_expression(c, op, p);
    if (code_is(op, "bi")) return emit_builtin_operation(c, p);
    if (op->template_cast) return emit_template_cast(c, op, p);
    if (code_is(op, "cs")) return emit_functional_cast(c, p);
    if (code_is(op, "ct")) return emit_construction(c, op, p);
    if (op->operand_is_type && !op->braced) return emit_sizeof_family(c, op, p);
    if (op->braced) return emit_braced_list(c, op, p);
    return emit_counted_operator(c, op, p);
}

// <template argument> ::= __pk__ <args> | X <constant> | <type>
// One argument of a template argument list; `non_type` tells what it was.
const char* decode_one_arg(native_decode_control_block& c, const char* p, bool* non_type,
                           bool* pack) {
    *non_type = false;
    *pack = false;
    if (native_starts(c, p, "__pk__")) {
        *pack = true;
        // A pack's list is printed without brackets, so its elements join the surrounding list.
        // The length includes the '_', so an empty pack is "1_", which is accepted and prints
        // nothing.
        return decode_native_arg_list(c, p + 6, native_list_mode::direct, 0, false, nullptr);
    }
    if (native_at(c, p) == 'X') {
        *non_type = true;
        // The 'X' is consumed here. Callers use `non_type` to choose the placeholder letter, N
        // instead of T.
        return decode_native_template_arg(c, p + 1, false, false);
    }
    // No argument starts with '_', so the list fails here before the type decoder is tried.
    if (native_at(c, p) == '_') {
        native_fail(c);
        return p;
    }
    return decode_native_type(c, p);
}

}  // namespace

// <operator code> ::= pl | mi | ml | ... (the operator table)
const native_operator* decode_native_operator(native_decode_control_block& c, const char* p,
                                              std::size_t* consumed) {
    // The first row that matches the front of the text wins, so a longer code must stand above a
    // shorter one that it begins with: "nwa" before "nw", "adv" before "ad", "ppe" before "pp".
    // Sorting the table or appending such a code at the end would cut it to its first two letters.
    for (const native_operator& op : operators) {
        if (native_starts(c, p, op.code)) {
            *consumed = std::strlen(op.code);
            return &op;
        }
    }
    *consumed = 2;
    // For an unknown code `consumed` is two, the usual code length, which decode_native_expression
    // uses to skip past the bad text.
    return nullptr;
}

// Both the placeholders in the name and the left sides of the clause entries come from here, so
// the two spellings agree.
void decode_native_emit_template_param(native_decode_control_block& c, std::uint32_t depth,
                                       std::uint32_t index, bool non_type) {
    char text[40];
    // Three depths have letters of their own: depth 2 with index 3 is U3 for a type and O3 for a
    // constant. Other depths are spelled out, so depth 4 with index 1 gives T_4_1. The longest
    // such text, with two ten-digit numbers, is 23 characters and fits the buffer.
    if (depth >= 1 && depth <= 3) {
        const char letter = (non_type ? "NOP" : "TUV")[depth - 1];
        std::snprintf(text, sizeof text, "%c%lu", letter, static_cast<unsigned long>(index));
    } else {
        std::snprintf(text, sizeof text, "%c_%lu_%lu", non_type ? 'N' : 'T',
                      static_cast<unsigned long>(depth), static_cast<unsigned long>(index));
    }
    native_emit(c, text);
}

// <template parameter> ::= Z <number> [_ <depth number>] [__tm__ <args>] Z
const char* decode_native_template_param_ref(native_decode_control_block& c, const char* p,
                                             bool non_type) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    std::uint32_t index = 0, depth = 1;
    p = decode_native_number(c, p + 1, &index);
    // A single '_' introduces the depth, but "__" may be the start of "__tm__". The second
    // character decides. "Z2_3Z" is index 2 at depth 3, and "Z2Z" keeps the default depth 1.
    if (native_at(c, p) == '_' && native_at(c, p, 1) != '_') {
        depth = 0;
        p = decode_native_number(c, p + 1, &depth);
    }
    if (c.head.error != 0) return p;
    // Adding the current nesting gives the same numbering as the argument lists use. Inside one
    // nested function name "Z1Z" therefore prints U1.
    decode_native_emit_template_param(c, c.nesting + depth, index, non_type);
    if (native_starts(c, p, "__tm__"))
        p = decode_native_arg_list(c, p + 6, native_list_mode::direct, 0, true, nullptr);
    if (native_at(c, p) != 'Z') {
        native_fail(c);
        return p;
    }
    return p + 1;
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
    // Number zero stands for "this", whatever the level. Otherwise "I3I" prints "param#3", "I3_1I"
    // prints "param#3[up 1 level]" and "I3_2I" prints "param#3[up 2 levels]".
    if (n == 0)
        std::snprintf(text, sizeof text, "this");
    else if (k == 0)
        std::snprintf(text, sizeof text, "param#%ld", static_cast<long>(n));
    else
        std::snprintf(text, sizeof text, "param#%ld[up %ld level%s]", static_cast<long>(n),
                      static_cast<long>(k), k >= 2 ? "s" : "");
    native_emit(c, text);
    return p + 1;
}

namespace {

// <literal value> ::= <delimited number> <characters>
// One value of a literal: a delimited length and that many characters,
// printed with 'd' as '.', 'n' as '-' and 'p' as '+' when `emit` is set.
const char* literal_value(native_decode_control_block& c, const char* p, bool emit, bool* nonzero) {
    std::uint32_t length = 0;
    p = decode_native_delimited_number(c, p, &length);
    if (c.head.error != 0) return p;
    // The length is checked before the loop, so a count beyond the input fails without printing
    // part of a value.
    if (length > decode_remaining(c.head, p)) {
        native_fail(c);
        return decode_skip(c.head, p, length);
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        const char ch = native_at(c, p + i);
        // A null character or '_' inside the counted text means that the length does not fit the
        // value.
        if (ch == '\0' || ch == '_') {
            native_fail(c);
            return p + i;
        }
        // The flag is set by a character other than '0' and is not cleared here, so the caller
        // must start it at false.
        if (ch != '0' && nonzero != nullptr) *nonzero = true;
        // The letters replace signs in the text: "n12" prints "-12" and "1d5" prints "1.5".
        if (emit) native_emit_char(c, ch == 'd' ? '.' : ch == 'n' ? '-' : ch == 'p' ? '+' : ch);
    }
    return p + length;
}

// The type is decoded from a saved position and the result ignored, so this can be called after
// the reading position has moved on.
void emit_cast_type(native_decode_control_block& c, const char* type) {
    native_emit_char(c, '(');
    decode_native_type(c, type);
    native_emit_char(c, ')');
}

// <member pointer constant> ::= LM <digits> _ L <delimited number> <value> _ ...
// "LM...": a member pointer constant of the member pointer type at `type`.
const char* member_pointer_constant(native_decode_control_block& c, const char* p,
                                    const char* type) {
    while (decode_is_digit(native_at(c, p))) ++p;
    // The digits in front of "_L" were skipped without being used. The value that matters starts
    // after the 'L'.
    if (native_at(c, p) != '_' || native_at(c, p, 1) != 'L') {
        native_fail(c);
        return p;
    }
    p += 2;
    const char* value = nullptr;
    std::uint32_t length = 0;
    // Here the length is one digit or '_' digits '_': in "L10_0" the value
    // is "0", followed by '_' and the '0' of a data member.
    if (native_at(c, p) == '_') {
        p = decode_native_delimited_number(c, p, &length);
    } else if (decode_is_digit(native_at(c, p))) {
        // A single digit is the whole length here. In "L10_0" the length is 1, the value "0", and
        // the '_' and last '0' are read below.
        length = static_cast<std::uint32_t>(native_at(c, p) - '0');
        ++p;
    } else {
        native_fail(c);
    }
    if (c.head.error != 0) return p;
    if (length > decode_remaining(c.head, p)) {
        native_fail(c);
        return p;
    }
    value = p;
    for (std::uint32_t i = 0; i < length; ++i) {
        const char ch = native_at(c, p + i);
        // The characters are checked before any output. A leading 'n' is not printed as a minus
        // sign here: it selects the form below that has a member name.
        if (!decode_is_digit(ch) && ch != 'n') {
            native_fail(c);
            return p + i;
        }
    }
    p += length;
    if (native_at(c, p) != '_') {
        native_fail(c);
        return p;
    }
    ++p;
    const char* class_name = type + 1;  // after the 'M' of the member pointer type
    if (native_at(c, type) != 'M') {
        native_fail(c);
        return p;
    }
    // A value that does not begin with 'n' has no name after it, just a closing '0'. The value "0"
    // is the null member pointer, printed as the cast type followed by 0. Another number is
    // printed as "&A::virtual-function-3".
    if (length == 0 || native_at(c, value) != 'n') {
        if (native_at(c, p) != '0') {
            native_fail(c);
            return p;
        }
        ++p;
        if (length == 1 && native_at(c, value) == '0') {
            emit_cast_type(c, type);
            native_emit_char(c, '0');
            return p;
        }
        native_emit_char(c, '&');
        decode_native_qualified_name(c, class_name, false, nullptr, false);
        native_emit(c, "::virtual-function-");
        for (std::uint32_t i = 0; i < length; ++i) native_emit_char(c, native_at(c, value + i));
        return p;
    }
    native_emit_char(c, '&');
    const char* member;
    {
        // This silent pass finds where the class name ends, which is where the type of the member
        // begins. The qualifiers tested at the end are read from there.
        decode_silence quiet(c.head);
        member = decode_native_qualified_name(c, class_name, false, nullptr, false);
    }
    decode_native_qualified_name(c, class_name, false, nullptr, false);
    native_emit(c, "::");
    // The class has just been printed, so the nested form is requested. It leaves out the
    // function's own qualifier, which would otherwise appear twice.
    p = decode_native_nested_function_name(c, p, true);
    // A member function's qualifiers and reference qualifier.
    const char* f = member;
    while (is_native_qualifier_code(c, f)) f += native_at(c, f) == 'D' ? 2 : 1;
    // Qualifier codes may stand before the 'F', and those starting with 'D' take two characters.
    // For a member that is not a function nothing more is printed.
    if (native_at(c, f) == 'F') {
        if (f != member) {
            native_emit_char(c, ' ');
            decode_native_qualifiers(c, member, false);
        }
        // The reference mark stands directly after the 'F': "_R" gives "&" and "_E" gives "&&".
        if (native_starts(c, f + 1, "_R")) native_emit_char(c, '&');
        if (native_starts(c, f + 1, "_E")) native_emit(c, "&&");
    }
    return p;
}

}  // namespace

// <constant> ::= <function name> | <template parameter> | <expression>
//            ::= C <type> L <literal value> | LM ...
const char* decode_native_template_arg(native_decode_control_block& c, const char* p,
                                       bool operand_context, bool parenthesize) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    const char* type = nullptr;
    if (native_at(c, p) == 'C') {
        // `type` points behind the 'C', while the skip below starts at the 'C' itself. A cast
        // printed from `type` therefore does not show that leading code.
        type = p + 1;
        decode_silence quiet(c.head);
        p = decode_native_type(c, p);
    }
    const char ch = native_at(c, p);
    if (decode_is_digit(ch)) {
        // A function or object as a template argument is shown by its address. Inside an
        // expression the '&' is left out, because there an address is taken by an operator of its
        // own.
        if (!operand_context) native_emit_char(c, '&');
        return decode_native_nested_function_name(c, p, false);
    }
    if (ch == 'Z') return decode_native_template_param_ref(c, p, true);
    if (ch == 'O') return decode_native_expression(c, p, parenthesize);
    // A literal needs the "C <type>" in front of it, since the type decides how the value is
    // printed.
    if (ch != 'L' || type == nullptr) {
        native_fail(c);
        return p;
    }
    ++p;
    // These parentheses enclose the cast as well as the value, as in "((int)5)".
    if (parenthesize) native_emit_char(c, '(');
    if (native_at(c, p) == 'M') {
        p = member_pointer_constant(c, p + 1, type);
    } else if (native_at(c, p) == 'S') {
        emit_cast_type(c, type);
        // A string's characters are not read from the text, so a fixed "..." stands for them after
        // the cast.
        native_emit(c, "\"...\"");
        ++p;
    } else {
        const char code = native_at(c, type);
        const char* type_end;
        {
            decode_silence quiet(c.head);
            // The first letter alone does not identify the type, as a longer type may begin with
            // it. The end of the type shows whether the letter is all there is.
            type_end = decode_native_type(c, type);
        }
        const bool single = type_end == type + 1;
        if (single && code == 'b') {
            bool nonzero = false;
            // The value is read without printing, and the word follows from it: "0" gives "false"
            // and a text with another character gives "true".
            p = literal_value(c, p, false, &nonzero);
            native_emit(c, nonzero ? "true" : "false");
        } else if (single && (code == 'n' || code == 'j')) {
            // The value is read to move past it, but the keyword does not depend on it.
            p = literal_value(c, p, false, nullptr);
            native_emit(c, code == 'n' ? "nullptr" : "__nullptr");
        } else if (code == 'x') {
            emit_cast_type(c, type);
            native_emit_char(c, '(');
            p = literal_value(c, p, true, nullptr);
            native_emit_char(c, '+');
            p = literal_value(c, p, true, nullptr);
            native_emit(c, "i)");
        } else {
            emit_cast_type(c, type);
            p = literal_value(c, p, true, nullptr);
        }
    }
    if (parenthesize) native_emit_char(c, ')');
    return p;
}

// <operand> ::= <function parameter> | __ <simple name> __ | <constant>
const char* decode_native_operand(native_decode_control_block& c, const char* p,
                                  bool parenthesize) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    if (native_at(c, p) == 'I') return decode_native_function_param_ref(c, p);
    if (native_starts(c, p, "__")) {
        // The name is handed over with its leading "__", so the special forms are recognized.
        // "__pl__" prints "operator +", stops before the closing "__", and all six characters are
        // consumed.
        p = decode_native_simple_name(c, p, 0, true, nullptr, nullptr, nullptr, nullptr);
        if (!native_starts(c, p, "__")) {
            native_fail(c);
            return p;
        }
        return p + 2;
    }
    // The operand flag keeps the '&' away from names inside an expression.
    return decode_native_template_arg(c, p, true, parenthesize);
}

// <expression> ::= O <operator code> <own items> <count> <operand>* O
const char* decode_native_expression(native_decode_control_block& c, const char* p,
                                     bool parenthesize) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    std::size_t consumed = 0;
    const native_operator* op = decode_native_operator(c, p + 1, &consumed);
    if (op == nullptr) {
        native_fail(c);
        // The skip covers the 'O' and the two characters of the unknown code, and stays within the
        // input.
        return decode_skip(c.head, p, 1 + consumed);
    }
    if (parenthesize) native_emit_char(c, '(');
    p = emit_expression_body(c, op, p + 1 + consumed);
    if (parenthesize) native_emit_char(c, ')');
    // The helpers for the operators leave the closing 'O' unread, so this is the one place that
    // checks it. A wrong operand count shows up here as a missing 'O'.
    if (native_at(c, p) != 'O') {
        native_fail(c);
        return p;
    }
    return p + 1;
}

// <args> ::= <length> _ <template argument>+
const char* decode_native_arg_list(native_decode_control_block& c, const char* p,
                                   native_list_mode mode, std::uint32_t depth, bool brackets,
                                   native_name_record* record) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    std::uint32_t length = 0;
    bool clipped = false;
    std::size_t digits = 0;
    p = decode_read_length(c.head, p, &length, &clipped, &digits);
    // The length counts the '_' as well, so "3_ii" is a list of two one-letter types and a length
    // of zero cannot be right.
    if (digits == 0 || clipped || native_at(c, p) != '_' || length == 0) {
        native_fail(c);
        return decode_skip(c.head, p, length);
    }
    native_end_restorer restore(c);
    // With the input end moved to the end of the list, the loop below stops there and an argument
    // cannot read into the text that follows.
    restore.limit(p, length);
    const char* const end = decode_skip(c.head, p, length);
    ++p;

    // In the clause pass the caller already silenced everything but the entries.
    const bool silent = mode == native_list_mode::silent;
    if (silent) ++c.head.suppress;
    if (brackets) native_emit_char(c, '<');
    for (std::uint32_t index = 1; native_at(c, p) != '\0' && c.head.error == 0; ++index) {
        if (index != 1) native_emit(c, ", ");
        bool non_type = false, pack = false;
        const char* const arg = p;
        if (mode == native_list_mode::placeholders) {
            {
                // The argument is decoded silently to find its end and its kind. Its value is
                // shown later by the clause pass.
                decode_silence quiet(c.head);
                p = decode_one_arg(c, arg, &non_type, &pack);
            }
            decode_native_emit_template_param(c, depth, index, non_type);
        } else if (mode == native_list_mode::clause) {
            // The caller raised `suppress` for the whole pass. Lowering it by one for the entry
            // lets just this text out, while the brackets and commas of the list stay muted. It
            // must be raised again before the next round, or the caller's count would be off.
            --c.head.suppress;
            // The left side of the entry is printed before the argument is decoded, so its kind is
            // read from the leading characters now.
            non_type = native_at(c, arg) == 'X';
            pack = native_starts(c, arg, "__pk__");
            // The record must not be null in this mode. The flag is shared by all lists of the
            // function name, so the clause opens once and entries of later lists continue with a
            // comma: " [with T1=int, U1=char".
            native_emit(c, record->with_pending != 0 ? " [with " : ", ");
            record->with_pending = 0;
            decode_native_emit_template_param(c, depth, index, non_type);
            if (pack) native_emit(c, "...");
            native_emit_char(c, '=');
            p = decode_one_arg(c, arg, &non_type, &pack);
            ++c.head.suppress;
        } else {
            p = decode_one_arg(c, arg, &non_type, &pack);
        }
        // An argument that consumes nothing would keep the loop at the same place. Failing sets
        // the error that ends it.
        if (p == arg) native_fail(c);
    }
    if (brackets) native_emit_char(c, '>');
    if (silent) --c.head.suppress;
    // The arguments must end exactly where the length says. The end is returned in either case, so
    // the caller goes on from a known position.
    if (p != end) native_fail(c);
    return end;
}

// <template argument list> ::= <length> _ <template argument>+
const char* decode_native_template_args(native_decode_control_block& c, const char* p,
                                        bool nested_pack, bool no_brackets,
                                        native_name_record* record) {
    (void)nested_pack;
    native_list_mode mode = native_list_mode::direct;
    std::uint32_t depth = 0;
    // Without a record, or once `direct_args` is set, the list prints its real arguments.
    // Otherwise it is numbered by the same `record->depth` that the name's own lists use, so class
    // and function lists share one sequence in both the placeholder and the clause pass.
    if (record != nullptr && record->with_mode == 0 && record->direct_args == 0) {
        ++record->depth;
        depth = c.nesting + record->depth;
        mode = native_list_mode::placeholders;
    } else if (record != nullptr && record->with_mode != 0 && record->direct_args == 0) {
        ++record->depth;
        depth = c.nesting + record->depth;
        mode = native_list_mode::clause;
    }
    // A nested pack drops the angle brackets just as `no_brackets` does.
    return decode_native_arg_list(c, p, mode, depth, !no_brackets && !nested_pack, record);
}

}  // namespace ofs
