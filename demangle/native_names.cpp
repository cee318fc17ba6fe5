// Native decoder: names, their special forms and the template argument
// lists attached to them, with the " [with ...]" clause.
#include "demangle/native_decoder.h"

#include <cstring>

namespace ofs {

namespace {

// <counted text> ::= <length> <characters>
// A length-prefixed text at `p` printed as it stands.
const char* emit_counted_text(native_decode_control_block& c, const char* p) {
    std::uint32_t length = 0;
    bool clipped = false;
    std::size_t digits = 0;
    // A text without digits or with a length cut short by the input is a failure, yet the loop
    // still runs over the length handed back. "3abc" prints "abc" and returns the position after
    // the 'c'.
    p = decode_read_length(c.head, p, &length, &clipped, &digits);
    if (digits == 0 || clipped) native_fail(c);
    for (std::uint32_t i = 0; i < length; ++i) native_emit_char(c, native_at(c, p + i));
    return decode_skip(c.head, p, length);
}

// The list after "__pt__", "__tm__" or "__ps__" of a name, printed by the
// name's rules. `p` is at the list's length.
const char* decode_name_arg_list(native_decode_control_block& c, const char* p, native_name_record* record,
                                 bool has_ps) {
    if (record == nullptr) return decode_native_arg_list(c, p, native_list_mode::direct, 0, true, nullptr);
    ++record->depth;
    const std::uint32_t depth = c.nesting + record->depth;
    native_list_mode mode = native_list_mode::placeholders;
    if (record->direct_args != 0 || record->in_qualifier != 0)
        mode = native_list_mode::direct;
    else if (record->with_mode != 0)
        mode = native_list_mode::clause;
    else if (has_ps)
        mode = native_list_mode::silent;
    return decode_native_arg_list(c, p, mode, depth, true, record);
}

// A name ends at the end of the input or where "__" introduces the next part. The operator forms
// depend on this test to tell a code from an identifier that merely begins with the same letters.
bool at_name_end(native_decode_control_block& c, const char* p) {
    return native_at(c, p) == '\0' || native_starts(c, p, "__");
}

// The class-name forms "__ct__" and the like: the last component of the
// qualifier, its template arguments printed as such.
void emit_class_name(native_decode_control_block& c, const char* qualifier, const char* plain) {
    // With no qualifier there is no class to name, so the bare token such as "__ct" is printed.
    // Otherwise the qualifier is decoded with `last_only` set: for "Q2_1A1B" this prints "B", and
    // the caller has already printed "A::B::".
    if (qualifier == nullptr) {
        native_emit(c, plain);
        return;
    }
    decode_native_qualified_name(c, qualifier, true, nullptr, false);
}

// <special member> ::= __ct__ | __st__ | __dt__ | __df__ | __dn__ (<qualified name> | <type>)
//                  ::= __op <type>
// Constructors, destructors and conversion operators, the class's name taken
// from `qualifier`. Returns the position after the form, or null when the
// text is none of them.
const char* special_member_form(native_decode_control_block& c, const char* p, const char* qualifier) {
    if (native_starts(c, p, "__ct__")) {
        emit_class_name(c, qualifier, "__ct");
        return p + 4;
    }
    if (native_starts(c, p, "__st__")) {
        emit_class_name(c, qualifier, "__st");
        native_emit(c, "[static]");
        return p + 4;
    }
    if (native_starts(c, p, "__dt__") || native_starts(c, p, "__df__")) {
        native_emit_char(c, native_at(c, p, 3) == 't' ? '~' : '!');
        emit_class_name(c, qualifier, native_at(c, p, 3) == 't' ? "__dt" : "__df");
        return p + 4;
    }
    if (native_starts(c, p, "__dn__")) {
        if (native_at(c, p, 6) == 'Q') return decode_native_qualified_name(c, p + 6, false, nullptr, true);
        native_emit_char(c, '~');
        return decode_native_type(c, p + 6);
    }
    if (native_starts(c, p, "__op")) {
        native_emit(c, "operator ");
        return decode_native_type(c, p + 4);
    }
    return nullptr;
}

// <operator function> ::= __ <operator code> | __li <counted text>
// An operator function's name, which the name's end must follow (a literal
// operator's suffix first). Returns null when the text is no such name.
const char* operator_function_form(native_decode_control_block& c, const char* p) {
    std::size_t consumed = 0;
    const native_operator* op = decode_native_operator(c, p + 2, &consumed);
    if (op == nullptr) return nullptr;
    const char* after = p + 2 + consumed;
    if (op->literal) {
        // Find where the suffix ends without judging it: a length beyond
        // the input is clipped, and nothing is recorded.
        std::uint32_t length = 0;
        bool clipped = false;
        const char* text = decode_read_length(c.head, after, &length, &clipped);
        const char* end = decode_skip(c.head, text, length);
        if (!at_name_end(c, end)) return nullptr;
        native_emit(c, "operator ");
        native_emit(c, op->text);
        return decode_native_scan_template_marker(c, after);
    }
    if (!at_name_end(c, after)) return nullptr;
    native_emit(c, "operator ");
    native_emit(c, op->text);
    return after;
}

// <internal name> ::= __INTERNAL [_ <number> _ <characters>]
// "[local to ...]" around the file the entity is local to: the counted
// characters, or without a count the whole rest of the name.
const char* internal_form(native_decode_control_block& c, const char* p) {
    native_emit(c, "[local to ");
    const char* q = p + 10;
    if (native_at(c, q) == '_' && decode_is_digit(native_at(c, q, 1))) {
        std::uint32_t n = 0;
        q = decode_native_number(c, q + 1, &n);
        if (native_at(c, q) != '_' || n > decode_remaining(c.head, q + 1)) {
            native_fail(c);
            return q;
        }
        for (std::uint32_t i = 0; i < n; ++i) native_emit_char(c, native_at(c, q + 1 + i));
        q = q + 1 + n;
    } else {
        for (q = p; native_at(c, q) != '\0'; ++q) native_emit_char(c, native_at(c, q));
    }
    native_emit_char(c, ']');
    return q;
}

// <unnamed type> ::= __Ut <number>
// An unnamed class or enumeration; its instance number is not 0.
const char* unnamed_type_form(native_decode_control_block& c, const char* p, std::uint32_t* numbered) {
    std::uint32_t n = 0;
    const char* q = decode_native_number(c, p + 4, &n);
    if (n == 0) native_fail(c);
    native_emit(c, "[unnamed type (instance ");
    decode_emit_unsigned(c.head, n);
    native_emit(c, ")]");
    if (numbered != nullptr) *numbered = 1;
    return q;
}

// <lambda> ::= __Ul <number> _ <type> | __Um <number> _ <type>
//          ::= __Ud <number> _ <number> _ <type>
// A closure type: its instance number (not 0), its function type and, for
// one in a default argument ("__Ud"), which argument counted from the end.
const char* lambda_form(native_decode_control_block& c, const char* p, std::uint32_t* numbered) {
    const bool in_default = native_at(c, p, 3) == 'd';
    std::uint32_t n = 0, m = 0;
    const char* q = decode_native_number(c, p + 4, &n);
    if (n == 0 || native_at(c, q) != '_') {
        native_fail(c);
        return q;
    }
    ++q;
    if (in_default) {
        q = decode_native_number(c, q, &m);
        if (native_at(c, q) != '_') {
            native_fail(c);
            return q;
        }
        ++q;
    }
    native_emit(c, "[lambda");
    q = decode_native_type(c, q);
    if (in_default) {
        native_emit(c, " in default argument ");
        decode_emit_unsigned(c.head, m);
        native_emit(c, " (from end)");
    }
    native_emit(c, " (instance ");
    decode_emit_unsigned(c.head, n);
    native_emit(c, ")]");
    if (numbered != nullptr) *numbered = 1;
    return q;
}

// <name form> ::= <special member> | <operator function> | __N | <internal name>
//             ::= <unnamed type> | <lambda>
// The "__" forms of a simple name (the unnamed namespace "__N" and the
// internal name only below the top level). Returns the position after the
// form, or null when the text is none of them.
const char* decode_name_form(native_decode_control_block& c, const char* p, bool top_level, const char* qualifier,
                             std::uint32_t* numbered) {
    if (const char* q = special_member_form(c, p, qualifier)) return q;
    if (const char* q = operator_function_form(c, p)) return q;
    if (!top_level && native_starts(c, p, "__N")) {
        native_emit(c, "<unnamed>");
        return c.head.input_end;
    }
    if (!top_level && native_starts(c, p, "__INTERNAL")) return internal_form(c, p);
    if (native_starts(c, p, "__Ut")) return unnamed_type_form(c, p, numbered);
    if (native_starts(c, p, "__Ul") || native_starts(c, p, "__Um") || native_starts(c, p, "__Ud"))
        return lambda_form(c, p, numbered);
    return nullptr;
}

// <identifier> ::= <characters up to the next "__" that ends it>
// A plain identifier, printed as it stands. At the top level only "___"
// ends it; below, the markers of what may follow a simple name do.
const char* plain_identifier(native_decode_control_block& c, const char* p, bool top_level) {
    const char* q = p + (native_at(c, p) != '\0' ? 1 : 0);
    for (; native_at(c, q) != '\0'; ++q) {
        if (native_at(c, q) != '_' || native_at(c, q, 1) != '_') continue;
        if (top_level) {
            if (native_at(c, q, 2) != '_') break;
        } else if (native_starts(c, q, "__tm__") || native_starts(c, q, "__ps__") || native_starts(c, q, "__pt__") ||
                   native_starts(c, q, "__S")) {
            break;
        }
    }
    for (; p < q; ++p) native_emit_char(c, *p);
    return p;
}

// <static marker> ::= __S
// Skipped where the name ends after it (or anywhere below the top level);
// the record's mark is set after it during the silent pass.
const char* skip_static_marker(native_decode_control_block& c, const char* p, bool top_level,
                               native_name_record* record) {
    if (!native_starts(c, p, "__S")) return p;
    if (!(native_at(c, p, 3) == '\0' || native_starts(c, p + 3, "__") || !top_level)) return p;
    p += 3;
    if (record != nullptr && record->record_mark != 0) record->mark = p;
    return p;
}

// <simple name suffixes> ::= [__ps__ <args>] [__S] [(__pt__ | __tm__) <args>] [__S]
// What may follow the form or identifier of a simple name: a partial
// specialization's list (printed as it stands), and the name's own list,
// printed by the name's rules ("__pt__": as it stands).
const char* simple_name_suffixes(native_decode_control_block& c, const char* p, bool top_level,
                                 native_name_record* record) {
    bool has_ps = false;
    if (native_starts(c, p, "__ps__")) {
        has_ps = true;
        p = decode_native_arg_list(c, p + 6, native_list_mode::direct, 0, true, nullptr);
        if (record != nullptr && record->record_mark != 0) record->mark = p;
    }
    p = skip_static_marker(c, p, top_level, record);
    if (native_starts(c, p, "__pt__") || native_starts(c, p, "__tm__")) {
        if (native_at(c, p, 3) == 't' && record != nullptr) record->direct_args = 1;
        p = decode_name_arg_list(c, p + 6, record, has_ps);
    }
    return skip_static_marker(c, p, top_level, record);
}

}  // namespace

// <simple name> ::= __ab <tags> <simple name>
//               ::= (<name form> | <identifier>) <simple name suffixes>
const char* decode_native_simple_name(native_decode_control_block& c, const char* p, std::size_t length, bool top_level,
                                      std::size_t* remaining, const char* qualifier, native_name_record* record,
                                      std::uint32_t* numbered) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    native_end_restorer restore(c);
    if (length != 0) {
        if (length > decode_remaining(c.head, p)) native_fail(c);
        restore.limit(p, length);
    }
    if (native_starts(c, p, "__ab")) {
        // "[abi:tag,tag]" before the name the tags belong to.
        native_emit(c, "[abi:");
        p += 4;
        for (;;) {
            p = emit_counted_text(c, p);
            if (c.head.error != 0 || !native_starts(c, p, "__ab")) break;
            native_emit_char(c, ',');
            p += 4;
        }
        native_emit_char(c, ']');
        const std::size_t left = length != 0 ? decode_remaining(c.head, p) : 0;
        if (length != 0 && left == 0) {
            native_fail(c);
            return p;
        }
        return decode_native_simple_name(c, p, left, top_level, remaining, qualifier, record, numbered);
    }

    const char* form = native_starts(c, p, "__") ? decode_name_form(c, p, top_level, qualifier, numbered) : nullptr;
    p = form != nullptr ? form : plain_identifier(c, p, top_level);
    p = simple_name_suffixes(c, p, top_level, record);

    if (remaining != nullptr) {
        *remaining = decode_remaining(c.head, p);
    } else if (length != 0) {
        if (decode_remaining(c.head, p) != 0) native_fail(c);
    } else if (!(native_at(c, p) == '\0' || (top_level && native_starts(c, p, "__")))) {
        native_fail(c);
    }
    return p;
}

// <counted text> ::= <length> <characters>   (a literal operator's suffix)
const char* decode_native_scan_template_marker(native_decode_control_block& c, const char* p) {
    return emit_counted_text(c, p);
}

// <enclosing function> ::= <number> [__ <function name>]
const char* decode_native_enclosing_function(native_decode_control_block& c, const char* p, std::size_t length,
                                             std::uint32_t* instance) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    const char* const start = p;
    p = decode_native_number(c, p, instance);
    if (c.head.error != 0 || !native_starts(c, p, "__")) return p;
    std::size_t left = 0;
    if (length != 0) {
        const std::size_t used = static_cast<std::size_t>(p + 2 - start);
        if (used >= length) {
            native_fail(c);
            return p;
        }
        left = length - used;
    }
    p = decode_native_function_name(c, p + 2, left, false);
    native_emit(c, "::");
    return p;
}

namespace {

// <local marker> ::= __L   (outside the template argument lists of the name)
// Where the "__L" of a local entity, "<identifier>__L<n>__<enclosing
// function>", begins in the name at `p`; null when there is none. Lists
// after "__tm__" are stepped over whole.
const char* find_local_marker(native_decode_control_block& c, const char* p) {
    for (const char* q = p + 1; decode_remaining(c.head, q) >= 7; ++q) {
        if (native_starts(c, q, "__tm__")) {
            std::uint32_t skip = 0;
            bool clipped = false;
            std::size_t digits = 0;
            const char* after = decode_read_length(c.head, q + 6, &skip, &clipped, &digits);
            if (digits == 0 || clipped) {
                native_fail(c);
                return nullptr;
            }
            q = decode_skip(c.head, after, skip) - 1;
            continue;
        }
        if (native_starts(c, q, "__L")) return q;
    }
    return nullptr;
}

}  // namespace

// <source name> ::= <length> <simple name> [__L <enclosing function>]
const char* decode_native_source_name(native_decode_control_block& c, const char* p, bool suppress_local,
                                      std::size_t given_length, std::size_t* remaining, native_name_record* record) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    native_end_restorer restore(c);
    std::uint32_t length = static_cast<std::uint32_t>(given_length);
    if (given_length == 0) {
        const char* saved = nullptr;
        p = decode_native_length_prefix(c, p, &length, &saved);
        if (c.head.error != 0) return decode_skip(c.head, p, length);
    } else {
        if (given_length > decode_remaining(c.head, p)) native_fail(c);
        restore.limit(p, given_length);
    }
    const char* const end = decode_skip(c.head, p, length);

    const char* local = length >= 8 ? find_local_marker(c, p) : nullptr;

    std::uint32_t numbered = 0;
    std::uint32_t instance = 0;
    if (local != nullptr) {
        {
            native_end_restorer inner(c);
            if (suppress_local) ++c.head.suppress;
            const char* q = decode_native_enclosing_function(c, local + 3, 0, &instance);
            if (suppress_local) --c.head.suppress;
            if (q != end) native_fail(c);
        }
        decode_native_simple_name(c, p, static_cast<std::size_t>(local - p), false, nullptr, nullptr, record,
                                  &numbered);
        if (!suppress_local && numbered == 0 && c.head.error == 0) {
            native_emit(c, " (instance ");
            decode_emit_unsigned(c.head, instance);
            native_emit_char(c, ')');
        }
    } else if (length != 0) {
        decode_native_simple_name(c, p, length, false, nullptr, nullptr, record, &numbered);
    } else {
        native_fail(c);
    }
    if (remaining != nullptr) *remaining = 0;
    return end;
}

// <component> ::= <template parameter> | G | <source name> | <type>
const char* decode_native_name_component(native_decode_control_block& c, const char* p, bool suppress_local,
                                         native_name_record* record) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    const char ch = native_at(c, p);
    if (ch == 'Z') return decode_native_template_param_ref(c, p, false);
    if (ch == 'G') return p + 1;
    if (decode_is_digit(ch)) return decode_native_source_name(c, p, suppress_local, 0, nullptr, record);
    return decode_native_type(c, p);
}

// <qualified name> ::= Q <count> _ <component>{count} | <component>
const char* decode_native_qualified_name(native_decode_control_block& c, const char* p, bool last_only,
                                         native_name_record* record, bool destructor) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    if (native_at(c, p) != 'Q') {
        if (destructor) native_emit_char(c, '~');
        return decode_native_name_component(c, p, false, record);
    }
    std::uint32_t count = 0;
    p = decode_native_number(c, p + 1, &count);
    if (c.head.error != 0) return p;
    if (native_at(c, p) != '_') {
        native_fail(c);
        return p;
    }
    ++p;
    for (std::uint32_t i = 0; i < count && c.head.error == 0; ++i) {
        const bool last = i + 1 == count;
        if (last_only && !last) ++c.head.suppress;
        // A constructor's name is the last component alone.
        if (i != 0 && !(last_only && last)) native_emit(c, "::");
        if (destructor && last) native_emit_char(c, '~');
        p = decode_native_name_component(c, p, false, record);
        if (last_only && !last) --c.head.suppress;
    }
    return p;
}

// <full name> ::= <qualified name> | <length> <name> (__ <name>)* [__A <digits>]
const char* decode_native_full_name(native_decode_control_block& c, const char* p) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    if (native_at(c, p) == 'Q') {
        p = decode_native_qualified_name(c, p, false, nullptr, false);
    } else if (decode_is_digit(native_at(c, p))) {
        native_end_restorer restore(c);
        std::uint32_t length = 0;
        const char* saved = nullptr;
        p = decode_native_length_prefix(c, p, &length, &saved);
        const char* const end = decode_skip(c.head, p, length);
        // Names at top level stop at "__", which then joins them: "4a__b" prints "a in b".
        for (bool first = true; c.head.error == 0; first = false) {
            if (!first) {
                if (!native_starts(c, p, "__")) break;
                native_emit(c, " in ");
                p += 2;
            }
            const char* before = p;
            if (native_at(c, p) == 'Q')
                p = decode_native_qualified_name(c, p, false, nullptr, false);
            else
                p = decode_native_simple_name(c, p, 0, true, nullptr, nullptr, nullptr, nullptr);
            // A name that consumes nothing, such as an empty one after the last "__", is a
            // failure, and the error also ends the loop.
            if (p == before) native_fail(c);
        }
        if (p != end) native_fail(c);
        p = end;
    } else {
        native_fail(c);
        return p;
    }
    if (native_starts(c, p, "__A")) {
        // The suffix lies beyond the counted name. "1f__A2" prints "f (ambiguous)". If other text
        // follows the digits, the position stays before "__A" and the caller sees it unchanged.
        const char* q = p + 3;
        while (decode_is_digit(native_at(c, q))) ++q;
        if (native_at(c, q) == '\0' || native_starts(c, q, "__")) {
            native_emit(c, " (ambiguous)");
            p = q;
        }
    }
    return p;
}

// <nested function name> ::= <length> <function name>
const char* decode_native_nested_function_name(native_decode_control_block& c, const char* p, bool nested) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    native_end_restorer restore(c);
    std::uint32_t length = 0;
    const char* saved = nullptr;
    p = decode_native_length_prefix(c, p, &length, &saved);
    if (c.head.error != 0) return decode_skip(c.head, p, length);
    const char* const end = decode_skip(c.head, p, length);
    ++c.nesting;
    const char* q = decode_native_function_name(c, p, length, nested);
    --c.nesting;
    if (q != end) native_fail(c);
    return end;
}

namespace {

// Where the parts of a function name after its simple name begin, found by
// function_name_tail; null for a part the name does not have.
struct native_function_parts {
    const char* qualifier;      // the class or namespace of a member
    const char* function_type;  // the 'F' of the function's type
    const char* overridden;     // the class whose function this one overrides
    bool local;                 // a local entity: its instance number follows the name
    std::uint32_t instance;
    const char* end;  // where the function name ends, unless its type ends it
};

// <function name tail> ::= L <enclosing function> | F <function type>
//                       ::= <qualified name> [S] [O <qualified name>] [<function type>]
// What follows the "__" after the simple name that ends at `e`. Only the
// enclosing function of a local entity prints (unless `nested`); the rest is
// read silently and its positions kept in `*parts`, the qualifier's lists
// counted in `r`.
void function_name_tail(native_decode_control_block& c, const char* e, bool nested, native_name_record& r,
                        native_function_parts* parts) {
    *parts = native_function_parts{};
    parts->end = e;
    const char* q = e + 2;
    if (native_at(c, q) == 'L') {
        parts->local = true;
        if (nested) ++c.head.suppress;
        parts->end = decode_native_enclosing_function(c, q + 1, 0, &parts->instance);
        if (nested) --c.head.suppress;
        return;
    }
    if (native_at(c, q) == 'F') {
        parts->function_type = q;
        return;
    }
    parts->qualifier = q;
    const char* qualifier_end;
    {
        decode_silence quiet(c.head);
        qualifier_end = decode_native_qualified_name(c, q, false, &r, false);
    }
    r.depth = 0;
    parts->end = qualifier_end;
    if (native_at(c, qualifier_end) == '\0' || native_starts(c, qualifier_end, "__")) return;
    const char* f = qualifier_end;
    if (native_at(c, f) == 'S') ++f;
    if (native_at(c, f) == 'O') {
        parts->overridden = f + 1;
        decode_silence quiet(c.head);
        f = decode_native_qualified_name(c, parts->overridden, false, nullptr, false);
    }
    parts->function_type = f;
}

// <with clause> ::= " [with " <placeholder> = <argument> (, <placeholder> = <argument>)* "]"
// The clause pass over the qualifier (unless `nested`) and the simple name at
// `name`: everything silent but the entries of their template argument lists.
void emit_with_clause(native_decode_control_block& c, const char* name, const char* qualifier, bool nested, bool marked,
                      native_name_record& r, std::uint32_t* numbered) {
    ++c.head.suppress;
    r.depth = 0;
    r.with_mode = 1;
    r.with_pending = 1;
    if (qualifier != nullptr && !nested) {
        r.in_qualifier = marked ? 1 : 0;
        decode_native_qualified_name(c, qualifier, false, &r, false);
        r.in_qualifier = 0;
    }
    decode_native_simple_name(c, name, 0, true, nullptr, qualifier, &r, numbered);
    --c.head.suppress;
    if (r.with_pending == 0 && c.head.suppress == 0) native_emit_char(c, ']');
}

}  // namespace

// <function name> ::= [__STF__] <simple name> [__ <function name tail>]
// Printed as the function type's prefix, the qualifier (unless `nested`),
// the simple name with its lists as placeholders, the overridden class, the
// type's suffix, the " [with ...]" clause and a local entity's instance.
const char* decode_native_function_name(native_decode_control_block& c, const char* p, std::size_t length,
                                        bool nested) {
    decode_frame frame(c.head);
    if (!frame.ok()) return p;
    native_end_restorer restore(c);
    if (length != 0) restore.limit(p, length);

    const bool static_function = native_starts(c, p, "__STF__");
    if (static_function) p += 7;
    const char* const name = p;

    native_name_record r{};
    std::uint32_t numbered = 0;
    r.record_mark = 1;
    const char* e;
    {
        decode_silence quiet(c.head);
        e = decode_native_simple_name(c, name, 0, true, nullptr, nullptr, &r, &numbered);
    }
    r.record_mark = 0;
    r.depth = 0;
    const bool marked = r.mark != nullptr;

    if (native_at(c, e) == '\0') {
        // Nothing but the simple name: no clause can follow, so its
        // arguments print as they stand.
        decode_native_simple_name(c, name, 0, true, nullptr, nullptr, nullptr, &numbered);
        return static_function ? c.head.input_end : e;
    }
    if (!native_starts(c, e, "__")) {
        native_fail(c);
        return e;
    }

    native_function_parts parts;
    function_name_tail(c, e, nested, r, &parts);
    const char* end = parts.end;
    if (c.head.error != 0) return end;

    if (parts.function_type != nullptr) end = decode_native_type_prefix(c, parts.function_type, false, false);
    if (parts.qualifier != nullptr && !nested) {
        r.in_qualifier = marked ? 1 : 0;
        decode_native_qualified_name(c, parts.qualifier, false, &r, false);
        r.in_qualifier = 0;
        native_emit(c, "::");
    }
    decode_native_simple_name(c, name, 0, true, nullptr, parts.qualifier, &r, &numbered);
    if (parts.overridden != nullptr) {
        native_emit(c, " [overriding function in ");
        decode_native_qualified_name(c, parts.overridden, false, nullptr, false);
        native_emit(c, "] ");
    }
    if (parts.function_type != nullptr) decode_native_type_suffix(c, parts.function_type, false);

    if (r.depth != 0 && r.direct_args == 0) emit_with_clause(c, name, parts.qualifier, nested, marked, r, &numbered);
    if (parts.local && c.head.error == 0) {
        native_emit(c, " (instance ");
        decode_emit_unsigned(c.head, parts.instance);
        native_emit_char(c, ')');
    }
    return static_function ? c.head.input_end : end;
}

}  // namespace ofs
