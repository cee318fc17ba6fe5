/*
 * Checks the demangler at several levels: the native decoder that writes into a caller's buffer,
 * the driver that keeps a growing buffer per thread, the expansion of "[with ...]" clauses, and
 * the front end that hands out pool handles. Front-end tests mostly go through FrontEnd, which
 * turns a handle into a plain string. Tests that look at the driver's buffer run on a new thread,
 * because growth caused by earlier calls would otherwise remain. The closing tests compare two
 * routes to the same text over the list from mixed_names().
 */
#include "demangle/decode_driver.h"
#include "demangle/decoder.h"
#include "demangle/demangler.h"
#include "fileio/string_pool.h"
#include "native_sample_names.h"
#include "support/vtable_slot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using ofs::Cofs_demangler_impl;
using ofs::Cofs_string;
using ofs::Cofs_string_pool_impl;

// Pairs one pool with one demangler bound to it. Members are constructed in declaration order and
// destroyed in reverse, so the pool has to stay declared first: the demangler is given its
// address.
struct FrontEnd {
    Cofs_string_pool_impl pool;
    Cofs_demangler_impl demangler{&pool};

    // The text, or "<null>" for the null handle.
    std::string run(const char* name, bool full_decode = true, unsigned max_len = 0) {
        // The handle starts with a text of its own, so a call that stored no result would show up
        // as "stale" instead of passing for null.
        Cofs_string out(pool.intern("stale"));
        Cofs_string& result = demangler.demangle(out, name, full_decode, max_len);
        EXPECT_EQ(&result, &out);
        return out.is_null() ? "<null>" : out.c_str();
    }
};

TEST(Demangler, InterfaceKeepsItsOrderOfOperations) {
    // Slots follow the order in which the virtual functions are declared. Code built against the
    // interface calls by slot, so a virtual inserted ahead of these two, or a swap, would break it
    // without a compile error.
    EXPECT_EQ(ofs_test::vtable_slot(&ofs::Cofs_demangler::set_ia64_mode), 0);
    EXPECT_EQ(ofs_test::vtable_slot(&ofs::Cofs_demangler::demangle), 1);
}

TEST(Demangler, StartsInNativeModeAndInternsIntoItsPool) {
    FrontEnd f;
    EXPECT_FALSE(f.demangler.get_ia64_mode());
    EXPECT_EQ(f.run("foo__Fi"), "foo(int)");
    Cofs_string out;
    f.demangler.demangle(out, "foo__Fi", true, 0);
    EXPECT_EQ(out, f.pool.find("foo(int)"));
}

TEST(Demangler, NativeModeStripsOneLeadingUnderscoreOrDollar) {
    FrontEnd f;
    // The strip happens once and before decoding. "__ct__3FooFv" thus reaches the decoder as
    // "_ct__3FooFv" and gives a member named _ct; "_a__" does not decode and comes back as "a__",
    // without its underscore; "_" has nothing left and gives null, as the empty name does.
    const struct {
        const char* name;
        const char* text;
    } rows[] = {
        {"_foo__Fi", "foo(int)"},
        {"$x", "x"},
        {"__ct__3FooFv", "Foo::_ct()"},
        {"$$x", "$x"},
        {"_", "<null>"},
        {"", "<null>"},
        {"_a__", "a__"},
        {"f__Fz", "f__Fz"},
        {"_f__tm__2_i__Fv", "f<int>()"},
    };
    for (const auto& row : rows) EXPECT_EQ(f.run(row.name), row.text) << row.name;
    EXPECT_EQ(f.run(nullptr), "<null>");
}

TEST(Demangler, Ia64ModeStripsNothingAndLeavesOtherNamesAlone) {
    FrontEnd f;
    f.demangler.set_ia64_mode(true);
    EXPECT_TRUE(f.demangler.get_ia64_mode());
    for (const char* name : {"foo", "__Z3foo", "_foo__Fi", "$x"}) EXPECT_EQ(f.run(name), name);
    EXPECT_EQ(f.run("_Z3fooi"), "foo(int)");
    EXPECT_EQ(f.run("_Z3fooi", false), "foo");
    EXPECT_EQ(f.run("_Z3fooiX"), "_Z3fooiX") << "a failed decoding gives the name";
    f.demangler.set_ia64_mode(false);
    EXPECT_EQ(f.run("_foo__Fi"), "foo(int)");
}

TEST(Demangler, LengthLimitAppliesToTheStoredName) {
    FrontEnd f;
    // Five characters plus 125 times "T1" make exactly 255; the odd start keeps the loop from
    // stepping over it. Each "T1" repeats the first parameter, hence 1 + 125 ints in the expected
    // text.
    std::string name255 = "f__Fi";
    while (name255.size() < 255) name255 += "T1";
    ASSERT_EQ(name255.size(), 255u);
    std::string text = "f(int";
    for (int i = 0; i < 125; ++i) text += ", int";
    text += ")";
    // A name has to be shorter than the limit: 255 characters pass under 256, while the 256 of
    // name256 give null, although the same name gets an answer without a limit.
    EXPECT_EQ(f.run(name255.c_str(), true, 256), text);
    const std::string name256 = name255 + "i";
    EXPECT_EQ(f.run(name256.c_str(), true, 256), "<null>");
    EXPECT_NE(f.run(name256.c_str(), true, 0), "<null>") << "0: no limit";
    // The limit counts the '_' that is stripped afterwards.
    const std::string underscored = "_" + std::string(254, 'a');
    EXPECT_EQ(f.run(underscored.c_str(), true, 255), "<null>");
    EXPECT_EQ(f.run(underscored.c_str(), true, 256), std::string(254, 'a'));
}

TEST(Demangler, ClauseExpansion) {
    // In the first row only the T1 in the template argument list is replaced; the parameter keeps
    // its name. The clause is dropped even when it replaces nothing, as in "x=y [abc]", but a text
    // with no opening bracket, or one that begins with it, stays whole.
    const struct {
        const char* text;
        const char* expanded;
    } rows[] = {
        {"f<T1>(T1) [with T1=const int]", "f<const int>(T1)"},
        {"Foo<T1>::Foo<int>() [with T1=int]", "Foo<int>::Foo<int>()"},
        {"g<T1, T2>(T2) [with T1=int, T2=char]", "g<int, char>(T2)"},
        {"Tree<T> [with T=int]", "intree<T>"},
        {"f<T1>() [with T1...=int, char]", "f<T1>()"},
        {"h<T1>() [with T1=A<int, char>]", "h<A<int>()"},
        {"x=y [abc]", "x=y"},
        {"a=b]", "a=b]"},
        {"[a=b]", "[a=b]"},
        {"plain()", "plain()"},
        {"", ""},
    };
    for (const auto& row : rows) {
        std::string text = row.text;
        ofs::expand_with_clause(text);
        EXPECT_EQ(text, row.expanded) << row.text;
    }
}

TEST(DecodingDriver, FailedDecodingGivesTheNameBack) {
    const char* name = "foo__Fz";
    const char* text = ofs::decode_symbol_name(name, true, ofs::Cofs_decode_scheme::native);
    ASSERT_NE(text, nullptr);
    // The first check compares characters, the second addresses: the driver returns a copy of its
    // own and not the caller's pointer.
    EXPECT_STREQ(text, name);
    EXPECT_NE(text, name);
}

TEST(DecodingDriver, LongTextGrowsTheThreadBufferToTheRequiredSize) {
    std::string name = "f__Fi";
    for (int i = 0; i < 120; ++i) name += "T1";
    std::string expected = "f(int";
    for (int i = 0; i < 120; ++i) expected += ", int";
    expected += ")";
    ASSERT_GT(expected.size(), 512u);

    // The buffer belongs to the thread, so a new one is needed to see it start at size 0. The text
    // has 5 + 120 * 5 + 1 = 606 characters, so the buffer must then hold exactly 607 with the
    // terminator.
    std::thread([&] {
        EXPECT_EQ(ofs::decode_thread_buffer_size(), 0u);
        EXPECT_EQ(ofs::decode_symbol_name(name.c_str(), true, ofs::Cofs_decode_scheme::native), expected);
        EXPECT_EQ(ofs::decode_thread_buffer_size(), expected.size() + 1);
        EXPECT_STREQ(ofs::decode_symbol_name("foo__Fi", true, ofs::Cofs_decode_scheme::native), "foo(int)");
        EXPECT_EQ(ofs::decode_thread_buffer_size(), expected.size() + 1) << "never shrinks";
    }).join();
}

TEST(DecodingDriver, NameLongerThanTheBufferIsCopiedBackWhole) {
    const std::string name = "x__" + std::string(2000, 'q');
    std::thread([&] {
        EXPECT_EQ(ofs::decode_symbol_name(name.c_str(), true, ofs::Cofs_decode_scheme::native), name);
        // A lower bound, not an exact size: the 2003 characters and their terminator must fit,
        // while how far the buffer grows on this path is left open.
        EXPECT_GE(ofs::decode_thread_buffer_size(), name.size() + 1);
    }).join();
}

// The thread keeps its working copy of the name between calls: a longer
// name after a short one must get a larger copy, and a short one after it
// must not see the rest of the longer one.
TEST(DecodingDriver, NamesOfGrowingAndShrinkingLengthOnOneThread) {
    std::string long_name = "f__Fi", long_text = "f(int";
    for (int i = 0; i < 300; ++i) {
        long_name += "T1";
        long_text += ", int";
    }
    long_text += ")";
    const struct {
        std::string name, text;
    } rows[] = {
        {"foo__Fi", "foo(int)"}, {long_name, long_text},
        {"g__Fv", "g()"},        {"x__" + std::string(5000, 'q'), "x__" + std::string(5000, 'q')},
        {"foo__Fi", "foo(int)"},
    };
    std::thread([&] {
        for (const auto& row : rows)
            EXPECT_EQ(ofs::decode_symbol_name(row.name.c_str(), true, ofs::Cofs_decode_scheme::native), row.text)
                << row.name.substr(0, 40);
    }).join();
}

// Exact buffer sizes, one byte short, and a buffer of no bytes at all.
TEST(NativeDecoderContract, BufferSizesAndRequiredSize) {
    // The required size counts the terminator: the 8 characters of "foo(int)" need 9. The
    // "__CPR14__" rows show that it can rise between tries: given 15 bytes the decoder asks for
    // 16, given 16 it asks for 29, although the text has 13 characters. A caller therefore has to
    // retry until overflow is 0, not just once.
    const struct {
        const char* name;
        std::size_t size;
        std::uint32_t error, overflow;
        std::size_t required;
        const char* text;  // what the buffer holds; null: not checked
    } rows[] = {
        {"foo__Fi", 9, 0, 0, 9, "foo(int)"},
        {"foo__Fi", 8, 1, 1, 9, "foo(int"},
        {"foo__Fi", 5, 1, 1, 9, "foo("},
        {"foo__Fi", 1, 1, 1, 9, ""},
        {"foo__Fi", 0, 1, 1, 9, nullptr},
        {"main", 5, 0, 0, 5, "main"},
        {"main", 4, 1, 1, 5, "mai"},
        {"", 0, 1, 1, 1, nullptr},
        {"", 1, 0, 0, 1, ""},
        {"__CPR14__foo__3FooFJ5J", 15, 1, 1, 16, nullptr},
        {"__CPR14__foo__3FooFJ5J", 16, 1, 1, 29, nullptr},
        {"__CPR14__foo__3FooFJ5J", 28, 1, 1, 29, nullptr},
        {"__CPR14__foo__3FooFJ5J", 29, 0, 0, 29, "Foo::foo(Foo)"},
    };
    for (const auto& row : rows) {
        std::vector<char> buffer(row.size + 8, '#');
        std::string working(row.name);
        working.push_back('\0');
        // 7 is no expected value in the table, so an output that the decoder leaves unset fails
        // its comparison.
        std::uint32_t error = 7, overflow = 7;
        std::size_t required = 7;
        ofs::decode_native_name(&working[0], row.size ? buffer.data() : nullptr, row.size, &error, &overflow, &required,
                                1);
        const std::string label = std::string(row.name) + " into " + std::to_string(row.size);
        EXPECT_EQ(error, row.error) << label;
        EXPECT_EQ(overflow, row.overflow) << label;
        EXPECT_EQ(required, row.required) << label;
        if (row.text != nullptr) {
            EXPECT_STREQ(buffer.data(), row.text) << label;
        }
        for (std::size_t i = row.size; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], '#') << label << ": written past the buffer at " << i;
    }
}

// Names of every kind for the checks below: the native samples, IA-64 names
// that decode, fail or need a text longer than the thread's first buffer,
// and, when the build listed them, the IA-64 cross-check corpus.
std::vector<std::string> mixed_names() {
    std::vector<std::string> names(std::begin(ofs_test::native_sample_names), std::end(ofs_test::native_sample_names));
    names.insert(names.end(),
                 {"_Z3fooi", "_ZN3Foo3barEv", "_Zbad", "_Z", "_", "$", "", "_Z600" + std::string(600, 'a') + "v",
                  "x__" + std::string(700, 'q'), "_Z1fIiEvT_", "_ZZ4mainE1x"});
#ifdef OFS_IA64_CORPUS_NAMES
    std::ifstream in(OFS_IA64_CORPUS_NAMES);
    std::string line;
    while (std::getline(in, line)) names.push_back(line.substr(0, line.find(' ')));
#endif
    return names;
}

// The driver reports the length of the text it returns, whichever way it
// was made (decoded, decoded after the buffer grew, or the name given back).
TEST(DecodingDriver, ReportedLengthIsTheTextsLength) {
    const std::vector<std::string> names = mixed_names();
    std::thread([&] {
        for (const auto scheme : {ofs::Cofs_decode_scheme::native, ofs::Cofs_decode_scheme::ia64})
            for (const bool full : {true, false})
                for (const std::string& name : names) {
                    std::size_t length = 12345;
                    const char* text = ofs::decode_symbol_name(name.c_str(), name.size(), full, scheme, &length);
                    ASSERT_NE(text, nullptr) << name;
                    ASSERT_EQ(length, std::strlen(text))
                        << name.substr(0, 60) << " scheme " << static_cast<int>(scheme) << " full " << full;
                    ASSERT_STREQ(text, ofs::decode_symbol_name(name.c_str(), full, scheme)) << name;
                }
    }).join();
}

// A front end bound to the server's pool hands it the driver's lengths; one
// bound to the pool interface alone lets the pool measure. Both must give
// the same text for every name, mode, depth and limit, and each pool one
// handle per text.
TEST(Demangler, KnownLengthsGiveTheSameTextsAsThePoolInterface) {
    const std::vector<std::string> names = mixed_names();
    for (const bool ia64 : {false, true})
        for (const bool full : {true, false})
            for (const unsigned max_len : {0u, 256u}) {
                // New pools for each combination: otherwise a text interned under another mode or
                // depth could satisfy the find() check below.
                Cofs_string_pool_impl own, other;
                Cofs_demangler_impl with_lengths(&own);
                // The cast selects the constructor that takes the interface; with plain &other
                // both front ends would run the same path and the comparison would prove nothing.
                Cofs_demangler_impl through_interface(static_cast<ofs::Cofs_string_pool*>(&other));
                with_lengths.set_ia64_mode(ia64);
                through_interface.set_ia64_mode(ia64);
                for (const std::string& name : names) {
                    Cofs_string a, b;
                    with_lengths.demangle(a, name.c_str(), full, max_len);
                    through_interface.demangle(b, name.c_str(), full, max_len);
                    const std::string where = name.substr(0, 60) + (ia64 ? " ia64" : " native") +
                                              (full ? " full " : " short ") + std::to_string(max_len);
                    // Null has to agree before characters are compared. Under the 256 limit the
                    // 606-character "_Z600" name, for one, gives null on both sides and skips the
                    // text checks.
                    ASSERT_EQ(a.is_null(), b.is_null()) << where;
                    if (a.is_null()) continue;
                    ASSERT_STREQ(a.c_str(), b.c_str()) << where;
                    ASSERT_EQ(own.find(a.c_str()), a) << where;
                }
            }
}

}  // namespace
