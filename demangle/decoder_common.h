#pragma once

// What both name decoders share: the head of their control records, the one
// output rule, the one failure rule, reading that never runs past the end of
// the input, the number readers, and the limits that keep a hostile name
// from costing unbounded time.
//
// Both decoders are recursive descents that record a failure and go on
// silently. Left alone, nested function types and repeat counts make the work
// grow exponentially with the length of the name; every decoding is therefore
// charged for what it does (routine entries, characters read, characters
// emitted or suppressed) and fails, leaving the name unchanged, once the
// charge passes the decoding's budget (`decode_work_limit` unless its
// decoder sets another) or the recursion passes
// `decode_depth_limit`, or once the text passes `decode_output_limit`. The
// limits lie far above what real names need, one budget serves the whole
// decoding (a second reading of the name spends what the first left), and
// the charge depends only on the name, never on the buffer size, so a retry
// with a larger buffer meets the same outcome.

#include <cstddef>
#include <cstdint>

namespace ofs {

// Units of work one decoding may spend unless its decoder sets another
// budget. The heaviest of some 220 000 real IA-64 names costs under 8 000
// units; a hostile name reaches this bound in about 2 ms.
constexpr std::size_t decode_work_limit = std::size_t(1) << 18;
// Characters of text one decoding may produce. Real texts stay below a few
// kilobytes; a name that would print more fails as a name that does not
// decode (retrying with a larger buffer cannot help it).
constexpr std::size_t decode_output_limit = std::size_t(1) << 20;
// Nested routine levels one decoding may enter. Real names need a few dozen
// (one level of template nesting costs about eight).
constexpr std::uint32_t decode_depth_limit = 1024;

// The head of both decoders' control records. The first six fields keep the
// order and meaning the two decoders agree on; the rest is the machinery of
// this file. Set up with `decode_head_init`.
struct decode_control_head {
    char* out;               // the caller's output buffer
    std::size_t out_len;     // characters emitted so far, counting those that did not fit
    std::size_t out_size;    // usable size of `out` in bytes
    std::uint32_t error;     // nonzero once the decoding has failed
    std::uint32_t overflow;  // nonzero once a character did not fit
    std::uint32_t suppress;  // output is dropped while nonzero; raised and lowered in pairs

    // One past the last character that may be read; reading at or past it
    // gives NUL. A decoder may narrow it for a stretch and restore it.
    const char* input_end;
    // A second counter that the failure rule raises together with
    // `suppress` (a decoder's "record nothing more" counter); may be null.
    std::uint32_t* fail_counter;
    std::size_t work;         // units charged so far
    std::size_t work_limit;   // units this decoding may spend
    std::uint32_t depth;      // routine levels currently entered
    std::uint32_t exhausted;  // nonzero once a limit was passed: all reads then give NUL
};

// Passing a limit: the decoding is exhausted (every later read gives NUL,
// every later charge fails) and failed.
void decode_exhaust(decode_control_head& h);

// Zeroes the head and sets the buffer, the end of the readable input and
// the work budget.
void decode_head_init(decode_control_head& h, char* out, std::size_t out_size, const char* input_end,
                      std::size_t work_limit = decode_work_limit);

// The failure rule: the first failure sets `error` and raises `suppress`
// (and `*fail_counter`) once; later failures change nothing.
void decode_fail(decode_control_head& h);

// Charges `units` of work; passing the limit exhausts the decoding (a
// failure). Answers false once the decoding is exhausted.
bool decode_charge(decode_control_head& h, std::size_t units);

// The output rule for one character: nothing while `suppress` is nonzero;
// otherwise the character is stored when it and a terminating NUL fit, and
// when it does not, `overflow` is set and the buffer's last byte (if any)
// becomes NUL. `out_len` counts every unsuppressed character; one past
// `decode_output_limit` exhausts the decoding. Each character, emitted or
// suppressed, is charged one unit.
void decode_emit_char(decode_control_head& h, char c);
// Each character of the NUL-terminated `s` through the output rule.
void decode_emit_string(decode_control_head& h, const char* s);
// Decimal text of a 32-bit value through the output rule.
void decode_emit_unsigned(decode_control_head& h, std::uint32_t value);
void decode_emit_signed(decode_control_head& h, std::int32_t value);

// The character `k` places after `p`, or NUL at or past `input_end` and once
// the decoding is exhausted. Every read is charged one unit.
inline char decode_peek(decode_control_head& h, const char* p, std::size_t k = 0) {
    if (++h.work > h.work_limit) decode_charge(h, 0);
    if (h.exhausted || p >= h.input_end || k >= static_cast<std::size_t>(h.input_end - p)) return '\0';
    return p[k];
}

// Characters readable from `p` before `input_end` (0 at or past it).
inline std::size_t decode_remaining(const decode_control_head& h, const char* p) {
    return p < h.input_end ? static_cast<std::size_t>(h.input_end - p) : 0;
}

// `p` moved on by `n`, but never past `input_end`.
inline const char* decode_skip(const decode_control_head& h, const char* p, std::size_t n) {
    const std::size_t left = decode_remaining(h, p);
    return n < left ? p + n : (p < h.input_end ? h.input_end : p);
}

inline bool decode_is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the text at `p` begins with the NUL-terminated `prefix`
// (read under the rules of decode_peek).
bool decode_starts_with(decode_control_head& h, const char* p, const char* prefix);

// Decimal digits at `p`, accumulated as value * 10 + digit in 32 bits (it
// wraps). `*digits` (optional) receives how many were read; none leaves
// `*value` 0 and `p` unchanged. No failure is recorded here.
const char* decode_read_decimal(decode_control_head& h, const char* p, std::uint32_t* value,
                                std::size_t* digits = nullptr);

// A decimal count of characters that follow it: after each digit the value
// may not exceed the characters left after that digit before `input_end`.
// When it does, `*clipped` is set, the value is cut to what is left and
// reading stops after that digit. `*digits` as for decode_read_decimal.
const char* decode_read_length(decode_control_head& h, const char* p, std::uint32_t* value, bool* clipped,
                               std::size_t* digits = nullptr);

// An optional 'n' (negative) and decimal digits, accumulated in 32 bits
// (wrapping, without undefined behaviour). With no digit `*value` is 0,
// `*digits` is 0 and the position after the 'n' (if any) is returned.
const char* decode_read_signed(decode_control_head& h, const char* p, std::int32_t* value,
                               std::size_t* digits = nullptr);

// One level of a decoding routine: entering charges one unit and one level
// of depth; passing either limit exhausts the decoding. A routine that finds
// `ok()` false returns at once.
class decode_frame {
public:
    explicit decode_frame(decode_control_head& h);
    ~decode_frame() { --m_head.depth; }
    decode_frame(const decode_frame&) = delete;
    decode_frame& operator=(const decode_frame&) = delete;
    bool ok() const { return m_ok; }

private:
    decode_control_head& m_head;
    bool m_ok;
};

// Raises `suppress` for a silent pass and lowers it again on every way out.
class decode_silence {
public:
    explicit decode_silence(decode_control_head& h) : m_head(h) { ++m_head.suppress; }
    ~decode_silence() { --m_head.suppress; }
    decode_silence(const decode_silence&) = delete;
    decode_silence& operator=(const decode_silence&) = delete;

private:
    decode_control_head& m_head;
};

}  // namespace ofs
