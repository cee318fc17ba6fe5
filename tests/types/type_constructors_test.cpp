// The mk_ operations: what each builds, what each logs, and how each treats
// an id that is cached already.
#include "support/capture_logger.h"
#include "type_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ofs_test::PackageMaker;

// Each row runs its build twice on a package of its own. The first run must log exactly the listed
// lines in the listed order; the second finds the id cached and must stay silent, apart from the
// array that was never saved.
TEST(TypeConstructors, EachConstructorLogsItsLineWithLow32BitIds) {
    struct Row {
        const char* what;
        std::function<void(ofs::TYPE_PKG&, PackageMaker&)> build;
        std::vector<std::string> lines;
    };
    // Bits above the low 32 show that the log cuts ids down: 0x700000000 | 0x100 is the id
    // 0x700000100, yet the line reads 0x100, and the pointed-to id 0x700000007 reads 0x7.
    const std::uint64_t high = 0x700000000ull;
    // Whether a constructor looks at the type it refers to shows in the lines. Array, enum and
    // cl_vector fetch it first, so the two lines of a basic type come before their own. Pointer,
    // reference, function, typedef and qualified type note the id without fetching it, so no
    // basicType line appears. An array without element fetches type 0, then voidptr (0x11), and
    // ends with the warning instead of a save.
    const Row rows[] = {
        {"pointer",
         [&](ofs::TYPE_PKG& p, PackageMaker&) { p.mk_ptr(high | 0x100, high | 7, 0, 0, 0); },
         {"mk_ptr: type 0x100 points to 0x7", "Type cache save: 0x100"}},
        {"pointer to itself",
         [&](ofs::TYPE_PKG& p, PackageMaker&) { p.mk_ptr(0x101, 0x101, 0, 0, 0); },
         {"mk_ptr: type 0x101 points to 0x101", "Internal error: mk_ptr: type 0x101 refers to itself.",
          "Type cache save: 0x101"}},
        {"reference to itself",
         [&](ofs::TYPE_PKG& p, PackageMaker&) { p.mk_ref(0x102, 0x102, 0, 0); },
         {"mk_ref: type 0x102 refers to 0x102", "Internal error: mk_ref: type 0x102 refers to itself.",
          "Type cache save: 0x102"}},
        {"pointer to member",
         [&](ofs::TYPE_PKG& p, PackageMaker&) { p.mk_ptm(0x103, 7, 8, 0, 0); },
         {"mk_ptm: type 0x103", "Type cache save: 0x103"}},
        {"array",
         [&](ofs::TYPE_PKG& p, PackageMaker&) { p.mk_array(0x104, 2, 7, 0, 0); },
         {"mk_basic_type: basicType 0x7", "Type cache save: 0x7", "mk_array: type 0x104", "Type cache save: 0x104"}},
        {"array of -3",
         [&](ofs::TYPE_PKG& p, PackageMaker&) { p.mk_array(0x105, -3, 7, 0, 0); },
         {"mk_basic_type: basicType 0x7", "Type cache save: 0x7",
          "Warning: type 0x105 is an array of negative number of elements?", "mk_array: type 0x105",
          "Type cache save: 0x105"}},
        {"array without element",
         [&](ofs::TYPE_PKG& p, PackageMaker&) { p.mk_array(0x106, 2, 0, 0, 0); },
         {"mk_basic_type: basicType 0x0", "Type cache save: 0x0", "mk_basic_type: basicType 0x11",
          "Type cache save: 0x11", "Warning: type 0x106 is an array with an illegal base type."}},
        {"enum",
         [&](ofs::TYPE_PKG& p, PackageMaker& m) { p.mk_enum(0x107, m.name("E"), 7, 0); },
         {"mk_basic_type: basicType 0x7", "Type cache save: 0x7", "mk_enum: type 0x107, name: E ",
          "Type cache save: 0x107"}},
        {"function",
         [&](ofs::TYPE_PKG& p, PackageMaker&) { p.mk_func(0x108, 0x7); },
         {"mk_func: type 0x108, return type 0x7", "Type cache save: 0x108"}},
        {"struct",
         [&](ofs::TYPE_PKG& p, PackageMaker& m) { p.mk_struct(0x109, m.name("S"), 8, 0); },
         {"mk_struct: type 0x109, name: S", "Type cache save: 0x109"}},
        {"union without name",
         [&](ofs::TYPE_PKG& p, PackageMaker&) { p.mk_union(0x10A, ofs::Cofs_string(), 8, 0); },
         {"mk_union: type 0x10a, name: ", "Type cache save: 0x10a"}},
        {"class",
         [&](ofs::TYPE_PKG& p, PackageMaker& m) { p.mk_class(0x10B, m.name("C"), 8, 0); },
         {"mk_class: type 0x10b, name: C", "Type cache save: 0x10b"}},
        {"typedef",
         [&](ofs::TYPE_PKG& p, PackageMaker& m) { p.mk_typedef(0x10C, 7, m.name("T"), 0); },
         {"mk_typedef: type 0x10c, type named: 0x7, name: T", "Type cache save: 0x10c"}},
        {"qualified",
         [&](ofs::TYPE_PKG& p, PackageMaker&) { p.mk_qual(0x10D, 3, 7); },
         {"mk_qual: type 0x10d, qual kind: 3, type qualified: 0x7", "Type cache save: 0x10d"}},
        {"named basic",
         [&](ofs::TYPE_PKG& p, PackageMaker& m) { p.mk_basic_type(22, 0x10E, m.name("i32")); },
         {"mk_basic_type: basicType 0x10e", "Type cache save: 0x10e"}},
        {"cl_vector",
         [&](ofs::TYPE_PKG& p, PackageMaker&) { p.mk_cl_vector(0x10F, 3, 16); },
         {"mk_basic_type: basicType 0x3", "Type cache save: 0x3", "mk_cl_vector: type 0x10f",
          "Type cache save: 0x10f"}},
        {"index only", [&](ofs::TYPE_PKG& p, PackageMaker& m) { p.mk_struct(0x110, m.name("S"), 0, 1); }, {}},
        {"cl_vector of a struct",
         [&](ofs::TYPE_PKG& p, PackageMaker& m) {
             // The struct is built first so that the vector finds its element in the cache. Both
             // expected lines belong to the struct: a vector refused for its element's kind logs
             // nothing.
             p.mk_struct(0x111, m.name("S"), 8, 0);
             p.mk_cl_vector(0x112, 0x111, 4);
         },
         {"mk_struct: type 0x111, name: S", "Type cache save: 0x111"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A package shared between rows would already hold int after the first array, and the rows
        // after it would miss their "mk_basic_type: basicType 0x7" lines.
        PackageMaker maker;
        auto package = maker.make(ofs::OFS_TARGET_151);
        ofs_test::CaptureLogger logger;
        row.build(*package, maker);
        std::vector<std::string> texts;
        for (const ofs_test::LogLine& line : logger.lines()) {
            texts.push_back(line.text);
            // The level is 0 even for texts that begin with "Warning:" or "Internal error:"; the
            // severity is carried by the text alone.
            EXPECT_EQ(line.level, 0u) << line.text;
        }
        EXPECT_EQ(texts, row.lines);
        // A second call for a cached id changes and logs nothing. The array
        // without element built no record of its own, so it warns again.
        logger.clear();
        // The pointer rows pass 0 as the last argument of mk_ptr, so the cached pointer is kept.
        // With 1 there, the second call would replace it.
        row.build(*package, maker);
        // The count goes by the format string, with %x unexpanded, not by the finished text. It is
        // 1 for the array without element and 0 for the other rows. The error type and voidptr are
        // cached by now, so their lines do not come back with the warning.
        const std::size_t again = logger.count_format("Warning: type 0x%x is an array with an illegal base type.");
        // Calling front() is sound because the message is evaluated only when the check fails:
        // with again at 0, a failure means that at least one line exists.
        EXPECT_EQ(logger.lines().size(), again) << (again ? "" : logger.lines().front().text);
    }
}

// The steps share one package, so each type has its own id; a reused id would be found in the
// cache and left as it was.
TEST(TypeConstructors, WhatEachConstructorBuilds) {
    PackageMaker maker;
    // The illegal array saves no record under 0x106, so asking for its kind goes to the reader,
    // which runs mk_array once more. That leaves voidptr as the type fetched last, and voidptr
    // gives the answers below: TK_VOID and index 17.
    maker.on(0x106, [](ofs::TYPE_PKG& p) { p.mk_array(0x106, 2, 0, 0, 0); });
    auto package = maker.make(ofs::OFS_TARGET_151);
    ofs::OFSTypePkgImpl& p = *package;
    p.mk_ptr(0x101, 0x101, 0, 0, 0);
    EXPECT_EQ(p.type_pointed_to(0x101), 7u) << "a pointer to itself points to int";
    EXPECT_EQ(p.type_size(0x101), 32u);
    p.mk_array(0x105, -3, 7, 0, 0);
    EXPECT_EQ(p.get_num_array_elements(0x105), 0u);
    // The count -3 is stored as 0, so the size is 0 times the 32 bits of an int.
    EXPECT_EQ(p.type_size(0x105), 0u);
    EXPECT_EQ(p.type_kind(0x106), ofs::TK_VOID) << "an array without element answers as voidptr";
    EXPECT_EQ(p.type_basic_index(0x106), 17u);
    p.mk_array(0x107, 3, 7, 0xFFFFFFFF, 0xFFFFFFFF);
    // Fetching the kind makes 0x107 current without working out its size. Asking type_size here
    // would compute 3 * 32 = 96 and hide the unset value checked next.
    p.type_kind(0x107);
    EXPECT_EQ(p.cache().current_record()->size, 0xFFFFFFFFu) << "kept unset until asked";
    p.mk_array(0x108, 3, 7, 40, 8);
    // A size passed in is kept: 40 is answered, not the 96 that three ints would give.
    EXPECT_EQ(p.type_size(0x108), 40u);
    EXPECT_EQ(p.type_alignment(0x108), 8u);
    p.mk_enum(0x109, maker.name("E"), 5, 0);
    // An enum takes its size from the underlying type, here id 5 with 16 bits.
    EXPECT_EQ(p.type_size(0x109), 16u);
    EXPECT_STREQ(p.type_name(0x109).c_str(), "E");
    p.mk_struct(0x10A, maker.name("S"), -1, 0);
    EXPECT_EQ(p.type_size(0x10A), 0xFFFFFFFFu) << "the i32 is taken as u32";
    p.mk_typedef(0x10B, 7, maker.name("T"), 0);
    EXPECT_STREQ(p.type_typedef_name(0x10B).c_str(), "T");
    EXPECT_EQ(p.type_named(0x10B), 7u);
    // There is no id argument, so another constructor call between mk_typedef and this line would
    // send the 16 to a different type.
    p.set_alignment(16);
    EXPECT_EQ(p.type_alignment(0x10B), 16u) << "set_alignment reaches the type built last";
    p.mk_basic_type(22, 0x10C, maker.name("i32"));
    EXPECT_EQ(p.find_named_scalar_type("i32"), 0x10Cu);
    EXPECT_EQ(p.type_named_scalar_base(0x10C), 7u);
    EXPECT_TRUE(p.is_named_scalar(0x10C));
    EXPECT_EQ(p.find_named_scalar_type("never interned"), 0u);
    EXPECT_EQ(p.find_named_scalar_type("int"), 0u) << "interned, but no named scalar";
    EXPECT_EQ(p.find_named_scalar_type(nullptr), 0u);
}

TEST(TypeConstructors, PointerReplaceAndFunctionRebuild) {
    PackageMaker maker;
    auto package = maker.make(ofs::OFS_TARGET_151);
    ofs::OFSTypePkgImpl& p = *package;
    p.mk_ptr(0x100, 7, 0, 0, 0);
    p.mk_ptr(0x100, 14, 0, 0, 0);
    EXPECT_EQ(p.type_pointed_to(0x100), 7u) << "without replace the type stays";
    // The last argument, 1, asks for replacement; the call before passed 0 and had no effect.
    p.mk_ptr(0x100, 14, 64, 64, 1);
    EXPECT_EQ(p.type_pointed_to(0x100), 14u);
    EXPECT_EQ(p.type_size(0x100), 64u);
    EXPECT_EQ(p.cache().size(), 1u) << "replaced in place";

    p.mk_func(0x200, 7);
    p.add_function_parameter(0x200, 14);
    p.type_kind(0x200);
    // Fatal on purpose of the next line, which dereferences the list.
    ASSERT_NE(p.cache().current_record()->param_types, nullptr);
    EXPECT_EQ(p.cache().current_record()->param_types->size(), 1u);
    // A second mk_func on a cached id ignores the new return type 3 but drops the parameters, so
    // they have to be added again after it.
    p.mk_func(0x200, 3);
    EXPECT_EQ(p.type_returned(0x200), 7u) << "the return type stays";
    EXPECT_EQ(p.cache().current_record()->param_types, nullptr) << "the parameter list was emptied";
}

TEST(TypeConstructors, ClVectorsAreNamedFromTheirElement) {
    struct Row {
        std::uint64_t element;
        std::uint32_t count;
        const char* name;  // null: nothing built
        std::uint32_t size;
    };
    // The name is a prefix for the element followed by the count, and the size is the count times
    // the element's width. "uint8" is thus eight unsigned ints, 8 * 32 = 256 bits, not an 8-bit
    // integer. Three elements are not rounded up to four: 3 * 64 = 192.
    const Row rows[] = {
        {3, 16, "uchar16", 128},    {2, 4, "schar4", 32},    {7, 2, "int2", 64},
        {8, 8, "uint8", 256},       {13, 4, "float4", 128},  {14, 2, "double2", 128},
        {12, 3, "ulonglong3", 192}, {15, 1, "ldouble1", 64}, {0x300, 4, nullptr, 0},  // a struct
        {16, 4, nullptr, 0},                                                          // void
        {0, 4, nullptr, 0},
    };
    PackageMaker maker;
    // With a loader in place the element 0x300 can be fetched, so its row is refused for being a
    // struct and not for being unknown.
    maker.on(0x300, [](ofs::TYPE_PKG& p) { p.mk_struct(0x300, ofs::Cofs_string(), 8, 0); });
    auto package = maker.make(ofs::OFS_TARGET_151);
    std::uint64_t id = 0x1000;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.element << "x" << row.count);
        package->mk_cl_vector(++id, row.element, row.count);
        if (!row.name) {
            // The cache is asked directly, because a query such as type_kind would turn to the
            // reader for the missing id.
            EXPECT_FALSE(package->cache().holds(id));
            continue;
        }
        EXPECT_EQ(package->type_kind(id), ofs::TK_CL_VECTOR);
        EXPECT_TRUE(package->is_cl_vector(id));
        EXPECT_EQ(package->type_size(id), row.size);
        EXPECT_EQ(package->get_num_cl_vector_elements(id), row.count);
        EXPECT_EQ(package->type_cl_vector_element(id), row.element);
        EXPECT_FALSE(package->is_named_scalar_cl_vector(id));
        EXPECT_EQ(package->find_cl_vector_type(row.name), id);
        EXPECT_STREQ(package->type_name(id).c_str(), row.name);
    }
    // A vector of a named scalar takes the scalar's own name.
    package->mk_basic_type(21, 0x2000, maker.name("half"));
    package->mk_cl_vector(0x2001, 0x2000, 8);
    EXPECT_EQ(package->find_cl_vector_type("half8"), 0x2001u);
    EXPECT_TRUE(package->is_named_scalar_cl_vector(0x2001));
    // Lookup does not build vectors on demand: "uchar16" exists by now, "uchar17" was never made,
    // and the answer is 0.
    EXPECT_EQ(package->find_cl_vector_type("uchar17"), 0u);
}

}  // namespace
