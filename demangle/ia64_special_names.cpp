// IA-64 decoder: special names (virtual tables, typeinfo, thunks, guard
// variables, thread-local routines).
#include "demangle/ia64_decoder.h"

namespace ofs {

namespace {

// <call-offset> ::= h <nv-offset> _ | v <v-offset> _
// <nv-offset> ::= <offset number>
// <v-offset> ::= <offset number> _ <virtual offset number>
// 'h' offset '_' or 'v' offset '_' virtual-offset '_'.
const char* call_offset(ia64_decode_control_block& c, const char* p) {
    char kind = c.at(p);
    if (kind != 'h' && kind != 'v') {
        c.fail();
        return p;
    }
    std::int32_t offset = 0, virtual_offset = 0;
    p = decode_ia64_number(c, p + 1, &offset);
    if (c.error) return p;
    if (c.at(p) != '_') {
        c.fail();
        return p;
    }
    ++p;
    if (kind == 'v') {
        p = decode_ia64_number(c, p, &virtual_offset);
        if (c.error) return p;
        if (c.at(p) != '_') {
            c.fail();
            return p;
        }
        ++p;
    }
    ia64_emit_literal(c, "(offset ");
    ia64_emit_signed(c, offset);
    if (kind == 'v') {
        ia64_emit_literal(c, ", virtual offset ");
        ia64_emit_signed(c, virtual_offset);
    }
    ia64_emit_literal(c, ") ");
    return p;
}

struct Special_row {
    char code;
    const char* phrase;
    enum { type, name } operand;
};

const Special_row special_names[] = {
    {'V', "Virtual function table for ", Special_row::type},
    {'T', "Virtual table table for ", Special_row::type},
    {'I', "Typeinfo for ", Special_row::type},
    {'S', "Typeinfo name for ", Special_row::type},
    {'H', "Thread-local initialization routine for ", Special_row::name},
    {'W', "Thread-local wrapper routine for ", Special_row::name},
};

}  // namespace

// <special-name> ::= TV <type> | TT <type> | TI <type> | TS <type>
//                ::= T <call-offset> <base encoding>
//                ::= Tc <call-offset> <call-offset> <base encoding>
//                ::= GV <object name> | ...
const char* decode_ia64_special_name(ia64_decode_control_block& c, const char* p) {
    Ia64_level level(c);
    if (c.error) return p;
    char code = c.at(p, 1);
    ia64_name_info info;
    if (c.at(p) == 'G') {
        if (code != 'V') {
            c.fail();
            return p;
        }
        ia64_emit_literal(c, "Initialization guard variable for ");
        return decode_ia64_entity_name(c, p + 2, &info, ia64_name_printed);
    }
    for (const Special_row& row : special_names) {
        if (row.code != code) continue;
        ia64_emit_string(c, row.phrase);
        if (row.operand == Special_row::type) return decode_ia64_type(c, p + 2, 1, 0);
        return decode_ia64_entity_name(c, p + 2, &info, ia64_name_printed);
    }
    if (code == 'h' || code == 'v') {
        ia64_emit_literal(c, "Thunk for ");
        p = call_offset(c, p + 1);
        return decode_ia64_nested_encoding(c, p, 1);
    }
    if (code == 'c') {
        ia64_emit_literal(c, "Covariant thunk for ");
        p = call_offset(c, p + 2);
        p = call_offset(c, p);
        return decode_ia64_nested_encoding(c, p, 1);
    }
    c.fail();
    return p;
}

}  // namespace ofs
