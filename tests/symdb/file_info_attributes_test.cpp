// Construction, reset and the file-wide attributes of the file info.
#include "symdb/file_info_test_support.h"

#include "symdb/symbol_manager.h"

#include <gtest/gtest.h>

namespace {

using ofs_test::FileInfoTest;

// The file info's answer for an address or value it does not have.
constexpr std::uint64_t k_all_ones = ~std::uint64_t(0);

class FileInfoAttributes : public FileInfoTest {};

// Out parameters start at a value the call should not produce, so a write and a missing write can
// be told apart: property keeps its 5 because the call fails, while count turns from 5 to 0
// because it succeeds.
TEST_F(FileInfoAttributes, NewFileInfoAnswersItsInitialValues) {
    ofs::Cofs_file_info& f = info();
    EXPECT_EQ(f.get_target_magic(), 0xFFFFFFFFu);
    EXPECT_EQ(f.get_file_u16_attr(), 0xFFFF);
    EXPECT_EQ(f.get_file_address_attr(), 0u);
    EXPECT_EQ(f.get_file_u32_attr(), 0u);
    EXPECT_FALSE(f.get_file_flag1());
    EXPECT_FALSE(f.get_file_flag2());
    EXPECT_FALSE(f.get_file_flag3());
    EXPECT_FALSE(f.get_target_endian());
    std::uint64_t value = 0;
    bool flag = true;
    f.get_file_value_and_flag(value, flag);
    EXPECT_EQ(value, k_all_ones);
    EXPECT_FALSE(flag);
    std::uint32_t property = 5;
    EXPECT_FALSE(f.get_file_info_property(property));
    EXPECT_EQ(property, 5u);
    std::uint32_t count = 5;
    EXPECT_TRUE(f.get_num_file_list_values(count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(f.reserved_1(), 0u);
    EXPECT_TRUE(f.reserved_2());
    EXPECT_EQ(f.reserved_3(), 0x10000u);
    EXPECT_EQ(f.reserved_4(), 0u);
    EXPECT_FALSE(f.reserved_5());
    EXPECT_EQ(f.reserved_6(), 0u);
    EXPECT_EQ(f.create_a_location_set(), nullptr);
    ASSERT_NE(f.get_string_pool(), nullptr);
    // Interning the same text twice gives strings that compare equal.
    EXPECT_EQ(f.get_string_pool()->intern("x"), f.get_string_pool()->intern("x"));
}

// Flag 2 is left unset between flags 1 and 3, so a setter that wrote its neighbour would show.
TEST_F(FileInfoAttributes, SettersStoreWhatGettersAnswer) {
    ofs::Cofs_file_info& f = info();
    f.set_target_magic(ofs::OFS_TARGET_161);
    f.set_file_u16_attr(7);
    f.set_file_address_attr(0x1234);
    f.set_file_u32_attr(9);
    f.set_file_flag1(true);
    f.set_file_flag3(true);
    f.set_target_endian(true);
    f.set_file_value_and_flag(3, true);
    EXPECT_EQ(f.get_target_magic(), 161u);
    EXPECT_EQ(f.get_file_u16_attr(), 7);
    EXPECT_EQ(f.get_file_address_attr(), 0x1234u);
    EXPECT_EQ(f.get_file_u32_attr(), 9u);
    EXPECT_TRUE(f.get_file_flag1());
    EXPECT_FALSE(f.get_file_flag2());
    EXPECT_TRUE(f.get_file_flag3());
    EXPECT_TRUE(f.get_target_endian());
    std::uint64_t value = 0;
    bool flag = false;
    f.get_file_value_and_flag(value, flag);
    EXPECT_EQ(value, 3u);
    EXPECT_TRUE(flag);
}

TEST_F(FileInfoAttributes, EndiannessIsTakenFromTheGlobalsAtConstruction) {
    globals().set_target_endian(true);
    // The constructor copies the setting, so the order matters: the file info from the fixture was
    // made before the change and keeps the old endianness.
    ofs::Cofs_file_info_impl later(ofs::make_file_info_host(server.get()));
    EXPECT_TRUE(later.get_target_endian());
    EXPECT_FALSE(info().get_target_endian()) << "made before the change";
}

// The answer is true only for target 151, and then if the 32-bit attribute reaches 0x1000000 or
// the mode character is 'a'. 0xFFFFFF alone is not enough, and 'b' does not help. With any other
// target in the table neither condition counts.
TEST_F(FileInfoAttributes, CodeAddressModeBitNeedsTarget151) {
    struct Row {
        std::uint32_t magic;
        std::uint32_t u32;
        char mode;
        bool expected;
    };
    const Row rows[] = {{ofs::OFS_TARGET_151, 0x1000000, 0, true},     {ofs::OFS_TARGET_151, 0xFFFFFF, 0, false},
                        {ofs::OFS_TARGET_151, 0xFFFFFF, 'a', true},    {ofs::OFS_TARGET_151, 0, 'b', false},
                        {ofs::OFS_TARGET_152, 0x1000000, 'a', false},  {ofs::OFS_TARGET_161, 0xFFFFFFFF, 'a', false},
                        {ofs::OFS_TARGET_UNSET, 0x1000000, 'a', false}};
    for (const Row& r : rows) {
        ofs::Cofs_file_info_impl f(ofs::make_file_info_host(server.get()));
        f.set_target_magic(r.magic);
        f.set_file_u32_attr(r.u32);
        // Mode 0 in a row means the setter is not called, so the attribute is tested in its
        // initial state.
        if (r.mode) f.set_file_char_attr(r.mode);
        EXPECT_EQ(f.has_code_address_mode_bit(), r.expected) << r.magic << " " << std::hex << r.u32 << " " << r.mode;
    }
}

// With no reader to ask, the two value setters hand their argument back, and the query returns
// false without touching the caller's data.
TEST_F(FileInfoAttributes, ReaderForwardsAnswerNeutrallyWithoutAReader) {
    ASSERT_EQ(server->impl()->reader, nullptr);
    EXPECT_EQ(info().set_value_a(7), 7u);
    EXPECT_EQ(info().set_value_b(k_all_ones), k_all_ones);
    std::uint64_t data = 5;
    EXPECT_FALSE(info().get_reader_info_c(1, &data));
    EXPECT_EQ(data, 5u);
}

// The file info keeps no copy of its own: a number set through it shows in the globals, and one
// set in the globals shows through it.
TEST_F(FileInfoAttributes, ReaderNumberAndFlagLiveInTheGlobals) {
    info().set_reader_number(3);
    EXPECT_EQ(globals().get_reader_number(), 3u);
    globals().set_reader_number(1);
    EXPECT_EQ(info().get_reader_number(), 1u);
    EXPECT_FALSE(info().get_reader_flag_a());
    globals().set_reader_flag_a();
    EXPECT_TRUE(info().get_reader_flag_a());
}

TEST_F(FileInfoAttributes, ResetKeepsSectionsAndPagesAndEmptiesTheSymbols) {
    add({".text", 0x10});
    info().set_page_string1(1, "RAM");
    info().set_page_value(1, 5);
    info().add_register(1, info().get_string_pool()->intern("r1"));
    // add_symbol only describes the symbol. commit_sym turns the description into a record and
    // returns its index, or 0xFFFFFFFF on failure, so both calls are needed before the record
    // count is 1.
    globals().add_symbol(0x10, ofs::Cofs_string(), ofs::Cofs_string(), 0, 1, ofs::OFS_SYMBOL_CLASS_OBJECT, 0,
                         info().create_address_location(0x100, 0, k_all_ones), 0, k_all_ones, 0, false);
    ASSERT_NE(info().commit_sym(0x10), 0xFFFFFFFFu);
    ofs::Cofs_symbol_manager* before = info().get_symbol_manager();
    ASSERT_EQ(before->get_num_records(), 1u);
    info().reset_contents(false);
    // The manager is asked for again, so the checks do not depend on the earlier pointer still
    // being valid after the reset.
    ASSERT_NE(info().get_symbol_manager(), nullptr);
    EXPECT_EQ(info().get_symbol_manager()->get_num_records(), 0u);
    EXPECT_EQ(info().get_symbol_manager()->get_current(), nullptr);
    EXPECT_EQ(info().get_num_sections(), 1u);
    EXPECT_STREQ(info().get_page_string1(1), "RAM");
    EXPECT_EQ(info().get_page_value(1), 5u);
    // Registers outlive the reset along with sections and page tables; only the symbol side starts
    // over.
    EXPECT_EQ(info().get_num_registers(), 1u);
}

TEST_F(FileInfoAttributes, UnknownSymbolsAnswerTheDefaultInformation) {
    ofs::Cofs_file_info& f = info();
    // No symbol was added, so 0 and an arbitrary number must get the same defaults. Callers
    // therefore see all ones for a missing address or section number, not 0, which could be a real
    // one.
    for (ofs::ofs_sym sym : {ofs::ofs_sym(0), ofs::ofs_sym(0x1234)}) {
        EXPECT_EQ(f.get_sym_section_number(sym), 0xFFFFFFFFu) << sym;
        EXPECT_EQ(f.get_sym_address(sym), k_all_ones) << sym;
        EXPECT_TRUE(f.get_sym_name(sym).is_null()) << sym;
        EXPECT_EQ(f.get_sym_class(sym), ofs::OFS_SYMBOL_CLASS_NONE) << sym;
        EXPECT_EQ(f.get_func_attr3(sym), 0xFFFFFFFFu) << sym;
        EXPECT_EQ(f.get_num_sym_locations(sym), 0u) << sym;
    }
}

}  // namespace
