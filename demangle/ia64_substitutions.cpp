// IA-64 decoder: the substitution table, back references, standard
// abbreviations, template parameters and template argument lists.
#include <cstdlib>
#include <cstring>

#include "demangle/ia64_decoder.h"

namespace ofs {

namespace {

struct Std_abbreviation {
    char code;
    const char* text;
    const char* identifier;  // the plain name a constructor prints again
};

const Std_abbreviation std_abbreviations[] = {
    {'t', "std", "std"},
    {'a', "std::allocator", "allocator"},
    {'b', "std::basic_string", "basic_string"},
    {'s', "std::basic_string<char, std::char_traits<char>, std::allocator<char>>", "basic_string"},
    {'i', "std::basic_istream<char, std::char_traits<char>>", "basic_istream"},
    {'o', "std::basic_ostream<char, std::char_traits<char>>", "basic_ostream"},
    {'d', "std::basic_iostream<char, std::char_traits<char>>", "basic_iostream"},
};

constexpr std::uint32_t growth = 500;

int base36_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 10;
    return -1;
}

// The entry at `index` decoded again from its position in the name, as its
// kind decodes: an unscoped template name, a prefix (whose last plain name
// goes to `*last`), a template prefix, a type or a template template
// parameter. A simple type's text ends at `*bare_end`, before its blank.
void decode_entry_text(ia64_decode_control_block& c, const ia64_substitution_entry& entry, Ia64_type_part part,
                       std::uint32_t cv, int in_declarator, int trailing_blank, ia64_plain_name* last,
                       size_t* bare_end) {
    switch (entry.kind) {
    case ia64_sub_unscoped_template: {
        ia64_name_info info;
        decode_ia64_unscoped_name(c, entry.text, &info);
        break;
    }
    case ia64_sub_prefix: {
        std::uint32_t sc = 0, ta = 0;
        char structor = ' ';
        decode_ia64_prefix(c, entry.text, entry.components, &sc, &ta, &structor, last);
        break;
    }
    case ia64_sub_template_prefix: {
        const char* component = entry.text;
        if (entry.components != 0) {
            std::uint32_t sc = 0, ta = 0;
            char structor = ' ';
            component = decode_ia64_prefix(c, entry.text, entry.components, &sc, &ta, &structor, nullptr);
            ia64_emit_literal(c, "::");
        }
        std::uint32_t conversion = 0;
        component = decode_ia64_plain_component(c, component, &conversion);
        decode_ia64_abi_tags(c, component);
        break;
    }
    case ia64_sub_type:
        if (entry.simple) {
            // What the simple path of the type prefix prints between the
            // qualifiers and the trailing blank.
            decode_ia64_builtin_type(c, entry.text, entry.template_args_allowed);
            *bare_end = c.out_len;
            if (trailing_blank) ia64_emit_char(c, ' ');
            break;
        }
        if (part != Ia64_type_part::suffix)
            decode_ia64_type_prefix(c, entry.text, cv, in_declarator, trailing_blank, entry.template_args_allowed);
        if (part != Ia64_type_part::prefix) decode_ia64_type_suffix(c, entry.text, cv, in_declarator);
        break;
    case ia64_sub_template_template_param: decode_ia64_template_param(c, entry.text); break;
    default: c.fail(); break;
    }
}

// A reference whose entry has no usable remembered text: the entry is
// decoded again at the reference (recording nothing) and, when printed,
// remembered for the next one under `key`. Out of line: most references
// copy or skip.
[[gnu::noinline]] void decode_entry_again(ia64_decode_control_block& c, std::uint32_t index, Ia64_type_part part,
                                          std::uint32_t cv, int in_declarator, int trailing_blank, std::uint32_t key,
                                          ia64_plain_name* text_out) {
    const ia64_substitution_entry& entry = c.substitutions.entries[index];
    const bool bare_form = entry.kind != ia64_sub_type || entry.simple;
    size_t start = c.out_len;
    const bool printing = c.suppress == 0 && c.overflow == 0;
    ia64_plain_name last;
    size_t bare_end = 0;
    {
        Ia64_raise no_record(c.no_substitution);
        if (bare_form) {
            decode_ia64_cv_qualifiers(c, cv, 1);
            start = c.out_len;
        }
        decode_entry_text(c, entry, part, cv, in_declarator, trailing_blank, &last, &bare_end);
        if (entry.kind == ia64_sub_prefix && text_out != nullptr) *text_out = last;
    }
    if (printing && c.error == 0 && c.overflow == 0) {
        ia64_substitution_entry& e = c.substitutions.entries[index];
        const size_t end_of_text = entry.kind == ia64_sub_type && entry.simple ? bare_end : c.out_len;
        e.memo_bare = bare_form ? 1 : 0;
        e.memo_key = bare_form ? 1 : key;
        e.memo_offset = start;
        e.memo_len = end_of_text - start;
        e.memo_last_text = last.text;
        e.memo_last_abbrev = last.abbrev;
    }
}

}  // namespace

ia64_substitution_entry* decode_ia64_grow_substitutions(ia64_decode_control_block& c) {
    ia64_substitution_table& t = c.substitutions;
    if (t.entries == nullptr) {
        t.entries = t.inline_entries;
        t.capacity = ia64_inline_substitutions;
    }
    if (t.count + 1 > t.capacity) {
        const bool on_heap = t.entries != t.inline_entries;
        std::uint32_t capacity = t.capacity + growth;
        void* grown = on_heap ? std::realloc(t.entries, capacity * sizeof(ia64_substitution_entry))
                              : std::malloc(capacity * sizeof(ia64_substitution_entry));
        if (grown == nullptr) {
            c.fail();
            return nullptr;
        }
        if (!on_heap) std::memcpy(grown, t.entries, t.count * sizeof(ia64_substitution_entry));
        t.entries = static_cast<ia64_substitution_entry*>(grown);
        t.capacity = capacity;
    }
    return &t.entries[t.count++];
}

void decode_ia64_release_substitutions(ia64_decode_control_block& c) {
    ia64_substitution_table& t = c.substitutions;
    if (t.entries != t.inline_entries) std::free(t.entries);
    t.entries = nullptr;
    t.count = 0;
    t.capacity = 0;
}

void decode_ia64_shift_memos(ia64_decode_control_block& c, size_t from, size_t split, size_t to) {
    ia64_substitution_table& t = c.substitutions;
    for (std::uint32_t i = 0; i < t.count; ++i) {
        ia64_substitution_entry& e = t.entries[i];
        if (e.memo_key == 0 || e.memo_offset < from) continue;
        if (e.memo_offset >= split)
            e.memo_offset -= split - from;
        else
            e.memo_offset += to - split;
    }
}

namespace {

// <substitution> ::= St | Sa | Sb | Ss | Si | So | Sd
// A standard abbreviation (`code` is its letter): the qualifiers and its
// text, unless only the part after the declarator is printed. Any other
// lower-case letter is taken as one without a text.
const char* decode_std_abbreviation(ia64_decode_control_block& c, const char* p, char code, Ia64_type_part part,
                                    std::uint32_t cv, ia64_plain_name* text_out) {
    const Std_abbreviation* found = nullptr;
    for (const Std_abbreviation& a : std_abbreviations) {
        if (a.code == code) found = &a;
    }
    if (part != Ia64_type_part::suffix) {
        decode_ia64_cv_qualifiers(c, cv, 1);
        if (found != nullptr) ia64_emit_string(c, found->text);
    }
    if (text_out != nullptr) text_out->abbrev = found != nullptr ? found->identifier : "";
    return p + 2;
}

// An index that names no entry of any table.
constexpr std::uint32_t no_substitution_index = 0xffffffffu;

// <seq-id> ::= <base-36 digit>*   ("S_" names entry 0, "S <seq-id> _" entry seq-id + 1)
// The table index of the reference whose seq-id begins at `q`; returns the
// position of the '_' that ends it. A character that is no base-36 digit
// is a failure, and a seq-id that does not fit below the sentinel saturates:
// either gives `no_substitution_index`.
const char* read_substitution_index(ia64_decode_control_block& c, const char* q, std::uint32_t* index) {
    *index = 0;
    if (c.at(q) == '_') return q;
    std::uint32_t seq = 0;
    while (c.at(q) != '_') {
        int digit = base36_digit(c.at(q));
        if (digit < 0) {
            c.fail();
            *index = no_substitution_index;
            return q;
        }
        // Computed wide: a seq-id of 2^32 or more must not wrap to an entry.
        const std::uint64_t next = std::uint64_t(seq) * 36u + static_cast<std::uint32_t>(digit);
        seq = next >= no_substitution_index ? no_substitution_index : static_cast<std::uint32_t>(next);
        ++q;
        c.charge(1);
    }
    *index = seq == no_substitution_index ? seq : seq + 1;
    return q;
}

// The entry at `index` printed again at a reference, in the reference's
// part, qualifiers and printing flags. An entry decoded again decodes as it
// did the first time (its own references are to earlier entries, which do
// not change), so a silent reference needs no decoding and a printed one
// copies its remembered text where the memo fits the reference: a bare memo
// always (the qualifiers and blank added around it), any other one when its
// key matches. Only a reference without a fitting memo decodes the entry.
void replay_substitution(ia64_decode_control_block& c, std::uint32_t index, Ia64_type_part part, std::uint32_t cv,
                         int in_declarator, int trailing_blank, ia64_plain_name* text_out) {
    const ia64_substitution_entry& entry = c.substitutions.entries[index];
    const bool want_last = text_out != nullptr && entry.kind == ia64_sub_prefix;
    if (c.suppress != 0 && (!want_last || entry.memo_key != 0)) {
        if (want_last) *text_out = ia64_plain_name{entry.memo_last_text, entry.memo_last_abbrev};
        return;
    }
    const bool bare_form = entry.kind != ia64_sub_type || entry.simple;
    if (bare_form && part == Ia64_type_part::suffix) return;  // nothing stands after the declarator
    if (entry.memo_bare && c.overflow == 0) {
        decode_ia64_cv_qualifiers(c, cv, 1);
        ia64_emit_chars(c, c.out + entry.memo_offset, entry.memo_len);
        if (entry.kind == ia64_sub_type && trailing_blank) ia64_emit_char(c, ' ');
        if (want_last) *text_out = ia64_plain_name{entry.memo_last_text, entry.memo_last_abbrev};
        return;
    }
    // The key of a remembered text: the part (two bits), the qualifiers
    // (three bits) and the two printing flags, plus one so that 0 stays "none".
    constexpr std::uint32_t key_in_declarator = 32u, key_trailing_blank = 64u;
    const std::uint32_t key =
        1 + (static_cast<std::uint32_t>(part) | (cv << 2) | (in_declarator ? key_in_declarator : 0u) |
             (trailing_blank ? key_trailing_blank : 0u));
    if (entry.memo_key == key && c.overflow == 0) {
        ia64_emit_chars(c, c.out + entry.memo_offset, entry.memo_len);
        if (want_last) *text_out = ia64_plain_name{entry.memo_last_text, entry.memo_last_abbrev};
        return;
    }
    decode_entry_again(c, index, part, cv, in_declarator, trailing_blank, key, text_out);
}

}  // namespace

// <substitution> ::= S_ | S <seq-id> _
//                ::= St | Sa | Sb | Ss | Si | So | Sd
// A back reference or a standard abbreviation. `*start_out` receives where
// the entry referred to begins in the name; a reference in the part after
// the declarator prints only what a type has there.
const char* decode_ia64_substitution(ia64_decode_control_block& c, const char* p, Ia64_type_part part, std::uint32_t cv,
                                     int in_declarator, int trailing_blank, ia64_plain_name* text_out,
                                     const char** start_out) {
    if (text_out != nullptr) *text_out = ia64_plain_name();
    // A reference is charged even when it prints nothing: a hostile name can
    // hold many silent ones.
    c.charge(1);
    if (c.error) return p;
    const char code = c.at(p, 1);
    if (code >= 'a' && code <= 'z') return decode_std_abbreviation(c, p, code, part, cv, text_out);

    std::uint32_t index = 0;
    const char* q = read_substitution_index(c, p + 1, &index);
    if (index >= c.substitutions.count) {
        c.fail();
        return q;
    }
    ++q;
    // Nothing is added while an entry is decoded again, so the table (and
    // a reference into it) stays where it is.
    const ia64_substitution_entry& entry = c.substitutions.entries[index];
    if (start_out != nullptr) *start_out = entry.text;
    if (part == Ia64_type_part::suffix && entry.kind != ia64_sub_type) return q;
    replay_substitution(c, index, part, cv, in_declarator, trailing_blank, text_out);
    return q;
}

// <template-param> ::= T_ | T <parameter-2 non-negative number> _
const char* decode_ia64_template_param(ia64_decode_control_block& c, const char* p) {
    const char* q = p + 1;
    std::uint32_t number = 1;
    q = decode_ia64_unnamed_index(c, q, &number);
    if (c.error) return q;
    ia64_emit_char(c, 'T');
    ia64_emit_unsigned(c, number);
    return q;
}

// <template-args> ::= I <template-arg>+ E
// <template-arg> ::= <type> | X <expression> E | <expr-primary> | J <template-arg>* E
const char* decode_ia64_template_args(ia64_decode_control_block& c, const char* p) {
    Ia64_level level(c);
    if (c.error) return p;
    const bool bracketed = c.at(p) == 'I';
    if (bracketed) ia64_emit_char(c, '<');
    ++p;
    for (;;) {
        char ch = c.at(p);
        if (ch == 'E') {
            ++p;
            break;
        }
        if (ch == '\0') {
            c.fail();
            break;
        }
        if (ch == 'X') {
            p = decode_ia64_expression(c, p + 1);
            if (c.error) break;
            if (c.at(p) != 'E') {
                c.fail();
                break;
            }
            ++p;
        } else if (ch == 'L') {
            p = decode_ia64_expr_primary(c, p);
        } else if (ch == 'J') {
            p = decode_ia64_template_args(c, p);
        } else {
            p = decode_ia64_type(c, p, 1, 0);
        }
        if (c.error) break;
        if (c.at(p) == 'E') {
            ++p;
            break;
        }
        ia64_emit_literal(c, ", ");
    }
    if (bracketed) ia64_emit_char(c, '>');
    return p;
}

}  // namespace ofs
