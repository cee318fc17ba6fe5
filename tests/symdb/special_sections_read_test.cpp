// Whole reads through the real plug-in trial of files whose sections carry
// the page and section information tables and the ".cinit" table: the
// database that comes back holds what the tables give.
#include "server/plugin_loader.h"
#include "server/server_impl.h"
#include "support/staging.h"
#include "symdb/file_info_impl.h"
#include "symdb/table_bytes.h"

#include <ofs/object_file_server.h>
#include <ofs/section_info.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using ofs_test::TableBytes;

std::string g_plugin_dir;

std::unique_ptr<TSRLibFinder> script_finder() { return create_tsr_lib_finder_in(g_plugin_dir); }

class SpecialSectionsRead : public ::testing::Test {
protected:
    SpecialSectionsRead() : staging({"script"}) { g_plugin_dir = staging.dir() + "/"; }

    ofs::Cofs_file_info* read(const std::string& script, bool enhancements = true) {
        server = std::make_unique<ofs::Cobject_file_server>(nullptr);
        server->impl()->finder_factory = &script_finder;
        if (enhancements) server->do_optional_quillmark_enhancements();
        const std::string path = staging.write_file("input.o", "OFS-SCRIPT\n" + script);
        return server->read_object_file(path.c_str());
    }

    ofs_test::Staging staging;
    std::unique_ptr<ofs::Cobject_file_server> server;
};

std::string page_table(bool big) {
    return TableBytes(big).u16(2).u16(0).u32(1).u16(4).u32(14).text("RAM").text("").text("fast").u16(0x21).hex();
}

std::string section_table(bool big) {
    // Entries for sections 0 (none), 1 and 9 (past the last).
    return TableBytes(big).u16(2).u16(0).u32(3).u32(0).u32(32).u32(1).u32(32).u32(9).u32(32)
        .u16(7).u16(8).u16(9).u16(2).u16(11).u8(1).u16(1).u16(0x30).u32(0x40000)
        .hex();
}

TEST_F(SpecialSectionsRead, TablesSetPageStringsAndSectionAttributes) {
    for (bool big : {false, true}) {
        const std::string endian = big ? "1" : "0";
        ofs::Cofs_file_info* info = read("reader_number 1\nendian " + endian +
                                         "\nsection .text size=0x10\n"
                                         "section ___page_info__ data=" + page_table(big) +
                                         "\nsection ___section_info__ data=" + section_table(big) + "\n");
        ASSERT_NE(info, nullptr) << "big-endian " << big;
        EXPECT_STREQ(info->get_page_string1(4), "RAM") << "big-endian " << big;
        EXPECT_EQ(info->get_page_string2(4), nullptr) << "big-endian " << big;
        EXPECT_STREQ(info->get_page_string3(4), "fast") << "big-endian " << big;
        EXPECT_EQ(info->get_page_value(4), 0x21u) << "big-endian " << big;
        ofs::Cofs_section_info* text = info->get_section(0);
        EXPECT_EQ(text->get_attr_0(), 7u) << "big-endian " << big;
        EXPECT_EQ(text->get_attr_2(), 9u) << "big-endian " << big;
        EXPECT_EQ(text->get_memory_page(), 2) << "big-endian " << big;
        EXPECT_EQ(text->get_attr_4(), 11u) << "big-endian " << big;
        EXPECT_TRUE(text->get_attr_flag()) << "big-endian " << big;
        ASSERT_EQ(text->get_num_attr_pairs(), 1u) << "big-endian " << big;
        EXPECT_EQ(text->get_attr_pair_second(0), 0x40000u) << "big-endian " << big;
        for (std::uint32_t i = 1; i < 3; ++i)
            EXPECT_EQ(info->get_section(i)->get_attr_0(), 0u) << "the tables themselves, big-endian " << big;
    }
}

TEST_F(SpecialSectionsRead, TablesOfAnotherReaderNumberAreLeftAlone) {
    ofs::Cofs_file_info* info = read("reader_number 2\nsection .text size=0x10\n"
                                     "section ___page_info__ data=" + page_table(false) +
                                     "\nsection ___section_info__ data=" + section_table(false) + "\n");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->get_page_string1(4), nullptr);
    EXPECT_EQ(info->get_section(0)->get_attr_0(), 0u);
}

}  // namespace
