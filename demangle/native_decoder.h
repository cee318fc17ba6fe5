#pragma once

// The native double-underscore decoder: plain functions over one control
// record per call. Each takes a position in the input, emits text under the
// output rule and returns the position after what it consumed. Many pieces
// are run twice over the same text, once silently to find where they end and
// once printing; the work budget of decoder_common.h bounds what that costs.

#include "demangle/decoder_common.h"

#include <cstddef>
#include <cstdint>

namespace ofs {

struct native_decode_control_block {
    decode_control_head head;  // out, out_len, out_size, error, overflow, suppress, input_end...
    std::size_t cpr_len;       // N of a "__CPR<N>" name, else 0
    std::uint32_t nesting;     // nested function names being decoded; added to placeholder depths
};

// What the function-name decoder keeps while it prints one entity name.
struct native_name_record {
    std::uint32_t depth;         // template argument lists entered so far
    const char* mark;            // where a "__ps__" list or "__S" marker of the simple name ends
    std::uint32_t record_mark;   // 1 during the silent pass: store `mark`
    std::uint32_t in_qualifier;  // qualifier printed with its arguments as such
    std::uint32_t with_mode;     // 1 during the clause pass
    std::uint32_t with_pending;  // 1 until " [with " has been printed
    std::uint32_t direct_args;   // a "__pt__" list: arguments printed as such, no clause
};

// The native decoder's work budget. It charges every character it reads,
// in its silent passes as well, so a long real name costs some fifteen units
// per printed character (a 5 000-character text about 80 000); the budget is
// twice the shared one, which a hostile name still reaches in about 2.5 ms.
constexpr std::size_t native_work_limit = decode_work_limit * 2;

// A "__CPR" count beyond this is refused before any buffer is asked for.
constexpr std::size_t native_cpr_limit = std::size_t(1) << 16;

// Reading and failing, in the decoder's own words.
inline char native_at(native_decode_control_block& c, const char* p, std::size_t k = 0) {
    return decode_peek(c.head, p, k);
}
inline bool native_starts(native_decode_control_block& c, const char* p, const char* prefix) {
    return decode_starts_with(c.head, p, prefix);
}
inline void native_fail(native_decode_control_block& c) { decode_fail(c.head); }
inline void native_emit(native_decode_control_block& c, const char* s) { decode_emit_string(c.head, s); }
inline void native_emit_char(native_decode_control_block& c, char ch) { decode_emit_char(c.head, ch); }

// Restores `input_end` when a stretch that narrowed it ends.
class native_end_restorer {
public:
    explicit native_end_restorer(native_decode_control_block& c) : m_c(c), m_saved(c.head.input_end) {}
    ~native_end_restorer() { m_c.head.input_end = m_saved; }
    native_end_restorer(const native_end_restorer&) = delete;
    native_end_restorer& operator=(const native_end_restorer&) = delete;
    // Narrows the readable input to `length` characters from `p` (never widens).
    void limit(const char* p, std::size_t length) {
        if (length < decode_remaining(m_c.head, p)) m_c.head.input_end = p + length;
    }

private:
    native_decode_control_block& m_c;
    const char* m_saved;
};

// Number readers.
const char* decode_native_length_prefix(native_decode_control_block& c, const char* p, std::uint32_t* length,
                                        const char** saved_end);
const char* decode_native_number(native_decode_control_block& c, const char* p, std::uint32_t* value);
const char* decode_native_delimited_number(native_decode_control_block& c, const char* p, std::uint32_t* value);
bool is_native_mangled_name(native_decode_control_block& c, const char* p);

// Names.
const char* decode_native_function_name(native_decode_control_block& c, const char* p, std::size_t length, bool nested);
const char* decode_native_nested_function_name(native_decode_control_block& c, const char* p, bool nested);
const char* decode_native_enclosing_function(native_decode_control_block& c, const char* p, std::size_t length,
                                             std::uint32_t* instance);
const char* decode_native_simple_name(native_decode_control_block& c, const char* p, std::size_t length, bool top_level,
                                      std::size_t* remaining, const char* qualifier, native_name_record* record,
                                      std::uint32_t* numbered);
const char* decode_native_source_name(native_decode_control_block& c, const char* p, bool suppress_local,
                                      std::size_t given_length, std::size_t* remaining, native_name_record* record);
const char* decode_native_scan_template_marker(native_decode_control_block& c, const char* p);
const char* decode_native_name_component(native_decode_control_block& c, const char* p, bool suppress_local,
                                         native_name_record* record);
const char* decode_native_qualified_name(native_decode_control_block& c, const char* p, bool last_only,
                                         native_name_record* record, bool destructor);
const char* decode_native_full_name(native_decode_control_block& c, const char* p);

// Types.
const char* decode_native_type(native_decode_control_block& c, const char* p);
const char* decode_native_type_prefix(native_decode_control_block& c, const char* p, bool in_declarator,
                                      bool trailing_blank);
void decode_native_type_suffix(native_decode_control_block& c, const char* p, bool in_declarator);
const char* decode_native_builtin_type(native_decode_control_block& c, const char* p);
const char* decode_native_qualifiers(native_decode_control_block& c, const char* p, bool trailing_blank);
bool is_native_qualifier_code(native_decode_control_block& c, const char* p);
const char* decode_native_param_list(native_decode_control_block& c, const char* p);

// Expressions, their operands and the operator table.
struct native_operator {
    const char* code;
    const char* text;
    bool operand_is_type;
    bool template_cast;
    bool postfix;
    bool call_args;
    bool braced;
    bool literal;
};
// The entry whose code begins the text at `p`, or null; `*consumed` is the
// code's length (2 when nothing matches).
const native_operator* decode_native_operator(native_decode_control_block& c, const char* p, std::size_t* consumed);
const char* decode_native_function_param_ref(native_decode_control_block& c, const char* p);
const char* decode_native_operand(native_decode_control_block& c, const char* p, bool parenthesize);
const char* decode_native_expression(native_decode_control_block& c, const char* p, bool parenthesize);

// Template parameters, constants and template argument lists.
void decode_native_emit_template_param(native_decode_control_block& c, std::uint32_t depth, std::uint32_t index,
                                       bool non_type);
const char* decode_native_template_param_ref(native_decode_control_block& c, const char* p, bool non_type);
const char* decode_native_template_arg(native_decode_control_block& c, const char* p, bool operand_context,
                                       bool parenthesize);
const char* decode_native_template_args(native_decode_control_block& c, const char* p, bool nested_pack,
                                        bool no_brackets, native_name_record* record);

// How a template argument list attached to a name prints.
enum class native_list_mode {
    direct,        // the arguments themselves
    placeholders,  // "T1", "N1"... in their place, the arguments decoded silently
    clause,        // nothing but " [with T1=..., N2=...]" entries
    silent,        // nothing
};
// "<L>_<arguments>" at `p` (after "__tm__" or the like), printed in `mode`;
// `depth` is the placeholder depth. Returns the end of the list.
const char* decode_native_arg_list(native_decode_control_block& c, const char* p, native_list_mode mode,
                                   std::uint32_t depth, bool brackets, native_name_record* record);

}  // namespace ofs
