// The type index: registrations without records, the hand-over to the
// reader before it exists, incomplete-type resolution and built names.
#include "type_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ofs_test::PackageMaker;

// Until finalize_type_index has run, counts and ids come from the reader, which here answers
// 0x9000 plus the index for global types and 0xA000 plus the index for typedefs. Index 3 therefore
// gives 0x9003, and -1 gives 0x8FFF, since no range check is made on the way.
TEST(TypeIndex, BeforeTheIndexExistsTheReaderAnswers) {
    PackageMaker maker;
    maker.reader.reader_global_count = 5;
    maker.reader.reader_typedef_count = 2;
    auto package = maker.make(ofs::OFS_TARGET_151);
    EXPECT_EQ(package->get_num_global_types(), 5u);
    EXPECT_EQ(package->get_global_type(3), 0x9003u);
    EXPECT_EQ(package->get_global_type(-1), 0x9000u - 1) << "the index goes to the reader unchanged";
    EXPECT_EQ(package->get_num_typedefs(), 2u);
    EXPECT_EQ(package->get_typedef(1), 0xA001u);
    EXPECT_TRUE(package->get_global_type_name(0).is_null()) << "names are not handed over";
    EXPECT_TRUE(package->get_typedef_name(0).is_null());
}

TEST(TypeIndex, FinalisedIndexListsGlobalTypesAndTypedefsByIdOrder) {
    PackageMaker maker;
    // The reader's count differs from the four types registered below, so an answer of 99 would
    // show that the reader was still being asked after finalising.
    maker.reader.reader_global_count = 99;
    auto package = maker.make(ofs::OFS_TARGET_151);
    ofs::OFSTypePkgImpl& p = *package;
    // The last argument, 1, enters the type in the index and builds no record. The ids arrive out
    // of order, and typedefs are mixed with the others; finalising sorts them into two lists.
    p.mk_struct(0x300, maker.name("S"), 8, 1);
    p.mk_typedef(0x150, 7, maker.name("T1"), 1);
    p.mk_enum(0x200, maker.name("E"), 7, 1);
    p.mk_union(0x100, maker.name("U"), 4, 1);
    p.mk_typedef(0x120, 7, maker.name("T0"), 1);
    p.mk_class(0x400, maker.name("C"), 0, 1);
    EXPECT_FALSE(p.cache().holds(0x300)) << "index-only builds no record";
    p.finalize_type_index();
    // A second call rebuilds, not appends.
    p.finalize_type_index();
    const std::vector<std::uint64_t> globals = {0x100, 0x200, 0x300, 0x400};
    const std::vector<std::string> global_names = {"U", "E", "S", "C"};
    ASSERT_EQ(p.get_num_global_types(), globals.size());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.get_global_type(i), globals[static_cast<std::size_t>(i)]) << i;
        EXPECT_STREQ(p.get_global_type_name(i).c_str(), global_names[static_cast<std::size_t>(i)].c_str()) << i;
    }
    ASSERT_EQ(p.get_num_typedefs(), 2u);
    EXPECT_EQ(p.get_typedef(0), 0x120u);
    EXPECT_EQ(p.get_typedef(1), 0x150u);
    EXPECT_STREQ(p.get_typedef_name(1).c_str(), "T1");
    // Once the index exists, an index below 0 or at or past the count (4 here) yields 0 and a null
    // name instead of going to the reader.
    for (int i : {-1, 4, 1000}) {
        EXPECT_EQ(p.get_global_type(i), 0u) << i;
        EXPECT_TRUE(p.get_global_type_name(i).is_null()) << i;
    }
    EXPECT_EQ(p.get_typedef(2), 0u);
    // Names come from the index without loading a record.
    EXPECT_STREQ(p.type_name(0x300).c_str(), "S");
    EXPECT_STREQ(p.type_name(0x150).c_str(), "T1");
    EXPECT_TRUE(maker.reader.loads.empty());
}

// A complete type must match in both name and kind. From 0x500 the search passes over 0x510, which
// is incomplete itself, and 0x520, which is a union, and ends at 0x530.
TEST(TypeIndex, IncompleteTypesResolveToACompleteOneOfTheSameName) {
    struct Row {
        std::uint64_t id;
        bool incomplete;
        std::uint64_t complete;
    };
    PackageMaker maker;
    auto package = maker.make(ofs::OFS_TARGET_151);
    ofs::OFSTypePkgImpl& p = *package;
    const ofs::Cofs_string s = maker.name("S");
    const ofs::Cofs_string e = maker.name("E");
    p.mk_struct(0x500, s, 0, 1);   // declared only
    p.mk_struct(0x510, s, 0, 1);   // declared only
    p.mk_union(0x520, s, 16, 1);   // same name, other kind
    p.mk_struct(0x530, s, 32, 1);  // the definition
    p.mk_enum(0x600, e, 0, 1);     // underlying 0: incomplete
    p.mk_enum(0x610, e, 4, 1);
    p.mk_class(0x700, maker.name("Lonely"), 0, 1);
    p.mk_typedef(0x800, 0, maker.name("S"), 1);  // a typedef is never incomplete
    p.finalize_type_index();
    // Where there is nothing better to offer, the id itself comes back, never 0. That holds for a
    // complete type, for 0x700 with no namesake, and for 0x999, which was never registered and
    // does not count as incomplete.
    const Row rows[] = {
        {0x500, true, 0x530},  {0x510, true, 0x530}, {0x530, false, 0x530}, {0x520, false, 0x520}, {0x600, true, 0x610},
        {0x610, false, 0x610}, {0x700, true, 0x700}, {0x800, false, 0x800}, {0x999, false, 0x999},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(p.is_incomplete_type(row.id), row.incomplete) << std::hex << row.id;
        EXPECT_EQ(p.find_complete_type(row.id), row.complete) << std::hex << row.id;
    }
}

TEST(TypeIndex, WithoutFinalisingNothingResolves) {
    PackageMaker maker;
    auto package = maker.make(ofs::OFS_TARGET_151);
    package->mk_struct(0x500, maker.name("S"), 0, 1);
    package->mk_struct(0x530, maker.name("S"), 32, 1);
    // After finalising, such a pair would resolve to 0x530; before it, the id comes back
    // unchanged.
    EXPECT_EQ(package->find_complete_type(0x500), 0x500u);
}

TEST(TypeIndex, MarkedNamesAreBuiltFromTheTypeWhenFinalised) {
    PackageMaker maker;
    maker.on(0x300, [&](ofs::TYPE_PKG& p) { p.mk_struct(0x300, maker.name("Built"), 8, 0); });
    auto package = maker.make(ofs::OFS_TARGET_151);
    ofs::OFSTypePkgImpl& p = *package;
    // The index and the loaded record carry different names, so the result tells which one was
    // used: marking lets "Built" replace "Listed".
    p.mk_struct(0x300, maker.name("Listed"), 8, 1);
    p.mk_struct(0x301, maker.name("Missing"), 8, 1);
    p.mark_name_from_type(0x300);
    p.mark_name_from_type(0x300);
    // No loader exists for 0x301. The failed fetch leaves its name null; the registered name
    // "Missing" is not kept as a fallback.
    p.mark_name_from_type(0x301);
    p.finalize_type_index();
    EXPECT_STREQ(p.get_global_type_name(0).c_str(), "Built");
    EXPECT_TRUE(p.get_global_type_name(1).is_null()) << "a type that cannot be fetched has no name";
    // Marking 0x300 twice still costs a single load.
    EXPECT_EQ(maker.reader.loads_of(0x300), 1u);
    EXPECT_STREQ(p.type_name(0x300).c_str(), "Built");
    EXPECT_EQ(maker.reader.loads_of(0x300), 1u) << "named from the index, not loaded again";
}

// Finalising names every marked type in one call: each gets the work of a
// whole operation, however many there are.
TEST(TypeIndex, EveryMarkedNameIsBuiltHoweverManyThereAre) {
    // Pointer 0x100000 points to the struct 150000 ids further on, 0x1249F0, and so on for the
    // rest. With a target of its own for each pointer, the types to load far outnumber the 10000
    // records the cache holds, so names must outlive the records they came from.
    const std::uint64_t pointers = 0x100000, count = 150000;
    PackageMaker maker;
    maker.reader.any = [&maker](ofs::TYPE_PKG& p, std::uint64_t id) {
        if (id < pointers || id >= pointers + 2 * count) return false;
        if (id < pointers + count)
            p.mk_ptr(id, id + count, 32, 32, 0);  // two loads for each name
        else
            p.mk_struct(id, maker.name("Target"), 8, 0);
        return true;
    };
    auto package = maker.make(ofs::OFS_TARGET_151);
    // The entries are registered with a null name, so any name found later was built from the
    // loaded pointer type.
    for (std::uint64_t id = pointers; id < pointers + count; ++id) {
        package->mk_typedef(id, 0, ofs::Cofs_string(), 1);
        package->mark_name_from_type(id);
    }
    package->finalize_type_index();
    ASSERT_EQ(package->get_num_typedefs(), count);
    // The samples include index 149999, the last one, where a limit shared by the whole call would
    // show first.
    for (int i : {0, 1, static_cast<int>(count / 2), static_cast<int>(count) - 1}) {
        const ofs::Cofs_string name = package->get_typedef_name(i);
        ASSERT_FALSE(name.is_null()) << i;
        EXPECT_STREQ(name.c_str(), "Target*") << i;
    }
}

}  // namespace
