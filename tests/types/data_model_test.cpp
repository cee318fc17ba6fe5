// The data model each target magic selects, the pointer rules and the unit
// shifts.
#include "support/capture_logger.h"
#include "type_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using ofs_test::PackageMaker;

// The getters return this value for a basic index no model has written and for an index outside
// the table, so a test can tell an unset row from a real width.
constexpr std::uint32_t k_unset = 0xFFFFFFFFu;
// The basic indexes a known magic writes, in this order.
const int k_written[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18};

// "16x8 32 40" is eight 16s, a 32 and a 40.
std::vector<std::uint32_t> expand(const char* text) {
    // The words are taken in order, so position i of the result belongs to k_written[i]. A word
    // that is not a number makes std::stoul throw and fails the test.
    std::vector<std::uint32_t> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        // A word without an x gives npos here. substr(0, npos) is then the whole word and the
        // count falls back to 1, so "40" adds one 40, while "16x8" splits at position 2 into value
        // 16 and count 8.
        std::size_t x = word.find('x');
        std::uint32_t value = static_cast<std::uint32_t>(std::stoul(word.substr(0, x)));
        std::size_t times = x == std::string::npos ? 1 : std::stoul(word.substr(x + 1));
        out.insert(out.end(), times, value);
    }
    return out;
}

// One setup and the model expected from it. Both strings must expand to 17 numbers, one for each
// entry of k_written in the same order. The last two therefore belong to basic indexes 17 and 18,
// not 16 and 17.
struct ModelRow {
    std::uint32_t magic;
    bool enhanced;
    bool flag3;
    std::uint64_t target_code;
    std::uint32_t shift_a;  // as the exponent of shift_value_up_a(1)
    std::uint32_t shift_b;
    const char* sizes;       // of k_written
    const char* alignments;  // of k_written
};

// Magics whose model depends on a flag appear once per setting. With OFS_TARGET_153, for example,
// basic indexes 9 to 12 are 40 bits wide in the plain model and 64 in the enhanced one, while
// their alignment is 64 in both. For OFS_TARGET_161 it is flag3 that changes the rows, and it also
// takes shift_b from 1 to 0.
const ModelRow k_models[] = {
    {ofs::OFS_TARGET_146, false, false, 100, 1, 1, "16x8 32x7 16 16", "16x8 32x7 16 16"},
    {ofs::OFS_TARGET_147, false, false, 26, 2, 2, "32x14 40 32 32", "32x15 32 32"},
    {ofs::OFS_TARGET_151, false, false, 13, 0, 0, "8x3 16x3 32x4 64 64 32 64 64 32 32", "8x3 16x3 32x11"},
    {ofs::OFS_TARGET_152, false, false, 17, 1, 1, "16x8 32x7 16 16", "16x8 32 32 64 64 32x3 16 16"},
    {ofs::OFS_TARGET_152, true, false, 17, 1, 1, "16x8 32 32 64 64 32x3 16 16", "16x8 32 32 64 64 32x3 16 16"},
    {ofs::OFS_TARGET_153, false, false, 31, 0, 0, "8x4 16 16 32 32 40x4 32 64 64 32 32",
     "8x4 16 16 32 32 64x4 32 64 64 32 32"},
    {ofs::OFS_TARGET_153, true, false, 31, 0, 0, "8x4 16 16 32 32 64x4 32 64 64 32 32",
     "8x4 16 16 32 32 64x4 32 64 64 32 32"},
    {ofs::OFS_TARGET_401, false, false, 31, 0, 0, "8x4 16 16 32 32 40x4 32 64 64 32 32",
     "8x4 16 16 32 32 64x4 32 64 64 32 32"},
    {ofs::OFS_TARGET_401, true, false, 31, 0, 0, "8x4 16 16 32 32 64x4 32 64 64 32 32",
     "8x4 16 16 32 32 64x4 32 64 64 32 32"},
    {ofs::OFS_TARGET_156, false, false, 35, 0, 1, "16x8 32x7 16 16", "16x8 32 32 64 64 32x3 16 16"},
    {ofs::OFS_TARGET_156, true, false, 35, 0, 1, "16x8 32 32 64 64 32x3 16 16", "16x8 32 32 64 64 32x3 16 16"},
    {ofs::OFS_TARGET_157, false, false, 12, 1, 1, "16x8 32 32 64 64 32 32 64 16 32", "16x8 32x7 16 32"},
    {ofs::OFS_TARGET_160, false, false, 16, 0, 0, "8x4 16x4 32x7 16 32", "8x4 16x4 16x7 16 16"},
    {ofs::OFS_TARGET_161, false, false, 35, 0, 1, "16x8 32 32 64 64 32x3 16 16", "16x8 32x7 16 16"},
    {ofs::OFS_TARGET_161, false, true, 35, 0, 0, "8x3 16x5 32 32 64 64 32x3 32 32", "8x3 16x5 32x7 32 32"},
    {ofs::OFS_TARGET_162, false, false, 31, 0, 0, "8x4 16 16 32 32 40x4 32 64 64 32 32",
     "8x4 16 16 32 32 64x4 32 64 64 16 16"},
    {ofs::OFS_TARGET_162, true, false, 31, 0, 0, "8x4 16 16 32 32 64x4 32 64 64 32 32",
     "8x4 16 16 32 32 64x4 32 64 64 16 16"},
    {ofs::OFS_TARGET_397, false, false, 100, 0, 0, "16x8 32x5 64 64 16 16", "16x8 32x5 64 64 16 16"},
    {ofs::OFS_TARGET_400, false, false, 40, 0, 0, "8x3 16x3 32x4 64 64 32 64 64 32 32", "8x3 16x3 32x11"},
    {ofs::OFS_TARGET_51222, false, false, 14, 0, 0, "16 8 8 16x5 32x4 24 32 64 16 16",
     "16 8 8 16x5 32x4 24 32 64 16 16"},
};

TEST(DataModel, EveryKnownMagicFillsItsRows) {
    for (const ModelRow& row : k_models) {
        SCOPED_TRACE(testing::Message() << "magic " << row.magic << (row.enhanced ? " enhanced" : "")
                                        << (row.flag3 ? " flag3" : ""));
        PackageMaker maker;
        // The third argument is file flag 1, which stays false here because the pointer test
        // covers it. The fourth is flag3.
        auto package = maker.make(row.magic, row.enhanced, false, row.flag3);
        const std::vector<std::uint32_t> sizes = expand(row.sizes);
        const std::vector<std::uint32_t> alignments = expand(row.alignments);
        // These are assertions, not expectations, because the loop below indexes both lists up to
        // 16. A miscounted row has to end the test before it reads past a vector.
        ASSERT_EQ(sizes.size(), 17u);
        ASSERT_EQ(alignments.size(), 17u);
        EXPECT_EQ(package->get_target_code().get_value(), row.target_code);
        EXPECT_EQ(package->shift_value_up_a(1), std::uint64_t(1) << row.shift_a);
        EXPECT_EQ(package->shift_value_up_b(1), 1u << row.shift_b);
        // Size and width are both checked against the same list, since a known magic writes equal
        // values to the two columns. The field2 column is written as 0, unlike the all-ones value
        // of an unwritten row.
        for (int i = 0; i < 17; ++i) {
            const int index = k_written[i];
            EXPECT_EQ(package->get_basic_size(index), sizes[i]) << "size of row " << index;
            EXPECT_EQ(package->get_basic_width(index), sizes[i]) << "width of row " << index;
            EXPECT_EQ(package->get_basic_alignment(index), alignments[i]) << "alignment of row " << index;
            EXPECT_EQ(package->get_basic_field2(index), 0u) << "field2 of row " << index;
        }
        // These ten indexes and the 17 of k_written make up the whole table, 0 to 26. A model that
        // starts to write one of them needs a change in both lists.
        for (int index : {0, 16, 19, 20, 21, 22, 23, 24, 25, 26}) {
            EXPECT_EQ(package->get_basic_size(index), k_unset) << "row " << index;
            EXPECT_EQ(package->get_basic_width(index), k_unset) << "row " << index;
        }
        // Element 16 of the lists is the entry for basic index 18, the last one in k_written.
        EXPECT_EQ(package->get_basic18_size(), sizes[16]);
        EXPECT_EQ(package->get_basic18_alignment(), alignments[16]);
        // Basic types take their row's values when first built.
        EXPECT_EQ(package->type_size(7), sizes[6]);
        EXPECT_EQ(package->type_alignment(7), alignments[6]);
        EXPECT_EQ(package->basic_type_id(19), 0u) << "no vector type without a width";
    }
}

// With no model chosen, every value keeps its initial state. The target code is all ones in 64
// bits, the rows are unset, and the shifts are by 0, so 3 comes back as 3. Types and pointers
// built from such rows report the unset size as well, not a default.
TEST(DataModel, UnknownMagicIsLoggedAndLeavesTheModelUnset) {
    ofs_test::CaptureLogger logger;
    PackageMaker maker;
    auto package = maker.make(1);
    EXPECT_TRUE(logger.has_text("Error: unknown magic value: 0x1"));
    EXPECT_EQ(package->get_target_code().get_value(), ~std::uint64_t(0));
    for (int index = 0; index < 27; ++index) EXPECT_EQ(package->get_basic_size(index), k_unset) << index;
    EXPECT_EQ(package->shift_value_up_a(3), 3u);
    EXPECT_EQ(package->type_size(7), k_unset);
    EXPECT_EQ(package->get_pointer_size(7), k_unset);
}

// Pointer sizes and alignments by target, pointee and file flag 1.
TEST(DataModel, PointerRulesFollowTheWidePointerFlags) {
    // The last column is what get_function_pointer_size() gives. It takes no pointee, so it is the
    // same in all rows that share a magic and flag1.
    struct Row {
        std::uint32_t magic;
        bool flag1;
        const char* pointee;  // "int", "function" or "far int"
        std::uint32_t size;
        std::uint32_t alignment;
        std::uint32_t function_pointer_size;
    };
    // OFS_TARGET_156 and OFS_TARGET_157 widen pointers to functions and to far types, and align
    // these to 32 although they are 23 or 22 bits wide. OFS_TARGET_160 widens just the function
    // pointee, and only with flag1 set, yet get_function_pointer_size() answers 20 either way. The
    // OFS_TARGET_146 row shows that far alone changes nothing there.
    const Row rows[] = {
        {ofs::OFS_TARGET_156, false, "function", 23, 32, 23}, {ofs::OFS_TARGET_156, false, "int", 16, 16, 23},
        {ofs::OFS_TARGET_156, false, "far int", 23, 32, 23},  {ofs::OFS_TARGET_157, false, "function", 22, 32, 22},
        {ofs::OFS_TARGET_157, false, "int", 16, 16, 22},      {ofs::OFS_TARGET_157, false, "far int", 22, 32, 22},
        {ofs::OFS_TARGET_160, true, "function", 20, 16, 20},  {ofs::OFS_TARGET_160, false, "function", 16, 16, 20},
        {ofs::OFS_TARGET_160, true, "int", 16, 16, 20},       {ofs::OFS_TARGET_151, false, "function", 32, 32, 32},
        {ofs::OFS_TARGET_146, false, "far int", 16, 16, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.magic << " " << row.pointee << " flag1=" << row.flag1);
        PackageMaker maker;
        // The rules depend on what the pointee is, so the reader must be able to build it when the
        // package asks. Id 0x100 becomes a function returning basic type 7, and 0x101 a
        // far-qualified type 7.
        maker.reader.types[0x100] = [](ofs::TYPE_PKG& p) {
            p.mk_func(0x100, 7);
            return true;
        };
        maker.reader.types[0x101] = [](ofs::TYPE_PKG& p) {
            p.mk_qual(0x101, ofs::QUAL_FAR, 7);
            return true;
        };
        auto package = maker.make(row.magic, false, row.flag1);
        const std::string pointee = row.pointee;
        const std::uint64_t id = pointee == "int" ? 7 : pointee == "function" ? 0x100 : 0x101;
        EXPECT_EQ(package->get_pointer_size(id), row.size);
        EXPECT_EQ(package->get_pointer_alignment(id), row.alignment);
        EXPECT_EQ(package->get_function_pointer_size(), row.function_pointer_size);
        // A pointer built with size and alignment 0 takes the same rules.
        package->mk_ptr(0x200, id, 0, 0, 0);
        EXPECT_EQ(package->type_size(0x200), row.size);
        EXPECT_EQ(package->type_alignment(0x200), row.alignment);
    }
}

TEST(DataModel, UnitShiftsKeepTheirWidths) {
    struct Row {
        std::uint32_t magic;
        std::uint64_t up_a_of_3, down_a_of_12;
        std::uint32_t up_b_of_top_bit;
    };
    // OFS_TARGET_147 shifts by 2: 3 goes up to 12 and 12 comes down to 3. OFS_TARGET_151 shifts by
    // 0 and OFS_TARGET_146 by 1. The last column shows that the b shift works in 32 bits, because
    // the top bit is lost when shifted by 1 or more instead of moving to bit 32.
    const Row rows[] = {
        {ofs::OFS_TARGET_147, 12, 3, 0}, {ofs::OFS_TARGET_151, 3, 12, 0x80000000u}, {ofs::OFS_TARGET_146, 6, 6, 0}};
    for (const Row& row : rows) {
        PackageMaker maker;
        auto package = maker.make(row.magic);
        EXPECT_EQ(package->shift_value_up_a(3), row.up_a_of_3) << row.magic;
        EXPECT_EQ(package->shift_value_down_a(12), row.down_a_of_12) << row.magic;
        EXPECT_EQ(package->shift_address_up_a(3).get_value(), row.up_a_of_3) << row.magic;
        EXPECT_EQ(package->shift_address_down_a(12).get_value(), row.down_a_of_12) << row.magic;
        EXPECT_EQ(package->shift_value_up_b(0x80000000u), row.up_b_of_top_bit) << row.magic;
    }
}

TEST(DataModel, SettersChangeLaterBasicTypesOnly) {
    PackageMaker maker;
    auto package = maker.make(ofs::OFS_TARGET_151);
    // This first query is what fixes type 5 at 16. Its row is set to 99 afterwards without effect,
    // while type 6 is first asked for after its row became 77 and so reports 77.
    EXPECT_EQ(package->type_size(5), 16u);  // built now, copies its row
    package->set_basic_size(5, 99);
    package->set_basic_size(6, 77);
    package->set_basic_width(19, 128);
    package->set_basic_field2(4, 3);
    EXPECT_EQ(package->type_size(5), 16u);
    EXPECT_EQ(package->type_size(6), 77u);
    // Giving row 19 a width is enough to make the vector type available under its own index as id.
    EXPECT_EQ(package->basic_type_id(19), 19u);
    EXPECT_EQ(package->type_kind(19), ofs::TK_VECTOR);
    EXPECT_EQ(package->get_basic_field2(4), 3u);
    // A second model overwrites only what its own rows name.
    package->set_data_model(147);
    // The rows of 147 cover index 6, so the 77 is replaced by 32. They do not name index 19, so
    // the width of 128 set by hand survives.
    EXPECT_EQ(package->get_basic_size(6), 32u);
    EXPECT_EQ(package->get_basic_width(19), 128u);
    EXPECT_EQ(package->get_target_code().get_value(), 26u);
}

// Basic indexes come from the plug-in: outside the table they change
// nothing and get the neutral answer.
TEST(DataModel, BasicIndexesOutsideTheTableAreRefused) {
    PackageMaker maker;
    auto package = maker.make(ofs::OFS_TARGET_151);
    // The last valid index is 26, so 27 and -1 are the nearest values on either side. The far ones
    // would land well away from the table if they were used unchecked.
    for (int index : {-1, 27, 28, 1000, -100000}) {
        package->set_basic_size(index, 5);
        package->set_basic_width(index, 5);
        package->set_basic_alignment(index, 5);
        package->set_basic_field2(index, 5);
        EXPECT_EQ(package->get_basic_size(index), k_unset) << index;
        EXPECT_EQ(package->get_basic_width(index), k_unset) << index;
        EXPECT_EQ(package->get_basic_alignment(index), k_unset) << index;
        EXPECT_EQ(package->get_basic_field2(index), k_unset) << index;
        EXPECT_EQ(package->basic_type_id(index), 0u) << index;
        package->mk_basic_type(index == 27 ? 28 : index, 0x500, ofs::Cofs_string());
        // The call above gets 28 in place of 27. A refused index must not leave a type behind
        // under the id that was passed with it.
        EXPECT_FALSE(package->cache().holds(0x500)) << index;
    }
    package->mk_basic_type_by_index(1000);
    EXPECT_FALSE(package->cache().holds(1000));
    // A valid row still holds its model value after all the refused writes.
    EXPECT_EQ(package->get_basic_size(7), 32u);
}

}  // namespace
