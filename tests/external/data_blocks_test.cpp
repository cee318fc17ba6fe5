// Data blocks of external object files read by the script reader: which
// sections become blocks, with which indexes, and that each block answers
// for its own section.
#include "staged_library.h"

#include <ofs/file_info.h>
#include <ofs/section_info.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using ofs_external::IObjectFile;
using ofs_external::ISymbolFileDataBlock;
using ofs_external::ISymbolFileDataBlocks;
using ofs_test::Held;
using ofs_test::StagedLibrary;

using Blocks = std::vector<std::pair<std::string, std::uint64_t>>;  // name, index

// Each test writes a small script file, opens it through the shared StagedLibrary and compares the
// blocks of the resulting object with what the script declared. This helper flattens a block list
// into name and index pairs, so whole lists can be compared at once. The index is the one a block
// reports, which can differ from its place in the list. The later tests look blocks up by name or
// address and compare single blocks with the section info behind them.
Blocks blocks_of(ISymbolFileDataBlocks* list) {
    Blocks out;
    for (std::size_t i = 0; i < list->get_num_blocks(); ++i)
        out.emplace_back(list->get_block(i)->get_name(), list->get_block(i)->get_index());
    return out;
}

// One script with both lists expected from it. The script leaves out the "OFS-SCRIPT" line, which
// the test puts in front.
struct BlockRow {
    const char* what;
    const char* script;
    Blocks sections;
    Blocks loads;
};

// Test names show the row, never its pointers (which change from run to run).
void PrintTo(const BlockRow& row, std::ostream* out) { *out << row.what; }

class DataBlockListTest : public ::testing::TestWithParam<BlockRow> {};

// Both lists are compared in order, so a block that is missing, surplus or misplaced fails the
// row.
TEST_P(DataBlockListTest, SectionsAndLoadSectionsBecomeBlocksWithTheirPositions) {
    const BlockRow& row = GetParam();
    StagedLibrary& lib = StagedLibrary::get();
    IObjectFile* object = lib.open(lib.write_file("blocks.o", std::string("OFS-SCRIPT\n") + row.script));
    // Checked before the object goes into Held and is dereferenced, so a script that fails to open
    // ends the row here.
    ASSERT_NE(object, nullptr);
    Held hold(object);
    EXPECT_EQ(blocks_of(object->get_section_blocks()), row.sections);
    EXPECT_EQ(blocks_of(object->get_load_section_blocks()), row.loads);
    // Past the end of either list there is no block.
    for (ISymbolFileDataBlocks* list : {object->get_section_blocks(), object->get_load_section_blocks()}) {
        // For the script without sections this asks an empty list for block 0.
        EXPECT_EQ(list->get_block(list->get_num_blocks()), nullptr);
        // The largest index there is: a bounds check that added one to it would wrap to 0 and let
        // it through.
        EXPECT_EQ(list->get_block(~std::size_t(0)), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DataBlockListTest,
                         ::testing::Values(BlockRow{"three sections, a LOAD section given second",
                                                    "section .a size=4 offset=1\n"
                                                    "load_section seg size=8 offset=1 load=0x2000\n"
                                                    "section .b size=4 offset=1\n"
                                                    "section .c size=4 offset=1\n",
                                                    {{".a", 0}, {".b", 1}, {".c", 2}},
                                                    {{"seg", 0}}},
                                           BlockRow{"no LOAD sections, the middle section not loadable",
                                                    "section .a size=4 offset=1\n"
                                                    "section .b size=4 offset=1 page=-1\n"
                                                    "section .c size=4 offset=1\n",
                                                    {{".a", 0}, {".b", 1}, {".c", 2}},
                                                    {{".a", 0}, {".c", 2}}},
                                           BlockRow{"no LOAD sections, empty and unloaded ones skipped",
                                                    "section .empty size=0 offset=1\n"
                                                    "section .off size=4 offset=1 flags=0x10\n"
                                                    "section .on size=4 offset=1\n",
                                                    {{".empty", 0}, {".off", 1}, {".on", 2}},
                                                    {{".on", 2}}},
                                           BlockRow{"nothing at all", "magic 3\n", {}, {}}));

TEST(DataBlockLookupTest, LookUpsAnswerTheBlockAtTheFileInfosIndexOrNull) {
    StagedLibrary& lib = StagedLibrary::get();
    IObjectFile* object = lib.open(lib.write_file("lookups.o",
                                                  "OFS-SCRIPT\n"
                                                  "section .a size=4 offset=1\n"
                                                  "section .b size=4 offset=1\n"
                                                  "load_section one size=4 offset=1 load=0x1000\n"
                                                  "load_section two size=4 offset=1 load=0x3000\n"));
    Held hold(object);
    // The address look-up matches only the start of a LOAD section: 0x3000 finds "two", while
    // 0x1002, inside the four bytes of "one" at 0x1000, finds nothing. Names are kept apart as
    // well, so ".a" is unknown among the LOAD sections.
    const struct {
        const char* what;
        ISymbolFileDataBlock* found;
        const char* name;  // null: no block
    } rows[] = {
        {"section by name", object->find_section_block_by_name(".b"), ".b"},
        {"section by an unknown name", object->find_section_block_by_name(".z"), nullptr},
        {"section by a null name", object->find_section_block_by_name(nullptr), nullptr},
        {"LOAD section by name", object->find_load_section_block_by_name("two"), "two"},
        {"LOAD section by a section's name", object->find_load_section_block_by_name(".a"), nullptr},
        {"LOAD section by address", object->find_load_section_block_by_address(0x3000), "two"},
        {"LOAD section by an address inside it", object->find_load_section_block_by_address(0x1002), nullptr},
    };
    for (const auto& row : rows) {
        if (row.name == nullptr) {
            EXPECT_EQ(row.found, nullptr) << row.what;
        } else {
            // Ends the test on a null block, since the next line calls through the pointer.
            ASSERT_NE(row.found, nullptr) << row.what;
            EXPECT_STREQ(row.found->get_name(), row.name) << row.what;
        }
    }
}

// The load block list falls back to ordinary sections, but the load look-ups do not. A caller that
// needs such a block has to walk the list.
TEST(DataBlockLookupTest, WithoutLoadSectionsTheLoadLookUpsFindNothing) {
    StagedLibrary& lib = StagedLibrary::get();
    IObjectFile* object = lib.open(lib.write_file("noload.o", "OFS-SCRIPT\nsection .a size=4 offset=1 load=0x40\n"));
    Held hold(object);
    // Shows that .a really is a load block at 0x40, so the nulls below cannot be put down to an
    // empty list.
    ASSERT_EQ(object->get_load_section_blocks()->get_num_blocks(), 1u);
    EXPECT_EQ(object->find_load_section_block_by_name(".a"), nullptr);
    EXPECT_EQ(object->find_load_section_block_by_address(0x40), nullptr);
}

TEST(DataBlockTest, EveryOperationAnswersForTheBlocksOwnSection) {
    StagedLibrary& lib = StagedLibrary::get();
    const std::string text =
        "OFS-SCRIPT\n"
        "section .text size=6 offset=2 load=0x30 run=0x40 page=2 flags=0x20\n"
        "section .data size=3 offset=5 load=0x70 run=0x90 page=1 flags=0x80\n";
    IObjectFile* object = lib.open(lib.write_file("forward.o", text));
    Held hold(object);
    ofs::Cofs_file_info* info = object->get_object_file_server()->get_file_info();
    ASSERT_NE(info, nullptr);
    const struct {
        std::uint64_t size, load, run, flags;
        int page;
        std::size_t offset;
    } expected[] = {{6, 0x30, 0x40, 0x20, 2, 2}, {3, 0x70, 0x90, 0x80, 1, 5}};
    ISymbolFileDataBlocks* blocks = object->get_section_blocks();
    ASSERT_EQ(blocks->get_num_blocks(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        ISymbolFileDataBlock* b = blocks->get_block(i);
        ofs::Cofs_section_info* s = info->get_section(i);
        const auto& e = expected[i];
        EXPECT_STREQ(b->get_name(), s->get_name()) << i;
        EXPECT_EQ(b->get_size(), e.size) << i;
        EXPECT_EQ(b->get_load_address().get_value(), e.load) << i;
        EXPECT_EQ(b->get_run_address().get_value(), e.run) << i;
        EXPECT_EQ(b->get_flags(), e.flags) << i;
        EXPECT_EQ(b->get_memory_page(), e.page) << i;
        EXPECT_EQ(b->get_attr_4(), s->get_attr_4()) << i;
        EXPECT_EQ(b->get_attr_1(), s->get_attr_1()) << i;
        EXPECT_EQ(b->is_code(), s->is_code()) << i;
        EXPECT_EQ(b->is_data(), s->is_data()) << i;
        EXPECT_EQ(b->is_loaded(), s->is_loaded()) << i;
        EXPECT_EQ(b->is_data_memory(), s->is_data_memory()) << i;
        EXPECT_NE(b->is_code(), b->is_data_memory()) << i;
        // The bytes are the file's, at the section's offset.
        const void* data = b->get_data();
        ASSERT_NE(data, nullptr) << i;
        EXPECT_EQ(std::string(static_cast<const char*>(data), e.size), text.substr(e.offset, e.size)) << i;
        b->release_data();
    }
}

}  // namespace
