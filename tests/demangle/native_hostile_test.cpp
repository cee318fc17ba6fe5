// Hostile and broken names: each fails (or decodes) without reading outside
// its input, without unbounded work, and with a result that depends only on
// the name.
#include "native_decoder_support.h"
#include "native_sample_names.h"

#include "demangle/decode_driver.h"
#include "demangle/decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ofs_test::run_native;

// The outcome of one direct decoder call. The text is filled in only when error is 0, and required
// matters to a row that reports overflow.
struct Raw {
    std::uint32_t error, overflow;
    std::size_t required;
    std::string text;
};

// Hands the decoder a buffer of size bytes but allocates one more, which keeps the fill character
// as a guard. The name goes in as a writable copy followed by two NULs, so the caller's string is
// untouched. The choice of fill lets a test show whether old buffer contents leak into a result.
Raw decode_raw(const std::string& name, std::size_t size, char fill = '#') {
    std::vector<char> out(size + 1, fill);
    std::vector<char> working(name.begin(), name.end());
    working.resize(name.size() + 2, '\0');
    // Neither 0 nor 1, so a field the decoder never sets fails a comparison with either.
    Raw r{7, 7, 0, ""};
    ofs::decode_native_name(working.data(), out.data(), size, &r.error, &r.overflow, &r.required, 1);
    EXPECT_EQ(out[size], fill) << name << ": written past the buffer";
    // After a failure the buffer may hold nothing but fill characters with no NUL among them, so
    // it is read as a string only on success.
    if (r.error == 0) r.text = out.data();
    return r;
}

std::string repeat(const char* piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// A function type whose parameter is a pointer to a function type, `levels` deep.
std::string nested_function_pointers(int levels) {
    std::string t = "i";
    // Each turn wraps the type so far as the single parameter: one level gives PFi_v, two give
    // PFPFi_v_v.
    for (int i = 0; i < levels; ++i) t = "PF" + t + "_v";
    return "f__F" + t;
}

TEST(NativeHostile, DeepFunctionTypeNestingFails) {
    // The same construction must decode at a small depth, so the failures below come from the
    // depth and not from a malformed name.
    EXPECT_TRUE(run_native(nested_function_pointers(8), true).ok) << "moderate nesting decodes";
    for (int levels : {40, 60, 200, 5000}) {
        const std::string name = nested_function_pointers(levels);
        const Raw r = decode_raw(name, 1 << 16);
        EXPECT_EQ(r.error, 1u) << levels;
        EXPECT_EQ(r.overflow, 0u) << levels << ": over the limits, no retry can help";
        // When decoding fails, the driver hands back the name it was given. The std::string on the
        // right makes this a comparison of contents, not of pointers.
        EXPECT_EQ(ofs::decode_symbol_name(name.c_str(), true, ofs::Cofs_decode_scheme::native), name);
    }
}

TEST(NativeHostile, DeepTemplateNestingFails) {
    std::string arg = "i";
    for (int k = 0; k < 400; ++k) {
        // Both lengths must be recomputed at every level because the text inside them grows. The
        // first turn makes the list "_i" (2 characters) and the inner name "Foo__tm__2_i" (12), so
        // arg becomes "12Foo__tm__2_i"; the next turn starts from the list "_12Foo__tm__2_i", of
        // 15.
        const std::string list = "_" + arg;
        const std::string inner = "Foo__tm__" + std::to_string(list.size()) + list;
        arg = std::to_string(inner.size()) + inner;
        if (k == 20) {
            EXPECT_TRUE(run_native("f__F" + arg, true).ok) << "20 levels decode";
        }
    }
    const Raw r = decode_raw("f__F" + arg, 1 << 16);
    EXPECT_EQ(r.error, 1u);
    EXPECT_EQ(r.overflow, 0u);
}

TEST(NativeHostile, DeepQualifiersAndPointersFail) {
    // Each row repeats one short piece tens of thousands of times, so a decoder that went one call
    // deeper per piece would use up its stack.
    const std::vector<std::string> names = {
        "f__F" + std::string(100000, 'P') + "i", "f__F" + std::string(100000, 'C') + "i",
        "f__F" + std::string(50000, 'A') + "i",  "f__F" + std::string(30000, 'M') + "3Fooi",
        "f__F" + repeat("Hi", 30000) + "i",      "f__F" + repeat("Dp", 30000) + "i",
        "f__F" + repeat("Q1_", 30000) + "3Foo",  "f__" + std::string(30000, 'F'),
    };
    for (const std::string& name : names) {
        const Raw r = decode_raw(name, 1 << 16);
        // Only the start of the name is printed, since some run to 100,000 characters.
        EXPECT_EQ(r.error, 1u) << name.substr(0, 12);
    }
}

TEST(NativeHostile, RepeatedParametersThatMultiplyFail) {
    // Every level repeats its nine parameters nine times over.
    std::string t = "i";
    // The previous level sits in the ninth parameter, the one that gets repeated, so the decoded
    // text multiplies at each level while the name grows by just 18 characters. Twelve levels make
    // a name of 221 characters, which a limit on input length alone would let through.
    for (int level = 0; level < 12; ++level) t = "PFiiiiiiii" + t + "N99N99_v";
    const std::string name = "f__F" + t;
    const Raw r = decode_raw(name, 1 << 20);
    EXPECT_EQ(r.error, 1u);
    EXPECT_EQ(r.overflow, 0u);
}

TEST(NativeHostile, CompressedNameCountsAreBoundedBeforeAnyBuffer) {
    const struct {
        const char* name;
        std::size_t size;
        std::uint32_t overflow;
    } rows[] = {
        {"__CPR4294967296__abc", 64, 0},  // wraps to 0 in 32 bits
        {"__CPR4294967299__abc", 64, 0},  // wraps to 3
        {"__CPR99999999999999999999999__a", 64, 0},
        {"__CPR65537__a", 64, 0},  // just past the cap
        {"__CPR65536__a", 64, 1},  // at the cap: asks for a buffer
    };
    for (const auto& row : rows) {
        const Raw r = decode_raw(row.name, row.size);
        EXPECT_EQ(r.error, 1u) << row.name;
        EXPECT_EQ(r.overflow, row.overflow) << row.name;
        if (row.overflow) {
            // The declared 65536 plus 2.
            EXPECT_EQ(r.required, 65538u) << row.name;
        }
        // The driver returns the name unchanged even for the row that asks for a buffer: the one
        // letter after the count falls far short of the 65536 declared.
        EXPECT_EQ(ofs::decode_symbol_name(row.name, true, ofs::Cofs_decode_scheme::native), std::string(row.name));
    }
}

TEST(NativeHostile, CompressedCopiesReadOnlyExpandedText) {
    // Offsets within N but beyond what has been expanded, with a buffer
    // prefilled with digits and letters that would make such a copy work.
    const char* names[] = {
        "__CPR14__foo__3FooFJ13J", "__CPR12__aJ5J", "__CPR8__3FooJ0JJ", "__CPR9__2aJ0J", "__CPR10__5abcJ0J",
    };
    // Some rows start the copy at offset 0, which is expanded, but their length digit claims more
    // than follows it: in "2aJ0J" the 2 wants two letters and only "a" is there, so the second
    // would come from the prefill.
    for (const char* name : names) {
        for (char fill : {'#', '3', 'a', '\0'}) {
            const Raw r = decode_raw(name, 256, fill);
            // Printed as a number because one of the fills is NUL.
            EXPECT_EQ(r.error, 1u) << name << " with " << int(fill);
            EXPECT_EQ(r.overflow, 0u) << name;
        }
    }
    // A copy of text already expanded stays fine.
    EXPECT_EQ(decode_raw("__CPR14__foo__3FooFJ5J", 256, '9').text, "Foo::foo(Foo)");
}

TEST(NativeHostile, TruncatedNamesNeverReadPastTheirEnd) {
    for (const char* sample : ofs_test::native_sample_names) {
        const std::string full = sample;
        // Runs from the empty name up to and including the whole one.
        for (std::size_t length = 0; length <= full.size(); ++length) {
            const std::string name = full.substr(0, length);
            for (int full_decode = 0; full_decode < 2; ++full_decode) {
                const auto first = run_native(name, full_decode != 0);
                // Differs from the call before only in the last argument, which must not change
                // the outcome.
                const auto again = run_native(name, full_decode != 0, 7);
                EXPECT_EQ(first.ok, again.ok) << name;
                EXPECT_EQ(first.text, again.text) << name;
                const char* driver =
                    ofs::decode_symbol_name(name.c_str(), full_decode != 0, ofs::Cofs_decode_scheme::native);
                // The driver has no failure result of its own: a failed or empty decoding shows as
                // the input name.
                EXPECT_STREQ(driver, first.ok && !first.text.empty() ? first.text.c_str() : name.c_str());
            }
        }
    }
}

TEST(NativeHostile, ResultsDoNotDependOnEarlierCalls) {
    for (const char* sample : ofs_test::native_sample_names) {
        const Raw clean = decode_raw(sample, 4096, '#');
        // A digit as fill could pass for a length or a count, so a decoder that read buffer bytes
        // it had not written would differ from the run over '#'.
        const Raw dirty = decode_raw(sample, 4096, '7');
        EXPECT_EQ(clean.error, dirty.error) << sample;
        EXPECT_EQ(clean.text, dirty.text) << sample;
        EXPECT_EQ(clean.required, dirty.required) << sample;
    }
}

TEST(NativeHostile, LongRealisticNamesStayWithinTheLimits) {
    // Nine different parameter types of the kinds real signatures use,
    // each repeated, in a member function template of a nested class
    // template: long, but linear work.
    auto counted = [](const std::string& text) { return std::to_string(text.size()) + text; };
    // The count includes the underscore before the list, hence the + 1: args("i") gives
    // "__tm__2_i".
    auto args = [](const std::string& list) { return "__tm__" + std::to_string(list.size() + 1) + "_" + list; };
    const std::string foo_int = counted("Foo" + args("i"));
    const std::string cls =
        "Q3_" + counted("outer") + counted("Inner" + args("i")) + counted("Leaf" + args("Q2_1A1Bc"));
    const std::string kinds[] = {
        "PCc", "RC" + foo_int, "PFPCcRCQ2_1A1B_v", "M3FooCFi_v", "A16_PCc", "Ul", "RCQ2_3std6string", "PPv", "m8"};
    std::string params;
    for (const std::string& k : kinds) params += k;
    for (int i = 0; i < 60; ++i) params += "N99";
    const std::string name = "method" + args("icd") + "__" + cls + "CF" + params + "_v";
    const auto outcome = run_native(name, true, 64);
    EXPECT_TRUE(outcome.ok) << name;
    // Shows that the repeats were really expanded, not dropped.
    EXPECT_GT(outcome.text.size(), 4000u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(outcome.text.rfind("void outer::Inner<T1>::Leaf<U1, U2>::method<V1, V2, V3>(const char *, ", 0), 0u)
        << outcome.text.substr(0, 200);
}

}  // namespace
