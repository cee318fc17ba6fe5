// Whole reads through the real plug-in trial of files whose sections carry
// the page and section information tables and the ".cinit" table: the
// database that comes back holds what the tables give.
#include "server/plugin_loader.h"
#include "support/capture_logger.h"
#include "server/server_impl.h"
#include "support/staging.h"
#include "symdb/file_info_impl.h"
#include "symdb/table_bytes.h"

#include <ofs/object_file_server.h>
#include <ofs/section_info.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ofs_test::TableBytes;

// The finder hook gets a plain function that takes no arguments, so the directory has to reach it
// through a global instead of through the fixture.
std::string g_plugin_dir;

std::unique_ptr<TSRLibFinder> script_finder() { return create_tsr_lib_finder_in(g_plugin_dir); }

class SpecialSectionsRead : public ::testing::Test {
protected:
    // The staged directory exists only once staging is built, so the global is set here, before a
    // test can call read. The slash is added because the finder gets this text as its directory.
    SpecialSectionsRead() : staging({"script"}) { g_plugin_dir = staging.dir() + "/"; }

    // Writes the script to a file and reads it through a new server. Each call replaces the server
    // of the previous one, so a test that reads in a loop finishes its checks on one result before
    // it asks for the next.
    ofs::Cofs_file_info* read(const std::string& script, bool enhancements = true) {
        server = std::make_unique<ofs::Cobject_file_server>(nullptr);
        // The finder and the optional enhancements must be in place before read_object_file, which
        // is where the plug-in is looked for and the sections are decoded.
        server->impl()->finder_factory = &script_finder;
        if (enhancements) server->do_optional_quillmark_enhancements();
        const std::string path = staging.write_file("input.o", "OFS-SCRIPT\n" + script);
        return server->read_object_file(path.c_str());
    }

    ofs_test::Staging staging;
    // Declared after staging, so it is destroyed first and the staged directory outlives the
    // server that read from it.
    std::unique_ptr<ofs::Cobject_file_server> server;
};

std::string page_table(bool big) {
    // One entry for page 4. The 14 is the offset of its strings from the start of the table: 2 + 2
    // + 4 + 2 + 4 bytes come before "RAM". A field added in front of the strings needs a new
    // offset.
    return TableBytes(big).u16(2).u16(0).u32(1).u16(4).u32(14).text("RAM").text("").text("fast").u16(0x21).hex();
}

std::string section_table(bool big) {
    // Entries for sections 0 (none), 1 and 9 (past the last).
    return TableBytes(big)
        .u16(2)
        .u16(0)
        .u32(3)
        .u32(0)
        .u32(32)
        .u32(1)
        .u32(32)
        .u32(9)
        .u32(32)
        .u16(7)
        .u16(8)
        .u16(9)
        .u16(2)
        .u16(11)
        .u8(1)
        .u16(1)
        .u16(0x30)
        .u32(0x40000)
        .hex();
}

TEST_F(SpecialSectionsRead, TablesSetPageStringsAndSectionAttributes) {
    for (bool big : {false, true}) {
        const std::string endian = big ? "1" : "0";
        ofs::Cofs_file_info* info =
            read("reader_number 1\nendian " + endian +
                 "\nsection .text size=0x10\n"
                 "section ___page_info__ data=" +
                 page_table(big) + "\nsection ___section_info__ data=" + section_table(big) + "\n");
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
    ofs::Cofs_file_info* info = read(
        "reader_number 2\nsection .text size=0x10\n"
        "section ___page_info__ data=" +
        page_table(false) + "\nsection ___section_info__ data=" + section_table(false) + "\n");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->get_page_string1(4), nullptr);
    EXPECT_EQ(info->get_section(0)->get_attr_0(), 0u);
}

// Magic 151, W = 4: 8 bytes at 0x1000, 4 more right after them, 4 at 0x2000.
std::string example_table(bool big) {
    return TableBytes(big)
        .u32(8)
        .u32(0x1000)
        .bytes({1, 2, 3, 4, 5, 6, 7, 8})
        .u32(4)
        .u32(0x1008)
        .bytes({9, 10, 11, 12})
        .u32(4)
        .u32(0x2000)
        .bytes({0xA1, 0xA2, 0xA3, 0xA4})
        .u32(0)
        .hex();
}

struct Idata {
    const char* name;
    // Expected as both the load and the run address of the made section.
    std::uint64_t run;
    std::vector<unsigned char> bytes;
    int page;
    // In the rows below this is 0x240 for magic 151 and 0x140 for the other magics.
    std::uint64_t flags;
};

TEST_F(SpecialSectionsRead, CinitBecomesIdataSectionsByTarget) {
    struct Row {
        const char* name;
        std::string script;
        std::vector<Idata> idata;
    };
    const std::string bss = "section .bss size=0x100 load=0x8000 run=0x8000 page=5\n";
    const std::string ebss = "section .ebss size=0x100 load=0x9000 run=0x9000 page=9\n";
    auto cinit = [](const std::string& hex) { return "section .cinit flags=0x10 data=" + hex + "\n"; };
    const std::vector<unsigned char> first = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<unsigned char> second = {0xA1, 0xA2, 0xA3, 0xA4};
    const Row rows[] = {
        {"151: the two blocks of the example",
         "magic 151\n" + bss + cinit(example_table(false)),
         {{".idata0", 0x1000, first, 5, 0x240}, {".idata1", 0x2000, second, 5, 0x240}}},
        {"151 big-endian",
         "magic 151\nendian 1\n" + bss + cinit(example_table(true)),
         {{".idata0", 0x1000, first, 5, 0x240}, {".idata1", 0x2000, second, 5, 0x240}}},
        {"152: 3 words at word address 0x800",
         "magic 152\n" + bss + cinit(TableBytes().u16(3).u16(0x800).bytes({1, 2, 3, 4, 5, 6}).u16(0).hex()),
         {{".idata0", 0x800, {1, 2, 3, 4, 5, 6}, 5, 0x140}}},
        {"157: a far record takes the page of .ebss",
         "magic 157\n" + bss + ebss + cinit(TableBytes().u16(0xFFFE).u32(0x12000).bytes({1, 2, 3, 4}).hex()),
         {{".idata0", 0x12000, {1, 2, 3, 4}, 9, 0x140}}},
        {"156: extra byte, page 1",
         "magic 156\n" + bss + cinit(TableBytes().u16(2).field(0x400, 3).u8(0xEE).bytes({1, 2, 3, 4}).u16(0).hex()),
         {{".idata0", 0x400, {1, 2, 3, 4}, 1, 0x140}}},
        {"161 with file flag 3: byte addresses, page 3",
         "flag3 1\nmagic 161\n" + bss + cinit(TableBytes().u16(2).field(0x400, 3).u8(0xEE).bytes({1, 2}).u16(0).hex()),
         {{".idata0", 0x400, {1, 2}, 3, 0x140}}},
        {"146: doubled lengths",
         "magic 146\n" + bss +
             cinit(TableBytes().u16(1).u16(0x100).bytes({1, 2}).u16(1).u16(0x101).bytes({3, 4}).u16(0).hex()),
         {{".idata0", 0x100, {1, 2, 3, 4}, 5, 0x140}}},
        {"151: a relocation adds the run address of .bss",
         "magic 151\n" + bss +
             cinit(TableBytes().u32(4).u32(0x1000).u32(0x10).u32(0xFFFFFFFC).u32(0x1000).u32(0).hex()),
         {{".idata0", 0x1000, {0x10, 0x80, 0, 0}, 5, 0x240}}},
    };
    for (const Row& r : rows) {
        ofs::Cofs_file_info* info = read("reader_number 1\n" + r.script);
        ASSERT_NE(info, nullptr) << r.name;
        std::vector<ofs::Cofs_section_info*> made;
        for (std::uint32_t i = 0; i < info->get_num_sections(); ++i) {
            ofs::Cofs_section_info* s = info->get_section(i);
            if (std::string(s->get_name()).rfind(".idata", 0) == 0) made.push_back(s);
        }
        ASSERT_EQ(made.size(), r.idata.size()) << r.name;
        for (std::size_t i = 0; i < made.size(); ++i) {
            const Idata& want = r.idata[i];
            ofs::Cofs_section_info* s = made[i];
            EXPECT_STREQ(s->get_name(), want.name) << r.name;
            EXPECT_EQ(s->get_load_address(), want.run) << r.name;
            EXPECT_EQ(s->get_run_address(), want.run) << r.name;
            EXPECT_EQ(s->get_memory_page(), want.page) << r.name;
            EXPECT_EQ(s->get_flags(), want.flags) << r.name;
            const unsigned char* data = static_cast<const unsigned char*>(s->get_data());
            ASSERT_NE(data, nullptr) << r.name;
            EXPECT_EQ(std::vector<unsigned char>(data, data + s->get_size()), want.bytes) << r.name;
        }
    }
}

TEST_F(SpecialSectionsRead, CinitIsLeftAloneUnlessEveryConditionHolds) {
    struct Row {
        const char* name;
        bool enhancements;
        std::string script;
        bool decoded;
    };
    const std::string table = example_table(false);
    // The first row is the control, and each later row breaks a single condition of it. The last
    // row gives .cinit the same 44 bytes of size as the table but no contents.
    const Row rows[] = {
        {"every condition holds", true, "reader_number 1\nmagic 151\nsection .cinit flags=0x10 data=" + table, true},
        {"optional enhancements off", false, "reader_number 1\nmagic 151\nsection .cinit flags=0x10 data=" + table,
         false},
        {"reader number 2", true, "reader_number 2\nmagic 151\nsection .cinit flags=0x10 data=" + table, false},
        {"flags lack 0x10", true, "reader_number 1\nmagic 151\nsection .cinit flags=0x20 data=" + table, false},
        {"unknown magic: no int width", true, "reader_number 1\nmagic 1\nsection .cinit flags=0x10 data=" + table,
         false},
        {"no bytes", true, "reader_number 1\nmagic 151\nsection .cinit flags=0x10 size=44", false},
    };
    for (const Row& r : rows) {
        ofs::Cofs_file_info* info = read(r.script + "\n", r.enhancements);
        ASSERT_NE(info, nullptr) << r.name;
        EXPECT_EQ(info->get_section_by_name(".idata0") != nullptr, r.decoded) << r.name;
        // A decoded file has .cinit, .idata0 and .idata1; otherwise .cinit stands alone.
        EXPECT_EQ(info->get_num_sections(), r.decoded ? 3u : 1u) << r.name;
    }
}

TEST_F(SpecialSectionsRead, RelocationOutsideTheDataIsLoggedAndTheReadGoesOn) {
    ofs_test::CaptureLogger logger;
    const std::string table = TableBytes().u32(4).u32(0x1000).u32(0x10).u32(0xFFFFFFFC).u32(0x1004).u32(0).hex();
    ofs::Cofs_file_info* info = read(
        "reader_number 1\nmagic 151\nsection .bss size=0x10 run=0x8000\n"
        "section .cinit flags=0x10 data=" +
        table + "\n");
    ASSERT_NE(info, nullptr);
    ofs::Cofs_section_info* s = info->get_section_by_name(".idata0");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(*static_cast<const unsigned char*>(s->get_data()), 0x10) << "the word stays as it was";
    EXPECT_EQ(logger.count_format("Internal Error: bad cinit data"), 1u);
}

}  // namespace
