#include "native_decoder_support.h"

#include <gtest/gtest.h>

namespace {

using ofs_test::run_native;

struct Row {
    const char* mangled;
    const char* demangled;  // null: the decoding fails
};

// The null case is tested first because the text comparison needs a real string. EXPECT macros let
// the remaining rows run after a mismatch.
void expect_rows(const Row* rows, std::size_t count, bool full_decode) {
    for (std::size_t i = 0; i < count; ++i) {
        const Row& row = rows[i];
        const auto outcome = run_native(row.mangled, full_decode);
        if (row.demangled == nullptr) {
            EXPECT_FALSE(outcome.ok) << row.mangled << " gave " << outcome.text;
        } else {
            EXPECT_TRUE(outcome.ok) << row.mangled;
            EXPECT_EQ(outcome.text, row.demangled) << row.mangled;
        }
    }
}

TEST(NativeEntry, NamesWithoutDoubleUnderscoreAreCopied) {
    const Row rows[] = {
        {"main", "main"},
        {"", ""},
        {"_", "_"},
        {"__", "__"},
        {"___", "___"},
        {"__12_34_xyz", "__12_34_xyz"},
        {"__TID_3Foo", "__TID_3Foo"},
    };
    expect_rows(rows, std::size(rows), true);
    expect_rows(rows, std::size(rows), false);
}

TEST(NativeEntry, SpecialNamesWithFullDecode) {
    const Row rows[] = {
        {"foo__Fi", "foo(int)"},
        {"__vtbl__3Foo__3Bar", "virtual function table for Foo in Bar"},
        {"__vtbl__3Foo__A", "virtual function table for Foo (ambiguous)"},
        {"__LSG__x__3Foo", "initialization guard variable for Foo::x"},
        {"__IFV____IFC__foo__Fi", "ifunc variable for ifunc function for foo(int)"},
        {"__RES__foo__Fi", "resolver function for foo(int)"},
        {"__CBI__foo__Fi", "can-be-instantiated flag for foo(int)"},
        {"__DNI__foo__Fi", "do-not-instantiate flag for foo(int)"},
        {"__TIR__foo__Fi", "template-instantiation-request flag for foo(int)"},
        {"__THI__x__3Foo", "thread_local initialization routine for Foo::x"},
        {"__TWR__x__3Foo", "thread_local wrapper for Foo::x"},
        {"__IFC__foo__Fi", "ifunc function for foo(int)"},
        {"__TGT__avx__foo__Fi", "foo(int) __attribute__((target(avx)))"},
        {"__TGT____foo__Fi", "foo(int) __attribute__((target()))"},
        {"__TGT__avx", nullptr},
        {"__TGT__avx__", nullptr},
        {"__VFE__3Foo__foo__3BarFv", "surrogate in class Foo for Bar::foo()"},
        {"__VFE__3Foo", nullptr},
        {"__T_3Foo__", nullptr},
        {"__TID_Pi__", nullptr},
        {"__T_12Foo__tm__2_i", "typeinfo for Foo<int>"},
        {"__TID_PCc__", nullptr},
    };
    expect_rows(rows, std::size(rows), true);
}

TEST(NativeEntry, PlainFormsWithoutFullDecode) {
    const Row rows[] = {
        {"foo__Fi", "foo"},           {"bar__3FooFPCc", "bar"},
        {"__vtbl__3Foo", "__vtbl"},   {"__Q2_3Foo3Bar", "Foo::Bar"},
        {"f__tm__2_i__Fv", "f<int>"},
    };
    expect_rows(rows, std::size(rows), false);
}

TEST(NativeEntry, PlainFormsEitherWay) {
    const Row rows[] = {
        {"__Q2_3Foo3Bar", "Foo::Bar"}, {"__Q2_3Foo3Bar_x", nullptr},
        {"__STV__abc__x", "abc"},      {"__STV____x", nullptr},
        {"__12_3_x__y", "x__y"},       {"__12__x", nullptr},
        {"__3Foo__x", nullptr},        {"__5__Ut3", "[unnamed type (instance 3)]"},
    };
    expect_rows(rows, std::size(rows), true);
    expect_rows(rows, std::size(rows), false);
}

TEST(NativeEntry, MalformedNamesFail) {
    const Row rows[] = {{"a__", nullptr}, {"foo__Fi_", nullptr}, {"foo__Fz", nullptr}};
    expect_rows(rows, std::size(rows), true);
}

// In "__CPR14__foo__3FooFJ5J", J5J copies the length-prefixed name at offset 5 of the text
// expanded so far, "3Foo", giving "foo__3FooF3Foo", which has the 14 characters announced. "JJ"
// stands for one literal J, so "aJJb" expands to three characters: a count of 3 is accepted and 4
// fails.
TEST(NativeEntry, CompressedNames) {
    const Row rows[] = {
        {"__CPR14__foo__3FooFJ5J", "Foo::foo(Foo)"},
        {"__CPR3__aJJb", "aJb"},
        {"__CPR4__aJJb", nullptr},
        {"__CPR14__foo__3FooFJ15J", nullptr},
        {"__CPRx__a", nullptr},
        {"__CPR3_a__bc", nullptr},
        {"__CPR3__aJb", nullptr},
    };
    expect_rows(rows, std::size(rows), true);
}

}  // namespace
