#include "demangle/decoder_common.h"

#include <cstdio>

namespace ofs {

void decode_head_init(decode_control_head& h, char* out, std::size_t out_size, const char* input_end,
                      std::size_t work_limit) {
    h = decode_control_head{};
    h.work_limit = work_limit;
    h.out = out;
    h.out_size = out_size;
    h.input_end = input_end;
}

void decode_fail(decode_control_head& h) {
    if (h.error != 0) return;
    h.error = 1;
    // Nothing here lowers this again, so paired raises and lowerings elsewhere bring the counter
    // back to one at least, and output stays off.
    ++h.suppress;
    if (h.fail_counter != nullptr) ++*h.fail_counter;
}

void decode_exhaust(decode_control_head& h) {
    // Set apart from decode_fail, which returns early when an ordinary failure came first; reads
    // must turn to NUL in that case too.
    h.exhausted = 1;
    decode_fail(h);
}

bool decode_charge(decode_control_head& h, std::size_t units) {
    if (h.exhausted != 0) return false;
    h.work += units;
    if (h.work > h.work_limit) {
        decode_exhaust(h);
        return false;
    }
    return true;
}

void decode_emit_char(decode_control_head& h, char c) {
    // Charged before the suppress test, so silent passes use up budget as well; if this charge is
    // the one that fails, suppress is now raised and the character is dropped.
    decode_charge(h, 1);
    if (h.suppress != 0) return;
    if (h.out_len >= decode_output_limit) {
        decode_exhaust(h);
        return;
    }
    if (h.overflow == 0) {
        // With out_size 4, three characters are stored; the fourth finds 3 + 1 < 4 false, sets
        // overflow and puts NUL in out[3]. A size of 0 writes nothing.
        if (h.out_len + 1 < h.out_size) {
            h.out[h.out_len] = c;
        } else {
            h.overflow = 1;
            if (h.out_size != 0) h.out[h.out_size - 1] = '\0';
        }
    }
    ++h.out_len;
}

void decode_emit_string(decode_control_head& h, const char* s) {
    for (; *s != '\0'; ++s) decode_emit_char(h, *s);
}

void decode_emit_unsigned(decode_control_head& h, std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    decode_emit_string(h, text);
}

void decode_emit_signed(decode_control_head& h, std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    decode_emit_string(h, text);
}

bool decode_starts_with(decode_control_head& h, const char* p, const char* prefix) {
    for (std::size_t k = 0; prefix[k] != '\0'; ++k)
        if (decode_peek(h, p, k) != prefix[k]) return false;
    return true;
}

const char* decode_read_decimal(decode_control_head& h, const char* p, std::uint32_t* value, std::size_t* digits) {
    std::uint32_t v = 0;
    std::size_t n = 0;
    for (char c; decode_is_digit(c = decode_peek(h, p)); ++p, ++n) v = v * 10u + static_cast<std::uint32_t>(c - '0');
    *value = v;
    if (digits != nullptr) *digits = n;
    return p;
}

const char* decode_read_length(decode_control_head& h, const char* p, std::uint32_t* value, bool* clipped,
                               std::size_t* digits) {
    std::uint64_t v = 0;
    std::size_t n = 0;
    *clipped = false;
    for (char c; decode_is_digit(c = decode_peek(h, p));) {
        v = v * 10u + static_cast<std::uint64_t>(c - '0');
        ++p;
        ++n;
        const std::size_t left = decode_remaining(h, p);
        if (v > left) {
            v = left;
            *clipped = true;
            break;
        }
    }
    *value = static_cast<std::uint32_t>(v);
    if (digits != nullptr) *digits = n;
    return p;
}

const char* decode_read_signed(decode_control_head& h, const char* p, std::int32_t* value, std::size_t* digits) {
    const bool negative = decode_peek(h, p) == 'n';
    if (negative) ++p;
    std::uint32_t magnitude = 0;
    std::size_t n = 0;
    p = decode_read_decimal(h, p, &magnitude, &n);
    if (n == 0) magnitude = 0;
    if (negative) magnitude = 0u - magnitude;
    // Two's complement reinterpretation, defined without relying on
    // implementation-defined conversion.
    *value =
        magnitude <= 0x7FFFFFFFu ? static_cast<std::int32_t>(magnitude) : -static_cast<std::int32_t>(~magnitude) - 1;
    if (digits != nullptr) *digits = n;
    return p;
}

decode_frame::decode_frame(decode_control_head& h) : m_head(h) {
    // Raised even when entry fails, because the destructor lowers it unconditionally.
    ++m_head.depth;
    m_ok = decode_charge(m_head, 1);
    if (m_ok && m_head.depth > decode_depth_limit) {
        decode_exhaust(m_head);
        m_ok = false;
    }
}

}  // namespace ofs
