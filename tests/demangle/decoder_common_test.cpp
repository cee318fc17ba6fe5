/*
 * Pins down the rules the decoder's shared helpers keep: how text reaches a bounded buffer, how a
 * failure silences output, where reading stops, and how numbers and limits behave. Each test
 * builds a Head, passes its control head to the helpers and checks the results and the fields they
 * leave behind. Tests that read input depend on input_end, which bounds the reads.
 */
#include "demangle/decoder_common.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using ofs::decode_control_head;

struct Head {
    // A size of 0 hands over a null buffer, while buffer itself still holds its guard byte.
    explicit Head(std::size_t size, const char* input = "") : buffer(size + 1, 'x') {
        ofs::decode_head_init(h, size ? &buffer[0] : nullptr, size, input + std::strlen(input));
    }
    std::string buffer;  // one guard byte past the usable size
    decode_control_head h;
};

TEST(DecoderOutputRule, TextThatFitsIsStoredAndCounted) {
    Head t(4);
    ofs::decode_emit_string(t.h, "abc");
    EXPECT_EQ(t.h.out_len, 3u);
    EXPECT_EQ(t.h.overflow, 0u);
    EXPECT_EQ(t.buffer.substr(0, 3), "abc");
}

// Of the 3 usable bytes two take text and one the NUL, while out_len counts all 6 characters.
TEST(DecoderOutputRule, OverflowEndsBufferWithNulAndKeepsCounting) {
    Head t(3);
    ofs::decode_emit_string(t.h, "abcdef");
    EXPECT_EQ(t.h.overflow, 1u);
    EXPECT_EQ(t.h.out_len, 6u);
    EXPECT_EQ(std::string(t.buffer.c_str()), "ab");
    EXPECT_EQ(t.buffer[3], 'x') << "nothing written past the usable size";
}

TEST(DecoderOutputRule, ZeroSizeBufferIsNeverWritten) {
    Head t(0);
    ofs::decode_emit_string(t.h, "ab");
    EXPECT_EQ(t.h.overflow, 1u);
    EXPECT_EQ(t.h.out_len, 2u);
    EXPECT_EQ(t.buffer, "x");
}

TEST(DecoderOutputRule, SuppressedTextIsNotCounted) {
    Head t(8);
    {
        ofs::decode_silence quiet(t.h);
        ofs::decode_emit_string(t.h, "hidden");
    }
    ofs::decode_emit_unsigned(t.h, 4294967295u);
    ofs::decode_emit_signed(t.h, -7);
    // Ten digits and the two characters of -7; the hidden text adds nothing, and the 8-byte buffer
    // does not cap the count.
    EXPECT_EQ(t.h.out_len, 12u);
    EXPECT_EQ(t.h.suppress, 0u);
}

TEST(DecoderOutputRule, TextPastTheOutputBoundExhaustsTheDecoding) {
    // The work budget is set aside here (each character costs a unit) to
    // reach the output bound on its own.
    Head t(16);
    for (std::size_t i = 0; i < ofs::decode_output_limit; ++i) {
        t.h.work = 0;
        ofs::decode_emit_char(t.h, 'a');
    }
    EXPECT_EQ(t.h.exhausted, 0u) << "the bound itself is allowed";
    EXPECT_EQ(t.h.out_len, ofs::decode_output_limit);
    ofs::decode_emit_char(t.h, 'a');
    EXPECT_EQ(t.h.exhausted, 1u);
    EXPECT_EQ(t.h.error, 1u);
    EXPECT_EQ(t.h.out_len, ofs::decode_output_limit) << "nothing counted past the bound";
}

TEST(DecoderFailureRule, FirstFailureSilencesOnce) {
    Head t(8);
    std::uint32_t others = 0;
    t.h.fail_counter = &others;
    ofs::decode_fail(t.h);
    ofs::decode_fail(t.h);
    EXPECT_EQ(t.h.error, 1u);
    // The second failure adds nothing: suppress and the outside counter both stay at 1.
    // Suppression outlasts the call, so the text below is not counted.
    EXPECT_EQ(t.h.suppress, 1u);
    EXPECT_EQ(others, 1u);
    ofs::decode_emit_string(t.h, "abc");
    EXPECT_EQ(t.h.out_len, 0u);
}

TEST(DecoderReading, ReadsAtOrPastTheEndGiveNul) {
    const char input[] = "ab\0zz";
    Head t(8);
    // The end is set right after "ab", though the array goes on: offset 4 holds a z that a read
    // without the bound would return.
    t.h.input_end = input + 2;
    EXPECT_EQ(ofs::decode_peek(t.h, input, 1), 'b');
    EXPECT_EQ(ofs::decode_peek(t.h, input, 2), '\0');
    EXPECT_EQ(ofs::decode_peek(t.h, input, 4), '\0');
    EXPECT_EQ(ofs::decode_peek(t.h, input + 5), '\0');
    EXPECT_EQ(ofs::decode_skip(t.h, input, 10), input + 2);
    EXPECT_EQ(ofs::decode_skip(t.h, input, 1), input + 1);
    EXPECT_FALSE(ofs::decode_starts_with(t.h, input, "abz"));
    EXPECT_TRUE(ofs::decode_starts_with(t.h, input, "ab"));
}

// The letter n is the minus sign: it counts as consumed but not as a digit, so "n45" has 2 digits
// and 3 consumed. 2147483648 wraps to the lowest 32-bit value, written as a subtraction because
// its positive part does not fit an int.
TEST(DecoderNumbers, DecimalAndSignedReaders) {
    struct Row {
        const char* text;
        std::int32_t value;
        std::size_t digits;
        std::size_t consumed;
    } rows[] = {
        {"123x", 123, 3, 3},
        {"n45", -45, 2, 3},
        {"nx", 0, 0, 1},
        {"x", 0, 0, 0},
        {"4294967296", 0, 10, 10},  // wraps in 32 bits
        {"2147483648", -2147483647 - 1, 10, 10},
    };
    for (const Row& row : rows) {
        Head t(8, row.text);
        std::int32_t value = 99;
        std::size_t digits = 99;
        const char* end = ofs::decode_read_signed(t.h, row.text, &value, &digits);
        EXPECT_EQ(value, row.value) << row.text;
        EXPECT_EQ(digits, row.digits) << row.text;
        EXPECT_EQ(static_cast<std::size_t>(end - row.text), row.consumed) << row.text;
    }
}

// The value is held against the characters after the digits read so far. In the last row 9 is
// below the 11 that follow, but 99 exceeds the remaining 10, so reading stops there with the value
// 10. A length equal to what follows, as in "3abc", is not clipped.
TEST(DecoderNumbers, LengthIsClippedToWhatFollows) {
    struct Row {
        const char* text;
        std::uint32_t value;
        bool clipped;
        std::size_t consumed;
    } rows[] = {
        {"3abc", 3, false, 1},
        {"4abc", 3, true, 1},
        {"12abcdefghijkl", 12, false, 2},
        {"99999999999a", 10, true, 2},  // stops at the digit that passed the end
    };
    for (const Row& row : rows) {
        Head t(8, row.text);
        std::uint32_t value = 0;
        bool clipped = false;
        const char* end = ofs::decode_read_length(t.h, row.text, &value, &clipped);
        EXPECT_EQ(value, row.value) << row.text;
        EXPECT_EQ(clipped, row.clipped) << row.text;
        EXPECT_EQ(static_cast<std::size_t>(end - row.text), row.consumed) << row.text;
    }
}

// Answers the levels still to go when a frame is refused, 0 when all fit. The frame lives across
// the recursive call, so depth adds up on the way down.
int descend(decode_control_head& h, int levels) {
    ofs::decode_frame frame(h);
    if (!frame.ok() || levels == 0) return levels;
    return descend(h, levels - 1);
}

TEST(DecoderLimits, DepthCapFailsTheDecoding) {
    Head t(8);
    EXPECT_EQ(descend(t.h, 10), 0);
    EXPECT_EQ(t.h.error, 0u);
    EXPECT_EQ(t.h.depth, 0u);
    EXPECT_GT(descend(t.h, ofs::decode_depth_limit + 10), 0);
    EXPECT_EQ(t.h.error, 1u);
    EXPECT_EQ(t.h.exhausted, 1u);
    EXPECT_EQ(t.h.depth, 0u);
}

TEST(DecoderLimits, WorkBudgetFailsTheDecodingAndStopsReading) {
    const char* input = "aaaa";
    Head t(8, input);
    // Reads the same character again and again; the loop ends only because reading costs work and
    // a spent budget makes decode_peek stop answering 'a'.
    while (ofs::decode_peek(t.h, input) == 'a') {
    }
    EXPECT_EQ(t.h.exhausted, 1u);
    EXPECT_EQ(t.h.error, 1u);
    EXPECT_GT(t.h.work, ofs::decode_work_limit) << "the default budget";
}

}  // namespace
