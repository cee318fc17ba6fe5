// The file info builds a type package whenever the reader sets the target
// magic and when the host resets it; the globals own it; the server hands it
// to the host.
#include "../symdb/file_info_test_support.h"

#include <ofs/type_pkg.h>

#include <gtest/gtest.h>

namespace {

// Checks when a file info creates, replaces and drops its type package, and which settings shape
// it. Each test drives the fixture's server, globals and file info: it sets flags first, then the
// target magic, and then asks the server for the package. Setting the magic or resetting the file
// info replaces the package, so a pointer fetched earlier must not be used afterwards. The frame
// register test takes a symbol through add, function info and commit to see where the register
// number comes from.
class TypePackageWiring : public ofs_test::FileInfoTest {};

TEST_F(TypePackageWiring, SettingTheMagicBuildsAPackageSizedByIt) {
    struct Row {
        std::uint32_t magic;
        bool enhanced;
        std::uint32_t int_bits;
        std::uint32_t long_bits;
    };
    // Sizes are in bits. OFS_TARGET_153 stands here twice because its long depends on the
    // enhancements switch as well: 40 bits without it and 64 with it.
    const Row rows[] = {{ofs::OFS_TARGET_151, false, 32, 32}, {ofs::OFS_TARGET_146, false, 16, 32},
                        {ofs::OFS_TARGET_147, false, 32, 32}, {ofs::OFS_TARGET_153, false, 32, 40},
                        {ofs::OFS_TARGET_153, true, 32, 64},  {ofs::OFS_TARGET_51222, false, 16, 32}};
    EXPECT_EQ(server->get_type_package(), nullptr) << "no package before the magic is set";
    for (const Row& row : rows) {
        // The switch is set before the magic, so it is already in place when the next call builds
        // the package.
        globals().set_optional_enhancements(row.enhanced);
        info().set_target_magic(row.magic);
        ofs::TYPE_PKG* package = server->get_type_package();
        ASSERT_NE(package, nullptr) << row.magic;
        EXPECT_EQ(package, globals().get_type_package());
        EXPECT_EQ(package->get_version(), 1u);
        EXPECT_EQ(package->type_size(7), row.int_bits) << row.magic;
        EXPECT_EQ(package->type_size(9), row.long_bits) << row.magic;
        // Basic names are interned in the file's own pool.
        EXPECT_EQ(package->type_name(7), info().get_string_pool()->find("int")) << row.magic;
    }
}

// The data model reads the file's flags 1 and 3 as they are when the
// package is built or asked.
TEST_F(TypePackageWiring, TheModelReadsTheFileFlags) {
    struct Row {
        std::uint32_t magic;
        bool flag1, flag3;
        std::uint32_t function_pointer_bits;
        std::uint32_t char_bits;
    };
    // For OFS_TARGET_160 flag 1 widens function pointers from 16 to 20 bits. For OFS_TARGET_161
    // flag 3 changes two sizes at once: pointers go from 16 to 32 bits and char from 16 to 8.
    const Row rows[] = {{ofs::OFS_TARGET_160, true, false, 20, 8},
                        {ofs::OFS_TARGET_160, false, false, 16, 8},
                        {ofs::OFS_TARGET_161, false, true, 32, 8},
                        {ofs::OFS_TARGET_161, false, false, 16, 16}};
    for (const Row& row : rows) {
        info().set_file_flag1(row.flag1);
        info().set_file_flag3(row.flag3);
        info().set_target_magic(row.magic);
        ofs::TYPE_PKG* package = server->get_type_package();
        ASSERT_NE(package, nullptr);
        package->mk_func(0x100, 7);
        // The size asked for is that of a pointer to type 0x100, the function made above. Each
        // pass has a new package, so the same id can be used again.
        EXPECT_EQ(package->get_pointer_size(0x100), row.function_pointer_bits) << row.magic << row.flag1 << row.flag3;
        EXPECT_EQ(package->get_basic_size(2), row.char_bits) << row.magic << row.flag1 << row.flag3;
    }
}

TEST_F(TypePackageWiring, AResetBuildsAFreshPackageForTheSameMagic) {
    info().set_target_magic(ofs::OFS_TARGET_151);
    ofs::TYPE_PKG* first = server->get_type_package();
    ASSERT_NE(first, nullptr);
    // The struct is put straight into the package, with no reader behind it, so it can only be
    // found as long as this package lives.
    first->mk_struct(0x1000, info().get_string_pool()->intern("S"), 64, 0);
    EXPECT_EQ(first->type_kind(0x1000), ofs::TK_STRUCT);
    server->reset_file_info();
    ofs::TYPE_PKG* second = server->get_type_package();
    ASSERT_NE(second, nullptr);
    // The test looks for the missing struct instead of comparing the two pointers, because a new
    // object may be placed at the address of a freed one.
    EXPECT_EQ(second->type_kind(0x1000), ofs::TK_ERROR) << "the old package's types are gone";
    EXPECT_EQ(second->type_size(7), 32u);
    info().reset_contents(false);
    EXPECT_EQ(server->get_type_package(), second) << "a reset without a new package keeps it";
}

TEST_F(TypePackageWiring, FrameRegisterFallsBackToTheTargetCode) {
    struct Row {
        std::uint32_t magic;
        std::uint64_t reader_data;
        std::uint64_t expected;
    };
    const std::uint64_t all_ones = ~std::uint64_t(0);
    // All ones in the reader data means that no register was given, and the target's own number is
    // used: 13 or 26. Magic 1 has no such number, so all ones comes back. A given value, 5, wins
    // over the target's 13.
    const Row rows[] = {{ofs::OFS_TARGET_151, all_ones, 13},
                        {ofs::OFS_TARGET_147, all_ones, 26},
                        {1, all_ones, all_ones},
                        {ofs::OFS_TARGET_151, 5, 5}};
    add({".text", 0x100});
    std::uint64_t handle = 0x78;
    for (const Row& row : rows) {
        info().set_target_magic(row.magic);
        globals().set_reader_data(row.reader_data);
        globals().add_symbol(handle, ofs::Cofs_string(), ofs::Cofs_string(), 0, 1, ofs::OFS_SYMBOL_CLASS_FUNCTION, 0,
                             info().create_address_location(0x10, 0, all_ones), 0, all_ones, 0, false);
        // This call takes no handle, so it has to stand between adding the symbol and committing
        // it.
        globals().set_func_info(0, 0, false, false, 0, 0, 0, 0, 0, 0, 0);
        ASSERT_NE(info().commit_sym(handle), 0xFFFFFFFFu);
        EXPECT_EQ(info().get_func_frame_register(handle), row.expected) << row.magic;
        ++handle;
    }
}

TEST_F(TypePackageWiring, AFileInfoThatGoesTakesItsPackageAlong) {
    info().set_target_magic(ofs::OFS_TARGET_151);
    ASSERT_NE(server->get_type_package(), nullptr);
    // After this line info() must not be used any more; the globals remain and can still be asked.
    server->impl()->file_info.reset();
    EXPECT_EQ(globals().get_type_package(), nullptr) << "its names were in the pool that went with it";
}

}  // namespace
