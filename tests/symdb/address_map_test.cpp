#include "index_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <tuple>

namespace ofs {
namespace {

using test::IndexFixture;

struct AddressRow {
    std::uint64_t address;
    int expected;  // index into the handles made by the test, -1: none
};

// Turns each row's position in made into the handle the map should answer, or 0 for -1. The
// handles in made must therefore stand in the order the rows count them.
void expect_functions(IndexFixture& f, const std::vector<std::uint64_t>& made, const std::vector<AddressRow>& rows,
                      const char* what) {
    for (const AddressRow& row : rows) {
        const std::uint64_t want = row.expected < 0 ? 0 : made[static_cast<std::size_t>(row.expected)];
        EXPECT_EQ(f.function_at(row.address), want) << what << " at 0x" << std::hex << row.address;
    }
}

// Extents are half-open. With inner at [0x140, 0x150), address 0x14F is still inner's and 0x150
// returns to outer, which goes on to 0x1FF.
TEST(AddressMapTest, NestedFunctionOwnsItsAddressesAndTheOuterTheRest) {
    IndexFixture f;
    f.add_section(true);
    const std::vector<std::uint64_t> made = {f.function("outer", 0x100, 0x200), f.function("inner", 0x140, 0x150)};
    expect_functions(f, made,
                     {{0xFF, -1}, {0x100, 0}, {0x13F, 0}, {0x140, 1}, {0x14F, 1}, {0x150, 0}, {0x1FF, 0}, {0x200, -1}},
                     "nested");
}

// With start and size the same, neither extent is smaller, so the function committed first has to
// win at both ends of the range.
TEST(AddressMapTest, EqualExtentsGoToTheLowerPosition) {
    IndexFixture f;
    f.add_section(true);
    const std::vector<std::uint64_t> made = {f.function("first", 0x100, 0x200), f.function("second", 0x100, 0x200)};
    expect_functions(f, made, {{0x100, 0}, {0x1FF, 0}}, "equal extents");
}

TEST(AddressMapTest, ZeroSizeFunctionReachesTheNextSegmentButLosesInsideAnother) {
    IndexFixture f;
    f.add_section(true);
    const std::vector<std::uint64_t> made = {f.function("outer", 0x100, 0x200), f.function("inside", 0x180, 0x180),
                                             f.function("bare", 0x300, 0x300), f.function("next", 0x400, 0x480),
                                             f.function("last", 0x500, 0x500)};
    expect_functions(f, made,
                     {{0x180, 0},
                      {0x181, 0},
                      {0x2FF, -1},
                      {0x300, 2},
                      {0x3FF, 2},
                      {0x400, 3},
                      {0x47F, 3},
                      {0x480, -1},
                      {0x500, 4},
                      {0xFFFFFFFFFFFF0000ull, 4}},
                     "zero size");
}

// A one-byte function (an empty function's lone return) answers its own
// byte only; the padding after it belongs to no function.
TEST(AddressMapTest, OneByteFunctionKeepsItsOneByte) {
    IndexFixture f;
    f.add_section(true);
    const std::vector<std::uint64_t> made = {f.function("ret_only", 0x100, 0x101), f.function("next", 0x110, 0x120)};
    expect_functions(f, made, {{0x100, 0}, {0x101, -1}, {0x10F, -1}, {0x110, 1}, {0x11F, 1}, {0x120, -1}}, "one byte");
}

TEST(AddressMapTest, SmallestNonZeroExtentWinsWhereSeveralCover) {
    IndexFixture f;
    f.add_section(true);
    const std::vector<std::uint64_t> made = {f.function("big", 0x100, 0x400), f.function("mid", 0x180, 0x300),
                                             f.function("small", 0x200, 0x220), f.function("overlap", 0x2F0, 0x380)};
    expect_functions(f, made,
                     {{0x17F, 0},
                      {0x180, 1},
                      {0x200, 2},
                      {0x21F, 2},
                      {0x220, 1},
                      {0x2EF, 1},
                      {0x2F0, 3},
                      {0x2FF, 3},
                      {0x300, 3},
                      {0x37F, 3},
                      {0x380, 0},
                      {0x3FF, 0}},
                     "overlaps");
}

TEST(AddressMapTest, PriorityClassOrdersSymbolsSharingAStart) {
    IndexFixture f;
    const std::uint32_t code = f.add_section(true);
    const std::uint32_t data = f.add_section(false);
    IndexFixture::Symbol label;
    label.name = "text";
    label.symbol_class = 0;
    label.start = label.end = 0x100;
    label.section = code;
    const std::uint64_t l = f.add(label);
    const std::uint64_t obj_in_code = f.object("var", 0x100, code);  // class-1 symbols count as function-like
    const std::uint64_t fn = f.function("main", 0x100, 0x140, code);
    const std::uint64_t in_data = f.object("table", 0x100, data);
    struct Row {
        std::uint64_t handle;
        std::uint32_t priority;
    } rows[] = {{l, 2}, {obj_in_code, 0}, {fn, 0}, {in_data, 1}};
    const std::vector<Cofs_address_entry> map = f.address_entries();
    ASSERT_EQ(map.size(), 4u);
    for (const Row& row : rows) {
        bool seen = false;
        for (const Cofs_address_entry& e : map)
            if (f.record_of(e)->handle == row.handle) {
                seen = true;
                EXPECT_EQ(e.priority_class(), row.priority) << "handle " << row.handle;
            }
        EXPECT_TRUE(seen) << "handle " << row.handle;
    }
    EXPECT_EQ(f.record_of(map.back())->handle, l) << "the section label sorts after every other symbol at 0x100";
    // By start, class and end (none of these records is moved or has extra
    // ranges, so the record's end is the entry's).
    auto order_of = [&f](const Cofs_address_entry& e) {
        return std::make_tuple(e.start, e.priority_class(), f.record_of(e)->end);
    };
    for (std::size_t i = 1; i < map.size(); ++i)
        EXPECT_FALSE(order_of(map[i]) < order_of(map[i - 1])) << "position " << i;
}

TEST(AddressMapTest, UniquePassDropsRepeatedEntriesExceptClassZero) {
    IndexFixture f;
    const std::uint32_t code = f.add_section(true);
    const std::uint32_t data = f.add_section(false);
    // Functions in a data section are class 1, plain symbols there class 0.
    const std::uint64_t a = f.function("a", 0x100, 0x140, data);
    f.function("b", 0x100, 0x140, data);
    IndexFixture::Symbol plain;  // class 0: matches a data section
    plain.symbol_class = 0;
    plain.start = plain.end = 0x200;
    plain.section = data;
    plain.name = "x";
    f.add(plain);
    plain.name = "y";
    f.add(plain);
    f.function("c", 0x300, 0x340, code);
    f.function("d", 0x300, 0x340, code);
    std::vector<std::uint64_t> kept;
    for (const Cofs_address_entry& e : f.address_entries()) kept.push_back(f.record_of(e)->handle);
    EXPECT_EQ(kept, (std::vector<std::uint64_t>{a, 3, 4, 5, 6}));

    f.manager->address_map().mark_stale();
    f.manager->address_map().build(false);
    EXPECT_EQ(f.address_entries().size(), 6u) << "without the unique pass every entry stays";
}

TEST(AddressMapTest, HiddenAndCodeMarkerRecordsGetNoEntry) {
    IndexFixture f;
    f.add_section(true);
    IndexFixture::Symbol hidden;
    hidden.name = "hidden";
    hidden.start = 0x100;
    hidden.end = 0x140;
    hidden.flag_c = true;
    f.add(hidden);
    for (const char* name : {"$CODE16", "$SW1", "$ASM$"}) {
        IndexFixture::Symbol marker;
        marker.name = name;
        marker.symbol_class = 0;
        marker.start = marker.end = 0x180;
        f.add(marker);
    }
    const std::uint64_t kept = f.function("$ASM$x", 0x200, 0x240);
    IndexFixture::Symbol bad_section;
    bad_section.name = "nowhere";
    bad_section.section = 0;
    bad_section.start = 0x300;
    bad_section.end = 0x340;
    f.add(bad_section);
    const std::vector<Cofs_address_entry> map = f.address_entries();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(f.record_of(map[0])->handle, kept);
}

TEST(AddressMapTest, MovedSectionShiftsEntriesButNotRecords) {
    IndexFixture f;
    f.add_section(true, 0x1000);
    const std::uint64_t fn = f.function("main", 0x1100, 0x1200);
    EXPECT_EQ(f.function_at(0x1100), fn);
    f.file_info.get_section(0)->set_run_address(0x2000);
    f.host->sections[0].run = 0x2000;
    f.manager->note_section_relocation();
    EXPECT_EQ(f.function_at(0x1100), 0u);
    EXPECT_EQ(f.function_at(0x2100), fn);
    EXPECT_EQ(f.function_at(0x21FF), fn);
    const std::vector<Cofs_address_entry> map = f.address_entries();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].start, 0x2100u);
    EXPECT_EQ(f.function_at(0x2200), 0u) << "the entry ends where the moved record does";
    EXPECT_EQ(f.manager->record_at_index(0)->start, 0x1100u);
}

TEST(AddressMapTest, SecondBundleExtraRangesGetTheirOwnEntries) {
    IndexFixture f;
    f.add_section(true);
    IndexFixture::Symbol split;
    split.name = "split";
    split.start = 0x100;
    split.end = 0x140;
    split.second_bundle = true;
    const std::uint64_t second = f.add(split);
    f.manager->add_extra_address_range(second, 0x800, 0x840);
    // The same Symbol object is reused for the second function, so the flag must be cleared here
    // or "first" would be a second-bundle record too.
    split.second_bundle = false;
    split.name = "first";
    split.start = 0x200;
    split.end = 0x240;
    const std::uint64_t first = f.add(split);
    f.manager->add_extra_address_range(first, 0x900, 0x940);
    EXPECT_EQ(f.function_at(0x820), second);
    EXPECT_EQ(f.function_at(0x920), 0u) << "first-bundle records get no entries for extra ranges";
    // Two entries for the functions' own extents and one for the extra range at 0x800; the range
    // at 0x900 adds none.
    EXPECT_EQ(f.manager->address_map().size(), 3u);
}

TEST(AddressMapTest, CommitAfterAQueryIsSeenByTheNextQuery) {
    IndexFixture f;
    f.add_section(true);
    const std::uint64_t a = f.function("a", 0x100, 0x200);
    // Has the map answer before b exists. If the commit that follows did not make it stale, 0x350
    // would still have no owner.
    EXPECT_EQ(f.function_at(0x300), 0u);
    const std::uint64_t b = f.function("b", 0x300, 0x400);
    EXPECT_EQ(f.function_at(0x150), a);
    EXPECT_EQ(f.function_at(0x350), b);
}

TEST(AddressMapTest, EntryAccessorsAnswerNeutrallyPastTheEnd) {
    IndexFixture f;
    f.add_section(true);
    f.function("a", 0x100, 0x200);
    // No query comes first, so record_at(0) must find the committed function without one. There is
    // a single entry, which makes position 1 the first past the end.
    Cofs_address_map& map = f.manager->address_map();
    EXPECT_NE(map.record_at(0), nullptr);
    EXPECT_EQ(map.record_at(1), nullptr);
    EXPECT_EQ(map.section_at(0), f.file_info.get_section(0));
    EXPECT_EQ(map.section_at(1), nullptr);
    EXPECT_NE(map.entry(0), nullptr);
    EXPECT_EQ(map.entry(1), nullptr);
}

// Functions whose extents cover no address (inverted, or of zero size at
// the very top) own nothing, whether or not another function is there.
TEST(AddressMapTest, FunctionsCoveringNoAddressOwnNothing) {
    struct Fn {
        std::uint64_t start, end;
    };
    // In an inverted extent such as 0x200 to 0x100, end minus start wraps to a huge unsigned size,
    // so it must not be taken for a function that covers much. The last row checks that such a
    // function neither takes addresses from the real one behind it nor stops that one from owning
    // 0x300.
    struct Row {
        const char* what;
        std::vector<Fn> functions;
        std::vector<std::uint64_t> nobody;  // addresses no function owns
        std::uint64_t owned_by_last;        // 0: none
    } rows[] = {
        {"inverted only", {{0x200, 0x100}}, {0x100, 0x150, 0x1FF, 0x200}, 0},
        {"zero size at the top only", {{~0ull, ~0ull}}, {0, 0x1000, ~0ull}, 0},
        {"both", {{0x200, 0x100}, {~0ull, ~0ull}}, {0x100, 0x200, ~0ull}, 0},
        {"inverted before a real one", {{0x200, 0x100}, {0x300, 0x340}}, {0x100, 0x200, 0x2FF, 0x340}, 0x300},
    };
    for (const Row& row : rows) {
        IndexFixture f;
        f.add_section(true);
        // The object puts something in the map that is not a function; it lies below 0x100 and
        // still must not be named as that address's owner.
        f.object("data", 0x80);
        // After the loop this holds the handle of the row's last function, the one that
        // owned_by_last refers to.
        std::uint64_t last = 0;
        for (const Fn& fn : row.functions) last = f.function("f", fn.start, fn.end);
        for (std::uint64_t a : row.nobody) EXPECT_EQ(f.function_at(a), 0u) << row.what << " at 0x" << std::hex << a;
        if (row.owned_by_last != 0) {
            EXPECT_EQ(f.function_at(row.owned_by_last), last) << row.what;
        }
    }
}

// Records of several sections come in runs: each run's section is asked
// once, and no run may carry the answers of the run before it (its
// section's kind, its exclusion, or that a section exists at all).
TEST(AddressMapTest, RunsOfSectionsKeepEachSectionsClassAndExclusion) {
    IndexFixture f;
    const std::uint32_t code = f.add_section(true);
    const std::uint32_t data = f.add_section(false);
    const std::uint32_t hidden = f.add_section(true);
    const std::uint32_t missing = 50;  // passes the number rule, names no section
    static_cast<Cofs_section_info_impl*>(f.file_info.get_section(hidden - 1))->set_excluded(true);
    f.manager->note_section_exclusion(true);
    struct Row {
        const char* name;
        std::uint32_t section;
        std::uint32_t symbol_class;
        int priority;  // -1: no entry
    } rows[] = {
        {"code_fn", code, 4, 0},         {"code_obj", code, 1, 0},         {"code_plain", code, 0, 1},
        {"data_fn", data, 4, 1},         {"data_plain", data, 0, 0},       {"hidden_fn", hidden, 4, -1},
        {"hidden_obj", hidden, 1, -1},   {"code_again", code, 4, 0},       {"no_number", 0, 4, -1},
        {"missing_fn", missing, 4, 1},   {"missing_plain", missing, 0, 1}, {"data_obj", data, 1, 1},
        {"hidden_again", hidden, 0, -1}, {"data_again", data, 0, 0},
    };
    std::uint64_t at = 0x1000;
    for (const Row& row : rows) {
        IndexFixture::Symbol sym;
        sym.name = row.name;
        sym.symbol_class = row.symbol_class;
        sym.start = at;
        sym.end = row.symbol_class == 4 ? at + 0x10 : at;
        sym.section = row.section;
        f.add(sym);
        at += 0x100;
    }
    const std::vector<Cofs_address_entry> map = f.address_entries();
    std::size_t expected = 0;
    for (const Row& row : rows) {
        const Cofs_address_entry* found = nullptr;
        for (const Cofs_address_entry& e : map)
            if (std::string(f.record_of(e)->name) == row.name) found = &e;
        if (row.priority < 0) {
            EXPECT_EQ(found, nullptr) << row.name;
            continue;
        }
        ++expected;
        ASSERT_NE(found, nullptr) << row.name;
        EXPECT_EQ(found->priority_class(), static_cast<std::uint32_t>(row.priority)) << row.name;
    }
    EXPECT_EQ(map.size(), expected);
}

// Enough symbols for the map to take its sort of keys rather than the small
// comparison sort; symbols share starts in every class so that the order
// within a start is seen, and every tenth start has a repeated class-1 entry
// that the unique pass drops. Each row commits them in another order or over
// another span of addresses: shuffled; by start but not by class and end
// within a start; exactly in the map's order (nothing to sort); and spread
// over so wide a span that the start and the position cannot share a key.
TEST(AddressMapTest, ManySymbolsSortByStartClassEndAndIndexInAnyCommitOrder) {
    enum class Order { shuffled, by_start, as_the_map, wide_span_shuffled };
    const struct {
        const char* what;
        Order order;
        std::uint64_t step;  // between the starts of neighbouring groups
    } rows[] = {
        {"shuffled", Order::shuffled, 0x1000},
        {"by start only", Order::by_start, 0x1000},
        {"in the map's order", Order::as_the_map, 0x1000},
        {"wide span, shuffled", Order::wide_span_shuffled, std::uint64_t(1) << 50},
        {"wide span, in the map's order", Order::as_the_map, std::uint64_t(1) << 50},
    };
    constexpr std::uint32_t groups = 300;
    for (const auto& row : rows) {
        IndexFixture f;
        const std::uint32_t code = f.add_section(true);
        const std::uint32_t data = f.add_section(false);
        // Slot s is kind s % 5 of group s / 5; the kinds in the map's order
        // within a group are 3 (short), 0 (long), 1 (in_data), 4 (its
        // repeat), 2 (label).
        std::vector<std::uint32_t> slots(groups * 5);
        std::iota(slots.begin(), slots.end(), 0u);
        if (row.order == Order::shuffled || row.order == Order::wide_span_shuffled)
            std::shuffle(slots.begin(), slots.end(), std::mt19937(7));
        if (row.order == Order::as_the_map) {
            constexpr std::uint32_t rank[] = {1, 2, 4, 0, 3};
            std::sort(slots.begin(), slots.end(), [&rank](std::uint32_t a, std::uint32_t b) {
                return std::make_pair(a / 5, rank[a % 5]) < std::make_pair(b / 5, rank[b % 5]);
            });
        }
        auto group_start = [&row](std::uint32_t group) { return 0x400000 + std::uint64_t(group) * row.step; };
        using Want =
            std::tuple<std::uint64_t, std::uint32_t, std::uint64_t, std::uint32_t>;  // start, class, end, index
        std::vector<Want> want;
        std::uint32_t index = 0;
        auto added = [&](std::uint64_t handle, std::uint64_t start, std::uint32_t priority, std::uint64_t end) {
            ASSERT_NE(handle, 0u) << row.what;
            want.emplace_back(start, priority, end, index++);
        };
        for (std::uint32_t slot : slots) {
            const std::uint64_t at = group_start(slot / 5);
            switch (slot % 5) {
            case 0: added(f.function("long", at, at + 0x40, code), at, 0, at + 0x40); break;
            case 1:
            case 4:
                if (slot % 5 == 1 || slot / 5 % 10 == 0)
                    added(f.function("in_data", at, at + 0x10, data), at, 1, at + 0x10);
                break;
            case 2: {
                IndexFixture::Symbol label;
                label.name = "text";
                label.symbol_class = 0;
                label.start = label.end = at;
                label.section = code;
                added(f.add(label), at, 2, at);
                break;
            }
            default: added(f.function("short", at, at + 0x20, code), at, 0, at + 0x20); break;
            }
        }
        // Of two class-1 entries alike in start and end the lower index
        // stays.
        std::sort(want.begin(), want.end());
        want.erase(std::unique(want.begin(), want.end(),
                               [](const Want& kept, const Want& w) {
                                   return std::get<1>(w) != 0 && std::get<0>(kept) == std::get<0>(w) &&
                                          std::get<1>(kept) == std::get<1>(w) && std::get<2>(kept) == std::get<2>(w);
                               }),
                   want.end());
        ASSERT_EQ(want.size(), groups * 4) << row.what << ": the repeats were made";
        const std::vector<Cofs_address_entry> map = f.address_entries();
        ASSERT_EQ(map.size(), want.size()) << row.what;
        for (std::size_t i = 0; i < map.size(); ++i) {
            // The end is the record's: nothing here is moved or has extra
            // ranges.
            const Cofs_symbol_record* r = f.record_of(map[i]);
            ASSERT_NE(r, nullptr) << row.what << ", position " << i;
            const Want got{map[i].start, map[i].priority_class(), r->end, map[i].index};
            ASSERT_EQ(got, want[i]) << row.what << ", position " << i;
            EXPECT_EQ(f.manager->address_map().record_at(i), r) << row.what << ", position " << i;
        }
        // Of the functions sharing a start, the shortest covering an address
        // is the innermost there.
        auto name_at = [&f](std::uint64_t address) -> std::string {
            Cofs_address_map& m = f.manager->address_map();
            const std::uint32_t p = m.find_function(address).position;
            return p == Cofs_address_map::k_none ? "" : m.record_at(p)->name;
        };
        for (std::uint32_t group = 0; group < groups; ++group) {
            const std::uint64_t at = group_start(group);
            EXPECT_EQ(name_at(at + 0x8), "in_data") << row.what << std::hex << " at " << at;
            EXPECT_EQ(name_at(at + 0x1F), "short") << row.what << std::hex << " at " << at;
            EXPECT_EQ(name_at(at + 0x3F), "long") << row.what << std::hex << " at " << at;
            EXPECT_EQ(name_at(at + 0x40), "") << row.what << std::hex << " at " << at;
        }
    }
}

// Many functions that do not overlap, committed out of order with objects
// between them: each owns its extent, a zero-size one reaches up to the next
// function, and gaps belong to none.
TEST(AddressMapTest, ManyDisjointFunctionsEachOwnTheirExtent) {
    IndexFixture f;
    f.add_section(true);
    struct Made {
        std::uint64_t start, size, handle;
    };
    std::vector<std::uint32_t> order(2000);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    std::vector<Made> made;
    for (std::uint32_t k : order) {
        const std::uint64_t at = 0x10000 + std::uint64_t(k) * 0x100;
        // Three shapes, on starts 0x100 apart: every ninth has no size, other multiples of five
        // fill the whole step and touch the next function, and the rest take 0x10 to 0x8F bytes
        // and leave a gap. For k = 7 the size is 0x17, so 0x10716 is owned and 0x10717 is not.
        const std::uint64_t size = k % 9 == 0 ? 0 : k % 5 == 0 ? 0x100 : 0x10 + k % 0x80;
        made.push_back({at, size, f.function("f", at, at + size)});
        // Multiples of 9 are also multiples of 3, so each zero-size function has an object 8 bytes
        // in, which must not cut short its reach to the next function.
        if (k % 3 == 0) f.object("o", at + 8);
    }
    // Functions were committed in shuffled order; sorting by start makes the next element the
    // neighbour that bounds a zero-size function.
    std::sort(made.begin(), made.end(), [](const Made& a, const Made& b) { return a.start < b.start; });
    for (std::size_t i = 0; i < made.size(); ++i) {
        const Made& m = made[i];
        ASSERT_NE(m.handle, 0u);
        const std::uint64_t next = i + 1 < made.size() ? made[i + 1].start : ~0ull;
        const std::uint64_t last = m.size == 0 ? next - 1 : m.start + m.size - 1;
        EXPECT_EQ(f.function_at(m.start), m.handle) << std::hex << m.start;
        EXPECT_EQ(f.function_at(last), m.handle) << std::hex << m.start;
        // Skipped where the extent reaches the next start, as for zero-size functions and those of
        // 0x100 bytes: the address after them has an owner.
        if (last + 1 < next) {
            EXPECT_EQ(f.function_at(last + 1), 0u) << std::hex << m.start;
        }
    }
    // One byte below the first function, at 0x10000.
    EXPECT_EQ(f.function_at(0xFFFF), 0u);
}

// An entry keeps its start, index, class and function flag as given, and
// whether its end lies below its start; nothing of one field leaks into
// another at the limits of each.
TEST(AddressEntryTest, PackedEntryKeepsEveryFieldAtItsLimits) {
    const struct Row {
        std::uint64_t start, end;
        std::uint32_t index, priority;
        bool function, ends_before_start;
    } rows[] = {
        {0x100, 0x200, 0, 0, true, false},       {0x100, 0x100, 7, 1, false, false},
        {0x200, 0x100, 9, 2, true, true},        {~0ull, 0, 0xFFFFFFFEu, 2, false, true},
        {0, ~0ull, 0xFFFFFFFFu, 1, true, false}, {~0ull, ~0ull, 1, 0, false, false},
    };
    for (const Row& row : rows) {
        const Cofs_address_entry e = make_address_entry(row.start, row.end, row.index, row.priority, row.function);
        EXPECT_EQ(e.start, row.start) << std::hex << row.start;
        EXPECT_EQ(e.index, row.index) << std::hex << row.start;
        EXPECT_EQ(e.priority_class(), row.priority) << std::hex << row.start;
        EXPECT_EQ(e.is_function(), row.function) << std::hex << row.start;
        EXPECT_EQ(e.ends_before_start(), row.ends_before_start) << std::hex << row.start;
    }
}

// lower_bound answers the first entry that does not order before one of
// zero extent at the address: of the entries at the address, a class-0 one
// whose extent is inverted orders before it, any other does not.
TEST(AddressMapTest, LowerBoundPassesOnlyClassZeroInvertedEntriesAtTheAddress) {
    IndexFixture f;
    const std::uint32_t code = f.add_section(true);
    const std::uint32_t data = f.add_section(false);
    f.function("before", 0x100, 0x140, code);
    const std::uint64_t inverted = f.function("inverted", 0x200, 0x180, code);      // class 0, ends below
    const std::uint64_t bare = f.function("bare", 0x200, 0x200, code);              // class 0, no extent
    const std::uint64_t inverted_1 = f.function("inverted_1", 0x300, 0x280, data);  // class 1, ends below
    Cofs_address_map& map = f.manager->address_map();
    const struct {
        std::uint64_t address;
        std::uint64_t handle;  // of the entry answered, 0: past the end
    } rows[] = {{0x100, 0}, {0x1FF, inverted}, {0x200, bare}, {0x201, inverted_1}, {0x300, inverted_1}, {0x301, 0}};
    for (const auto& row : rows) {
        const std::uint32_t p = map.lower_bound(row.address);
        if (row.address == 0x100) {
            EXPECT_EQ(p, 0u);
            continue;
        }
        const Cofs_symbol_record* r = map.record_at(p);
        EXPECT_EQ(r != nullptr ? r->handle : 0, row.handle) << std::hex << row.address;
    }
}

TEST(FunctionSegmentsTest, FindsOnlyInsideStoredSegments) {
    Cofs_function_segments s;
    // Segments are appended in ascending order. The second begins where the first ends and carries
    // the same value, so the two are stored as one and the size is 2, not 3. The third leaves a
    // gap from 0x30 to 0x3F.
    s.append(0x10, 0x20, 1);
    s.append(0x20, 0x30, 1);  // joins
    s.append(0x40, 0x50, 2);
    EXPECT_EQ(s.size(), 2u);
    const struct {
        std::uint64_t at;
        std::uint32_t want;
    } rows[] = {{0, 0}, {0xF, 0}, {0x10, 1}, {0x2F, 1}, {0x30, 0}, {0x40, 2}, {0x4F, 2}, {0x50, 0}, {~0ull, 0}};
    for (const auto& row : rows) EXPECT_EQ(s.find(row.at), row.want) << std::hex << row.at;
}

// Spans too long for a segment's field end where the next segment starts;
// each case below is a set of appends and what addresses around them find,
// so that a long segment never reaches over a gap or into a neighbour.
TEST(FunctionSegmentsTest, LongSegmentsEndWhereTheyShould) {
    constexpr std::uint64_t top = ~0ull;
    constexpr std::uint64_t big = 0x80000000ull;  // just past the field
    struct Append {
        std::uint64_t lo, hi;
        std::uint32_t value;
    };
    struct Probe {
        std::uint64_t at;
        std::uint32_t want;
    };
    const struct {
        const char* what;
        std::vector<Append> appends;
        std::vector<Probe> probes;
    } rows[] = {
        {"a long one, then a gap, then a short one",
         {{0x1000, 0x1000 + big, 1}, {0x1000 + big + 0x10, 0x1000 + big + 0x20, 2}},
         {{0xFFF, 0},
          {0x1000, 1},
          {0x1000 + big - 1, 1},
          {0x1000 + big, 0},
          {0x1000 + big + 0xF, 0},
          {0x1000 + big + 0x10, 2},
          {0x1000 + big + 0x20, 0}}},
        {"a long one touching the next",
         {{0, big * 4, 1}, {big * 4, big * 4 + 1, 2}},
         {{0, 1}, {big * 4 - 1, 1}, {big * 4, 2}, {big * 4 + 1, 0}}},
        {"short ones joining into a long one",
         {{0x10, 0x10 + big / 2, 3}, {0x10 + big / 2, 0x10 + big, 3}, {0x10 + big, 0x10 + big * 3, 3}},
         {{0xF, 0}, {0x10, 3}, {0x10 + big * 3 - 1, 3}, {0x10 + big * 3, 0}}},
        {"the last one up to the top",
         {{0x10, 0x20, 1}, {0x20, top, 2}},
         {{0x1F, 1}, {0x20, 2}, {top - 1, 2}, {top, 0}}},
        {"a long one joined up to the top",
         {{0x10, 0x10 + big, 4}, {0x10 + big, top, 4}},
         {{0x10, 4}, {top - 1, 4}, {top, 0}}},
        {"a long one, a gap, a long one",
         {{0, big, 1}, {big * 2, big * 3, 2}},
         {{big - 1, 1}, {big, 0}, {big * 2 - 1, 0}, {big * 2, 2}, {big * 3 - 1, 2}, {big * 3, 0}}},
    };
    for (const auto& row : rows) {
        Cofs_function_segments s;
        // Each function's handle rides along with its segments.
        for (const Append& a : row.appends) s.append(a.lo, a.hi, a.value, 0x1000 + a.value);
        for (const Probe& p : row.probes) {
            EXPECT_EQ(s.find(p.at), p.want) << row.what << " at " << std::hex << p.at;
            if (const Cofs_function_segments::Segment* found = s.find_segment(p.at)) {
                EXPECT_EQ(found->handle, 0x1000u + p.want) << row.what << " at " << std::hex << p.at;
            }
        }
        // A mark stays with its segment and reads back.
        const Cofs_function_segments::Segment* first = s.find_segment(row.appends.front().lo);
        ASSERT_NE(first, nullptr) << row.what;
        s.set_without_nested(s.index_of(first), true);
        EXPECT_TRUE(s.find_segment(row.appends.front().lo)->without_nested()) << row.what;
        EXPECT_EQ(s.find(row.appends.front().lo), row.appends.front().value) << row.what;
    }
}

// What the map knows of a function without nested functions is held per
// segment: a function cut in two by another, and a second-bundle function
// with an extra range, are remembered segment by segment and forgotten as a
// whole, whether or not the handle indexes are filled.
TEST(AddressMapTest, FunctionsWithoutNestedFunctionsAreRememberedPerSegmentAndForgottenWhole) {
    for (const bool sorted : {false, true}) {
        IndexFixture f;
        f.add_section(true);
        const std::uint64_t outer = f.function("outer", 0x100, 0x400);
        const std::uint64_t other = f.function("other", 0x200, 0x300);
        IndexFixture::Symbol split;
        split.name = "split";
        split.start = 0x1000;
        split.end = 0x1100;
        split.second_bundle = true;
        const std::uint64_t second = f.add(split);
        f.manager->add_extra_address_range(second, 0x800, 0x840);
        if (sorted) f.manager->mark_sorted();
        const char* what = sorted ? "sorted" : "loading";
        Cofs_address_map& map = f.manager->address_map();
        const struct {
            std::uint64_t address, handle;
        } parts[] = {{0x150, outer}, {0x350, outer}, {0x1050, second}, {0x820, second}};
        for (const auto& part : parts) {
            ASSERT_EQ(map.find_function(part.address).handle, part.handle)
                << what << std::hex << " at " << part.address;
            EXPECT_FALSE(map.find_function(part.address).without_nested) << what << " nothing known after a build";
        }
        map.remember_without_nested(0x150, outer);
        EXPECT_TRUE(map.find_function(0x150).without_nested) << what;
        EXPECT_FALSE(map.find_function(0x350).without_nested) << what << ": the other part is not looked at";
        map.remember_without_nested(0x250, outer);
        EXPECT_FALSE(map.find_function(0x250).without_nested) << what << ": that segment is another function's";
        EXPECT_EQ(map.find_function(0x250).handle, other) << what;
        for (const auto& part : parts) map.remember_without_nested(part.address, part.handle);
        for (const auto& part : parts) EXPECT_TRUE(map.find_function(part.address).without_nested) << what;
        map.forget_without_nested(second);
        EXPECT_FALSE(map.find_function(0x1050).without_nested) << what << ": its extent";
        EXPECT_FALSE(map.find_function(0x820).without_nested) << what << ": and its extra range";
        EXPECT_TRUE(map.find_function(0x150).without_nested) << what << ": another function keeps its mark";
        map.forget_without_nested(outer);
        EXPECT_FALSE(map.find_function(0x150).without_nested) << what;
        EXPECT_FALSE(map.find_function(0x350).without_nested) << what;
        map.remember_without_nested(0x150, outer);
        map.mark_stale();
        EXPECT_FALSE(map.find_function(0x150).without_nested) << what << ": a build starts knowing nothing";
    }
}

}  // namespace
}  // namespace ofs
