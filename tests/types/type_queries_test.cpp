// Queries and predicates over chains of typedefs, qualifiers and arrays,
// including chains that run in a cycle.
#include "support/capture_logger.h"
#include "type_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ofs_test::PackageMaker;

// The types of the tests below, by id.
enum : std::uint64_t {
    CONST_INT = 0x100,
    TYPEDEF_OF_CONST_INT = 0x101,
    ARRAY_OF_CONST_INT = 0x102,
    VOLATILE_INT = 0x103,
    CONST_VOLATILE_INT = 0x104,
    UNSET_ARRAY = 0x105,
    TYPEDEF_OF_INT = 0x106,
    TYPEDEF_OF_ARRAY = 0x107,
    FAR_UCHAR = 0x108,
    PACKED_RESTRICT_DOUBLE = 0x109,
    STRUCT_S = 0x10A,
    ENUM_E = 0x10B,
    // This id is never registered, so it stands for a type that the reader cannot give.
    MISSING = 0x1FF,
};

// These callbacks capture nothing, because the ids are constants and the names are null. The cycle
// test reuses some of the ids and therefore does not call this function.
void describe(PackageMaker& maker) {
    maker.on(CONST_INT, [](ofs::TYPE_PKG& p) { p.mk_qual(CONST_INT, ofs::QUAL_CONST, 7); });
    maker.on(TYPEDEF_OF_CONST_INT,
             [](ofs::TYPE_PKG& p) { p.mk_typedef(TYPEDEF_OF_CONST_INT, CONST_INT, ofs::Cofs_string(), 0); });
    maker.on(ARRAY_OF_CONST_INT, [](ofs::TYPE_PKG& p) { p.mk_array(ARRAY_OF_CONST_INT, 4, CONST_INT, 0, 0); });
    maker.on(VOLATILE_INT, [](ofs::TYPE_PKG& p) { p.mk_qual(VOLATILE_INT, ofs::QUAL_VOLATILE, 7); });
    // Two qualifier types in a row: const over volatile over int. A query has to follow both to
    // find the full set.
    maker.on(CONST_VOLATILE_INT,
             [](ofs::TYPE_PKG& p) { p.mk_qual(CONST_VOLATILE_INT, ofs::QUAL_CONST, VOLATILE_INT); });
    // 0xFFFFFFFF marks the size and the alignment as not set, so both have to be worked out from
    // the element, type 14.
    maker.on(UNSET_ARRAY, [](ofs::TYPE_PKG& p) { p.mk_array(UNSET_ARRAY, 5, 14, 0xFFFFFFFF, 0xFFFFFFFF); });
    maker.on(TYPEDEF_OF_INT, [](ofs::TYPE_PKG& p) { p.mk_typedef(TYPEDEF_OF_INT, 7, ofs::Cofs_string(), 0); });
    maker.on(TYPEDEF_OF_ARRAY,
             [](ofs::TYPE_PKG& p) { p.mk_typedef(TYPEDEF_OF_ARRAY, ARRAY_OF_CONST_INT, ofs::Cofs_string(), 0); });
    maker.on(FAR_UCHAR, [](ofs::TYPE_PKG& p) { p.mk_qual(FAR_UCHAR, ofs::QUAL_FAR | ofs::QUAL_NEAR, 3); });
    maker.on(PACKED_RESTRICT_DOUBLE, [](ofs::TYPE_PKG& p) {
        // The four bits together give the 0xE4 expected below.
        p.mk_qual(PACKED_RESTRICT_DOUBLE, ofs::QUAL_PACKED | ofs::QUAL_RESTRICT | ofs::QUAL_ONCHIP | ofs::QUAL_IOPORT,
                  14);
    });
    maker.on(STRUCT_S, [](ofs::TYPE_PKG& p) { p.mk_struct(STRUCT_S, ofs::Cofs_string(), 96, 0); });
    maker.on(ENUM_E, [](ofs::TYPE_PKG& p) { p.mk_enum(ENUM_E, ofs::Cofs_string(), 5, 0); });
}

// Predicate answers as a text of the names that hold, in a fixed order.
std::string holding(ofs::TYPE_PKG& p, std::uint64_t id) {
    // Pairs a short name with a pointer to a member function, so that one loop can ask every
    // predicate in the table.
    struct Predicate {
        const char* name;
        bool (ofs::TYPE_PKG::*test)(std::uint64_t);
    };
    // The order of this table is the order of the names in the result, so the expected texts below
    // depend on it. A new predicate also changes the text of each row for which it holds.
    static const Predicate predicates[] = {
        {"void", &ofs::TYPE_PKG::is_void},
        {"forward", &ofs::TYPE_PKG::is_forward_reference},
        {"integer", &ofs::TYPE_PKG::is_integer},
        {"floating", &ofs::TYPE_PKG::is_floating},
        {"pointer", &ofs::TYPE_PKG::is_pointer},
        {"reference", &ofs::TYPE_PKG::is_reference},
        {"typedef", &ofs::TYPE_PKG::is_typedef},
        {"array", &ofs::TYPE_PKG::is_array},
        {"ptm", &ofs::TYPE_PKG::is_ptm},
        {"function", &ofs::TYPE_PKG::is_function},
        {"enum", &ofs::TYPE_PKG::is_enum},
        {"class", &ofs::TYPE_PKG::is_class},
        {"struct", &ofs::TYPE_PKG::is_struct},
        {"union", &ofs::TYPE_PKG::is_union},
        {"qualified", &ofs::TYPE_PKG::is_qualified},
        {"bool", &ofs::TYPE_PKG::is_bool},
        {"char", &ofs::TYPE_PKG::is_char},
        {"uchar", &ofs::TYPE_PKG::is_unsigned_char},
        {"wchar", &ofs::TYPE_PKG::is_wchar_t},
        {"short", &ofs::TYPE_PKG::is_short},
        {"ushort", &ofs::TYPE_PKG::is_unsigned_short},
        {"int", &ofs::TYPE_PKG::is_int},
        {"uint", &ofs::TYPE_PKG::is_unsigned_int},
        {"long", &ofs::TYPE_PKG::is_long},
        {"ulong", &ofs::TYPE_PKG::is_unsigned_long},
        {"llong", &ofs::TYPE_PKG::is_long_long},
        {"ullong", &ofs::TYPE_PKG::is_unsigned_long_long},
        {"float", &ofs::TYPE_PKG::is_float},
        {"double", &ofs::TYPE_PKG::is_double},
        {"ldouble", &ofs::TYPE_PKG::is_long_double},
        {"const", &ofs::TYPE_PKG::is_const},
        {"packed", &ofs::TYPE_PKG::is_packed},
        {"volatile", &ofs::TYPE_PKG::is_volatile},
        {"ioport", &ofs::TYPE_PKG::is_ioport},
        {"near", &ofs::TYPE_PKG::is_near},
        {"far", &ofs::TYPE_PKG::is_far},
        {"restrict", &ofs::TYPE_PKG::is_restrict},
        {"onchip", &ofs::TYPE_PKG::is_onchip},
        {"class_like", &ofs::TYPE_PKG::is_class_like},
        {"tagged", &ofs::TYPE_PKG::is_tagged},
        {"vector", &ofs::TYPE_PKG::is_vector},
        {"named_scalar", &ofs::TYPE_PKG::is_named_scalar},
        {"cl_vector", &ofs::TYPE_PKG::is_cl_vector},
    };
    std::string out;
    // Names are joined by single blanks, with none in front of the first. A type for which nothing
    // holds gives an empty text, as MISSING does.
    for (const Predicate& predicate : predicates)
        if ((p.*predicate.test)(id)) out += std::string(out.empty() ? "" : " ") + predicate.name;
    return out;
}

TEST(TypeQueries, PredicatesLookThroughTypedefsQualifiersAndArrays) {
    struct Row {
        std::uint64_t id;
        const char* holding;
        std::uint8_t qualifiers;       // through arrays
        std::uint8_t qualifiers_here;  // not through arrays
    };
    // Arrays are looked through for qualifiers but not for the kind: an array of const int is
    // "array const" and not "integer". The predicates for typedef and qualified see the outermost
    // type only, so a typedef of const int counts as a typedef but not as qualified, though it is
    // const. For const over volatile the bits 1 and 2 add up to 3.
    const Row rows[] = {
        {7, "integer int", 0, 0},
        {CONST_INT, "integer qualified int const", 1, 1},
        {TYPEDEF_OF_CONST_INT, "integer typedef int const", 1, 1},
        {ARRAY_OF_CONST_INT, "array const", 1, 0},
        {TYPEDEF_OF_ARRAY, "typedef array const", 1, 0},
        {CONST_VOLATILE_INT, "integer qualified int const volatile", 3, 3},
        {FAR_UCHAR, "integer qualified uchar near far", 24, 24},
        {PACKED_RESTRICT_DOUBLE, "floating qualified double packed ioport restrict onchip", 0xE4, 0xE4},
        {STRUCT_S, "struct class_like tagged", 0, 0},
        {ENUM_E, "enum tagged", 0, 0},
        {16, "void", 0, 0},
        {15, "floating ldouble", 0, 0},
        {MISSING, "", 0, 0},
    };
    PackageMaker maker;
    describe(maker);
    auto package = maker.make(ofs::OFS_TARGET_151);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.id);
        EXPECT_EQ(holding(*package, row.id), row.holding);
        // The second argument says whether to go on through arrays. For the array of const int, 1
        // reaches the element and gives 1, while 0 stops at the array and gives 0.
        EXPECT_EQ(package->type_qualifiers(row.id, 1), row.qualifiers);
        EXPECT_EQ(package->type_qualifiers(row.id, 0), row.qualifiers_here);
    }
    EXPECT_EQ(package->type_kind(MISSING), ofs::TK_ERROR) << "a type the reader cannot give is not void";
}

TEST(TypeQueries, StripAndQualifiedBase) {
    struct Row {
        std::uint64_t id;
        std::uint64_t typedefs, qualifiers, both, qualified;
    };
    // All ones is the answer for a type that is neither qualified nor a typedef, such as plain
    // int. It differs from the 0 given for a missing type.
    const std::uint64_t none = ~std::uint64_t(0);
    // The single strips stop at the first type of another sort. For the typedef of const int,
    // stripping typedefs gives CONST_INT, stripping qualifiers changes nothing because a typedef
    // is outermost, and only stripping both reaches 7. A missing type is handed back as it is.
    const Row rows[] = {
        {CONST_VOLATILE_INT, CONST_VOLATILE_INT, 7, 7, 7},
        {TYPEDEF_OF_CONST_INT, CONST_INT, TYPEDEF_OF_CONST_INT, 7, 7},
        {CONST_INT, CONST_INT, 7, 7, 7},
        {TYPEDEF_OF_INT, 7, TYPEDEF_OF_INT, 7, 7},
        {7, 7, 7, 7, none},
        {MISSING, MISSING, MISSING, MISSING, 0},
    };
    PackageMaker maker;
    describe(maker);
    auto package = maker.make(ofs::OFS_TARGET_151);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.id);
        EXPECT_EQ(package->strip_typedefs(row.id), row.typedefs);
        EXPECT_EQ(package->strip_qualifiers(row.id), row.qualifiers);
        EXPECT_EQ(package->strip_typedefs_and_qualifiers(row.id), row.both);
        EXPECT_EQ(package->type_qualified(row.id), row.qualified);
    }
}

TEST(TypeQueries, QualifiedBaseLogsForTypesThatAreNotQualified) {
    struct Row {
        std::uint64_t id;
        std::size_t messages;
    };
    // A typedef still yields its base type but logs one message, and a struct, which has no base
    // to give, logs two.
    const Row rows[] = {{CONST_INT, 0}, {TYPEDEF_OF_INT, 1}, {STRUCT_S, 2}};
    PackageMaker maker;
    describe(maker);
    auto package = maker.make(ofs::OFS_TARGET_151);
    for (const Row& row : rows) {
        // The logger is made anew for every row, so messages of an earlier row are not counted.
        ofs_test::CaptureLogger logger;
        package->type_qualified(row.id);
        // Messages are counted by their format string, before the arguments are filled in; the
        // check below looks at the finished text.
        EXPECT_EQ(logger.count_format("TP>> internal error: %s"), row.messages) << std::hex << row.id;
        if (row.messages) {
            EXPECT_TRUE(logger.has_text("TP>> internal error: bad type:  ofs::TYPE::type_qualified()"));
        }
    }
}

TEST(TypeQueries, SizesAndAlignments) {
    struct Row {
        std::uint64_t id;
        std::uint32_t size, alignment;
    };
    // Sizes are in bits. Four ints of 32 make 128, though that array was made with 0 for both
    // values, and its alignment stays 0. Five doubles of 64 make 320, and the alignment of 32
    // comes from the double.
    const Row rows[] = {
        {TYPEDEF_OF_INT, 32, 0},  // a typedef has no alignment of its own
        {CONST_INT, 32, 0},      {ARRAY_OF_CONST_INT, 128, 0},
        {UNSET_ARRAY, 320, 32},                    // worked out from the element (double: 64/32)
        {STRUCT_S, 96, 0},       {ENUM_E, 16, 0},  // the underlying short's size
        {MISSING, 0, 0},
    };
    PackageMaker maker;
    describe(maker);
    auto package = maker.make(ofs::OFS_TARGET_151);
    for (const Row& row : rows) {
        EXPECT_EQ(package->type_size(row.id), row.size) << std::hex << row.id;
        EXPECT_EQ(package->type_alignment(row.id), row.alignment) << std::hex << row.id;
    }
}

TEST(TypeQueries, AnUnsetArraySizeIsWorkedOutOnceAndKept) {
    PackageMaker maker;
    describe(maker);
    auto package = maker.make(ofs::OFS_TARGET_151);
    // Besides checking the kind, this query makes the array the cache's current record, which the
    // next line reads.
    ASSERT_EQ(package->type_kind(UNSET_ARRAY), ofs::TK_ARRAY);
    // Asking for the kind does not work out the size, so the record still holds the mark for not
    // set.
    EXPECT_EQ(package->cache().current_record()->size, 0xFFFFFFFFu);
    EXPECT_EQ(package->type_size(UNSET_ARRAY), 320u);
    package->type_kind(UNSET_ARRAY);
    // The array is looked up once more just before this, so that the current record is its own
    // again. The size is now stored there.
    EXPECT_EQ(package->cache().current_record()->size, 320u);
    package->set_basic_size(14, 8);  // a changed model does not reach a stored size
    // The answer comes from the stored size and not from a new calculation with the element's
    // changed size.
    EXPECT_EQ(package->type_size(UNSET_ARRAY), 320u);
}

TEST(TypeQueries, SelfReferenceAnswersIntAndLogsTheLowBitsOfTheId) {
    // The id needs more than 32 bits. The messages print it with %x, so only its low 32 bits,
    // 0x123, appear in them.
    const std::uint64_t self = 0x500000123ull;
    PackageMaker maker;
    maker.on(self, [self](ofs::TYPE_PKG& p) { p.mk_typedef(self, self, ofs::Cofs_string(), 0); });
    auto package = maker.make(ofs::OFS_TARGET_151);
    ofs_test::CaptureLogger logger;
    // A type that refers to itself has no target to give, so both queries log a message and answer
    // 7, which is int.
    EXPECT_EQ(package->type_pointed_to(self), 7u);
    EXPECT_EQ(package->type_referenced(self), 7u);
    EXPECT_TRUE(logger.has_text("Internal error: type_pointed_to: type 0x123 refers to itself."));
    EXPECT_TRUE(logger.has_text("Internal error: type_referenced: type 0x123 refers to itself."));
    EXPECT_TRUE(logger.has_format("Internal error: type_pointed_to: type 0x%x refers to itself."));
    // Stripping typedefs gives the type itself back instead of int.
    EXPECT_EQ(package->strip_typedefs(self), self);
}

TEST(TypeQueries, FieldQueriesAndTheirDefaults) {
    PackageMaker maker;
    describe(maker);
    maker.on(0x300, [](ofs::TYPE_PKG& p) { p.mk_ptm(0x300, 7, STRUCT_S, 0, 0); });
    maker.on(0x301, [](ofs::TYPE_PKG& p) { p.mk_func(0x301, 14); });
    auto package = maker.make(ofs::OFS_TARGET_151);
    EXPECT_EQ(package->type_ptm_member(0x300), 7u);
    EXPECT_EQ(package->type_ptm_class(0x300), std::uint64_t(STRUCT_S));
    EXPECT_EQ(package->type_size(0x300), 32u);
    EXPECT_EQ(package->type_returned(0x301), 14u);
    EXPECT_EQ(package->type_enum_underlying(ENUM_E), 5u);
    EXPECT_EQ(package->get_num_array_elements(ARRAY_OF_CONST_INT), 4u);
    EXPECT_EQ(package->type_array_element(ARRAY_OF_CONST_INT), std::uint64_t(CONST_INT));
    // This gives the outermost qualifier alone, const, whereas type_qualifiers would join it with
    // the volatile below.
    EXPECT_EQ(package->type_qual_kind(CONST_VOLATILE_INT), ofs::QUAL_CONST);
    // One step only, to the volatile int; type_qualified goes all the way down to the int.
    EXPECT_EQ(package->type_qualified_once(CONST_VOLATILE_INT), std::uint64_t(VOLATILE_INT));
    EXPECT_EQ(package->type_basic_index(7), 7u);
    EXPECT_EQ(package->type_named_scalar_base(7), 0u) << "int is no named scalar";
    EXPECT_TRUE(package->type_typedef_name(STRUCT_S).is_null());
    // Each query has its own neutral answer for a type that cannot be loaded: a none kind, 0,
    // false or a null name.
    const std::uint64_t missing = MISSING;
    EXPECT_EQ(package->type_integer_kind(missing), ofs::IK_NONE);
    EXPECT_EQ(package->type_float_kind(missing), ofs::FK_NONE);
    EXPECT_EQ(package->type_returned(missing), 0u);
    EXPECT_EQ(package->type_pointed_to(missing), 0u);
    EXPECT_EQ(package->get_num_cl_vector_elements(missing), 0u);
    EXPECT_FALSE(package->is_named_scalar_cl_vector(missing));
    EXPECT_TRUE(package->type_name(missing).is_null());
}

// Each chain runs in a cycle of two or three types; every walk must end with
// the answer it gives for a type it cannot follow.
TEST(TypeQueries, CyclesOfAnyLengthEnd) {
    const std::uint64_t a = 0x10A, b = 0x10B, c = 0x10C;
    const std::uint64_t none = ~std::uint64_t(0);
    const std::uint32_t unset = 0xFFFFFFFF;
    // These helpers return callbacks and capture both ids by value, because their arguments are
    // gone by the time a callback runs.
    auto typedef_to = [](std::uint64_t id, std::uint64_t to) {
        return [id, to](ofs::TYPE_PKG& p) { p.mk_typedef(id, to, ofs::Cofs_string(), 0); };
    };
    auto qual_to = [](std::uint64_t id, std::uint64_t to) {
        return [id, to](ofs::TYPE_PKG& p) { p.mk_qual(id, ofs::QUAL_CONST, to); };
    };
    auto array_of = [](std::uint64_t id, std::uint64_t to) {
        // Size and alignment are left unset on purpose, so that asking for them has to go to the
        // element and thus into the cycle.
        return [id, to](ofs::TYPE_PKG& p) { p.mk_array(id, 2, to, 0xFFFFFFFF, 0xFFFFFFFF); };
    };
    using Build = std::function<void(ofs::TYPE_PKG&)>;
    struct Row {
        const char* what;
        Build a_is, b_is, c_is;  // c_is may be empty
        // The expected answers for type a, in the order in which the queries are made below.
        std::uint64_t strip_typedefs, strip_qualifiers, strip_both, qualified;
        std::uint32_t size, alignment;
    };
    // A strip that only meets types it removes comes round to a and gives a back. In the mixed
    // row, stripping typedefs stops at b, which is a qualifier. Sizes end as 0 for typedefs and
    // qualifiers but as unset for arrays. In the last row the alignment is 0, because the element
    // is a typedef and has no alignment of its own.
    const Row rows[] = {
        {"two typedefs", typedef_to(a, b), typedef_to(b, a), nullptr, a, a, a, b, 0, 0},
        {"three typedefs", typedef_to(a, b), typedef_to(b, c), typedef_to(c, a), a, a, a, b, 0, 0},
        {"two qualifiers", qual_to(a, b), qual_to(b, a), nullptr, a, a, a, 0, 0, 0},
        {"typedef, qualifier, typedef", typedef_to(a, b), qual_to(b, c), typedef_to(c, a), b, a, a, 0, 0, 0},
        {"two arrays", array_of(a, b), array_of(b, a), nullptr, a, a, a, none, unset, unset},
        {"three arrays", array_of(a, b), array_of(b, c), array_of(c, a), a, a, a, none, unset, unset},
        {"array of a typedef of a qualified array", array_of(a, b), typedef_to(b, c), qual_to(c, a), a, a, a, none,
         unset, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row gives the ids a, b and c a new meaning, so it needs a maker and a package of
        // its own.
        PackageMaker maker;
        maker.on(a, row.a_is);
        maker.on(b, row.b_is);
        // Rows with two types leave c empty. It must not be registered, since calling an empty
        // std::function throws.
        if (row.c_is) maker.on(c, row.c_is);
        auto package = maker.make(ofs::OFS_TARGET_151);
        EXPECT_EQ(package->strip_typedefs(a), row.strip_typedefs);
        EXPECT_EQ(package->strip_qualifiers(a), row.strip_qualifiers);
        EXPECT_EQ(package->strip_typedefs_and_qualifiers(a), row.strip_both);
        EXPECT_EQ(package->type_qualified(a), row.qualified);
        EXPECT_EQ(package->type_size(a), row.size);
        EXPECT_EQ(package->type_alignment(a), row.alignment);
        // A cycle yields no qualifiers, even when it consists of const types only.
        EXPECT_EQ(package->type_qualifiers(a, 1), 0);
        EXPECT_EQ(package->type_qualifiers(a, 0), 0);
        // Just one name may hold, that of the outermost type. All predicates that would have to
        // see the end of the chain answer false, including those for const and int.
        EXPECT_EQ(holding(*package, a), package->is_typedef(a)     ? "typedef"
                                        : package->is_qualified(a) ? "qualified"
                                                                   : "array");
    }
}

}  // namespace
