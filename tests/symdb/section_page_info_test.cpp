// The "___page_info__" and "___section_info__" tables: their entries set
// page strings, page values and section attributes; entries, records and
// strings that do not lie inside the table are skipped.
#include "symdb/section_page_info.h"

#include "symdb/table_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using ofs_test::TableBytes;
using Bytes = std::vector<unsigned char>;

// What the tests expect get_page_value to return for a page whose value was never set. It lies
// outside the 16-bit range a table can hold, so a stored 0xFFFF stays distinct from it.
constexpr std::uint32_t k_no_value = 0xFFFFFFFF;

// An empty vector gives size 0, which the "empty" row relies on. Each caller keeps its vector
// alive in a local or a row until the apply call returns.
ofs::Section_bytes view(const Bytes& bytes) { return ofs::Section_bytes(bytes.data(), bytes.size()); }

// What a page ends up with; null stands for no entry.
struct Page {
    int id;
    const char* string1;
    const char* string2;
    const char* string3;
    // Either k_no_value or the 16-bit table value widened without sign, so 0xFFFF is expected as
    // 65535.
    std::uint32_t value;
};

class PageInfoTable : public ofs_test::TableSectionsTest {
protected:
    void expect_page(const Page& p, const std::string& row) {
        // If either side is null, the pointers themselves are compared, so null matches only null
        // and no std::string is built from a null pointer. Otherwise the text is compared, not the
        // address.
        auto same = [](const char* got, const char* want) {
            return got == nullptr || want == nullptr ? got == want : std::string(got) == want;
        };
        EXPECT_TRUE(same(info().get_page_string1(p.id), p.string1)) << row << ": string 1 of page " << p.id;
        EXPECT_TRUE(same(info().get_page_string2(p.id), p.string2)) << row << ": string 2 of page " << p.id;
        EXPECT_TRUE(same(info().get_page_string3(p.id), p.string3)) << row << ": string 3 of page " << p.id;
        EXPECT_EQ(info().get_page_value(p.id), p.value) << row << ": value of page " << p.id;
    }
};

// A table of one entry for page 3 whose strings stand at offset 14.
Bytes one_page(int version, const std::vector<std::string>& strings, std::uint64_t value, bool big = false) {
    TableBytes t(big);
    // The header takes 8 bytes (version, a zero u16, u32 count) and the entry 6 (u16 page, u32
    // offset), so the strings begin at 8 + 6 = 14. Changing either part means changing the offset
    // written here.
    t.u16(version).u16(0).u32(1).u16(3).u32(14);
    for (const std::string& s : strings) t.text(s);
    // The value directly follows the last string and is written for version 1 too, so the version
    // 1 rows can show that it is not taken as the page's value.
    t.u16(value);
    return t.get();
}

TEST_F(PageInfoTable, EntriesSetStringsAndValueByVersion) {
    struct Row {
        const char* name;
        Bytes table;
        bool swap;
        Page page;
    };
    const Row rows[] = {
        {"version 1 sets string 1 only", one_page(1, {"RAM", ""}, 9), false, {3, "RAM", nullptr, nullptr, k_no_value}},
        {"version 1 sets both strings",
         one_page(1, {"RAM", "data"}, 9),
         false,
         {3, "RAM", "data", nullptr, k_no_value}},
        {"version 2 sets all three and the value",
         one_page(2, {"RAM", "data", "x"}, 9),
         false,
         {3, "RAM", "data", "x", 9}},
        {"version 2 with an empty string 3 still sets the value",
         one_page(2, {"", "", ""}, 0x1234),
         false,
         {3, nullptr, nullptr, nullptr, 0x1234}},
        {"version 7 reads as version 2", one_page(7, {"a", "b", "c"}, 1), false, {3, "a", "b", "c", 1}},
        {"negative version reads as version 1",
         one_page(-2, {"a", "b", "c"}, 1),
         false,
         {3, "a", "b", nullptr, k_no_value}},
        {"swapped fields", one_page(2, {"ROM", "", ""}, 0x1234, true), true, {3, "ROM", nullptr, nullptr, 0x1234}},
        {"a page value is 16 bits, zero-extended",
         one_page(2, {"", "", ""}, 0xFFFF),
         false,
         {3, nullptr, nullptr, nullptr, 0xFFFF}},
    };
    for (const Row& r : rows) {
        renew();
        ofs::apply_page_info(view(r.table), r.swap, info());
        expect_page(r.page, r.name);
    }
}

TEST_F(PageInfoTable, PageKeepsTheFirstValueItReceives) {
    info().set_page_string1(3, "ROM");
    const Bytes table = TableBytes()
                            .u16(2)
                            .u16(0)
                            .u32(2)
                            .u16(3)
                            .u32(20)
                            .u16(3)
                            .u32(30)
                            .text("RAM")
                            .text("b")
                            .text("c")
                            .u16(5)  // at 20
                            .text("X")
                            .text("Y")
                            .text("Z")
                            .u16(6)  // at 30
                            .get();
    ofs::apply_page_info(view(table), false, info());
    expect_page({3, "ROM", "b", "c", 5}, "two entries for one page");
}

TEST_F(PageInfoTable, HostilePageTablesSetNothingOutsideTheTable) {
    struct Row {
        const char* name;
        Bytes table;
        Page page;
    };
    const Page untouched = {3, nullptr, nullptr, nullptr, k_no_value};
    const Bytes good = one_page(2, {"RAM", "b", "c"}, 7);
    auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + n); };
    auto with_count = [](std::uint32_t count) {
        return TableBytes().u16(2).u16(0).u32(count).u16(3).u32(14).text("RAM").text("b").text("c").u16(7).get();
    };
    const Row rows[] = {
        {"empty", {}, untouched},
        {"header cut", cut(7), untouched},
        {"entry cut", cut(12), untouched},
        {"string 1 without its NUL", cut(16), untouched},
        {"string 2 without its NUL", cut(19), {3, "RAM", nullptr, nullptr, k_no_value}},
        {"string 3 without its NUL", cut(21), {3, "RAM", "b", nullptr, k_no_value}},
        {"value cut", cut(23), {3, "RAM", "b", "c", k_no_value}},
        {"count 0", with_count(0), untouched},
        {"negative count", with_count(0x80000000), untouched},
        {"count -1", with_count(0xFFFFFFFF), untouched},
        {"count 0x7FFFFFFF: entries past the end are skipped", with_count(0x7FFFFFFF), {3, "RAM", "b", "c", 7}},
        {"string offset past the end", TableBytes().u16(2).u16(0).u32(1).u16(3).u32(0xFFFFFFF0).text("RAM").get(),
         untouched},
        {"string offset just at the end", TableBytes().u16(2).u16(0).u32(1).u16(3).u32(14).get(), untouched},
    };
    for (const Row& r : rows) {
        renew();
        ofs::apply_page_info(view(r.table), false, info());
        expect_page(r.page, r.name);
    }
}

// attr 0, 1, 2, memory page, attr 4, flag, pairs of a section.
struct Attrs {
    std::uint32_t attr[3];
    int page;
    std::uint32_t attr_4;
    bool flag;
    // The second member is 64 bits wide although the table stores 32, so a sign-extended
    // 0xFFFFFFF0 would fail the comparison.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> pairs;
};

class SectionInfoTable : public ofs_test::TableSectionsTest {
protected:
    void SetUp() override {
        // These get indexes 0 to 2, while the tables number sections from 1: number 2 means index
        // 1, and number 4 is the first one past the end.
        for (const char* name : {".text", ".data", ".bss"}) add({name, 0x10});
    }
    void expect_attrs(std::uint32_t index, const Attrs& a, const std::string& row) {
        // The result is used without a null check, so index must belong to a section already
        // added.
        ofs::Cofs_section_info* s = info().get_section(index);
        const std::string where = row + ": section " + std::to_string(index);
        EXPECT_EQ(s->get_attr_0(), a.attr[0]) << where;
        EXPECT_EQ(s->get_attr_1(), a.attr[1]) << where;
        EXPECT_EQ(s->get_attr_2(), a.attr[2]) << where;
        EXPECT_EQ(s->get_memory_page(), a.page) << where;
        EXPECT_EQ(s->get_attr_4(), a.attr_4) << where;
        EXPECT_EQ(s->get_attr_flag(), a.flag) << where;
        // The loop below asks for pairs by index, so a wrong count has to stop here. The assertion
        // leaves only this helper; the calling test carries on with its next section.
        ASSERT_EQ(s->get_num_attr_pairs(), a.pairs.size()) << where;
        for (std::uint32_t i = 0; i < a.pairs.size(); ++i) {
            EXPECT_EQ(s->get_attr_pair_first(i), a.pairs[i].first) << where << " pair " << i;
            EXPECT_EQ(s->get_attr_pair_second(i), a.pairs[i].second) << where << " pair " << i;
        }
    }
    void fresh() {
        // renew() has to come before SetUp(), which adds the three sections again for the next
        // row.
        renew();
        SetUp();
    }
};

// The state expected of a section that no record has reached.
const Attrs k_plain = {{0, 0, 0}, 0, 0, false, {}};

// One entry for the given 1-based section number, record at offset 16.
Bytes one_record(int version, std::uint32_t number, bool big = false, std::uint32_t flag = 1, std::uint32_t pairs = 2) {
    TableBytes t(big);
    t.u16(version).u16(0).u32(1).u32(number).u32(16);
    t.u16(1).u16(2).u16(3).u16(0xFFFF).u16(5);
    if (version >= 2) {
        t.u8(flag).u16(pairs);
        for (std::uint32_t i = 0; i < pairs; ++i) t.u16(0x10 + i).u32(0xFFFFFFF0 + i);
    }
    return t.get();
}

TEST_F(SectionInfoTable, RecordsSetAttributesOfTheNumberedSection) {
    struct Row {
        const char* name;
        Bytes table;
        bool swap;
        std::uint32_t index;
        Attrs attrs;
    };
    const Attrs v1 = {{1, 2, 3}, 0xFFFF, 5, false, {}};
    const Attrs v2 = {{1, 2, 3}, 0xFFFF, 5, true, {{0x10, 0xFFFFFFF0u}, {0x11, 0xFFFFFFF1u}}};
    const Row rows[] = {
        {"version 1, section 2", one_record(1, 2), false, 1, v1},
        {"version 2 adds flag and pairs", one_record(2, 3), false, 2, v2},
        {"version 2, flag other than 1 is false",
         one_record(2, 1, false, 2),
         false,
         0,
         {{1, 2, 3}, 0xFFFF, 5, false, v2.pairs}},
        {"version 2 with no pairs", one_record(2, 1, false, 1, 0), false, 0, {{1, 2, 3}, 0xFFFF, 5, true, {}}},
        {"swapped fields", one_record(2, 3, true), true, 2, v2},
    };
    for (const Row& r : rows) {
        fresh();
        ofs::apply_section_info(view(r.table), r.swap, info());
        for (std::uint32_t i = 0; i < 3; ++i) expect_attrs(i, i == r.index ? r.attrs : k_plain, r.name);
    }
}

TEST_F(SectionInfoTable, HostileSectionTablesChangeNoSectionWrongly) {
    struct Row {
        const char* name;
        Bytes table;
    };
    const Bytes good = one_record(2, 1);
    auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + n); };
    auto with_count = [](std::uint32_t count) { return TableBytes().u16(1).u16(0).u32(count).u32(1).u32(0).get(); };
    const Row rows[] = {
        {"section number 0", one_record(2, 0)},
        {"section number past the last", one_record(2, 4)},
        {"section number 0xFFFFFFFF", one_record(2, 0xFFFFFFFF)},
        {"header cut", cut(6)},
        {"entry cut", cut(12)},
        {"version-2 record cut before its pair count", cut(28)},
        {"pairs cut", cut(16 + 13 + 6 + 3)},
        {"pair count past the end",
         TableBytes().u16(2).u16(0).u32(1).u32(1).u32(16).u16(1).u16(2).u16(3).u16(4).u16(5).u8(1).u16(0xFFFF).get()},
        {"record offset past the end", TableBytes().u16(1).u16(0).u32(1).u32(1).u32(0xFFFFFFFF).get()},
        {"negative count", with_count(0x80000000)},
        {"count -1", with_count(0xFFFFFFFF)},
    };
    for (const Row& r : rows) {
        fresh();
        ofs::apply_section_info(view(r.table), false, info());
        for (std::uint32_t i = 0; i < 3; ++i) expect_attrs(i, k_plain, r.name);
    }
}

TEST_F(SectionInfoTable, CountPastTheEntriesAppliesTheOnesThere) {
    // Two entries, a count of 0x7FFFFFFF; the record at 24 is read as part of
    // the table like any bytes, the entries after the second are not there.
    const Bytes table = TableBytes()
                            .u16(1)
                            .u16(0)
                            .u32(0x7FFFFFFF)
                            .u32(1)
                            .u32(24)
                            .u32(2)
                            .u32(24)
                            .u16(1)
                            .u16(2)
                            .u16(3)
                            .u16(4)
                            .u16(5)
                            .get();
    ofs::apply_section_info(view(table), false, info());
    const Attrs applied = {{1, 2, 3}, 4, 5, false, {}};
    expect_attrs(0, applied, "entry 1");
    expect_attrs(1, applied, "entry 2");
    expect_attrs(2, k_plain, "no entry");
}

using SectionAndPageInfo = ofs_test::TableSectionsTest;

TEST_F(SectionAndPageInfo, BothTablesAreNeededAndReaderNumberOne) {
    struct Row {
        const char* name;
        std::uint32_t reader_number;
        bool with_pages;
        bool with_sections;
        bool applied;
    };
    const Row rows[] = {
        {"both tables, reader 1", 1, true, true, true},
        {"section info alone", 1, false, true, false},
        {"page info alone", 1, true, false, false},
        {"reader 2", 2, true, true, false},
    };
    for (const Row& r : rows) {
        renew();
        // Added before the table sections so that it is section number 1, the one the record
        // names, and index 0 in the checks.
        add({".text", 0x10});
        info().set_reader_number(r.reader_number);
        if (r.with_sections) add_with_bytes("___section_info__", one_record(1, 1));
        if (r.with_pages) add_with_bytes("___page_info__", one_page(1, {"RAM", ""}, 0));
        ofs::apply_section_and_page_info(info(), globals());
        // 2 is the second field of the record that one_record writes; 0 means the section table
        // was left unapplied.
        EXPECT_EQ(info().get_section(0)->get_attr_1(), r.applied ? 2u : 0u) << r.name;
        EXPECT_EQ(info().get_page_string1(3) != nullptr, r.applied && r.with_pages) << r.name;
    }
}

TEST_F(SectionAndPageInfo, BigEndianTargetsHaveTheirTablesSwapped) {
    // No swap argument is passed here: the byte order has to follow from the target's endianness.
    // Both runs expect the same numbers, though the second writes its table fields in the opposite
    // order.
    for (bool big : {false, true}) {
        renew();
        add({".text", 0x10});
        info().set_reader_number(1);
        info().set_target_endian(big);
        add_with_bytes("___section_info__", one_record(1, 1, big));
        add_with_bytes("___page_info__", one_page(2, {"RAM", "", ""}, 0x1234, big));
        ofs::apply_section_and_page_info(info(), globals());
        EXPECT_EQ(info().get_section(0)->get_attr_0(), 1u) << "big-endian " << big;
        EXPECT_EQ(info().get_page_value(3), 0x1234u) << "big-endian " << big;
    }
}

}  // namespace
