// Section lists, placement and code-state ranges of the file info.
#include "symdb/file_info_test_support.h"

#include "support/capture_logger.h"
#include "symdb/section_info_impl.h"
#include "symdb/symbol_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ofs_test::FileInfoTest;
using ofs_test::SectionLayout;

// Checks how the file info numbers, owns, excludes and moves sections, and how it turns code-state
// entries into address ranges. Sections are added directly instead of through a reader, and the
// results are read back through the file info, the globals or the symbol manager. The code-state
// tests follow a fixed order: set a target magic that supports states, add the section, then
// record entries for it. Tables whose rows need a clean state build a new server and give it a new
// file info by hand, since sections and flags would otherwise carry over from row to row.
constexpr std::uint64_t k_all_ones = ~std::uint64_t(0);

class FileInfoSections : public FileInfoTest {};

TEST_F(FileInfoSections, SectionNumbersAreLimitedAndLoadSectionsLowerTheLimit) {
    struct Row {
        int number;
        bool without_load_sections;
        bool with_load_sections;
    };
    // Numbers start at 1, so 0 and negatives fail. 65279 and 65280 sit on either side of the limit
    // that applies with LOAD sections, 65533 and 65534 on either side of the one that applies
    // without them.
    const Row rows[] = {{0, false, false},    {1, true, true},      {-1, false, false},    {65279, true, true},
                        {65280, true, false}, {65533, true, false}, {65534, false, false}, {0x7FFFFFFF, false, false}};
    // The test has added no section yet, so this checks the range of the number and not whether
    // such a section exists.
    for (const Row& r : rows) EXPECT_EQ(info().is_valid_section_number(r.number), r.without_load_sections) << r.number;
    add_load({"LOAD0", 0x10});
    for (const Row& r : rows) EXPECT_EQ(info().is_valid_section_number(r.number), r.with_load_sections) << r.number;
}

TEST_F(FileInfoSections, SectionsAreNumberedInTheOrderAdded) {
    EXPECT_EQ(add({".text", 4}), 0u);
    EXPECT_EQ(add({".data", 4}), 1u);
    EXPECT_EQ(add_load({"LOAD0", 4}), 0u);
    // A repeated name is accepted and gets the next plain index, 2. LOAD0, added in between, used
    // up none of the plain numbers.
    EXPECT_EQ(add({".text", 8}), 2u);
    EXPECT_EQ(info().get_num_sections(), 3u);
    EXPECT_EQ(info().get_num_load_sections(), 1u);
    EXPECT_EQ(info().get_section(1)->get_index(), 1u);
    EXPECT_EQ(info().get_load_section(0)->get_index(), 0u);
    // With two sections called .text, lookups by name return the first one added.
    EXPECT_EQ(info().get_section_index(".text"), 0);
    EXPECT_EQ(info().get_section_by_name(".text"), info().get_section(0));
    EXPECT_EQ(info().get_section_by_name(".bss"), nullptr);
    // A failed lookup gives -1 where an index is returned and null where a pointer is returned.
    EXPECT_EQ(info().get_section_index(".bss"), -1);
    EXPECT_EQ(info().get_section(3), nullptr);
    EXPECT_EQ(info().get_load_section(1), nullptr);
    EXPECT_EQ(info().get_load_section_index("LOAD0"), 0);
    // .text exists only in the plain list; the LOAD lookup does not fall back to it.
    EXPECT_EQ(info().get_load_section_index(".text"), -1);
}

TEST_F(FileInfoSections, NullSectionIsRefused) {
    EXPECT_EQ(info().add_section(nullptr), -1);
    EXPECT_EQ(info().add_load_section(nullptr), -1);
    EXPECT_EQ(info().get_num_sections(), 0u);
    EXPECT_EQ(info().get_num_load_sections(), 0u);
}

TEST_F(FileInfoSections, ListedSectionsBelongToTheFileInfo) {
    ofs::Cofs_section_info* plain = make_section({".text", 4});
    ofs::Cofs_section_info* load = make_section({"LOAD0", 4});
    ofs::Cofs_section_info* loose = make_section({".loose", 4});
    info().add_section(plain);
    info().add_load_section(load);
    EXPECT_TRUE(info().owns_section(plain));
    EXPECT_TRUE(info().owns_section(load));
    // Creating a section does not list it; only add_section and add_load_section make the file
    // info its owner.
    EXPECT_FALSE(info().owns_section(loose));
    // A listed section, LOAD or not, survives delete_section_info; the
    // loose one is deleted (the sanitizer build sees a double delete).
    globals().delete_section_info(plain);
    globals().delete_section_info(load);
    globals().delete_section_info(loose);
    EXPECT_EQ(info().get_section(0), plain);
    EXPECT_EQ(info().get_load_section(0), load);
    // Reads through the pointer after the delete call, so a freed section would show up here and
    // not just compare equal.
    EXPECT_STREQ(info().get_load_section(0)->get_name(), "LOAD0");
}

TEST_F(FileInfoSections, ShorteningHookCutsOnlyTheChosenLargerSection) {
    struct Row {
        const char* title;
        bool armed;
        std::uint64_t second_size;
        std::uint64_t expected;
    };
    // The cut needs an armed hook and a size above 16: 100 becomes 16, while 10 and 16 stay as
    // they are.
    const Row rows[] = {{"longer second section is cut", true, 100, 16},
                        {"shorter second section stays", true, 10, 10},
                        {"equal size stays", true, 16, 16},
                        {"disarmed hook changes nothing", false, 100, 100}};
    for (const Row& r : rows) {
        // A new server per row keeps an armed hook and the section count of one row out of the
        // next.
        server = std::make_unique<ofs::Cobject_file_server>(nullptr);
        server->impl()->file_info = ofs::create_file_info(server.get());
        if (r.armed) {
            // The first value is the section's number counted from 1, the second the size to cut
            // to. So 2 picks .b, whose index is 1.
            std::int32_t hook[2] = {2, 16};
            // Armed before any section is added, so that it is in force when .b arrives.
            server->ofs_testing_interface(0, hook);
        }
        add({".a", 100});
        add({".b", r.second_size});
        add({".c", 100});
        add_load({"LOAD0", 100});
        EXPECT_EQ(info().get_section(0)->get_size(), 100u) << r.title;
        EXPECT_EQ(info().get_section(1)->get_size(), r.expected) << r.title;
        EXPECT_EQ(info().get_section(2)->get_size(), 100u) << r.title;
        EXPECT_EQ(info().get_load_section(0)->get_size(), 100u) << r.title;
    }
}

TEST_F(FileInfoSections, LoadedSectionAtRunAddressZeroIsNoted) {
    struct Row {
        const char* title;
        SectionLayout layout;
        bool expected;
    };
    const Row rows[] = {
        {"loaded, size 8, page 0, run 0", {".text", 8, 0x40, 0, 0, 0}, true},
        {"memory page -1", {".text", 8, 0x40, 0, -1, 0}, false},
        {"attribute 0 is 1", {".text", 8, 0x40, 0, 0, 0, false, 1}, false},
        {"size 0", {".text", 0, 0x40, 0, 0, 0}, false},
        {"not loaded", {".text", 8, 0x40, 0, 0, ofs::OFS_SECTION_NOT_LOADED}, false},
        {"run address not 0", {".text", 8, 0, 0x10, 0, 0}, false},
    };
    for (const Row& r : rows) {
        server = std::make_unique<ofs::Cobject_file_server>(nullptr);
        server->impl()->file_info = ofs::create_file_info(server.get());
        add(r.layout);
        EXPECT_EQ(info().has_loaded_section_at_zero(), r.expected) << r.title;
        // A LOAD section never sets it, and a later section never clears it.
        add_load({"LOAD0", 8});
        add({".data", 8, 0, 0x100});
        EXPECT_EQ(info().has_loaded_section_at_zero(), r.expected) << r.title;
    }
}

TEST_F(FileInfoSections, AddingSectionsLogsTheirDetails) {
    // Has to exist before the sections are added, since the messages are written during the add
    // calls.
    ofs_test::CaptureLogger logger;
    add({".text", 0x20, 0x1000, 0x2000, 3});
    add_load({"LOAD0", 0x30, 0x4000, 0x5000, 1});
    // Six lines per section in a fixed order. Sizes appear in decimal and hex, such as 0x20 as 32,
    // while the load, run and page lines carry one value each.
    const std::vector<std::string> expected = {"OFS Section added:  name: .text",
                                               "  size in bytes: 32, or 0x20",
                                               "  load location: 0x1000",
                                               "  run location: 0x2000",
                                               "  memory page: 3",
                                               "  offset in file: 0 or 0x0",
                                               "OFS LOAD Section added:  name: LOAD0",
                                               "  size in bytes: 48, or 0x30",
                                               "  load location: 0x4000",
                                               "  run location: 0x5000",
                                               "  memory page: 1",
                                               "  offset in file: 0 or 0x0"};
    const auto lines = logger.lines();
    // The exact count rules out stray messages, and stopping here keeps expected[i] within bounds
    // in the loop.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text, expected[i]) << i;
        EXPECT_EQ(lines[i].code_a, 24u);
        EXPECT_EQ(lines[i].code_b, 4u);
        EXPECT_EQ(lines[i].level, 0u);
    }
}

TEST_F(FileInfoSections, LoadableAddressesComeFromLoadSectionsWhenThereAreAny) {
    // The last value gives the section data. Of the three sections only .text has both data and a
    // memory page other than -1, so it alone makes addresses loadable.
    add({".text", 0x100, 0x1000, 0x1000, 0, 0, true});
    add({".nodata", 0x100, 0x3000, 0x3000, 0, 0, false});
    add({".page", 0x100, 0x4000, 0x4000, -1, 0, true});
    struct Row {
        std::uint64_t address;
        bool expected;
    };
    // The end is exclusive: 0x1000 plus 0x100 makes 0x10FF the last loadable address and 0x1100
    // the first one outside.
    const Row plain[] = {{0xFFF, false},  {0x1000, true},  {0x10FF, true},
                         {0x1100, false}, {0x3000, false}, {0x4000, false}};
    for (const Row& r : plain) EXPECT_EQ(info().is_loadable_address(r.address), r.expected) << std::hex << r.address;
    add_load({"LOAD0", 0x10, 0x8000, 0x8000, 0, 0, true});
    // A single LOAD section takes the plain ones out of the answer, so 0x1000 is no longer
    // loadable although .text is still listed.
    const Row with_load[] = {{0x1000, false}, {0x8000, true}, {0x800F, true}, {0x8010, false}};
    for (const Row& r : with_load)
        EXPECT_EQ(info().is_loadable_address(r.address), r.expected) << std::hex << r.address;
}

TEST_F(FileInfoSections, ExcludeAndIncludeAnswerWhetherAnythingChanged) {
    add({".text", 0x10, 0, 0x100, 0, ofs::OFS_SECTION_CODE});
    add({".data", 0x10, 0, 0x200, 0, ofs::OFS_SECTION_DATA});
    add({"", 0x10});
    add({"ovl:1", 0x10, 0, 0x300, 0, ofs::OFS_SECTION_CODE});
    add({"ovl:2", 0x10, 0, 0x400, 0, ofs::OFS_SECTION_DATA});
    struct Step {
        const char* title;
        int (*op)(ofs::Cofs_file_info&);
        int expected;
    };
    const Step steps[] = {
        {"exclude .text", [](ofs::Cofs_file_info& f) { return f.exclude_section(0); }, 0},
        {"exclude .text again", [](ofs::Cofs_file_info& f) { return f.exclude_section(0); }, 1},
        {"exclude a nameless section", [](ofs::Cofs_file_info& f) { return f.exclude_section(2); }, -1},
        {"exclude past the end", [](ofs::Cofs_file_info& f) { return f.exclude_section(9); }, -1},
        {"exclude by a pattern that matches nothing",
         [](ofs::Cofs_file_info& f) { return f.exclude_sections_by_name("nothing"); }, -1},
        {"exclude ovl:*", [](ofs::Cofs_file_info& f) { return f.exclude_sections_by_name("ovl:*"); }, 0},
        {"exclude ovl:* again", [](ofs::Cofs_file_info& f) { return f.exclude_sections_by_name("ovl:*"); }, 1},
        {"legacy exclude forwards", [](ofs::Cofs_file_info& f) { return f.exclude_section_legacy(77, 1); }, 0},
        {"include by a pattern that matches nothing",
         [](ofs::Cofs_file_info& f) { return f.include_sections_by_name("nothing", 0x8000, 0x9000); }, -1},
        {"include ovl:* moves code and data",
         [](ofs::Cofs_file_info& f) { return f.include_sections_by_name("ovl:*", 0x8000, 0x9000); }, 1},
        {"include ovl:* again",
         [](ofs::Cofs_file_info& f) { return f.include_sections_by_name("ovl:*", 0x8000, 0x9000); }, 0},
        {"include a nameless section", [](ofs::Cofs_file_info& f) { return f.include_section(2, 0, 0); }, -1},
        {"include .text at its own address", [](ofs::Cofs_file_info& f) { return f.include_section(0, 0x100, 0); }, 1},
        {"legacy include forwards", [](ofs::Cofs_file_info& f) { return f.include_section_legacy(5, 0, 0x100, 0); }, 0},
    };
    for (const Step& s : steps) EXPECT_EQ(s.op(info()), s.expected) << s.title;
    EXPECT_FALSE(info().get_section(0)->is_excluded());
    EXPECT_TRUE(info().get_section(1)->is_excluded());
    EXPECT_EQ(info().get_section(3)->get_run_address(), 0x8000u);
    EXPECT_EQ(info().get_section(4)->get_run_address(), 0x9000u);
}

TEST_F(FileInfoSections, ExclusionStateChangesOnlyOnRealChanges) {
    add({".text", 0x10});
    add({".data", 0x10});
    ofs::Cofs_symbol_manager& tables = *info().get_symbol_manager();
    EXPECT_TRUE(info().set_section_excluded(true, 0));
    EXPECT_EQ(tables.records().excluded_section_count(), 1u);
    EXPECT_FALSE(info().set_section_excluded(true, 0));
    EXPECT_EQ(tables.records().excluded_section_count(), 1u) << "a repeated exclusion leaves the tables alone";
    EXPECT_TRUE(info().set_section_excluded(true, 1));
    EXPECT_EQ(tables.records().excluded_section_count(), 2u);
    EXPECT_TRUE(info().set_section_excluded(false, 0));
    EXPECT_FALSE(info().set_section_excluded(false, 0));
    EXPECT_EQ(tables.records().excluded_section_count(), 1u);
    EXPECT_FALSE(info().set_section_excluded(true, 2));
    EXPECT_EQ(tables.records().apply_section_delta(), 0);
    EXPECT_TRUE(info().set_section_run_address(0x100, 0));
    EXPECT_EQ(tables.records().apply_section_delta(), 1) << "symbol addresses follow moved sections";
    EXPECT_FALSE(info().set_section_run_address(0x100, 0));
    EXPECT_FALSE(info().set_section_run_address(0x100, 2));
}

TEST_F(FileInfoSections, PlacingALoadSectionMovesTheSectionsInItsSpan) {
    // The span of LOAD0 is its own 0x100 bytes plus the 0x20 of its linked section, so it runs
    // from 0x1000 up to but not including 0x1120. .in_b lies inside only because of the linked
    // part, .after starts at the first address outside, and .before ends where the span begins.
    add({".in_a", 0x10, 0x1000, 0x1000});
    add({".in_b", 0x10, 0x1110, 0x1110});
    add({".after", 0x10, 0x1120, 0x1120});
    add({".before", 0x10, 0xFF0, 0xFF0});
    ofs::Cofs_section_info* linked = make_section({"LINKED", 0x20});
    info().add_section(linked);
    ofs::Cofs_section_info* load = make_section({"LOAD0", 0x100, 0x1000, 0x1000});
    // Linked before placing, because the linked size is part of the span that decides which
    // sections move.
    load->set_linked_section(linked);
    info().add_load_section(load);
    add_load({"EMPTY", 0, 0x2000});
    EXPECT_EQ(info().place_load_section(0, 0x8000), 1);
    // Placing 0x1000 at 0x8000 is a shift of 0x7000, applied to each section in the span, so
    // 0x1110 becomes 0x8110.
    EXPECT_EQ(info().get_section(0)->get_run_address(), 0x8000u);
    EXPECT_EQ(info().get_section(1)->get_run_address(), 0x8110u);
    EXPECT_EQ(info().get_section(2)->get_run_address(), 0x1120u);
    EXPECT_EQ(info().get_section(3)->get_run_address(), 0xFF0u);
    // The LOAD section is already there: 0 means nothing moved, as opposed to -1 for a section
    // that cannot be placed.
    EXPECT_EQ(info().place_load_section(0, 0x8000), 0);
    // The section comes from the second argument. Taking the first one would pick the empty
    // section at index 1 and answer -1.
    EXPECT_EQ(info().place_load_section_legacy(1, 0, 0x8000), 0);
    EXPECT_EQ(info().place_load_section(1, 0x8000), -1) << "size 0";
    EXPECT_EQ(info().place_load_section(2, 0x8000), -1) << "no such LOAD section";
    // The LOAD section is still found at 0x1000 after having been placed at 0x8000, so the lookup
    // uses an address that placing leaves alone.
    EXPECT_EQ(info().place_load_section_by_address(0x1000, 0x9000), 1);
    EXPECT_EQ(info().get_section(0)->get_run_address(), 0x9000u);
    EXPECT_EQ(info().place_load_section_by_address_legacy(3, 0x1000, 0x9000), 0);
    EXPECT_EQ(info().place_load_section_by_address(0x1234, 0x9000), -1);
    // An empty LOAD section can be found by its address; it is only the placing that refuses size
    // 0.
    EXPECT_EQ(info().find_load_section_index(0x2000), 1);
    EXPECT_EQ(info().find_load_section_index(0x2001), -1);
}

TEST_F(FileInfoSections, SpanOfHugeSizesDoesNotWrapAround) {
    add({".low", 0x10, 0x2000, 0x2000});
    add({".high", 0x10, 0xFFFFFFFFFFFF0000ull, 0xFFFFFFFFFFFF0000ull});
    // The two sizes add up past the top of the address space; a wrapped sum
    // would leave a span of a few bytes.
    ofs::Cofs_section_info* linked = make_section({"LINKED", 0x2000});
    info().add_section(linked);
    // The sum of both sizes passes the top of 64 bits and would wrap to 0xFEF. From 0x1000 the
    // span would then end at 0x1FEF, just below .low, and neither section would move.
    ofs::Cofs_section_info* load = make_section({"LOAD0", k_all_ones - 0x1010, 0x1000, 0x1000});
    load->set_linked_section(linked);
    info().add_load_section(load);
    EXPECT_EQ(info().place_load_section(0, 0x1100), 1);
    EXPECT_EQ(info().get_section(0)->get_run_address(), 0x2100u);
    // The shift is 0x100, and a section close to the top of the address space has to take it as
    // well.
    EXPECT_EQ(info().get_section(1)->get_run_address(), 0xFFFFFFFFFFFF0100ull);
}

TEST_F(FileInfoSections, PaddingLoadSectionIsNotPlaced) {
    add({".in", 0x10, 0x1000, 0x1000});
    ofs::Cofs_section_info* padding = make_section({"padding", 0x100, 0x1000, 0x1000, 0, ofs::OFS_SECTION_DATA, true});
    info().add_load_section(padding);
    ASSERT_TRUE(padding->is_padding());
    EXPECT_EQ(info().place_load_section(0, 0x8000), 0);
    EXPECT_EQ(info().get_section(0)->get_run_address(), 0x1000u);
    // Placing by address makes no padding test.
    EXPECT_EQ(info().place_load_section_by_address(0x1000, 0x8000), 1);
    EXPECT_EQ(info().get_section(0)->get_run_address(), 0x8000u);
}

TEST_F(FileInfoSections, RelocatingRelativeToTheLowestKeepsDistances) {
    add({".text1", 0x10, 0, 0x100, 0, ofs::OFS_SECTION_CODE});
    add({".text2", 0x10, 0, 0x300, 0, ofs::OFS_SECTION_CODE});
    add({".data", 0x10, 0, 0x500, 0, ofs::OFS_SECTION_DATA});
    add({".other", 0x10, 0, 0x700, 5, ofs::OFS_SECTION_NOT_LOADED});
    EXPECT_EQ(info().relocate_sections(true, 0x8000, 0x9000, 1, 2), 0x7F00u);
    EXPECT_EQ(info().get_section(0)->get_run_address(), 0x8000u);
    EXPECT_EQ(info().get_section(1)->get_run_address(), 0x8200u);
    EXPECT_EQ(info().get_section(0)->get_memory_page(), 1);
    EXPECT_EQ(info().get_section(1)->get_memory_page(), 1);
    EXPECT_EQ(info().get_section(2)->get_run_address(), 0x9000u);
    EXPECT_EQ(info().get_section(2)->get_memory_page(), 2);
    EXPECT_EQ(info().get_section(3)->get_run_address(), 0x700u);
    EXPECT_EQ(info().get_section(3)->get_memory_page(), 5);
    // Not relative: the bases are the displacements.
    EXPECT_EQ(info().relocate_sections(false, 0x10, 0x20, 3, 4), 0x10u);
    EXPECT_EQ(info().get_section(0)->get_run_address(), 0x8010u);
    EXPECT_EQ(info().get_section(2)->get_run_address(), 0x9020u);
}

TEST_F(FileInfoSections, RelocatingWithoutCodeOrDataChangesNothing) {
    add({".other", 0x10, 0, 0x700, 5, ofs::OFS_SECTION_NOT_LOADED});
    EXPECT_EQ(info().relocate_sections(false, 0x1234, 0x9000, 1, 2), 0x1234u);
    EXPECT_EQ(info().relocate_sections(true, 0x1234, 0x9000, 1, 2), 0u);
    EXPECT_EQ(info().get_section(0)->get_run_address(), 0x700u);
    EXPECT_EQ(info().get_section(0)->get_memory_page(), 5);
}

// ---- code-state ranges -------------------------------------------------------

struct CodeRange {
    std::uint64_t start;
    // Inclusive, so the range that reaches the top of the address space ends at all ones.
    std::uint64_t end;
    std::uint32_t state;
};

class CodeStates : public FileInfoTest {
protected:
    // Needs a target magic that supports states and a section that is already added. The ASSERT
    // only leaves this helper; the calling test goes on with a recorded failure.
    void add_state(std::uint32_t section, std::uint64_t address, std::uint32_t state) {
        ASSERT_TRUE(globals().add_section_code_state(address, state, section)) << section << " " << address;
    }

    // Collects all ranges in index order. If the count is refused it stays 0 and the result is
    // empty. EXPECT is used because the fatal ASSERT macros work only in functions that return
    // void.
    std::vector<CodeRange> ranges() {
        std::vector<CodeRange> out;
        std::uint32_t count = 0;
        EXPECT_TRUE(info().get_num_code_state_ranges(count));
        for (std::uint32_t i = 0; i < count; ++i) {
            CodeRange r{};
            Debugger::Address start, end;
            EXPECT_TRUE(info().get_code_state_range(i, start, end, r.state)) << i;
            r.start = start;
            r.end = end;
            out.push_back(r);
        }
        return out;
    }

    static void expect_ranges(const std::vector<CodeRange>& got, const std::vector<CodeRange>& want) {
        // Stops before the loop when the sizes differ, because want is indexed by the positions of
        // got.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].start, want[i].start) << "range " << i;
            EXPECT_EQ(got[i].end, want[i].end) << "range " << i;
            EXPECT_EQ(got[i].state, want[i].state) << "range " << i;
        }
    }
};

TEST_F(CodeStates, OnlyTwoTargetsAnswer) {
    add({".text", 0x10});
    const std::uint32_t magics[] = {ofs::OFS_TARGET_UNSET, 0, 150, ofs::OFS_TARGET_152, ofs::OFS_TARGET_160,
                                    ofs::OFS_TARGET_162};
    for (std::uint32_t magic : magics) {
        info().set_target_magic(magic);
        EXPECT_FALSE(globals().add_section_code_state(0x10, 1, 0)) << magic;
        std::uint32_t count = 77;
        Debugger::Address start = 5, end = 6;
        std::uint32_t state = 7;
        EXPECT_FALSE(info().get_num_code_state_ranges(count)) << magic;
        EXPECT_FALSE(info().get_code_state_range(0, start, end, state)) << magic;
        EXPECT_FALSE(info().get_code_state_at(0x10, start, state)) << magic;
        EXPECT_EQ(count, 77u);
        EXPECT_EQ(start, 5u);
        EXPECT_EQ(end, 6u);
        EXPECT_EQ(state, 7u);
    }
    info().set_target_magic(ofs::OFS_TARGET_161);
    EXPECT_FALSE(globals().add_section_code_state(0x10, 1, 1)) << "no such section";
    EXPECT_TRUE(globals().add_section_code_state(0x10, 1, 0));
}

TEST_F(CodeStates, EntriesOfOneSectionMergeAndOfTwoSectionsDoNot) {
    info().set_target_magic(ofs::OFS_TARGET_161);
    add({".a", 0x10});
    add({".b", 0x10});
    add_state(0, 0x100, 1);
    add_state(0, 0x200, 1);
    add_state(1, 0x180, 2);
    expect_ranges(ranges(), {{0, 0xFF, 4}, {0x100, 0x17F, 1}, {0x180, k_all_ones, 2}});
    struct At {
        std::uint64_t address;
        std::uint64_t start;
        std::uint32_t state;
    };
    const At ats[] = {{0x50, 0, 0}, {0x100, 0x100, 1}, {0x17F, 0x100, 1}, {0x250, 0x180, 2}};
    for (const At& a : ats) {
        Debugger::Address start = 99;
        std::uint32_t state = 99;
        EXPECT_TRUE(info().get_code_state_at(a.address, start, state));
        EXPECT_EQ(start, a.start) << std::hex << a.address;
        EXPECT_EQ(state, a.state) << std::hex << a.address;
    }
}

TEST_F(CodeStates, DefaultStateFollowsTargetAndThirdFlag) {
    struct Row {
        std::uint32_t magic;
        bool flag3;
        std::uint32_t state;
    };
    const Row rows[] = {{ofs::OFS_TARGET_151, false, 2},
                        {ofs::OFS_TARGET_151, true, 2},
                        {ofs::OFS_TARGET_161, false, 4},
                        {ofs::OFS_TARGET_161, true, 3}};
    for (const Row& r : rows) {
        server = std::make_unique<ofs::Cobject_file_server>(nullptr);
        server->impl()->file_info = ofs::create_file_info(server.get());
        info().set_target_magic(r.magic);
        info().set_file_flag3(r.flag3);
        expect_ranges(ranges(), {{0, k_all_ones, r.state}});
        add({".a", 0x10});
        add_state(0, 0x40, 9);
        expect_ranges(ranges(), {{0, 0x3F, r.state}, {0x40, k_all_ones, 9}});
    }
}

TEST_F(CodeStates, EntryAtZeroNeedsNoLeadingRange) {
    info().set_target_magic(ofs::OFS_TARGET_151);
    add({".a", 0x10});
    add_state(0, 0x40, 5);
    add_state(0, 0, 6);
    expect_ranges(ranges(), {{0, 0x3F, 6}, {0x40, k_all_ones, 5}});
}

TEST_F(CodeStates, EqualStartsAcrossSectionsGiveSoundRanges) {
    info().set_target_magic(ofs::OFS_TARGET_161);
    add({".a", 0x10});
    add({".b", 0x10});
    add({".c", 0x10});
    add_state(1, 0x100, 2);
    add_state(0, 0x100, 1);
    add_state(2, 0x100, 3);
    add_state(2, 0x300, 4);
    // The entry of the lowest section index wins its start address.
    const std::vector<CodeRange> got = ranges();
    expect_ranges(got, {{0, 0xFF, 4}, {0x100, 0x2FF, 1}, {0x300, k_all_ones, 4}});
    for (const CodeRange& r : got) EXPECT_LE(r.start, r.end);
}

TEST_F(CodeStates, IndexPastTheRangesAnswersFalseAndWritesNothing) {
    info().set_target_magic(ofs::OFS_TARGET_161);
    add({".a", 0x10});
    struct Row {
        std::uint32_t index;
        bool expected;
    };
    auto check = [&](const Row& r, const char* when) {
        Debugger::Address start = 5, end = 6;
        std::uint32_t state = 7;
        EXPECT_EQ(info().get_code_state_range(r.index, start, end, state), r.expected) << when << " " << r.index;
        if (!r.expected) {
            EXPECT_EQ(start, 5u);
            EXPECT_EQ(end, 6u);
            EXPECT_EQ(state, 7u);
        }
    };
    for (const Row& r : {Row{0, true}, Row{1, false}, Row{0xFFFFFFFFu, false}}) check(r, "no entries");
    add_state(0, 0x40, 1);
    for (const Row& r : {Row{1, true}, Row{2, false}, Row{0xFFFFFFFFu, false}}) check(r, "one entry");
}

TEST_F(CodeStates, MovingASectionShiftsItsRanges) {
    info().set_target_magic(ofs::OFS_TARGET_161);
    add({".a", 0x10, 0, 0x100});
    add_state(0, 0x120, 1);
    expect_ranges(ranges(), {{0, 0x11F, 4}, {0x120, k_all_ones, 1}});
    ASSERT_TRUE(info().set_section_run_address(0x180, 0));
    expect_ranges(ranges(), {{0, 0x19F, 4}, {0x1A0, k_all_ones, 1}});
}

TEST_F(CodeStates, GlobalsForwardTheRanges) {
    info().set_target_magic(ofs::OFS_TARGET_161);
    add({".a", 0x10});
    add_state(0, 0x40, 1);
    std::uint32_t count = 0;
    ASSERT_TRUE(globals().get_num_code_state_ranges(count));
    EXPECT_EQ(count, 2u);
    Debugger::Address start, end;
    std::uint32_t state = 0;
    ASSERT_TRUE(globals().get_code_state_range(1, start, end, state));
    EXPECT_EQ(start, 0x40u);
    EXPECT_EQ(end, k_all_ones);
    EXPECT_EQ(state, 1u);
}

}  // namespace

namespace {

// A plug-in's own section class that answers no name.
class NamelessSection final : public ofs::Cofs_section_info_impl {
public:
    // Passes an empty factory pointer to the base class, as these tests never load section data.
    NamelessSection() : Cofs_section_info_impl(boost::shared_ptr<ofs::SectionDataLoaderFactory>()) {}
    // Null is the point of this class: code that compares, matches or logs names has to treat it
    // as the empty string.
    const char* get_name() const override { return nullptr; }
};

TEST_F(FileInfoSections, SectionsWithoutANameReadAsTheEmptyName) {
    ofs_test::CaptureLogger logger;
    // The raw pointer is handed over; once listed, the section belongs to the file info and the
    // test must not delete it.
    ASSERT_GE(info().add_section(new NamelessSection()), 0);
    EXPECT_TRUE(logger.has_text("OFS Section added:  name: "));
    EXPECT_EQ(info().get_section_by_name(".text"), nullptr);
    // Name patterns over a nameless section must not read through null.
    info().exclude_sections_by_name(".text:*");
    // The results of these calls are ignored, because the test is about getting through them with
    // a null name in the list.
    info().exclude_sections_by_name("*");
    info().include_sections_by_name(".text", 0, 0);
    EXPECT_EQ(info().get_section_index(".text"), -1);
}

TEST_F(FileInfoSections, PageStringsAreInternedEvenWhenTheFirstStays) {
    info().set_page_string1(3, "RAM");
    info().set_page_string1(3, "ROM");
    EXPECT_STREQ(info().get_page_string1(3), "RAM");
    // Finding ROM shows that a string goes into the pool whether or not the page keeps it.
    EXPECT_FALSE(info().get_string_pool()->find("ROM").is_null());
}

}  // namespace
