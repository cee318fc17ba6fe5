// Objects whose read never began (a name the server refuses) or found no
// file have nothing to ask: every query answers its neutral value.
#include "staged_library.h"

#include <ofs/object_file_server.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using ofs_external::IObjectFile;
using ofs_test::Held;
using ofs_test::StagedLibrary;

// One way to open an object with nothing in it. The path field selects what the opener gets,
// reserved selects the exported function, and has_database says whether the server behind the
// object must have file info, which changes what the subprogram queries answer.
struct NeutralRow {
    const char* what;
    const char* path;  // null: a null path; "": a ".lib" file the test writes
    bool reserved;
    bool has_database;
};

// Test names show the row, never its pointers (which change from run to run).
void PrintTo(const NeutralRow& row, std::ostream* out) { *out << row.what; }

class NeutralAnswersTest : public ::testing::TestWithParam<NeutralRow> {};

TEST_P(NeutralAnswersTest, EveryQueryAnswersItsNeutralValue) {
    const NeutralRow& row = GetParam();
    StagedLibrary& lib = StagedLibrary::get();
    std::string written;
    if (row.path != nullptr && *row.path == '\0') written = lib.write_file("refused.lib", "OFS-TALLY\n.text\n");
    const char* path = row.path == nullptr ? nullptr : written.empty() ? row.path : written.c_str();
    IObjectFile* object = row.reserved ? lib.open_reserved(path) : lib.open(path);
    ASSERT_NE(object, nullptr) << row.what;
    Held hold(object);
    ofs::Cobject_file_server* server = object->get_object_file_server();
    ASSERT_NE(server, nullptr) << row.what;
    EXPECT_EQ(server->get_file_info() != nullptr, row.has_database) << row.what;
    const char* message = nullptr;
    EXPECT_NE(server->get_ofs_error_msg(message), ofs::OFS_NO_ERROR) << row.what;

    for (ofs_external::ISymbolFileDataBlocks* list :
         {object->get_section_blocks(), object->get_load_section_blocks()}) {
        ASSERT_NE(list, nullptr) << row.what;
        EXPECT_EQ(list->get_num_blocks(), 0u) << row.what;
        EXPECT_EQ(list->get_block(0), nullptr) << row.what;
    }
    EXPECT_EQ(object->find_load_section_block_by_address(0), nullptr) << row.what;
    EXPECT_EQ(object->find_load_section_block_by_name(".text"), nullptr) << row.what;
    EXPECT_EQ(object->find_section_block_by_name(".text"), nullptr) << row.what;
    EXPECT_EQ(object->get_memory_page_string_1(0), nullptr) << row.what;
    EXPECT_EQ(object->get_memory_page_string_2(0), nullptr) << row.what;
    EXPECT_FALSE(object->get_target_endian()) << row.what;
    EXPECT_EQ(object->get_target_id(), 0xFFFFFFFFu) << row.what;
    ASSERT_NE(object->get_symbol_package(), nullptr) << row.what;
    ofs_external::ISubPrograms* programs = object->get_symbol_package()->get_sub_programs();
    ASSERT_NE(programs, nullptr) << row.what;
    for (ofs_external::ISubProgram* found :
         {programs->find_sub_program(0x10), programs->find_sub_program_in_section(0x10, 1)}) {
        if (!row.has_database) {
            EXPECT_EQ(found, nullptr) << row.what;
            continue;
        }
        // An empty database still answers: no function there.
        ASSERT_NE(found, nullptr) << row.what;
        EXPECT_STREQ(found->get_name(), "") << row.what;
        EXPECT_STREQ(found->get_file_name(), "") << row.what;
        found->release();
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, NeutralAnswersTest,
                         ::testing::Values(NeutralRow{"a refused name, cached", "", false, false},
                                           NeutralRow{"a refused name, reserved", "", true, false},
                                           NeutralRow{"a missing refused name", "/nonexistent/dir/x.lib", false, false},
                                           NeutralRow{"a missing file", "/nonexistent/dir/x.o", false, true},
                                           NeutralRow{"a null path", nullptr, false, false},
                                           NeutralRow{"a null path, reserved", nullptr, true, false}));

}  // namespace
