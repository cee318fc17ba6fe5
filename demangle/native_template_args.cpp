// Native decoder: template parameter placeholders, constants and template
// argument lists.
#include "demangle/native_decoder.h"

#include <cstdio>

namespace ofs {

// <placeholder> ::= (T | U | V | N | O | P) <index> | (T | N) _ <depth> _ <index>
// The name a template parameter prints as: a letter for its kind and depth
// (1 to 3) and its index, or the depth written out for any other depth.
void decode_native_emit_template_param(native_decode_control_block& c, std::uint32_t depth, std::uint32_t index,
                                       bool non_type) {
    char text[40];
    if (depth >= 1 && depth <= 3) {
        const char letter = (non_type ? "NOP" : "TUV")[depth - 1];
        std::snprintf(text, sizeof text, "%c%lu", letter, static_cast<unsigned long>(index));
    } else {
        std::snprintf(text, sizeof text, "%c_%lu_%lu", non_type ? 'N' : 'T', static_cast<unsigned long>(depth),
                      static_cast<unsigned long>(index));
    }
    native_emit(c, text);
}

// <template parameter> ::= Z <number> [_ <depth number>] [__tm__ <args>] Z
const char* decode_native_template_param_ref(native_decode_control_block& c, const char* p, bool non_type) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    std::uint32_t index = 0, depth = 1;
    p = decode_native_number(c, p + 1, &index);
    if (native_at(c, p) == '_' && native_at(c, p, 1) != '_') {
        depth = 0;
        p = decode_native_number(c, p + 1, &depth);
    }
    if (c.head.error != 0) return p;
    decode_native_emit_template_param(c, c.nesting + depth, index, non_type);
    if (native_starts(c, p, "__tm__")) p = decode_native_arg_list(c, p + 6, native_list_mode::direct, 0, true, nullptr);
    if (native_at(c, p) != 'Z') {
        native_fail(c);
        return p;
    }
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

// <member pointer value> ::= <digits> _ L (<digit> | _ <digits> _) <value digits> _
// The value of a member pointer constant: `*value` receives where its
// `*length` digits (or 'n') begin. Its length is one digit or '_' digits '_':
// in "L10_0" the value is "0", followed by '_' and the '0' of a data member.
const char* member_pointer_value(native_decode_control_block& c, const char* p, const char** value,
                                 std::uint32_t* length) {
    while (decode_is_digit(native_at(c, p))) ++p;
    if (native_at(c, p) != '_' || native_at(c, p, 1) != 'L') {
        native_fail(c);
        return p;
    }
    p += 2;
    if (native_at(c, p) == '_') {
        p = decode_native_delimited_number(c, p, length);
    } else if (decode_is_digit(native_at(c, p))) {
        *length = static_cast<std::uint32_t>(native_at(c, p) - '0');
        ++p;
    } else {
        native_fail(c);
    }
    if (c.head.error != 0) return p;
    if (*length > decode_remaining(c.head, p)) {
        native_fail(c);
        return p;
    }
    *value = p;
    for (std::uint32_t i = 0; i < *length; ++i) {
        const char ch = native_at(c, p + i);
        if (!decode_is_digit(ch) && ch != 'n') {
            native_fail(c);
            return p + i;
        }
    }
    p += *length;
    if (native_at(c, p) != '_') {
        native_fail(c);
        return p;
    }
    return p + 1;
}

// <numbered member> ::= 0
// A member pointer constant whose value is a number: "0" alone is the null
// member pointer of the type at `type`, any other number the index of a
// virtual function of the class at `class_name`.
const char* numbered_member_constant(native_decode_control_block& c, const char* p, const char* type,
                                     const char* class_name, const char* value, std::uint32_t length) {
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

// <named member> ::= <nested function name>
// A member pointer constant whose value begins with 'n': "&", the class at
// `class_name` and the member's name, then for a member function (the
// member type after the class) its qualifiers and reference qualifier.
const char* named_member_constant(native_decode_control_block& c, const char* p, const char* class_name) {
    native_emit_char(c, '&');
    const char* member;
    {
        decode_silence quiet(c.head);
        member = decode_native_qualified_name(c, class_name, false, nullptr, false);
    }
    decode_native_qualified_name(c, class_name, false, nullptr, false);
    native_emit(c, "::");
    p = decode_native_nested_function_name(c, p, true);
    const char* f = member;
    while (is_native_qualifier_code(c, f)) f += native_at(c, f) == 'D' ? 2 : 1;
    if (native_at(c, f) == 'F') {
        if (f != member) {
            native_emit_char(c, ' ');
            decode_native_qualifiers(c, member, false);
        }
        if (native_starts(c, f + 1, "_R")) native_emit_char(c, '&');
        if (native_starts(c, f + 1, "_E")) native_emit(c, "&&");
    }
    return p;
}

// <member pointer constant> ::= LM <member pointer value> (<numbered member> | <named member>)
// "LM...": a member pointer constant of the member pointer type at `type`.
const char* member_pointer_constant(native_decode_control_block& c, const char* p, const char* type) {
    const char* value = nullptr;
    std::uint32_t length = 0;
    p = member_pointer_value(c, p, &value, &length);
    if (c.head.error != 0) return p;
    const char* class_name = type + 1;  // after the 'M' of the member pointer type
    if (native_at(c, type) != 'M') {
        native_fail(c);
        return p;
    }
    if (length == 0 || native_at(c, value) != 'n')
        return numbered_member_constant(c, p, type, class_name, value, length);
    return named_member_constant(c, p, class_name);
}

// <literal> ::= M <member pointer constant> | S | <literal value> [<literal value>]
// The literal after the 'L' of "C <type> L ...", of the type at `type`: a
// member pointer, a string, or a value printed by the type's rules.
const char* literal_constant(native_decode_control_block& c, const char* p, const char* type, bool parenthesize) {
    if (parenthesize) native_emit_char(c, '(');
    if (native_at(c, p) == 'M') {
        p = member_pointer_constant(c, p + 1, type);
    } else if (native_at(c, p) == 'S') {
        emit_cast_type(c, type);
        native_emit(c, "\"...\"");
        ++p;
    } else {
        const char code = native_at(c, type);
        const char* type_end;
        {
            decode_silence quiet(c.head);
            type_end = decode_native_type(c, type);
        }
        const bool single = type_end == type + 1;
        if (single && code == 'b') {
            bool nonzero = false;
            p = literal_value(c, p, false, &nonzero);
            native_emit(c, nonzero ? "true" : "false");
        } else if (single && (code == 'n' || code == 'j')) {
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

}  // namespace

// <constant> ::= <function name> | <template parameter> | <expression>
//            ::= C <type> L <literal>
const char* decode_native_template_arg(native_decode_control_block& c, const char* p, bool operand_context,
                                       bool parenthesize) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    const char* type = nullptr;
    if (native_at(c, p) == 'C') {
        type = p + 1;
        decode_silence quiet(c.head);
        p = decode_native_type(c, p);
    }
    const char ch = native_at(c, p);
    if (decode_is_digit(ch)) {
        if (!operand_context) native_emit_char(c, '&');
        return decode_native_nested_function_name(c, p, false);
    }
    if (ch == 'Z') return decode_native_template_param_ref(c, p, true);
    if (ch == 'O') return decode_native_expression(c, p, parenthesize);
    if (ch != 'L' || type == nullptr) {
        native_fail(c);
        return p;
    }
    return literal_constant(c, p + 1, type, parenthesize);
}

namespace {

// <template argument> ::= __pk__ <args> | X <constant> | <type>
// One argument of a template argument list; `non_type` tells what it was.
const char* decode_one_arg(native_decode_control_block& c, const char* p, bool* non_type, bool* pack) {
    *non_type = false;
    *pack = false;
    if (native_starts(c, p, "__pk__")) {
        *pack = true;
        return decode_native_arg_list(c, p + 6, native_list_mode::direct, 0, false, nullptr);
    }
    if (native_at(c, p) == 'X') {
        *non_type = true;
        return decode_native_template_arg(c, p + 1, false, false);
    }
    if (native_at(c, p) == '_') {
        native_fail(c);
        return p;
    }
    return decode_native_type(c, p);
}

}  // namespace

// <args> ::= <length> _ <template argument>+
const char* decode_native_arg_list(native_decode_control_block& c, const char* p, native_list_mode mode,
                                   std::uint32_t depth, bool brackets, native_name_record* record) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    std::uint32_t length = 0;
    bool clipped = false;
    std::size_t digits = 0;
    p = decode_read_length(c.head, p, &length, &clipped, &digits);
    if (digits == 0 || clipped || native_at(c, p) != '_' || length == 0) {
        native_fail(c);
        return decode_skip(c.head, p, length);
    }
    native_end_restorer restore(c);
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
                decode_silence quiet(c.head);
                p = decode_one_arg(c, arg, &non_type, &pack);
            }
            decode_native_emit_template_param(c, depth, index, non_type);
        } else if (mode == native_list_mode::clause) {
            --c.head.suppress;
            non_type = native_at(c, arg) == 'X';
            pack = native_starts(c, arg, "__pk__");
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
        if (p == arg) native_fail(c);
    }
    if (brackets) native_emit_char(c, '>');
    if (silent) --c.head.suppress;
    if (p != end) native_fail(c);
    return end;
}

// <template argument list> ::= <length> _ <template argument>+
const char* decode_native_template_args(native_decode_control_block& c, const char* p, bool nested_pack,
                                        bool no_brackets, native_name_record* record) {
    (void)nested_pack;
    native_list_mode mode = native_list_mode::direct;
    std::uint32_t depth = 0;
    if (record != nullptr && record->with_mode == 0 && record->direct_args == 0) {
        ++record->depth;
        depth = c.nesting + record->depth;
        mode = native_list_mode::placeholders;
    } else if (record != nullptr && record->with_mode != 0 && record->direct_args == 0) {
        ++record->depth;
        depth = c.nesting + record->depth;
        mode = native_list_mode::clause;
    }
    return decode_native_arg_list(c, p, mode, depth, !no_brackets && !nested_pack, record);
}

}  // namespace ofs
