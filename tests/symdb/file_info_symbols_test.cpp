// The file info's symbol-table and function-information queries over a file
// filled through the building callbacks.
#include "symbol_query_test_support.h"

#include "symdb/func_info.h"

#include <ofs/location.h>

namespace {

using ofs_test::SymbolQueryTest;
// All ones serves two purposes here: the upper bound of a range that spans the whole address
// space, and the answer of address and range-value queries that find nothing.
constexpr std::uint64_t k_all_ones = ~std::uint64_t(0);

using FileInfoSymbols = SymbolQueryTest;

// Exercises the name index before and after one section is excluded. Positions in it belong to the
// current filter, so a position found earlier must not be kept across exclude_section.
TEST_F(FileInfoSymbols, NameIndexNumbersFollowTheSectionFilter) {
    EXPECT_EQ(info().find_name_index("main"), -1) << "a file without symbols";
    function(10, "zeta", 0x100, 0x110);
    function(11, "main", 0x200, 0x210);
    Sym other{"alpha", 1, 0x20000, 0x20000, data};
    add_symbol(12, other);
    EXPECT_EQ(info().get_num_symbols(), 3u);
    // The position is passed straight back to get_sym, so the check holds whatever number it has.
    // The search result is signed because -1 means not found.
    EXPECT_EQ(info().get_sym(static_cast<std::uint32_t>(info().find_name_index("main"))), 11u);
    EXPECT_EQ(info().find_name_index("absent"), -1);
    EXPECT_EQ(info().get_sym_by_name_index(0), 12u) << "alpha sorts first";
    // Three symbols occupy positions 0 to 2, so 3 is the first one past the end and gives handle
    // 0.
    EXPECT_EQ(info().get_sym_by_name_index(3), 0u);

    // Symbols carry a section number one higher than the index exclude_section takes, hence data -
    // 1 to drop the section that holds alpha.
    info().exclude_section(data - 1);
    EXPECT_EQ(info().get_num_symbols(), 2u) << "the name index without the excluded section";
    // Without alpha the sorted names are main, zeta. Positions 0 and 1 therefore give handles 11
    // and 10, and position 2 is already past the end.
    EXPECT_EQ(info().find_name_index("main"), 0) << "a position in the name index";
    EXPECT_EQ(info().get_sym(0), 11u);
    EXPECT_EQ(info().get_sym(1), 10u);
    EXPECT_EQ(info().get_sym(2), 0u);
    EXPECT_EQ(info().find_name_index("alpha"), -1);
}

TEST_F(FileInfoSymbols, AddressEntryAccessorsAnswerNeutrallyPastTheEnd) {
    function(10, "main", 0x100, 0x180);
    const struct {
        std::uint32_t flags;
        std::uint32_t expected_class;
    } rows[] = {{0x22, 4}, {0x20, 1}, {0x8, 5}, {0x9, 5}, {0x1, 2}, {0x0, 6}};
    std::uint64_t handle = 100;
    for (const auto& row : rows) {
        ofs::Cofs_symbol_record r;
        r.start = r.end = 0x1000 + handle;
        r.handle = handle++;
        r.section_number = code;
        r.flags = row.flags;
        manager().records().first_bundle().add_record(r);
    }
    manager().address_map().mark_stale();
    const std::uint32_t n = info().get_num_address_entries();
    ASSERT_EQ(n, 7u);
    for (std::uint32_t p = 1; p < n; ++p)
        EXPECT_EQ(info().get_sym_class_at_address_index(p), rows[p - 1].expected_class)
            << "flags " << rows[p - 1].flags;
    EXPECT_EQ(info().get_sym_class_at_address_index(n), 0u);
    EXPECT_EQ(info().get_section_number_at_address_index(0), code);
    EXPECT_EQ(info().get_section_number_at_address_index(n), 0xFFFFFFFFu);
    EXPECT_EQ(std::uint64_t(info().get_address_at_address_index(0)), 0x100u);
    EXPECT_EQ(std::uint64_t(info().get_address_at_address_index(n)), k_all_ones);
    EXPECT_EQ(info().get_name_at_address_index(n).c_str(), nullptr);
    EXPECT_EQ(info().get_sym_by_address_index(n), 0u);
    EXPECT_EQ(info().find_address_index(0x100), 0);
    EXPECT_EQ(info().find_address_index(0x101), -1);
    EXPECT_EQ(info().lower_bound_address_index(0x101), 1u);
    EXPECT_EQ(info().find_func_address_index_any(0x17F), 0);
    EXPECT_EQ(info().find_func_address_index_any(0x180), -1);
    std::uint32_t previous = 0;
    EXPECT_TRUE(info().get_prev_address_index(2, previous));
    EXPECT_EQ(previous, 1u);
    EXPECT_FALSE(info().get_prev_address_index(0, previous));
    EXPECT_FALSE(info().get_prev_address_index(n, previous));
}

TEST_F(FileInfoSymbols, TableEntriesPastTheEndReadAsEmpty) {
    function(10, "b", 0x100, 0x110);
    function(11, "a", 0x200, 0x210);
    info().build_symbol_tables();
    // The x marks a slot that was not written, which an empty string could not show.
    const char* out[5] = {"x", "x", "x", "x", "x"};
    // Asks for three entries from position 1. The table is sorted by name, so position 1 is b even
    // though b was added first; the two positions after it are past the end and read as empty
    // strings.
    info().get_table_entries(0, 1, 3, out);
    EXPECT_STREQ(out[0], "b");
    EXPECT_STREQ(out[1], "");
    EXPECT_STREQ(out[2], "");
    EXPECT_STREQ(out[3], "x") << "nothing past count is written";
    // In 32 bits the position after 0xFFFFFFFF wraps to 0, where a is stored. Both slots must
    // still come back empty.
    info().get_table_entries(0, 0xFFFFFFFFu, 2, out);
    EXPECT_STREQ(out[0], "");
    EXPECT_STREQ(out[1], "");
    info().get_table_entries(4, 0, 2, out);
    EXPECT_STREQ(out[0], "") << "no source files";
    info().get_table_entries(9, 0, 1, out);  // an unknown kind copies nothing
    EXPECT_STREQ(out[0], "");
}

TEST_F(FileInfoSymbols, FlaggedFunctionsAreCountedThroughACursor) {
    // Functions 0, 2, 3, 5 and 6 are flagged, so the expected handles are 10, 12, 13, 15 and 16.
    const std::vector<bool> flagged = {true, false, true, true, false, true, true};
    std::vector<ofs::ofs_sym> expected;
    for (std::size_t i = 0; i < flagged.size(); ++i) {
        const std::string name = "f" + std::to_string(i);
        const ofs::ofs_sym h = 10 + i;
        function(h, name.c_str(), 0x100 * (i + 1), 0x100 * (i + 1) + 0x10, [&](ofs::ofs_sym self) {
            func_info();
            // This entry, added while the function is being described, is what makes it count as
            // flagged.
            if (flagged[i]) globals().insert_func_entry_by_priority(self, 0, 0);
        });
        if (flagged[i]) expected.push_back(h);
    }
    // Order matters: before the count is asked, even ordinal 0 gives no function. The count query
    // on the next line makes the ordinals usable.
    EXPECT_EQ(info().get_flagged_function(0), 0u) << "the tables are not built by this query";
    ASSERT_EQ(info().get_num_flagged_functions(), expected.size());
    // The ordinals step forward, step back, repeat and leave the range at both ends, so an answer
    // must not depend on where the previous query left the cursor. Ordinal 2 is handle 13 each
    // time, and -1 and 5 give 0.
    for (int i : {2, 3, 1, 0, 4, 4, 3, -1, 5}) {
        const ofs::ofs_sym want = i >= 0 && i < static_cast<int>(expected.size()) ? expected[i] : 0;
        EXPECT_EQ(info().get_flagged_function(i), want) << "ordinal " << i;
    }
}

TEST_F(FileInfoSymbols, LocationAtPrefersARangeOtherThanTheWholeSpace) {
    ofs::Cofs_location* whole = info().create_address_location(0x100, 0, k_all_ones);
    globals().add_symbol(20, intern("v"), ofs::Cofs_string(), 0, data, ofs::OFS_SYMBOL_CLASS_OBJECT, 0, whole, 0,
                         k_all_ones, 0, false);
    ofs::Cofs_location* narrow = info().create_address_location(0x100, 0x100, 0x200);
    globals().add_sym_location_range(0x100, 0x200, narrow);
    info().commit_sym(20);
    EXPECT_EQ(info().get_sym_location_at(20, 0x150), narrow);
    EXPECT_EQ(info().get_sym_location_at(20, 0x50), whole);
    EXPECT_EQ(info().get_num_sym_locations(20), 2u);
    EXPECT_EQ(info().get_sym_location(20, 2), nullptr);
}

TEST_F(FileInfoSymbols, FunctionWithoutSourceFileAnswersItsOwnFile) {
    function(10, "main", 0x100, 0x110,
             [&](ofs::ofs_sym) { globals().set_sym_own_file(intern("src/a.c"), intern("")); });
    EXPECT_STREQ(info().get_sym_file_name(10), "a.c");
    const char* file = nullptr;
    const char* dir = nullptr;
    EXPECT_TRUE(info().get_sym_file_and_dir(10, file, dir));
    EXPECT_STREQ(file, "src/a.c");
    EXPECT_STREQ(info().get_sym_file_name(999), "");
}

TEST_F(FileInfoSymbols, DefaultAttributesAndMissingFunctionInformation) {
    function(10, "main", 0x100, 0x110,
             [&](ofs::ofs_sym) { globals().set_func_info(9, 9, false, true, 1, 2, 0, 0, 0, 0, 0); });
    Sym plain{"var", 1, 0x20000, 0x20000, data};
    add_symbol(11, plain);
    EXPECT_EQ(info().get_func_attr1(10), 4u);
    EXPECT_EQ(info().get_func_attr2(10), 1u);
    std::uint32_t a = 7, b = 7;
    EXPECT_FALSE(info().get_func_stored_u32_pair(11, a, b));
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(info().get_func_attr3(11), 0xFFFFFFFFu);
    EXPECT_EQ(info().get_func_range_value_at(11, 0x20000), k_all_ones);
}

TEST_F(FileInfoSymbols, LinePairAsksTheReaderOnlyWhenNothingIsStored) {
    // Function 10 stores the pair 5 and 9, whereas function 11 stores none and depends on the
    // reader.
    function(10, "stored", 0x100, 0x110, [&](ofs::ofs_sym) { func_info(0, 5, 9); });
    function(11, "asked", 0x200, 0x210, [&](ofs::ofs_sym) { func_info(); });
    reader.pairs[11] = {20, 30};
    std::uint32_t a = 0, b = 0;
    EXPECT_TRUE(info().get_func_u32_pair(10, a, b));
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 9u);
    // Has to be checked before function 11 is queried, since that query adds its handle to the
    // reader's log.
    EXPECT_TRUE(reader.asked_pair.empty());
    EXPECT_TRUE(info().get_func_u32_pair(11, a, b));
    EXPECT_EQ(a, 20u);
    EXPECT_EQ(reader.asked_pair, std::vector<std::uint64_t>{11});
}

TEST_F(FileInfoSymbols, FunctionRangeAtOffsetsFromTheFunctionStart) {
    function(10, "main", 0x1000, 0x1040, [&](ofs::ofs_sym) {
        func_info();
        // Ranges are stored as offsets from the function start and exclude their upper bound.
        // Address 0x1008 is offset 8 and falls in the first, 0x1020 is offset 0x20 and falls in
        // the second, and 0x1040 is offset 0x40, just past both.
        const ofs::Cofs_address_range first{0, 0x10}, second{0x10, 0x40};
        globals().add_func_range(&first, 111, 0, nullptr, nullptr);
        globals().add_func_range(&second, 222, 0, nullptr, nullptr);
    });
    EXPECT_EQ(info().get_func_range_value_at(10, 0x1008), 111u);
    EXPECT_EQ(info().get_func_range_value_at(10, 0x1020), 222u);
    EXPECT_EQ(info().get_func_range_value_at(10, 0x1040), k_all_ones);
    EXPECT_EQ(info().count_func_ranges(10), 2u);
}

TEST_F(FileInfoSymbols, CountingRangesNeverLoadsTheSymbol) {
    function(10, "main", 0x1000, 0x1040, [&](ofs::ofs_sym) {
        func_info();
        const ofs::Cofs_address_range range{0, 0x10};
        globals().add_func_range(&range, 1, 0, nullptr, nullptr);
    });
    manager().set_symbol_info_cache_kind(ofs::OFS_SYMBOL_INFO_CACHE_MULTI);  // drops every held symbol
    EXPECT_EQ(info().count_func_ranges(10), 0u);
    EXPECT_EQ(reader.load_calls, 0);
}

TEST_F(FileInfoSymbols, ReaderQueriesGoToTheOutermostFunctionAndSurviveParentCycles) {
    // The argument of func_info is the parent's handle, so 10 leads through 20 to 30, and the
    // reader is asked about 30. Functions 40 and 50 name each other as parent, and the walk from
    // 40 stops on returning to 40.
    function(30, "Q", 0x100, 0x400, [&](ofs::ofs_sym) { func_info(); });
    function(20, "P", 0x200, 0x300, [&](ofs::ofs_sym) { func_info(30); });
    function(10, "inl", 0x240, 0x250, [&](ofs::ofs_sym) { func_info(20); });
    function(40, "A", 0x500, 0x600, [&](ofs::ofs_sym) { func_info(50); });
    function(50, "B", 0x600, 0x700, [&](ofs::ofs_sym) { func_info(40); });
    info().get_func_value_a(10);
    info().get_func_value_a(40);
    EXPECT_EQ(reader.asked_value_a, (std::vector<std::uint64_t>{30, 40})) << "a cycle ends where it came back";
}

TEST_F(FileInfoSymbols, DetailsOfASymbolInANumberWithoutSectionAreLeftUnmoved) {
    // Section numbers up to 65533 pass the range check; this file has two.
    Sym lost{"lost", 4, 0x100, 0x110, 7};
    lost.describe = [&](ofs::ofs_sym) { func_info(); };
    add_symbol(10, lost);
    reader.details[10] = {{0x100, "a.c", nullptr}};
    // Moving a section drops the held symbols; the reader describes it again.
    reader.loaders[10] = [&] {
        globals().add_symbol(10, intern("lost"), ofs::Cofs_string(), 0, 7, ofs::OFS_SYMBOL_CLASS_FUNCTION, 0,
                             info().create_address_location(0x100, 0x100, 0x110), 0x100, 0x110, 0x100, false);
        func_info();
        return true;
    };
    info().set_section_run_address(0x5000, code - 1);  // sections have moved
    Debugger::Address address = 0;
    std::uint64_t o1 = 0, o2 = 0, o3 = 0;
    EXPECT_TRUE(info().get_func_details(10, 0, 0, &address, &o1, &o2, &o3));
    EXPECT_EQ(std::uint64_t(address), 0x100u);
}

TEST_F(FileInfoSymbols, NestedFunctionSearchDescendsAndEndsOnACycle) {
    globals().set_optional_enhancements(true);
    auto nests = [&](std::uint64_t nested) {
        return [&, nested](ofs::ofs_sym self) {
            func_info();
            if (nested) globals().add_func_list_value_b(self, nested);
        };
    };
    function(10, "F", 0x100, 0x400, nests(11));
    function(11, "G", 0x100, 0x400, nests(12));
    function(12, "H", 0x200, 0x300, nests(0));
    function(20, "A", 0x1000, 0x1400, nests(21));
    function(21, "B", 0x1000, 0x1400, nests(20));  // back up the chain
    manager().sort_and_remove_duplicates();        // the containment test needs the sorted records
    EXPECT_EQ(info().find_func_list_value_b(10, 0x250), 12u);
    EXPECT_EQ(info().find_func_list_value_b(10, 0x150), 11u) << "H does not contain 0x150";
    EXPECT_EQ(info().find_func_list_value_b(10, 0x900), 0u);
    const std::uint64_t cyclic = info().find_func_list_value_b(20, 0x1100);
    EXPECT_TRUE(cyclic == 20u || cyclic == 21u) << cyclic;
}

TEST_F(FileInfoSymbols, SourceFileIndexOfAnAddressOnAFreshFile) {
    function(10, "main", 0x100, 0x180, [&](ofs::ofs_sym) {
        func_info();
        globals().set_sym_own_file(intern("/x/a.c"), ofs::Cofs_string());
    });
    // The reader names the source file for an address, and the query looks that name up in the
    // file's own index. The one known file has index 0, while a name that is not in the index
    // gives -1.
    reader.source_file = intern("/x/a.c");
    // The first question of the file: the index is built for it.
    EXPECT_EQ(info().find_source_file_index(0x120), 0);
    reader.source_file = intern("/x/other.c");
    EXPECT_EQ(info().find_source_file_index(0x120), -1);
}

}  // namespace
