#include <ofs/lnno.h>

#include "fileio/string_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ofs::Clnno;
using ofs::Cofs_string;

class LnnoTest : public ::testing::Test {
protected:
    Cofs_string s(const char* text) { return pool.intern(text); }
    ofs::Cofs_string_pool_impl pool;
};

// ---- merging of entries ----------------------------------------------------

// Sources of a row: 0 no file, 1 "a.c" in "src", 2 "b.c" in "src",
// 3 "a.c" in "src" interned in a second pool (same text, other handle).
struct Add {
    int line;
    std::uint64_t address;
    int source;
};
struct Kept {
    int line;
    std::uint64_t address;
};
struct MergeRow {
    const char* name;
    bool mode;
    bool first_line_must_be_lowest;
    std::vector<Add> adds;
    std::vector<Kept> kept;
    int start;
    int end;
    int files;
};

const MergeRow merge_rows[] = {
    {"mode: a later line at one address refines the entry",
     true,
     false,
     {{10, 0x100, 1}, {12, 0x100, 1}},
     {{12, 0x100}},
     10,
     12,
     1},
    {"mode: another file at that address is dropped",
     true,
     false,
     {{10, 0x100, 1}, {12, 0x100, 1}, {20, 0x100, 2}},
     {{12, 0x100}},
     10,
     12,
     1},
    {"mode: a lower line at one address does not lower the end",
     true,
     false,
     {{10, 0x100, 1}, {8, 0x100, 1}},
     {{8, 0x100}},
     10,
     10,
     1},
    {"mode: a repeat at another address is dropped",
     true,
     false,
     {{10, 0x100, 1}, {10, 0x104, 1}},
     {{10, 0x100}},
     10,
     10,
     1},
    {"no mode: a repeat at another address is kept",
     false,
     false,
     {{10, 0x100, 1}, {10, 0x104, 1}},
     {{10, 0x100}, {10, 0x104}},
     10,
     10,
     1},
    {"no mode: one address twice is kept twice",
     false,
     false,
     {{10, 0x100, 1}, {12, 0x100, 2}},
     {{10, 0x100}, {12, 0x100}},
     10,
     10,
     2},
    {"a second file moves neither bound",
     false,
     false,
     {{10, 0x100, 1}, {5, 0x104, 2}, {30, 0x108, 2}, {11, 0x10C, 1}},
     {{10, 0x100}, {5, 0x104}, {30, 0x108}, {11, 0x10C}},
     10,
     11,
     2},
    {"a lower line of the first file lowers the start",
     false,
     false,
     {{10, 0x100, 1}, {5, 0x104, 1}},
     {{10, 0x100}, {5, 0x104}},
     5,
     10,
     1},
    {"first line must be lowest: the start stays, the end rises",
     false,
     true,
     {{10, 0x100, 1}, {5, 0x104, 1}, {15, 0x108, 1}},
     {{10, 0x100}, {5, 0x104}, {15, 0x108}},
     10,
     15,
     1},
    {"after a first entry without file, the entry that lowers the start names the first file",
     false,
     false,
     {{10, 0x100, 0}, {5, 0x104, 2}, {20, 0x108, 1}, {25, 0x10C, 2}},
     {{10, 0x100}, {5, 0x104}, {20, 0x108}, {25, 0x10C}},
     5,
     25,
     2},
    {"names compare by text, not by handle",
     false,
     false,
     {{10, 0x100, 1}, {12, 0x104, 3}},
     {{10, 0x100}, {12, 0x104}},
     10,
     12,
     1},
    {"mode: same text from another pool refines too",
     true,
     false,
     {{10, 0x100, 1}, {14, 0x100, 3}},
     {{14, 0x100}},
     10,
     14,
     1},
};

TEST_F(LnnoTest, EntriesMergeAndBoundsFollowTheFirstFile) {
    ofs::Cofs_string_pool_impl other_pool;
    const Cofs_string files[] = {Cofs_string(), s("a.c"), s("b.c"), other_pool.intern("a.c")};
    const Cofs_string dirs[] = {Cofs_string(), s("src"), s("src"), other_pool.intern("src")};
    for (const MergeRow& row : merge_rows) {
        Clnno table;
        table.set_mode(row.mode);
        if (row.first_line_must_be_lowest) table.set_first_line_must_be_lowest();
        for (const Add& add : row.adds) table.add_lnno(add.line, add.address, 0, files[add.source], dirs[add.source]);

        ASSERT_EQ(table.get_num_lnnos(), static_cast<int>(row.kept.size())) << row.name;
        for (std::size_t i = 0; i < row.kept.size(); ++i) {
            int line = 0, column = 0;
            Debugger::Address address;
            Cofs_string file, dir;
            ASSERT_TRUE(table.get_lnno_info(static_cast<int>(i), line, address, column, file, dir));
            EXPECT_EQ(line, row.kept[i].line) << row.name << ", entry " << i;
            EXPECT_EQ(address, row.kept[i].address) << row.name << ", entry " << i;
        }
        int start = 0, end = 0;
        table.get_starting_and_ending_lnnos(start, end);
        EXPECT_EQ(start, row.start) << row.name;
        EXPECT_EQ(end, row.end) << row.name;
        EXPECT_EQ(table.get_num_files(), row.files) << row.name;
    }
}

// A file is identified by name and directory together: "b.c" without a directory is listed apart
// from "b.c" in "d", while the entry with a null file adds nothing to the list.
TEST_F(LnnoTest, FilesAreListedOnceInFirstSeenOrder) {
    Clnno table;
    table.add_lnno(1, 0x10, 0, s("b.c"), s("d"));
    table.add_lnno(2, 0x14, 0, Cofs_string(), s("d"));
    table.add_lnno(3, 0x18, 0, s("a.c"), s("d"));
    table.add_lnno(4, 0x1C, 0, s("b.c"), s("d"));
    table.add_lnno(5, 0x20, 0, s("b.c"), Cofs_string());
    ASSERT_EQ(table.get_num_files(), 3);
    const char* expected[][2] = {{"b.c", "d"}, {"a.c", "d"}, {"b.c", nullptr}};
    for (int i = 0; i < 3; ++i) {
        Cofs_string file, dir;
        ASSERT_TRUE(table.get_file(i, file, dir));
        EXPECT_STREQ(file.c_str(), expected[i][0]) << "file " << i;
        // EXPECT_STREQ treats a null pointer and an empty string as different, so the third file's
        // directory must come back as null and not as "".
        EXPECT_STREQ(dir.c_str(), expected[i][1]) << "file " << i;
    }
    Cofs_string untouched = s("x");
    Cofs_string dir = untouched;
    // Index 3 is one past the last file. Both failing calls must leave the file argument as it
    // was.
    EXPECT_FALSE(table.get_file(3, untouched, dir));
    EXPECT_FALSE(table.get_file(-1, untouched, dir));
    EXPECT_STREQ(untouched.c_str(), "x");
}

// On an empty table a single outer line becomes both bounds. Later ones only widen them: 3 lowers
// the start below 40, and 90 raises the end above 50, although no file comes with either.
TEST_F(LnnoTest, OuterRangeWidensRegardlessOfFile) {
    Clnno table;
    table.add_outer_range_lnno(40);
    int start = 0, end = 0;
    table.get_starting_and_ending_lnnos(start, end);
    EXPECT_EQ(start, 40);
    EXPECT_EQ(end, 40);
    table.add_lnno(50, 0x100, 0, s("a.c"), s("src"));
    table.add_outer_range_lnno(3);
    table.add_outer_range_lnno(90);
    table.get_starting_and_ending_lnnos(start, end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 90);
}

TEST_F(LnnoTest, RemovePreviousOnlyAtItsAddress) {
    Clnno table;
    table.add_lnno(1, 0x10, 0, s("a.c"), Cofs_string());
    table.add_lnno(2, 0x20, 0, s("a.c"), Cofs_string());
    // The last entry is at 0x20, so asking for 0x10 removes nothing, even though an earlier entry
    // has that address.
    table.remove_prev_lnno(0x10);
    EXPECT_EQ(table.get_num_lnnos(), 2);
    table.remove_prev_lnno(0x20);
    EXPECT_EQ(table.get_num_lnnos(), 1);
    int start = 0, end = 0;
    table.get_starting_and_ending_lnnos(start, end);
    EXPECT_EQ(end, 2) << "bounds are not rolled back";
}

TEST_F(LnnoTest, InitRestoresANewTable) {
    Clnno table;
    table.set_mode(true);
    table.set_ofs_sym(77);
    table.set_first_line_must_be_lowest();
    table.add_lnno(10, 0x100, 0, s("a.c"), s("src"));
    table.init();
    EXPECT_EQ(table.get_ofs_sym(), 0u);
    EXPECT_EQ(table.get_num_lnnos(), 0);
    EXPECT_EQ(table.get_num_files(), 0);
    int start = 0, end = 0;
    table.get_starting_and_ending_lnnos(start, end);
    // A start and end of -1 mean that no line has been seen yet.
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, -1);
    // Mode and the lowest-first rule are off again; the first file is forgotten.
    table.add_lnno(10, 0x100, 0, s("b.c"), s("src"));
    table.add_lnno(10, 0x104, 0, s("b.c"), s("src"));
    table.add_lnno(4, 0x108, 0, s("b.c"), s("src"));
    EXPECT_EQ(table.get_num_lnnos(), 3);
    table.get_starting_and_ending_lnnos(start, end);
    EXPECT_EQ(start, 4);
}

// ---- queries -------------------------------------------------------------------

TEST_F(LnnoTest, FindWalksTheEntriesOfOneSource) {
    // The index is both input and output: the search begins at that entry, inclusive, and leaves
    // the index on the match, so the caller must step past it before searching again. The next
    // address is that of the following entry in the table, whatever its file. For the match at
    // 0x10 it is 0x14, which belongs to "b.c".
    Clnno table;
    table.add_lnno(1, 0x10, 1, s("a.c"), s("C:\\src"));
    table.add_lnno(2, 0x14, 2, s("b.c"), s("C:\\src"));
    table.add_lnno(3, 0x18, 3, s("C:/src/a.c"), Cofs_string());  // the same path, written whole
    table.add_lnno(4, 0x1C, 4, s("b.c"), s("C:\\src"));

    std::vector<int> lines;
    std::vector<std::uint64_t> next;
    int index = 0, line = 0, column = 0;
    Debugger::Address address, next_address;
    while (table.find_lnno_info(s("a.c"), s("C:\\src"), index, line, address, next_address, column)) {
        lines.push_back(line);
        next.push_back(next_address);
        ++index;
    }
    EXPECT_EQ(lines, (std::vector<int>{1, 3}));
    EXPECT_EQ(next, (std::vector<std::uint64_t>{0x14, 0x1C}));
    EXPECT_EQ(index, 4) << "advanced past the last entry";

    index = 3;
    ASSERT_TRUE(table.find_lnno_info(s("b.c"), s("C:\\src"), index, line, address, next_address, column));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(next_address, ~std::uint64_t{0}) << "the last entry has no successor";
    EXPECT_EQ(column, 4);

    // A negative index is refused and handed back unchanged, not treated as a start from 0.
    index = -1;
    EXPECT_FALSE(table.find_lnno_info(s("a.c"), s("C:\\src"), index, line, address, next_address, column));
    EXPECT_EQ(index, -1);
}

// Directory and name are joined before comparing, with either slash accepted and the trailing one
// in "C:/src/" not doubled. A bare "a.c" therefore doesn't match, and the line must be equal, not
// merely near.
TEST_F(LnnoTest, HasLineComparesFullPaths) {
    Clnno table;
    table.add_lnno(7, 0x10, 0, s("a.c"), s("C:/src/"));
    EXPECT_TRUE(table.has_lnno_info(s("C:\\src\\a.c"), Cofs_string(), 7));
    EXPECT_FALSE(table.has_lnno_info(s("C:\\src\\a.c"), Cofs_string(), 8));
    EXPECT_FALSE(table.has_lnno_info(s("a.c"), Cofs_string(), 7));
}

// Entries are deliberately out of address order. For 0x1F the answer is the entry at 0x10, though
// the one at 0x20 was added first; of the two at 0x30 the earlier added wins. An address below all
// entries, such as 0x0F, finds nothing.
TEST_F(LnnoTest, FileByAddressTakesTheEarliestOfTheGreatestBelow) {
    Clnno table;
    table.add_lnno(1, 0x20, 0, s("late.c"), Cofs_string());
    table.add_lnno(2, 0x10, 0, s("low.c"), Cofs_string());
    table.add_lnno(3, 0x30, 0, s("first.c"), Cofs_string());
    table.add_lnno(4, 0x30, 0, s("second.c"), Cofs_string());
    const struct {
        std::uint64_t address;
        bool found;
        const char* file;
    } rows[] = {
        {0x0F, false, nullptr}, {0x10, true, "low.c"},   {0x1F, true, "low.c"},
        {0x20, true, "late.c"}, {0x30, true, "first.c"}, {~std::uint64_t{0}, true, "first.c"},
    };
    for (const auto& row : rows) {
        Cofs_string file, dir;
        EXPECT_EQ(table.get_file_by_address(row.address, file, dir), row.found) << std::hex << row.address;
        if (row.found) {
            EXPECT_STREQ(file.c_str(), row.file) << std::hex << row.address;
        }
    }
}

TEST_F(LnnoTest, OutOfRangeIndexLeavesOutputsAlone) {
    Clnno table;
    table.add_lnno(5, 0x10, 6, s("a.c"), s("d"));
    // Starting values that differ from the entry's 5, 6 and 0x10, so that a write by a failing
    // call would show.
    int line = -7, column = -8;
    Debugger::Address address = 0x99;
    Cofs_string file, dir;
    // Index 1 equals the number of entries, the first value out of range.
    for (int index : {-1, 1, 1000}) {
        EXPECT_FALSE(table.get_lnno_info(index, line, address, column, file, dir)) << index;
        EXPECT_EQ(line, -7);
        EXPECT_EQ(address, 0x99u);
        EXPECT_TRUE(file.is_null());
    }
}

TEST_F(LnnoTest, CopiesAreIndependent) {
    Clnno original;
    original.add_lnno(1, 0x10, 0, s("a.c"), Cofs_string());
    {
        Clnno copy(original);
        Clnno assigned;
        assigned.add_lnno(9, 0x90, 0, s("z.c"), Cofs_string());
        // The target already holds an entry of its own, which the assignment must replace and not
        // add to; the count of 1 below shows this.
        assigned = copy;
        // Self-assignment must keep the entry, which releasing the old state before copying would
        // lose.
        assigned = assigned;
        // If the tables shared their entries, this add would show up in the counts of the other
        // two.
        copy.add_lnno(2, 0x20, 0, s("a.c"), Cofs_string());
        assigned.set_ofs_sym(5);
        EXPECT_EQ(copy.get_num_lnnos(), 2);
        EXPECT_EQ(assigned.get_num_lnnos(), 1);
        EXPECT_EQ(original.get_num_lnnos(), 1);
        EXPECT_EQ(original.get_ofs_sym(), 0u);
    }
    // The copies are gone; the original still owns its own state.
    original.add_lnno(3, 0x30, 0, s("a.c"), Cofs_string());
    EXPECT_EQ(original.get_num_lnnos(), 2);
}

TEST_F(LnnoTest, FileNamePartOfAPath) {
    const struct {
        const char* path;
        const char* name;
    } rows[] = {
        {"C:\\src/sub\\a.c", "a.c"}, {"/usr/src\\x/b.c", "b.c"}, {"a.c", "a.c"}, {"dir/", ""}, {"\\a.c", "a.c"},
    };
    for (const auto& row : rows) EXPECT_STREQ(ofs::remove_file_name_path(s(row.path)), row.name) << row.path;
    EXPECT_STREQ(ofs::remove_file_name_path(Cofs_string()), "");
}

}  // namespace
