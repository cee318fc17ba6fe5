// The type cache: basic types built without the reader, loading through the
// reader, substitution of another record, eviction and reuse at 10000
// records, and re-entrant loads.
#include "support/capture_logger.h"
#include "type_test_support.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

using ofs_test::PackageMaker;

TEST(TypeCache, BasicIdsAreBuiltWithoutTheReader) {
    struct Row {
        std::uint64_t id;
        std::uint32_t kind, integer_kind, float_kind;
        const char* name;
        std::uint32_t size;
    };
    const Row rows[] = {
        // The error type is named "unknown", as every type of that kind.
        {0, ofs::TK_ERROR, ofs::IK_NONE, ofs::FK_NONE, "unknown", 0},
        {1, ofs::TK_INTEGER, ofs::IK_BOOL, ofs::FK_NONE, "bool", 8},
        {3, ofs::TK_INTEGER, ofs::IK_UNSIGNED_CHAR, ofs::FK_NONE, "unsigned char", 8},
        {7, ofs::TK_INTEGER, ofs::IK_INT, ofs::FK_NONE, "int", 32},
        {12, ofs::TK_INTEGER, ofs::IK_UNSIGNED_LONG_LONG, ofs::FK_NONE, "unsigned long long", 64},
        {14, ofs::TK_FLOAT, ofs::IK_NONE, ofs::FK_DOUBLE, "double", 64},
        {16, ofs::TK_VOID, ofs::IK_NONE, ofs::FK_NONE, "void", 0xFFFFFFFF},
        {17, ofs::TK_VOID, ofs::IK_NONE, ofs::FK_NONE, "voidptr", 32},
        {18, ofs::TK_REFERENCE, ofs::IK_NONE, ofs::FK_NONE, "unknown", 32},
        {22, ofs::TK_NAMED_SCALAR, ofs::IK_INT, ofs::FK_NONE, "unknown", 0xFFFFFFFF},
        {25, ofs::TK_NAMED_SCALAR, ofs::IK_NONE, ofs::FK_FLOAT, "unknown", 0xFFFFFFFF},
        // Without a width for the vector row, id 19 is the error type.
        {19, ofs::TK_ERROR, ofs::IK_NONE, ofs::FK_NONE, "unknown", 0},
    };
    PackageMaker maker;
    auto package = maker.make(ofs::OFS_TARGET_151);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(package->type_kind(row.id), row.kind);
        EXPECT_EQ(package->type_integer_kind(row.id), row.integer_kind);
        EXPECT_EQ(package->type_float_kind(row.id), row.float_kind);
        EXPECT_EQ(package->type_size(row.id), row.size);
        const char* name = package->type_name(row.id).c_str();
        EXPECT_STREQ(name ? name : "(null)", row.name);
        EXPECT_TRUE(package->is_basic_id(row.id));
        EXPECT_EQ(package->basic_index_of_id(row.id), row.id);
    }
    EXPECT_EQ(package->type_pointed_to(17), 16u) << "voidptr refers to void";
    EXPECT_TRUE(maker.reader.loads.empty()) << "the reader was asked for a basic type";
    EXPECT_FALSE(package->is_basic_id(27));
    EXPECT_EQ(package->basic_index_of_id(27), 0u);
}

TEST(TypeCache, ReaderAnswersDecideWhatAnIdMeans) {
    struct Row {
        const char* what;
        std::function<bool(ofs::TYPE_PKG&)> load;
        std::uint32_t kind;
        std::uint32_t size;
    };
    PackageMaker maker;
    const ofs::Cofs_string s_name;
    const Row rows[] = {
        {"builds the id",
         [](ofs::TYPE_PKG& p) {
             p.mk_struct(0x100, ofs::Cofs_string(), 64, 0);
             return true;
         },
         ofs::TK_STRUCT, 64},
        {"builds another id",
         [](ofs::TYPE_PKG& p) {
             p.mk_union(0x201, ofs::Cofs_string(), 24, 0);
             return true;
         },
         ofs::TK_UNION, 24},
        {"builds, then answers false",
         [](ofs::TYPE_PKG& p) {
             p.mk_class(0x100, ofs::Cofs_string(), 8, 0);
             return false;
         },
         ofs::TK_CLASS, 8},
        {"answers false", [](ofs::TYPE_PKG&) { return false; }, ofs::TK_ERROR, 0},
        {"builds another, answers false",
         [](ofs::TYPE_PKG& p) {
             p.mk_union(0x202, ofs::Cofs_string(), 24, 0);
             return false;
         },
         ofs::TK_ERROR, 0},
        // True without building: the type fetched last answers (here int).
        {"answers true only", [](ofs::TYPE_PKG&) { return true; }, ofs::TK_INTEGER, 32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto package = maker.make(ofs::OFS_TARGET_151);
        EXPECT_EQ(package->type_size(7), 32u);  // int is current
        maker.reader.types[0x100] = row.load;
        EXPECT_EQ(package->type_kind(0x100), row.kind);
        EXPECT_EQ(package->type_size(0x100), row.size);
        EXPECT_EQ(package->is_struct(0x100), row.kind == ofs::TK_STRUCT);
    }
}

TEST(TypeCache, AFetchFailsWhileNothingWasEverCurrent) {
    PackageMaker maker;
    auto package = maker.make(ofs::OFS_TARGET_151);
    maker.reader.types[0x100] = [](ofs::TYPE_PKG&) { return true; };
    EXPECT_EQ(package->type_kind(0x100), ofs::TK_ERROR);
    EXPECT_EQ(package->cache().current_record(), nullptr);
}

TEST(TypeCache, TheOldestRecordIsReusedAndItsTypeLoadsAgain) {
    PackageMaker maker;
    maker.reader.any = [](ofs::TYPE_PKG& p, std::uint64_t id) {
        p.mk_struct(id, ofs::Cofs_string(), static_cast<int>(id & 0xFFFF), 0);
        return true;
    };
    auto package = maker.make(ofs::OFS_TARGET_151);
    const std::uint64_t first = 0x10000;
    for (std::uint64_t i = 0; i < 10000; ++i) ASSERT_EQ(package->type_kind(first + i), ofs::TK_STRUCT);
    EXPECT_EQ(package->cache().size(), 10000u);
    const ofs::Csingle_type* oldest = nullptr;
    package->cache().for_each_in_order_of_use([&](std::uint64_t, ofs::Csingle_type* r) {
        if (!oldest) oldest = r;
    });
    // The 10001st type takes the oldest record.
    EXPECT_EQ(package->type_size(first + 10000), 10000u);
    EXPECT_EQ(package->cache().size(), 10000u);
    EXPECT_FALSE(package->cache().holds(first));
    EXPECT_TRUE(package->cache().holds(first + 1));
    EXPECT_EQ(package->cache().current_record(), oldest) << "the record was reused, not reallocated";
    EXPECT_EQ(maker.reader.loads_of(first), 1u);
    EXPECT_EQ(package->type_size(first), 0u);
    EXPECT_EQ(maker.reader.loads_of(first), 2u) << "the evicted type loads anew";
    EXPECT_FALSE(package->cache().holds(first + 1)) << "now the next oldest went";
}

TEST(TypeCache, AQueryOnTheCurrentTypeAsksNothingAndKeepsTheOrder) {
    PackageMaker maker;
    maker.reader.any = [](ofs::TYPE_PKG& p, std::uint64_t id) {
        p.mk_struct(id, ofs::Cofs_string(), 8, 0);
        return true;
    };
    auto package = maker.make(ofs::OFS_TARGET_151);
    for (std::uint64_t id = 0x100; id < 0x110; ++id) package->type_kind(id);
    package->type_kind(0x105);
    auto order = [&] {
        std::vector<std::uint64_t> ids;
        package->cache().for_each_in_order_of_use([&](std::uint64_t id, ofs::Csingle_type*) { ids.push_back(id); });
        return ids;
    };
    const std::vector<std::uint64_t> before = order();
    const std::size_t loads = maker.reader.loads.size();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(package->type_kind(0x105), ofs::TK_STRUCT);
        EXPECT_EQ(package->type_size(0x105), 8u);
    }
    EXPECT_EQ(order(), before);
    EXPECT_EQ(maker.reader.loads.size(), loads);
}

// A reader that asks, while it loads a type, for that very type gets the
// default answers instead of an endless recursion.
TEST(TypeCache, ARecursiveAskForTheTypeBeingLoadedFails) {
    PackageMaker maker;
    std::vector<std::uint32_t> inner_kinds;
    maker.reader.types[0x100] = [&](ofs::TYPE_PKG& p) {
        inner_kinds.push_back(p.type_kind(0x100));
        inner_kinds.push_back(p.is_struct(0x100) ? 1u : 0u);
        inner_kinds.push_back(p.type_size(0x100));
        p.mk_struct(0x100, ofs::Cofs_string(), 16, 0);
        return true;
    };
    // Two types that each ask for the other while loading.
    maker.reader.types[0x200] = [](ofs::TYPE_PKG& p) {
        p.mk_array(0x200, 2, 0x201, 0, 0);
        return true;
    };
    maker.reader.types[0x201] = [](ofs::TYPE_PKG& p) {
        p.mk_array(0x201, 3, 0x200, 0, 0);
        return true;
    };
    auto package = maker.make(ofs::OFS_TARGET_151);
    EXPECT_EQ(package->type_kind(0x100), ofs::TK_STRUCT);
    EXPECT_EQ(inner_kinds, (std::vector<std::uint32_t>{ofs::TK_ERROR, 0, 0}));
    EXPECT_EQ(package->type_kind(0x200), ofs::TK_ARRAY);
    EXPECT_EQ(package->type_kind(0x201), ofs::TK_ARRAY);
    EXPECT_EQ(maker.reader.loads_of(0x200), 1u);
}

// Each load asks for the next type before building its own: the nesting
// stops at a bound, the types deepest down get default answers.
TEST(TypeCache, LoadsNestedWithoutEndStop) {
    PackageMaker maker;
    maker.reader.any = [](ofs::TYPE_PKG& p, std::uint64_t id) {
        p.mk_array(id, 2, id + 1, 0, 0);
        return true;
    };
    auto package = maker.make(ofs::OFS_TARGET_151);
    EXPECT_EQ(package->type_kind(0x1000), ofs::TK_ARRAY);
    EXPECT_EQ(maker.reader.loads.size(), ofs::ofs_type_cache::k_max_nested_loads);
    EXPECT_EQ(package->type_size(0x1000), 0u) << "the innermost element could not be had";
}

// With a full cache, a nested fetch can take the very record an operation
// works on: the array's size must land in the array's own record.
TEST(TypeCache, ArraySizeLandsInTheArrayAfterTheCacheTurnedOver) {
    PackageMaker maker;
    const std::uint64_t chain = 0x100000;
    const std::uint64_t length = 10005;
    maker.reader.types[0x50] = [&](ofs::TYPE_PKG& p) {
        p.mk_array(0x50, 3, chain, 0xFFFFFFFF, 0xFFFFFFFF);
        return true;
    };
    // A chain of typedefs longer than the cache, ending at int.
    maker.reader.any = [&](ofs::TYPE_PKG& p, std::uint64_t id) {
        if (id < chain || id >= chain + length) return false;
        p.mk_typedef(id, id + 1 == chain + length ? 7 : id + 1, ofs::Cofs_string(), 0);
        return true;
    };
    auto package = maker.make(ofs::OFS_TARGET_151);
    EXPECT_EQ(package->type_size(0x50), 96u);
    std::size_t sized_typedefs = 0;
    package->cache().for_each_in_order_of_use(
        [&](std::uint64_t, ofs::Csingle_type* r) { sized_typedefs += r->kind == ofs::TK_TYPEDEF && r->size != 0; });
    EXPECT_EQ(sized_typedefs, 0u) << "the array's size went into another type's record";
    EXPECT_EQ(package->type_kind(0x50), ofs::TK_ARRAY);
    // The typedefs whose records the walk reused still are typedefs.
    for (std::uint64_t id = chain + length - 10; id < chain + length; ++id)
        EXPECT_EQ(package->type_kind(id), ofs::TK_TYPEDEF) << std::hex << id;
    EXPECT_EQ(package->type_size(0x50), 96u);
    // The element's own alignment: a typedef has none of its own.
    EXPECT_EQ(package->type_alignment(0x50), 0u);
}

// An allocation that fails inside a load (here thrown by the reader, as a
// constructor's would be) ends the operation with its default result.
TEST(TypeCache, NoExceptionLeavesAnOperation) {
    PackageMaker maker;
    bool fail = true;
    maker.reader.types[0x100] = [&](ofs::TYPE_PKG& p) {
        if (fail) throw std::bad_alloc();
        p.mk_struct(0x100, ofs::Cofs_string(), 8, 0);
        return true;
    };
    auto package = maker.make(ofs::OFS_TARGET_151);
    ofs_test::CaptureLogger logger;
    EXPECT_NO_THROW(EXPECT_EQ(package->type_kind(0x100), ofs::TK_ERROR));
    EXPECT_NO_THROW(EXPECT_EQ(package->type_size(0x100), 0u));
    EXPECT_NO_THROW(EXPECT_FALSE(package->is_struct(0x100)));
    EXPECT_NO_THROW(package->mk_ptr(0x101, 0x100, 0, 0, 0));
    EXPECT_TRUE(logger.has_text("Internal error: type_kind failed: std::bad_alloc"));
    fail = false;
    EXPECT_EQ(package->type_kind(0x100), ofs::TK_STRUCT) << "the failed load left nothing behind";
}

}  // namespace
