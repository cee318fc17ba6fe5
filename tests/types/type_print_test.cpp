// Types printed as C declarators, with and without expand.
#include "support/capture_logger.h"
#include "type_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using ofs_test::PackageMaker;

// The types of the table, by id.
enum : std::uint64_t {
    // The ids count up by one from 0x100 to 0x112. The tests also use literal ids from 0x400
    // upwards, so the list must stay below those.
    PTR_INT = 0x100,
    CONST_INT,
    PTR_CONST_INT,
    CONST_PTR_INT,
    ARRAY3_INT,
    PTR_ARRAY3,
    FUNC_INT_CHAR,
    PTR_FUNC,
    TYPEDEF_UINT,
    STRUCT_S,
    STRUCT_BITS,
    REF_INT,
    CV_INT,
    ENUM_E,
    PTM_S_INT,
    CL_VECTOR,
    PTR_TYPEDEF,
    VOLATILE_PTR_CONST_CHAR,
    // Despite its name this one is made as a union, and with a null name, so it prints as "union
    // unknown".
    STRUCT_EMPTY_NAME,
};

// Registers the whole table on a maker. Many callbacks hold a reference to the maker, to create
// names when their type is loaded, so the maker must stay alive while the package is in use.
void describe(PackageMaker& m) {
    m.on(PTR_INT, [](ofs::TYPE_PKG& p) { p.mk_ptr(PTR_INT, 7, 0, 0, 0); });
    m.on(CONST_INT, [](ofs::TYPE_PKG& p) { p.mk_qual(CONST_INT, ofs::QUAL_CONST, 7); });
    m.on(PTR_CONST_INT, [](ofs::TYPE_PKG& p) { p.mk_ptr(PTR_CONST_INT, CONST_INT, 0, 0, 0); });
    // Here the const belongs to the pointer and is printed after the star, "int * const". In
    // PTR_CONST_INT it belongs to the int and comes first, "const int *".
    m.on(CONST_PTR_INT, [](ofs::TYPE_PKG& p) { p.mk_qual(CONST_PTR_INT, ofs::QUAL_CONST, PTR_INT); });
    m.on(ARRAY3_INT, [](ofs::TYPE_PKG& p) { p.mk_array(ARRAY3_INT, 3, 7, 0, 0); });
    m.on(PTR_ARRAY3, [](ofs::TYPE_PKG& p) { p.mk_ptr(PTR_ARRAY3, ARRAY3_INT, 0, 0, 0); });
    m.on(FUNC_INT_CHAR, [](ofs::TYPE_PKG& p) { p.mk_func(FUNC_INT_CHAR, 7); });
    // The parameters come from the reader's list and show up only in the expanded print: "int()"
    // becomes "int(int, char)".
    m.reader.parameters[FUNC_INT_CHAR] = {[](ofs::TYPE_PKG& p) { p.set_function_parameter(7, 0); },
                                          [](ofs::TYPE_PKG& p) { p.set_function_parameter(2, 0); }};
    m.on(PTR_FUNC, [](ofs::TYPE_PKG& p) { p.mk_ptr(PTR_FUNC, FUNC_INT_CHAR, 0, 0, 0); });
    m.on(TYPEDEF_UINT, [&m](ofs::TYPE_PKG& p) { p.mk_typedef(TYPEDEF_UINT, 8, m.name("T"), 0); });
    m.on(STRUCT_S, [&m](ofs::TYPE_PKG& p) { p.mk_struct(STRUCT_S, m.name("S"), 32, 0); });
    m.reader.data_members[STRUCT_S] = {
        [&m](ofs::TYPE_PKG& p) { p.set_data_member(m.name("a"), 7, 0, 0, 0, 0, 0, 0, 0); }};
    m.on(STRUCT_BITS, [&m](ofs::TYPE_PKG& p) { p.mk_struct(STRUCT_BITS, m.name("B"), 32, 0); });
    // The third number is the offset, the one after it marks a bit field, and 3 is its width,
    // hence "off:  4 bitfld( 3)". Names are padded to 16 characters; the second one has 17, so
    // "off:" follows it without a gap.
    m.reader.data_members[STRUCT_BITS] = {
        [&m](ofs::TYPE_PKG& p) { p.set_data_member(m.name("flags"), 8, 0, 4, 1, 0, 3, 0, 0); },
        [&m](ofs::TYPE_PKG& p) { p.set_data_member(m.name("a_name_of_sixteen"), PTR_INT, 0, 12, 0, 0, 0, 0, 0); }};
    m.on(REF_INT, [](ofs::TYPE_PKG& p) { p.mk_ref(REF_INT, 7, 0, 0); });
    m.on(CV_INT, [](ofs::TYPE_PKG& p) { p.mk_qual(CV_INT, ofs::QUAL_CONST | ofs::QUAL_VOLATILE | ofs::QUAL_FAR, 7); });
    m.on(ENUM_E, [&m](ofs::TYPE_PKG& p) { p.mk_enum(ENUM_E, m.name("E"), 7, 0); });
    // The second enumerator has no name and prints as an empty one. Its value 0xFFFFFFFF is shown
    // as signed, so the line ends in "= -1".
    m.reader.enumerators[ENUM_E] = {[&m](ofs::TYPE_PKG& p) { p.set_enumerator(m.name("A"), 0); },
                                    [](ofs::TYPE_PKG& p) { p.set_enumerator(ofs::Cofs_string(), 0xFFFFFFFF); }};
    m.on(PTM_S_INT, [](ofs::TYPE_PKG& p) { p.mk_ptm(PTM_S_INT, 7, STRUCT_S, 0, 0); });
    m.on(CL_VECTOR, [](ofs::TYPE_PKG& p) { p.mk_cl_vector(CL_VECTOR, 3, 16); });
    m.on(PTR_TYPEDEF, [](ofs::TYPE_PKG& p) { p.mk_ptr(PTR_TYPEDEF, TYPEDEF_UINT, 0, 0, 0); });
    // One callback makes three types. 0x400 and 0x401 have no callbacks of their own and exist
    // only once this one has run.
    m.on(VOLATILE_PTR_CONST_CHAR, [](ofs::TYPE_PKG& p) {
        p.mk_qual(0x400, ofs::QUAL_CONST, 2);
        p.mk_ptr(0x401, 0x400, 0, 0, 0);
        p.mk_qual(VOLATILE_PTR_CONST_CHAR, ofs::QUAL_VOLATILE, 0x401);
    });
    m.on(STRUCT_EMPTY_NAME, [](ofs::TYPE_PKG& p) { p.mk_union(STRUCT_EMPTY_NAME, ofs::Cofs_string(), 8, 0); });
}

TEST(TypePrint, DeclaratorsWithAndWithoutExpand) {
    struct Row {
        std::uint64_t id;
        const char* plain;
        const char* expanded;
    };
    // Expanding reaches the outermost type only: a function lists its parameters, but a pointer to
    // that function still prints "int (*)()", and a pointer to a typedef stays "T *". A union
    // without members prints the same both ways.
    const Row rows[] = {
        {7, "int", "int"},
        {8, "unsigned", "unsigned"},
        {15, "long double", "long double"},
        {16, "void", "void"},
        {0x999, "ERROR", "ERROR"},
        {PTR_INT, "int *", "int *"},
        {PTR_CONST_INT, "const int *", "const int *"},
        {CONST_PTR_INT, "int * const", "int * const"},
        {ARRAY3_INT, "int[3]", "int[3]"},
        {PTR_ARRAY3, "int (*)[3]", "int (*)[3]"},
        {FUNC_INT_CHAR, "int()", "int(int, char)"},
        {PTR_FUNC, "int (*)()", "int (*)()"},
        {TYPEDEF_UINT, "T", "T[unsigned ]"},
        {PTR_TYPEDEF, "T *", "T *"},
        {STRUCT_S, "struct S", "struct S \n   a               off:  0  (int)"},
        {STRUCT_BITS, "struct B",
         "struct B \n   flags           off:  4 bitfld( 3)  (unsigned)\n   a_name_of_sixteenoff: 12  (int *)"},
        {STRUCT_EMPTY_NAME, "union unknown", "union unknown"},
        {REF_INT, "int &", "int &"},
        {CV_INT, "const volatile far int", "const volatile far int"},
        {VOLATILE_PTR_CONST_CHAR, "const char * volatile", "const char * volatile"},
        {ENUM_E, "enum E", "enum E \n    A = 0\n     = -1"},
        {PTM_S_INT, "int struct S::*", "int struct S::*"},
    };
    PackageMaker maker;
    describe(maker);
    auto package = maker.make(ofs::OFS_TARGET_151);
    for (const Row& row : rows) {
        // Both prints are copied into a std::string, which compares the characters; the text print
        // returns is overwritten by the next call.
        EXPECT_EQ(std::string(package->print(row.id, 0)), row.plain) << std::hex << row.id;
        EXPECT_EQ(std::string(package->print(row.id, 1)), row.expanded) << std::hex << row.id;
    }
}

TEST(TypePrint, ThePartsAreAPrefixAndASuffix) {
    PackageMaker maker;
    describe(maker);
    auto package = maker.make(ofs::OFS_TARGET_151);
    // Both strings start with old text, so the checks below also show that the call replaces their
    // contents and does not append.
    std::string prefix = "old", suffix = "old";
    package->type_print_parts(PTR_ARRAY3, &prefix, &suffix, 0);
    // A declared name would stand between the two parts. The parentheses are needed because [3]
    // binds tighter than the star: without them this would be an array of pointers.
    EXPECT_EQ(prefix, "int (*");
    EXPECT_EQ(suffix, ")[3]");
    package->type_print_parts(PTR_ARRAY3, nullptr, &suffix, 0);
    EXPECT_EQ(suffix, ")[3]");
    // Each call of the host's is a walk of its own, however many it makes.
    for (int i = 0; i < 100; ++i) package->type_print_parts(PTR_ARRAY3, &prefix, &suffix, 0);
    // A hundred calls are far more than the depth at which one walk is cut, so a depth count that
    // was not set back after each call would show here.
    EXPECT_EQ(prefix + suffix, "int (*)[3]");
}

TEST(TypePrint, PrintTextIsReplacedByTheNextPrint) {
    PackageMaker maker;
    describe(maker);
    auto package = maker.make(ofs::OFS_TARGET_151);
    const char* first = package->print(PTR_INT, 0);
    EXPECT_STREQ(first, "int *");
    const char* second = package->print(ARRAY3_INT, 0);
    // On two const char pointers EXPECT_EQ compares addresses, not characters, and that is what is
    // wanted here: the first pointer now leads to the second text.
    EXPECT_EQ(first, second) << "one text per thread";
    EXPECT_STREQ(first, "int[3]");
}

TEST(TypePrint, LongChainsAndUnprintableKindsAreCutWithAMessage) {
    PackageMaker maker;
    // 30 pointers down to int.
    for (std::uint64_t i = 0; i < 30; ++i)
        maker.on(0x500 + i, [i](ofs::TYPE_PKG& p) { p.mk_ptr(0x500 + i, i == 29 ? 7 : 0x501 + i, 0, 0, 0); });
    describe(maker);
    auto package = maker.make(ofs::OFS_TARGET_151);
    {
        ofs_test::CaptureLogger logger;
        // The walk takes in 21 types and stops at the next. All 21 are pointers here, so the text
        // is 21 stars and the "int" at the end of the chain is never reached.
        EXPECT_EQ(std::string(package->print(0x500, 0)), std::string(21, '*'));
        EXPECT_EQ(logger.count_format("Internal error: type_print_parts went into infinite recursion."), 1u);
    }
    {
        ofs_test::CaptureLogger logger;
        EXPECT_STREQ(package->print(CL_VECTOR, 0), "");
        EXPECT_TRUE(logger.has_text("TP>> internal error: bad type kind: ofs::TYPE::print()"));
    }
    {
        // A named scalar cannot be printed either, and a chain of 20
        // pointers prints whole.
        ofs_test::CaptureLogger logger;
        // 0x50A is the eleventh of the 30 pointers, so 20 remain. With the int that makes 21
        // types, just within the limit, and no message is logged.
        EXPECT_EQ(std::string(package->print(0x50A, 0)), "int " + std::string(20, '*'));
        EXPECT_EQ(logger.count_format("Internal error: type_print_parts went into infinite recursion."), 0u);
    }
}

// A pointer to member whose class is itself reaches itself through a nested
// print; a reader that never stops answering would make a member walk
// endless. Both end.
TEST(TypePrint, NestedPrintsAndMemberWalksAreBounded) {
    PackageMaker maker;
    // Printing this type needs the name of its class, which is the type itself, so each print
    // starts another one inside it.
    maker.on(0x600, [](ofs::TYPE_PKG& p) { p.mk_ptm(0x600, 7, 0x600, 0, 0); });
    maker.on(0x601, [&maker](ofs::TYPE_PKG& p) { p.mk_enum(0x601, maker.name("Endless"), 7, 0); });
    auto package = maker.make(ofs::OFS_TARGET_151);
    {
        ofs_test::CaptureLogger logger;
        const std::string text = package->print(0x600, 0);
        EXPECT_NE(text.find("::*"), std::string::npos) << text;
        EXPECT_GE(logger.count_format("Internal error: type_print_parts went into infinite recursion."), 1u);
    }
    maker.reader.endless_enumerators = true;
    const std::string text = package->print(0x601, 1);
    std::size_t lines = 0;
    // Every enumerator starts a new line, so the line breaks count the enumerators printed.
    for (char c : text) lines += c == '\n';
    // The list ends with the operation's budget or its text bound, far
    // beyond any real enum.
    EXPECT_GT(lines, 100000u);
    // The bound is 8 MiB, 8388608 bytes.
    EXPECT_LE(text.size(), std::size_t(8) << 20);
    maker.reader.endless_enumerators = false;
    // With the reader answering normally again the enum has no enumerators, so nothing of the long
    // list may have been kept.
    EXPECT_STREQ(package->print(0x601, 1), "enum Endless");
}

// Hosts print types of different files on different threads at once.
TEST(TypePrint, ThreadsPrintIntoTheirOwnText) {
    const std::uint64_t kinds[] = {PTR_ARRAY3, FUNC_INT_CHAR, STRUCT_BITS, CONST_PTR_INT};
    const char* const texts[] = {"int (*)[3]", "int(int, char)",
                                 "struct B \n   flags           off:  4 bitfld( 3)  (unsigned)\n"
                                 "   a_name_of_sixteenoff: 12  (int *)",
                                 "int * const"};
    std::vector<std::thread> threads;
    // Each thread counts in an element of its own, so no lock is needed. A vector of bool would
    // not do, since it may pack neighbouring flags into one byte.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The rest is
        // captured by reference and stays valid until the threads are joined.
        threads.emplace_back([t, &kinds, &texts, &wrong] {
            // Every thread has its own maker and package, so what the threads have in common is
            // the printing code and its text buffer.
            PackageMaker maker;
            describe(maker);
            auto package = maker.make(ofs::OFS_TARGET_151);
            for (int i = 0; i < 2000; ++i) {
                // Threads start at different types: thread 0 at index 0, thread 1 at index 1,
                // thread 5 at 5 % 4 = 1. Text shared between threads would therefore soon differ
                // from what is expected.
                const int k = (t + i) % 4;
                const char* text = package->print(kinds[k], 1);
                if (std::string(text) != texts[k]) ++wrong[static_cast<std::size_t>(t)];
            }
        });
    }
    // The counters may be read only after every thread has been joined.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

}  // namespace
