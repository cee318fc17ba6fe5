// Decoder of the IA-64 "_Z" mangling scheme: the shared control record and
// the routines of the recursive descent. Internal to the demangler; the
// driver reaches the decoder only through its entry (decode_ia64_name).
//
// Every routine takes the control record first (by reference, as the native
// decoder's routines do) and an input position, and returns the position
// after what it consumed. Positions never move past the name's terminating NUL: all
// reads and skips go through the control record's bounded cursor, so a
// hostile name cannot walk the decoder off its buffer. After the first
// failure the routines return as soon as they notice it; the result of a
// failed call is discarded by the driver, so nothing after that point is
// worth decoding.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "demangle/decoder.h"
#include "demangle/decoder_common.h"

namespace ofs {

// One recorded candidate for a back reference: a position in the name with
// enough to decode it again. No decoded text is kept.
// The last plain name of a nested name, which a constructor or destructor
// prints again: a position in the name, or the identifier behind a standard
// abbreviation ("allocator" for "Sa"; empty for the letters without one).
struct ia64_plain_name {
    const char* text = nullptr;    // mangled component in the name
    const char* abbrev = nullptr;  // identifier of a standard abbreviation
};

// One recorded candidate for a back reference: a position in the name with
// enough to decode it again. No decoded text is kept, but the output buffer
// is: `memo_*` remember where a complete printing of the entry stands in the
// buffer, so that a reference copies it instead of decoding it again. A
// "bare" memo holds the text without the qualifiers and trailing blank that
// a reference adds around it (names, prefixes and simple types print as
// qualifiers + text + blank in every context); any other memo is valid only
// for the mode and qualifiers it was printed with (`memo_key`).
struct ia64_substitution_entry {
    const char* text;
    std::uint32_t kind;
    std::uint32_t components;
    std::uint32_t template_args_allowed;
    std::uint32_t simple;  // kind 3: a name, builtin or other simple type, unqualified
    std::uint32_t memo_bare;
    std::uint32_t memo_key;  // 0: nothing remembered
    size_t memo_offset;
    size_t memo_len;
    const char* memo_last_text;
    const char* memo_last_abbrev;
};

enum : std::uint32_t {
    ia64_sub_unscoped_template = 0,
    ia64_sub_prefix = 1,
    ia64_sub_template_prefix = 2,
    ia64_sub_type = 3,
    ia64_sub_template_template_param = 4,
};

// Most names need a few dozen entries: they start in the control record
// and move to the heap, growing 500 at a time, only beyond that.
constexpr std::uint32_t ia64_inline_substitutions = 96;

struct ia64_substitution_table {
    ia64_substitution_entry* entries = nullptr;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
    ia64_substitution_entry inline_entries[ia64_inline_substitutions];
};

// The head (output rule, failure rule, bounded reading, work and depth
// limits) is the one both decoders share.
struct ia64_decode_control_block : decode_control_head {
    std::uint32_t no_substitution = 0;
    std::uint32_t conversion_seen = 0;
    std::uint32_t alternate_conversion = 0;
    ia64_substitution_table substitutions;
    // The text is printed into the caller's buffer while it fits and into a
    // buffer of the decoding's own (`out` then points there) once it does
    // not: back references copy remembered texts out of the buffer, so the
    // whole text must stay at hand, and the work a name costs does not depend
    // on the caller's buffer. The caller gets its beginning at the end.
    char* caller_out = nullptr;
    size_t caller_size = 0;
    std::unique_ptr<char[]> own_out;

    // Reading never moves past the name's terminating NUL. Reads are not
    // charged one by one: the work of this decoder is charged per routine
    // level, per printed or suppressed character and per run of input
    // characters that a loop walks (identifiers, numbers, qualifiers), which
    // bounds it just as well and keeps the common path short.
    // A position is at most `input_end`, where the NUL stands, and the block
    // holds one more zero byte after it: the next two characters need no check.
    char at(const char* p, size_t k = 0) const {
        assert(p <= input_end);
        if (k <= 1) return p[k];
        return static_cast<size_t>(input_end - p) > k ? p[k] : '\0';
    }
    void charge(size_t units) {
        if (exhausted == 0 && work_limit - work >= units)
            work += units;
        else
            decode_charge(*this, units);
    }
    const char* skip(const char* p, size_t n) const { return decode_skip(*this, p, n); }
    size_t left(const char* p) const { return decode_remaining(*this, p); }
    bool starts(const char* p, const char* text) { return decode_starts_with(*this, p, text); }

    // After the first failure nothing more is printed or recorded in this
    // attempt (the head raises `no_substitution` through `fail_counter`).
    void fail() { decode_fail(*this); }
};

// One level of a decoding routine, charged like the shared `decode_frame`
// (one unit and one level; passing either limit exhausts the decoding).
// Routines return at once when `c.error` is set afterwards.
class Ia64_level {
public:
    explicit Ia64_level(ia64_decode_control_block& c) : c_(c) {
        ++c.depth;
        if (c.exhausted == 0 && c.work < c.work_limit && c.depth <= decode_depth_limit) {
            ++c.work;
            return;
        }
        if (decode_charge(c, 1) && c.depth > decode_depth_limit) decode_exhaust(c);
    }
    ~Ia64_level() { --c_.depth; }
    Ia64_level(const Ia64_level&) = delete;
    Ia64_level& operator=(const Ia64_level&) = delete;

private:
    ia64_decode_control_block& c_;
};

// Raises a counter for the lifetime of the guard (silent or non-recording
// stretches; they nest).
class Ia64_raise {
public:
    Ia64_raise(std::uint32_t& counter, bool on = true) : counter_(on ? &counter : nullptr) {
        if (counter_) ++*counter_;
    }
    ~Ia64_raise() {
        if (counter_) --*counter_;
    }
    Ia64_raise(const Ia64_raise&) = delete;
    Ia64_raise& operator=(const Ia64_raise&) = delete;

private:
    std::uint32_t* counter_;
};

// Qualifier bits of a type or a member function, in the order they print.
enum Ia64_cv : std::uint32_t { ia64_cv_const = 1, ia64_cv_volatile = 2, ia64_cv_restrict = 4 };

// What `decode_ia64_entity_name` tells the encoding about a name.
struct ia64_name_info {
    std::uint32_t no_return_type = 0;
    std::uint32_t cv_qualifiers = 0;
    std::uint32_t ref_qualifier = 0;
    char structor_code = ' ';
};

// An operator code as the tables give it. The printed text is `text`
// followed by `extra_len` characters at `extra` (the name of a literal
// operator, the two code letters of a vendor builtin operation), so that no
// shared writable buffer is needed.
struct ia64_operator {
    const char* text = nullptr;
    const char* extra = nullptr;
    size_t extra_len = 0;
    const char* closing = "";
    int arity = 2;
    int code_length = 2;
    enum Kind { plain, builtin_operation, subscript, literal } kind = plain;
};

// Printing, through the shared output rule. The fast paths store or drop
// characters exactly as `decode_emit_char` of the shared head does (one unit
// of work per character, printed or suppressed); a text that outgrows the
// buffer moves to a larger one first, and anything near a limit takes the
// shared routine.
// The fast paths lean on two invariants of an attempt: output is on only
// while nothing has failed (the failure rule raises `suppress` for good, and
// passing a limit is a failure), and once a character did not fit `out_len`
// stays at or past the buffer's end, so a room check also rules out an
// overflow.
void decode_ia64_emit_slow(ia64_decode_control_block& c, const char* s, size_t n);
inline bool ia64_printing_fits(const ia64_decode_control_block& c, size_t n) {
    return c.suppress == 0 && c.out_len + n < c.out_size && c.work_limit - c.work >= n;
}
inline void ia64_emit_char(ia64_decode_control_block& c, char ch) {
    if (ia64_printing_fits(c, 1)) {
        ++c.work;
        c.out[c.out_len++] = ch;
        return;
    }
    decode_ia64_emit_slow(c, &ch, 1);
}
// Copies n characters, sizeof(Word) <= n <= 2 * sizeof(Word), that do not
// overlap: one word from each end, the two words overlapping where n is
// smaller than both.
template <typename Word>
inline void ia64_copy_word_ends(char* to, const char* from, size_t n) {
    Word head, tail;
    std::memcpy(&head, from, sizeof(Word));
    std::memcpy(&tail, from + n - sizeof(Word), sizeof(Word));
    std::memcpy(to, &head, sizeof(Word));
    std::memcpy(to + n - sizeof(Word), &tail, sizeof(Word));
}
struct ia64_text_block {
    char bytes[16];
};

// Copies n <= 32 characters that do not overlap. Most printed pieces are
// short (a builtin type, a qualifier, a remembered name): two loads and two
// stores cover them without a library call, reading exactly
// [from, from + n).
inline void ia64_copy_short_text(char* to, const char* from, size_t n) {
    assert(n <= 32);
    if (n >= 16)
        ia64_copy_word_ends<ia64_text_block>(to, from, n);
    else if (n >= 8)
        ia64_copy_word_ends<std::uint64_t>(to, from, n);
    else if (n >= 4)
        ia64_copy_word_ends<std::uint32_t>(to, from, n);
    else
        for (size_t i = 0; i < n; ++i) to[i] = from[i];
}
inline void ia64_copy_text(char* to, const char* from, size_t n) {
    if (n <= 32)
        ia64_copy_short_text(to, from, n);
    else
        std::memcpy(to, from, n);
}
inline void ia64_emit_chars(ia64_decode_control_block& c, const char* s, size_t n) {
    if (ia64_printing_fits(c, n)) {
        ia64_copy_text(c.out + c.out_len, s, n);
        c.out_len += n;
        c.work += n;
        return;
    }
    if (c.suppress != 0 && c.exhausted == 0 && c.work_limit - c.work >= n) {
        c.work += n;
        return;
    }
    decode_ia64_emit_slow(c, s, n);
}
inline void ia64_emit_string(ia64_decode_control_block& c, const char* s) { ia64_emit_chars(c, s, std::strlen(s)); }
template <size_t N>
inline void ia64_emit_literal(ia64_decode_control_block& c, const char (&s)[N]) {
    ia64_emit_chars(c, s, N - 1);
}
void ia64_emit_signed(ia64_decode_control_block& c, std::int32_t v);
void ia64_emit_unsigned(ia64_decode_control_block& c, std::uint32_t v);
void decode_ia64_print_cv_qualifiers(ia64_decode_control_block& c, std::uint32_t cv, int trailing_blank);
inline void decode_ia64_cv_qualifiers(ia64_decode_control_block& c, std::uint32_t cv, int trailing_blank) {
    if (cv != 0) decode_ia64_print_cv_qualifiers(c, cv, trailing_blank);
}

const char* decode_ia64_number(ia64_decode_control_block& c, const char* p, std::int32_t* value);
inline bool ia64_is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// Encodings.
const char* decode_ia64_encoding(ia64_decode_control_block& c, const char* p, int full_decode);
const char* decode_ia64_nested_encoding(ia64_decode_control_block& c, const char* p, int full_decode);
const char* decode_ia64_parameter_list(ia64_decode_control_block& c, const char* p);
bool ia64_at_list_end(ia64_decode_control_block& c, const char* p);

// Names.
// What a name is read for: with `ia64_name_printed` its text is printed,
// without it the name is read silently.
enum Ia64_name_flags : unsigned { ia64_name_printed = 2 };
const char* decode_ia64_entity_name(ia64_decode_control_block& c, const char* p, ia64_name_info* info, unsigned flags);
const char* decode_ia64_prefix(ia64_decode_control_block& c, const char* p, std::uint32_t max_components,
                               std::uint32_t* structor_or_conversion, std::uint32_t* has_template_args,
                               char* structor_code, ia64_plain_name* last_name);
const char* decode_ia64_unscoped_name(ia64_decode_control_block& c, const char* p, ia64_name_info* info);
const char* decode_ia64_plain_component(ia64_decode_control_block& c, const char* p, std::uint32_t* conversion);
const char* decode_ia64_read_abi_tags(ia64_decode_control_block& c, const char* p);
inline const char* decode_ia64_abi_tags(ia64_decode_control_block& c, const char* p) {
    return c.at(p) == 'B' ? decode_ia64_read_abi_tags(c, p) : p;
}
const char* decode_ia64_local_name(ia64_decode_control_block& c, const char* p, ia64_name_info* info);
const char* decode_ia64_source_name(ia64_decode_control_block& c, const char* p, int sized_integer);
// Reads "_" (1) or "<number>_" (number + 2), the index form shared by unnamed
// types, local-name instances, default arguments and template parameters.
const char* decode_ia64_unnamed_index(ia64_decode_control_block& c, const char* p, std::uint32_t* instance);
const char* decode_ia64_unnamed_type_name(ia64_decode_control_block& c, const char* p);

// Substitutions, template parameters and arguments.
// Room for one more entry (the table grows when it is full); null when
// growing failed, which is a failure.
ia64_substitution_entry* decode_ia64_grow_substitutions(ia64_decode_control_block& c);

inline ia64_substitution_entry* decode_ia64_new_substitution(ia64_decode_control_block& c) {
    if (c.no_substitution != 0) return nullptr;
    ia64_substitution_table& t = c.substitutions;
    return t.count < t.capacity ? &t.entries[t.count++] : decode_ia64_grow_substitutions(c);
}

inline void decode_ia64_add_substitution(ia64_decode_control_block& c, const char* text, std::uint32_t kind,
                                         std::uint32_t components, std::uint32_t template_args_allowed) {
    if (ia64_substitution_entry* e = decode_ia64_new_substitution(c))
        *e = ia64_substitution_entry{text, kind, components, template_args_allowed, 0, 0, 0, 0, 0, nullptr, nullptr};
}

// Adds an entry whose complete printing is the buffer's [text_start,
// text_end) (when printing is on) and remembers it as a bare memo.
inline void decode_ia64_add_printed_substitution(ia64_decode_control_block& c, const char* text, std::uint32_t kind,
                                                 std::uint32_t components, std::uint32_t template_args_allowed,
                                                 std::uint32_t simple, size_t text_start, size_t text_end,
                                                 const ia64_plain_name* last) {
    ia64_substitution_entry* e = decode_ia64_new_substitution(c);
    if (e == nullptr) return;
    // Written once, with the memo or without it.
    const std::uint32_t remember = c.suppress == 0 && c.overflow == 0 && c.error == 0 ? 1 : 0;
    const bool with_last = remember != 0 && last != nullptr;
    *e = ia64_substitution_entry{text,
                                 kind,
                                 components,
                                 template_args_allowed,
                                 simple,
                                 remember,
                                 remember,
                                 remember != 0 ? text_start : 0,
                                 remember != 0 ? text_end - text_start : 0,
                                 with_last ? last->text : nullptr,
                                 with_last ? last->abbrev : nullptr};
}

void decode_ia64_release_substitutions(ia64_decode_control_block& c);
// After the buffer's characters [from, to) were rotated so that [split, to)
// comes first: moves the remembered texts with them.
void decode_ia64_shift_memos(ia64_decode_control_block& c, size_t from, size_t split, size_t to);
// Which part of a type a reference prints: all of it, the part before the
// declarator position, or the part after it. The values are part of the
// key of a remembered text.
enum class Ia64_type_part : std::uint32_t { whole = 0, prefix = 1, suffix = 2 };
const char* decode_ia64_substitution(ia64_decode_control_block& c, const char* p, Ia64_type_part part, std::uint32_t cv,
                                     int in_declarator, int trailing_blank, ia64_plain_name* text_out,
                                     const char** start_out);
const char* decode_ia64_template_param(ia64_decode_control_block& c, const char* p);
const char* decode_ia64_template_args(ia64_decode_control_block& c, const char* p);

// Types.
const char* decode_ia64_type(ia64_decode_control_block& c, const char* p, int template_args_allowed,
                             int pack_expansion);
const char* decode_ia64_type_prefix(ia64_decode_control_block& c, const char* p, std::uint32_t cv, int in_declarator,
                                    int trailing_blank, int template_args_allowed);
void decode_ia64_type_suffix(ia64_decode_control_block& c, const char* p, std::uint32_t cv, int in_declarator);
bool is_ia64_vendor_qualifier(ia64_decode_control_block& c, const char* p);
const char* decode_ia64_builtin_type(ia64_decode_control_block& c, const char* p, int template_args_allowed);

// Operators, expressions, literals, special names.
bool decode_ia64_operator_name(ia64_decode_control_block& c, const char* p, ia64_operator* op);
void decode_ia64_emit_operator(ia64_decode_control_block& c, const ia64_operator& op);
const char* decode_ia64_expression(ia64_decode_control_block& c, const char* p);
const char* decode_ia64_delimited_list(ia64_decode_control_block& c, const char* p, char terminator, char open,
                                       char close);
const char* decode_ia64_expr_primary(ia64_decode_control_block& c, const char* p);
const char* decode_ia64_float_literal(ia64_decode_control_block& c, const char* p);
const char* decode_ia64_function_param(ia64_decode_control_block& c, const char* p);
const char* decode_ia64_unresolved_name(ia64_decode_control_block& c, const char* p);
const char* decode_ia64_special_name(ia64_decode_control_block& c, const char* p);

}  // namespace ofs
