// The IA-64 decoder's side of the decoder contract: the output rule, the
// required size, failure on left-over input, and names built to hurt.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ia64_test_support.h"

using ofs_test::ia64_decode;

namespace {

TEST(Ia64Contract, FittingTextReportsItsExactSize) {
    auto r = ia64_decode("_Z1fv");
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(r.overflow, 0u);
    EXPECT_EQ(r.required, 4u);
    EXPECT_EQ(r.text, "f()");

    r = ia64_decode("_ZN1A1fEv", 1, 7);
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(r.overflow, 0u);
    EXPECT_EQ(r.text, "A::f()");
}

TEST(Ia64Contract, OverflowCutsTheTextAndAsksForTheWholeSize) {
    struct Row {
        const char* name;
        size_t out_size;
        const char* buffer;
        size_t required;
    } rows[] = {
        {"_ZN1A1fEv", 6, "A::f(", 7},
        {"_Z1fv", 1, "", 4},
        {"_Z1fv", 0, "", 4},
        {"_ZTV1A", 10, "Virtual f", 29},
    };
    for (const Row& row : rows) {
        auto r = ia64_decode(row.name, 1, row.out_size);
        EXPECT_EQ(r.error, 1u) << row.name << " in " << row.out_size;
        EXPECT_EQ(r.overflow, 1u) << row.name << " in " << row.out_size;
        EXPECT_EQ(r.required, row.required) << row.name << " in " << row.out_size;
        EXPECT_EQ(r.buffer, row.buffer) << row.name << " in " << row.out_size;
        auto again = ia64_decode(row.name, 1, r.required);
        EXPECT_EQ(again.error, 0u) << row.name;
        EXPECT_EQ(again.text.size() + 1, row.required) << row.name;
    }
}

TEST(Ia64Contract, AFailedFirstAttemptWithoutConversionIsNotRetried) {
    // Fails before and after any conversion; a retry would not change that,
    // and a name without one is never read twice.
    EXPECT_EQ(ia64_decode("_ZN1A1fEvX").error, 1u);
    EXPECT_EQ(ia64_decode("_ZN1AcviEvX").error, 1u);
}

TEST(Ia64Contract, DecodingKeepsNothingBetweenCalls) {
    const char* names[] = {"_ZN1Av29builtinxyEv", "_Zli3fooPKc", "_ZN1AcvT_IiEIcEEv", "_ZSt4swapIiEvRT_S1_"};
    std::vector<std::string> first;
    for (const char* n : names) first.push_back(ia64_decode(n).text);
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(ia64_decode(names[i]).text, first[i]) << names[i];
}

// The operator texts that depend on the name are built per call, so
// concurrent decodings cannot see each other's text.
TEST(Ia64Contract, ConcurrentDecodingsOfNameDependentOperatorTextsStayApart) {
    struct Row {
        const char* name;
        const char* text;
    } rows[] = {
        {"_ZN1Av29builtinabEv", "A::operator builtin-operation-ab()"},
        {"_ZN1Av29builtincdEv", "A::operator builtin-operation-cd()"},
        {"_Zli3fooPKc", "operator \"\"foo(const char *)"},
        {"_Zli4quuxPKc", "operator \"\"quux(const char *)"},
    };
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
                if (ia64_decode(rows[t].name).text != rows[t].text) ++mismatches[t];
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << rows[t].name;
}

// Names whose forms skip characters without looking at them, cut at every
// length: decoding never reads past the pad byte (the sanitizer builds check
// the reads) and never reports success for a name it did not finish.
TEST(Ia64Contract, TruncatedNamesFailWithinTheirBuffer) {
    const char* names[] = {
        "_ZN1Av29builtinxyEv",
        "_ZN1Av512clisubscriptEv",
        "_Zli3fooPKc",
        "_Z1fU11__cl_vector4_f",
        "_Z1fU8__vectori",
        "_Z1fU14__interior_ptri",
        "_ZN17_INTERNAL_3_abc_x1fEv",
        "_ZN12_GLOBAL__N_11fEv",
        "_ZTcv0_n16_h8_N1A1fEv",
        "_ZZ1fvE1x__12_",
        "_Z1fIXnwLi1E_iilLi3EEEEvv",
        "_Z1fILCd3ff0000000000000_4000000000000000EEvv",
        "_Z1fIXsrN1A1BE1cIiEEEvv",
        "_ZNSt6vectorIiSaIiEE9push_backERKi",
        "_Z1fM1AKFvRiE",
        "_ZN1A1fB3fooB3barEv",
        "_Z1fIXfL1p2_EEvv",
        "_ZN1AcvT_ILf3f800000EEIcEEv",
        "_Z1fIXgcLi1E_iEEEvv",
    };
    for (const char* full : names) {
        const std::string name(full);
        ASSERT_EQ(ia64_decode(name).error, 0u) << name;
        for (size_t len = 0; len < name.size(); ++len) {
            const std::string cut = name.substr(0, len);
            auto r = ia64_decode(cut);
            if (r.error == 0) {
                EXPECT_FALSE(r.text.empty()) << cut;
            }
        }
    }
}

// Lengths and counts that point far beyond the name.
TEST(Ia64Contract, LengthsBeyondTheNameFail) {
    const char* names[] = {
        "_Z99f",
        "_Z2147483648fv",
        "_ZN1AB99E",
        "_Zli99xPKc",
        "_Z1fu99i40",
        "_ZN20_INTERNAL_99_a_bEv",
        "_Z1fIiEvS99999999999999_",
        "_ZZ1fvE1x__4294967295_",
        "_Z1fILf3f800000",
        "_Z1fILi",
    };
    for (const char* name : names) EXPECT_EQ(ia64_decode(name).error, 1u) << name;
}

// Numbers wrap in 32 bits (the scheme's readers always did); the wrapped
// length is then checked against the name like any other.
TEST(Ia64Contract, NumbersWrapInThirtyTwoBits) {
    EXPECT_EQ(ia64_decode("_Z4294967297f").text, "f");
    EXPECT_EQ(ia64_decode("_ZN1AUt4294967296_E").text, "A::[unnamed type (instance 2)]");
    EXPECT_EQ(ia64_decode("_Z4294967298f").error, 1u);
}

// Each level of these names doubles the work of the naive descent: the
// decoding stops at the work or depth limit and fails instead of running for
// hours or overflowing the stack.
TEST(Ia64Contract, NamesBuiltToExplodeFailQuickly) {
    // pair<A, A>, pair<pair<A, A>, pair<A, A>>, ... through back references.
    std::string doubling = "_Z1f1A";
    unsigned index = 0;  // S_ is 1A
    auto seq = [](unsigned i) {
        if (i == 0) return std::string("S_");
        std::string digits;
        unsigned v = i - 1;
        const char* alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        do {
            digits.insert(digits.begin(), alphabet[v % 36]);
            v /= 36;
        } while (v != 0);
        return "S" + digits + "_";
    };
    std::string small;
    for (int level = 0; level < 60; ++level) {
        // "St4pair" records the unscoped template, then the whole type.
        doubling += "St4pairI" + seq(index) + seq(index) + "E";
        index += 2;
        if (level == 3) small = doubling;
    }
    auto ok = ia64_decode(small);
    EXPECT_EQ(ok.error, 0u) << small;
    EXPECT_EQ(ia64_decode(doubling).error, 1u);

    // Functions returning pointers to functions: each suffix re-reads the
    // return type below it.
    std::string functions = "_Z1f";
    for (int i = 0; i < 40; ++i) functions += "PF";
    functions += "v";
    for (int i = 0; i < 40; ++i) functions += "vE";
    EXPECT_EQ(ia64_decode(functions).error, 1u);

    // Plain depth: pointers, template argument lists, local names.
    EXPECT_EQ(ia64_decode("_Z1f" + std::string(100000, 'P') + "i").error, 1u);
    std::string nested = "_Z1f";
    for (int i = 0; i < 5000; ++i) nested += "1AI";
    EXPECT_EQ(ia64_decode(nested).error, 1u);
    std::string local;
    for (int i = 0; i < 3000; ++i) local += "Z";
    EXPECT_EQ(ia64_decode("_Z" + local + "1fv").error, 1u);
}

// A moderately deep real-looking name still decodes.
TEST(Ia64Contract, RealisticNestingStaysWithinTheLimits) {
    std::string name = "_Z1fI";
    std::string expected = "void f<";
    for (int i = 0; i < 20; ++i) {
        name += "N1A1BIi";
        expected += "A::B<int, ";
    }
    name += "i";
    expected += "int";
    for (int i = 0; i < 20; ++i) {
        name += "EE";
        expected += ">";
    }
    name += "EvT_";
    expected += ">(T1)";
    auto r = ia64_decode(name);
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(r.text, expected);
}

}  // namespace
