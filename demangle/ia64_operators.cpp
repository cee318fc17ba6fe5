// IA-64 decoder: operator names, the two-letter codes and the vendor codes.
//
// The text of a literal operator and of a vendor builtin operation is not
// built in a buffer: the routine hands back a fixed text plus the span of
// the name that follows it, so decoding shares no writable state between
// calls or threads.
#include <cstring>

#include "demangle/ia64_decoder.h"

namespace ofs {

namespace {

// Recognises the operator code at a position in a mangled name and fills an ia64_operator with its
// text, arity, closing text and, for some forms, a span of the name. Decoding resets the record,
// then goes by the first letter: 'v' tries the vendor forms, "li" reads a literal operator's name,
// and other codes from 'a' to 'u' are looked up in a table. A false result alone means that no
// operator matched, while a false result after c.fail() means that the name is malformed. Printing
// is a separate later step that works from the filled record.
struct Operator_row {
    char code[3];
    const char* text;
    int arity;
    const char* closing;
};

// Arity keeps apart codes that share a spelling: "mi" and "ng" both print "-", with arity 2 and 1.
// It is 0 for "st", "ti" and "at", whose operand is a type, and also for "cl" and "tr".
const Operator_row operator_table[] = {
    {"aa", "&&", 2, ""},
    {"ad", "&", 1, ""},
    {"an", "&", 2, ""},
    {"aN", "&=", 2, ""},
    {"aS", "=", 2, ""},
    {"at", "alignof(", 0, ")"},
    {"aw", "co_await", 1, ""},
    {"az", "alignof(", 1, ")"},
    {"cc", "const_cast", 1, ""},
    {"cl", "()", 0, ""},
    {"cm", ",", 2, ""},
    {"co", "~", 1, ""},
    {"cv", "cast", 1, ""},
    {"da", "delete[] ", 1, ""},
    {"dc", "dynamic_cast", 1, ""},
    {"de", "*", 1, ""},
    {"dl", "delete ", 1, ""},
    {"ds", ".*", 2, ""},
    {"dv", "/", 2, ""},
    {"dV", "/=", 2, ""},
    {"eo", "^", 2, ""},
    {"eO", "^=", 2, ""},
    {"eq", "==", 2, ""},
    {"ge", ">=", 2, ""},
    {"gt", ">", 2, ""},
    {"ix", "[", 2, "]"},
    {"le", "<=", 2, ""},
    {"ls", "<<", 2, ""},
    {"lS", "<<=", 2, ""},
    {"lt", "<", 2, ""},
    {"mi", "-", 2, ""},
    {"mI", "-=", 2, ""},
    {"ml", "*", 2, ""},
    {"mL", "*=", 2, ""},
    {"mm", "--", 1, ""},
    {"na", "new[] ", 2, ""},
    {"ne", "!=", 2, ""},
    {"ng", "-", 1, ""},
    {"nt", "!", 1, ""},
    {"nw", "new ", 2, ""},
    {"nx", "noexcept(", 1, ")"},
    {"oo", "||", 2, ""},
    {"or", "|", 2, ""},
    {"oR", "|=", 2, ""},
    {"pl", "+", 2, ""},
    {"pL", "+=", 2, ""},
    {"pm", "->*", 2, ""},
    {"pp", "++", 1, ""},
    {"ps", "+", 1, ""},
    {"pt", "->", 2, ""},
    {"qu", "?", 3, ""},
    {"rc", "reinterpret_cast", 1, ""},
    {"rm", "%", 2, ""},
    {"rM", "%=", 2, ""},
    {"rs", ">>", 2, ""},
    {"rS", ">>=", 2, ""},
    {"sc", "static_cast", 1, ""},
    {"st", "sizeof(", 0, ")"},
    {"sz", "sizeof(", 1, ")"},
    {"te", "typeid(", 1, ")"},
    {"ti", "typeid(", 0, ")"},
    {"tr", "throw", 0, ""},
    {"tw", "throw ", 1, ""},
};

struct Vendor_row {
    const char* mangled;
    const char* text;
    int arity;
    const char* closing;
};

// No row's mangled text is a prefix of another's, so the order of rows does not affect the match.
// A new row must keep this, because the first match wins.
const Vendor_row vendor_operators[] = {
    {"v18alignofe", "__alignof__(", 1, ")"},
    {"v17alignof", "__alignof__(", 0, ")"},
    {"v19__uuidofe", "__uuidof(", 1, ")"},
    {"v18__uuidof", "__uuidof(", 0, ")"},
    {"v17typeide", "typeid(", 1, ")"},
    {"v16typeid", "typeid(", 0, ")"},
    {"v19clitypeid", "::typeid", 0, ""},
    {"v23min", "<?", 2, ""},
    {"v23max", ">?", 2, ""},
    {"v18__real__", "__real(", 1, ")"},
    {"v18__imag__", "__imag(", 1, ")"},
    {"v19clihandle", "%", 1, ""},
    {"v112clisafe_cast", "safe_cast", 1, ""},
};

// <operator-name> ::= v <digit> <source-name>   (a vendor extended operator)
bool vendor_operator(ia64_decode_control_block& c, const char* p, ia64_operator* op) {
    for (const Vendor_row& row : vendor_operators) {
        if (c.starts(p, row.mangled)) {
            op->text = row.text;
            op->arity = row.arity;
            op->closing = row.closing;
            op->code_length = static_cast<int>(std::strlen(row.mangled));
            return true;
        }
    }
    // 'v', an arity character, "9builtin" and the two letters of the operation.
    if (c.at(p, 1) != '\0' && c.left(p) >= 10 && std::memcmp(p + 2, "9builtin", 8) == 0) {
        if (c.at(p, 10) == '\0' || c.at(p, 11) == '\0') {
            c.fail();
            return false;
        }
        op->kind = ia64_operator::builtin_operation;
        op->text = "builtin-operation-";
        op->extra = p + 10;
        op->extra_len = 2;
        op->arity = p[1] - '0';
        op->code_length = 12;
        return true;
    }
    if (ia64_is_digit(c.at(p, 1)) && c.left(p) >= 16 && std::memcmp(p + 2, "12clisubscript", 14) == 0) {
        op->kind = ia64_operator::subscript;
        op->text = "subscript";
        op->arity = p[1] - '0';
        op->code_length = 16;
        return true;
    }
    return false;
}

// <operator-name> ::= li <source-name>   (operator "")
bool literal_operator(ia64_decode_control_block& c, const char* p, ia64_operator* op) {
    std::int32_t len = 0;
    const char* q = decode_ia64_number(c, p + 2, &len);
    if (c.error) return false;
    // Rejects an empty name and one that runs past the input, so the span stored below stays
    // inside the mangled name.
    if (len < 1 || c.left(q) < static_cast<size_t>(len)) {
        c.fail();
        return false;
    }
    op->kind = ia64_operator::literal;
    op->text = "\"\"";
    op->extra = q;
    op->extra_len = static_cast<size_t>(len);
    op->arity = 0;
    // For "li3_km", q - p is 3 and len is 3, giving 6; the record prints as ""_km.
    op->code_length = static_cast<int>((q - p) + len);
    return true;
}

}  // namespace

// <operator-name> ::= nw | na | dl | da | ps | ng | ad | de | ... (the operator table)
//                 ::= li <source-name> | v <digit> <source-name>
bool decode_ia64_operator_name(ia64_decode_control_block& c, const char* p, ia64_operator* op) {
    *op = ia64_operator();
    char first = c.at(p);
    if (first == '\0') {
        c.fail();
        return false;
    }
    // Not an error: digits and capitals cannot begin an operator code, so the caller may try
    // another reading.
    if (first < 'a' || first > 'v') return false;
    if (first == 'v') return vendor_operator(c, p, op);
    char second = c.at(p, 1);
    if (first == 'l' && second == 'i') return literal_operator(c, p, op);
    for (const Operator_row& row : operator_table) {
        // Case matters in the second letter: "pl" is "+" but "pL" is "+=".
        if (row.code[0] == first && row.code[1] == second) {
            op->text = row.text;
            op->arity = row.arity;
            op->closing = row.closing;
            return true;
        }
    }
    return false;
}

// Leaves op.closing unprinted, since it belongs after the operand. The extra span is printed by
// length because the mangled name may continue straight after it.
void decode_ia64_emit_operator(ia64_decode_control_block& c, const ia64_operator& op) {
    ia64_emit_string(c, op.text);
    if (op.extra_len != 0) ia64_emit_chars(c, op.extra, op.extra_len);
}

}  // namespace ofs
