// Whole reads through the real plug-in trial: the script reader plug-in is
// loaded from a staging directory and fills the database from a small text
// description, during the read and when a symbol is loaded again.
#include "server/globals_impl.h"
#include "server/plugin_loader.h"
#include "server/server_impl.h"
#include "support/capture_logger.h"
#include "support/staging.h"
#include "symdb/file_info_impl.h"
#include "symdb/func_info.h"
#include "symdb/symbol_info_wrapper.h"
#include "symdb/symbol_manager.h"

#include <ofs/location.h>
#include <ofs/object_file_server.h>
#include <ofs/section_info.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Runs object file reads end to end and checks what the file info, the symbol manager and the
// globals hold afterwards. The fixture publishes the staging directory in a global, and read()
// builds a new server whose finder looks there, writes the script to a file and starts the read.
// Tests then query through info() and manager(), which reach into the server of the latest read(),
// so read() has to come first. ask() fetches counters kept by the reader, which lets a test tell
// an answer already held from one that went back to the plug-in.
constexpr std::uint64_t k_all_ones = ~std::uint64_t(0);

// script_finder takes no arguments, so the directory has to reach it through a global that is set
// before read() runs.
std::string g_plugin_dir;

std::unique_ptr<TSRLibFinder> script_finder() { return create_tsr_lib_finder_in(g_plugin_dir); }

// Answers of the script reader's get_reader_info_c.
enum ReaderQuestion : std::uint32_t { REFILLS = 1, LOADS = 2, VALUE_A = 3, VALUE_B = 4 };

class ScriptRead : public ::testing::Test {
protected:
    // staging is initialized before the constructor body, so its path is known when the global is
    // built from it. googletest creates a new fixture object for each test, and each one
    // overwrites the global.
    ScriptRead() : staging({"script"}) { g_plugin_dir = staging.dir() + "/"; }

    // Each call replaces the server, so pointers taken from an earlier read must not be used
    // afterwards. A null result means the read was not accepted; the file info can still be
    // reached through info().
    ofs::Cofs_file_info_impl* read(const std::string& script) {
        server = std::make_unique<ofs::Cobject_file_server>(nullptr);
        // Has to be set before read_object_file, because the search for a plug-in happens during
        // that call.
        server->impl()->finder_factory = &script_finder;
        const std::string path = staging.write_file("input.o", "OFS-SCRIPT\n" + script);
        return static_cast<ofs::Cofs_file_info_impl*>(server->read_object_file(path.c_str()));
    }

    // Dereferences without a null check, so it is valid only once read() has run. It also works
    // after a refused read, which the last test relies on.
    ofs::Cofs_file_info_impl& info() { return *server->impl()->file_info; }
    ofs::Cofs_symbol_manager& manager() { return *info().get_symbol_manager(); }

    // A refused question records a test failure and returns 0, but the test goes on.
    std::uint64_t ask(ReaderQuestion question) {
        std::uint64_t answer = 0;
        EXPECT_TRUE(info().get_reader_info_c(question, &answer));
        return answer;
    }

    // Declared before server, so it is destroyed after it: the server is gone before the staging
    // object is torn down.
    ofs_test::Staging staging;
    std::unique_ptr<ofs::Cobject_file_server> server;
};

TEST_F(ScriptRead, ReadFillsSectionsAndLoadSectionsAndLogsThem) {
    ofs_test::CaptureLogger logger;
    ASSERT_NE(read("section .text size=0x100 load=0x1000 run=0x1000 flags=0x20\n"
                   "section .data size=0x40 load=0x2000 run=0x2000 page=1 flags=0x80\n"
                   "load_section LOAD0 size=0x140 load=0x1000\n"
                   "section .bss size=0x10 load=0x3000 run=0x3000\n"),
              nullptr);
    ASSERT_EQ(info().get_num_sections(), 3u);
    ASSERT_EQ(info().get_num_load_sections(), 1u);
    const char* names[] = {".text", ".data", ".bss"};
    // The LOAD section stands between .data and .bss in the script, yet .bss gets index 2: the two
    // lists are numbered separately.
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(info().get_section(i)->get_name(), names[i]);
        EXPECT_EQ(info().get_section(i)->get_index(), i);
    }
    EXPECT_EQ(info().get_load_section(0)->get_index(), 0u);
    EXPECT_EQ(info().get_section(1)->get_memory_page(), 1);
    EXPECT_FALSE(info().is_valid_section_number(65280)) << "the file has LOAD sections";
    // Three plain sections and one LOAD section share this format string, hence 4. The match is on
    // the format, not on the finished text.
    EXPECT_EQ(logger.count_format("%s added:  name: %s"), 4u);
    EXPECT_TRUE(logger.has_text("OFS Section added:  name: .bss"));
    EXPECT_TRUE(logger.has_text("OFS LOAD Section added:  name: LOAD0"));
    EXPECT_TRUE(logger.has_text("  size in bytes: 320, or 0x140"));
}

TEST_F(ScriptRead, FileAttributesAndTablesComeFromTheReader) {
    ASSERT_NE(read("magic 151\nu32attr 0x1000000\nflag3 1\nu16attr 5\nproperty 9\nfile_list_value 4\n"
                   "register 13 sp\nregister 2 r2\npage_string1 3 RAM\npage_string1 3 ROM\npage_value 3 7\n"
                   "value_and_flag 8 1\n"),
              nullptr);
    EXPECT_EQ(info().get_target_magic(), 151u);
    // 0x1000000 from the u32attr line is bit 24 alone, and that is enough for this answer.
    EXPECT_TRUE(info().has_code_address_mode_bit());
    EXPECT_TRUE(info().get_file_flag3());
    EXPECT_EQ(info().get_file_u16_attr(), 5);
    std::uint32_t property = 0;
    EXPECT_TRUE(info().get_file_info_property(property));
    EXPECT_EQ(property, 9u);
    std::uint64_t value = 0;
    EXPECT_TRUE(info().get_file_list_value(0, value));
    EXPECT_EQ(value, 4u);
    std::uint64_t number = 0;
    ofs::Cofs_string name;
    // Index 0 gives register 2 although the script names 13 first, so registers are not kept in
    // script order.
    EXPECT_TRUE(info().get_register(0, name, number));
    EXPECT_EQ(number, 2u);
    EXPECT_TRUE(info().get_register_number("sp", number));
    EXPECT_EQ(number, 13u);
    // The script sets page 3 twice; the first string stays and ROM does not replace it.
    EXPECT_STREQ(info().get_page_string1(3), "RAM");
    EXPECT_EQ(info().get_page_value(3), 7u);
    bool flag = false;
    info().get_file_value_and_flag(value, flag);
    EXPECT_EQ(value, 8u);
    EXPECT_TRUE(flag);
}

TEST_F(ScriptRead, CodeStatesOfTheSectionsGiveRanges) {
    ASSERT_NE(read("magic 161\nsection .a size=0x10\nsection .b size=0x10\n"
                   "code_state 0 0x100 1\ncode_state 0 0x200 1\ncode_state 1 0x180 2\n"),
              nullptr);
    std::uint32_t count = 0;
    ASSERT_TRUE(info().get_num_code_state_ranges(count));
    // The three ranges are a leading default one up to 0xFF, 0x100 to 0x17F with state 1, and
    // 0x180 upwards with state 2. The entry at 0x200 repeats the state of its own section and adds
    // none.
    EXPECT_EQ(count, 3u);
    Debugger::Address start, end;
    std::uint32_t state = 0;
    ASSERT_TRUE(info().get_code_state_range(1, start, end, state));
    EXPECT_EQ(start, 0x100u);
    EXPECT_EQ(end, 0x17Fu);
    EXPECT_EQ(state, 1u);
}

TEST_F(ScriptRead, SymbolsAreCommittedAndLoadedAgainWithTheirDetails) {
    ASSERT_NE(read("section .text size=0x1000 load=0x1000 run=0x1000 flags=0x20\n"
                   "symbol 0x10 main class=4 section=1 loc=address:0x1000 low=0x1000 high=0x1100\n"
                   "  range 0x1000 0x1080 register:3\n"
                   "  source_file /src/main.c proj\n"
                   "  own_file main.c proj\n"
                   "  func attr1=2 first=10 last=20\n"
                   "  func_range 0 0x40 77 5\n"
                   "  list_value 0 9\n"
                   "  priority 0 0xA 5\n  priority 0 0xB 3\n  priority 0 0xC 7\n"
                   "  counted\n"
                   "end\n"
                   "symbol 0x11 counter class=1 section=1 loc=address:0x1800\n"
                   "end\n"
                   "symbol 0x12 lost class=1 loc=register:4 nocommit\n"
                   "end\n"),
              nullptr);
    EXPECT_EQ(manager().get_num_records(), 2u);
    EXPECT_EQ(manager().get_symbol_info_cache_kind(), ofs::OFS_SYMBOL_INFO_CACHE_MULTI);
    EXPECT_EQ(server->impl()->globals->get_marked_sym_count(), 1u);
    const std::uint64_t loads_after_read = ask(LOADS);

    ASSERT_TRUE(manager().select_symbol_info(0x10));
    EXPECT_EQ(ask(LOADS), loads_after_read + 1);
    const ofs::Cofs_symbol_info_wrapper* w = manager().get_current();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->key, 0x10u);
    EXPECT_STREQ(w->name, "main");
    ASSERT_EQ(w->location_ranges.size(), 2u);
    EXPECT_EQ(w->location_ranges[1].high, 0x1080u);
    ASSERT_NE(w->location_ranges[1].location, nullptr);
    EXPECT_EQ(w->location_ranges[1].location->get_register_inf()->get_register(), 3u);
    EXPECT_STREQ(w->source_file.file.c_str(), "/src/main.c");
    EXPECT_TRUE(w->source_file.directory.is_null());
    EXPECT_STREQ(w->own_file.directory.c_str(), "proj");
    ASSERT_NE(w->func_info, nullptr);
    EXPECT_EQ(w->func_info->attr1, 2u);
    EXPECT_EQ(w->func_info->line_pair[0], 10u);
    EXPECT_EQ(w->func_info->function_ranges.size(), 1u);
    EXPECT_EQ(w->func_info->list_values, std::vector<std::uint64_t>({9}));
    EXPECT_EQ(w->func_info->priority_list, std::vector<std::uint64_t>({0xB, 0xA, 0xC}));
    ASSERT_NE(w->func_info->register_location.get(), nullptr);
    EXPECT_EQ(w->func_info->register_location->get_register_inf()->get_register(), 5u);

    // Held now: no second load.
    ASSERT_TRUE(manager().select_symbol_info(0x11));
    ASSERT_TRUE(manager().select_symbol_info(0x10));
    EXPECT_EQ(ask(LOADS), loads_after_read + 2);
    EXPECT_FALSE(manager().select_symbol_info(0x99)) << "the reader does not know it";
}

TEST_F(ScriptRead, FrameBlocksAreRefilledThroughTheReaderOncePerAddress) {
    ASSERT_NE(read("frame_callback\n"
                   "frame 0x1010 addresses=1,2,3 pairs=4:5 record=9\n"
                   "frame 0x1020 addresses=6\n"
                   "symbol 0x10 f class=4 loc=address:0x1000 low=0x1000 high=0x1100\n"
                   "  func\n"
                   "end\n"),
              nullptr);
    // Makes the function current whose span, 0x1000 to 0x1100, covers all the addresses queried
    // below.
    ASSERT_TRUE(manager().select_symbol_info(0x10));
    const std::uint64_t refills = ask(REFILLS);
    EXPECT_EQ(info().get_num_func_addresses_at(0x1010), 3u);
    EXPECT_EQ(info().get_func_address_at(0x1010, 2), 3u);
    std::uint64_t first = 0, second = 0;
    EXPECT_TRUE(info().get_func_address_pair_at(0x1010, 0, first, second));
    EXPECT_EQ(second, 5u);
    ofs::Cofs_frame_record record{};
    EXPECT_TRUE(info().get_frame_block_at(0x1010, record));
    EXPECT_EQ(record.q0, 9u);
    // Four queries at 0x1010 cost one refill, since the block stays held while the address is the
    // same.
    EXPECT_EQ(ask(REFILLS), refills + 1);
    EXPECT_EQ(info().get_num_func_addresses_at(0x1020), 1u);
    EXPECT_EQ(ask(REFILLS), refills + 2);
    EXPECT_EQ(info().get_num_func_addresses_at(0x1030), 0u) << "the reader has no block there";
    // A miss reaches the reader too, so the counter rises even though the answer is 0.
    EXPECT_EQ(ask(REFILLS), refills + 3);
}

TEST_F(ScriptRead, ReaderLineTablesUseTheFilesStrings) {
    ASSERT_NE(read("symbol 0x10 f class=4 loc=address:0x1000 low=0x1000 high=0x1100\n"
                   "  line 10 0x1000 0 a.c src\n  line 11 0x1004 2 a.c src\n  line 30 0x1010 0 b.c src\n"
                   "end\n"),
              nullptr);
    // Question 5 works on an array: slot 0 carries the symbol key in, and slots 1 to 3 receive the
    // answers.
    std::uint64_t table[4] = {0x10, 0, 0, 0};
    ASSERT_TRUE(info().get_reader_info_c(5, table));
    EXPECT_EQ(table[1], 3u);
    EXPECT_EQ(table[2], 2u) << "two files";
    EXPECT_EQ(table[3], 10u);
    // Finding the name here shows that the reader's line table put its strings into the file
    // info's own pool.
    EXPECT_FALSE(info().get_string_pool()->find("b.c").is_null());
    // Loading the symbol again rebuilds its table rather than adding to it.
    ASSERT_TRUE(manager().select_symbol_info(0x10));
    ASSERT_TRUE(info().get_reader_info_c(5, table));
    EXPECT_EQ(table[1], 3u);
}

TEST_F(ScriptRead, FunctionDetailsNeedAPlaceForTheAddress) {
    ASSERT_NE(read("symbol 0x10 f class=4 loc=address:0x1000 low=0x1000 high=0x1100\n"
                   "  func\n"
                   "end\n"),
              nullptr);
    Debugger::Address address = 0;
    std::uint64_t a = 0, b = 0, c = 0;
    ASSERT_TRUE(info().get_func_details(0x10, 1, 2, &address, &a, &b, &c));
    EXPECT_EQ(address, 0x510u);
    // Differs from the accepted call only in the null address, so that alone causes the refusal.
    EXPECT_FALSE(info().get_func_details(0x10, 1, 2, nullptr, &a, &b, &c));
}

TEST_F(ScriptRead, ValuesHandedToTheReaderComeBackUnchanged) {
    ASSERT_NE(read("section .text size=4\n"), nullptr);
    EXPECT_EQ(info().set_value_a(7), 7u);
    EXPECT_EQ(info().set_value_b(11), 11u);
    // The setters return their argument even without a reader, so only these questions prove that
    // the values reached the plug-in.
    EXPECT_EQ(ask(VALUE_A), 7u);
    EXPECT_EQ(ask(VALUE_B), 11u);
}

TEST_F(ScriptRead, WithoutAnAcceptingReaderTheFileInfoAnswersNeutrally) {
    const char* scripts[] = {"refuse\nsection .text size=4\n", "section .text size=4\nrefuse\n", "error 6\n"};
    for (const char* script : scripts) {
        EXPECT_EQ(read(script), nullptr) << script;
        ofs::Cofs_file_info_impl* left = server->impl()->file_info.get();
        ASSERT_NE(left, nullptr) << script;
        EXPECT_EQ(server->impl()->reader, nullptr) << script;
        EXPECT_EQ(left->set_value_a(5), 5u) << script;
        EXPECT_EQ(left->set_value_b(6), 6u) << script;
        std::uint64_t answer = 0;
        EXPECT_FALSE(left->get_reader_info_c(LOADS, &answer)) << script;
        EXPECT_FALSE(left->get_symbol_manager()->select_symbol_info(0x10)) << script;
        EXPECT_EQ(left->get_symbol_manager()->get_symbol_info_cache_kind(), ofs::OFS_SYMBOL_INFO_CACHE_MULTI) << script;
    }
    // The partly read sections stay with the file info.
    read("section .text size=4\nrefuse\n");
    EXPECT_EQ(info().get_num_sections(), 1u);
}

}  // namespace
