/*
 * Checks how a symbol information wrapper takes over a description, a bias and location ranges,
 * and how the single and multi caches hand out and reuse such wrappers. A typical test fills a
 * wrapper or cache, sets state by hand that must survive or vanish, fills again and compares. A
 * location handed over belongs to the receiver, and its deletion is counted in the test's deaths
 * variable, which turns a leak or an early delete into a wrong number. That variable is declared
 * first, because destruction runs in reverse order and locations still held then report to it.
 */
#include "symdb/symbol_info_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "symbol_test_fakes.h"
#include "symdb/func_info.h"

namespace ofs {
namespace {

using test::address_location;
using test::CountingLocation;
using test::describe;
using test::range_of;

constexpr std::uint64_t kAllOnes = ~std::uint64_t(0);

// The static gives an address that stays valid and is the same on each call. No Cofs_file_info
// lies behind it, so it serves only as a non-null owner and must not be read through.
Cofs_file_info* some_owner() {
    static int dummy;
    return reinterpret_cast<Cofs_file_info*>(&dummy);
}

TEST(SymbolInfoWrapper, DefaultInformationHasTheNeutralValues) {
    const Cofs_symbol_info_wrapper& d = *Cofs_symbol_info_wrapper::get_default();
    EXPECT_EQ(d.key, 0x00000000FFFFFFFFull);
    EXPECT_EQ(d.name, nullptr);
    EXPECT_EQ(d.section_number, 0xFFFFFFFFu);
    EXPECT_EQ(d.value, kAllOnes);
    EXPECT_EQ(d.own_file.unset, 1);
    EXPECT_EQ(d.own_file.base_name_offset, 0xFFFF);
    EXPECT_EQ(d.source_file.unset, 0);
    EXPECT_EQ(d.file_table_index, 0xFFFFFFFFu);
    EXPECT_EQ(d.flag_a, 0);
    EXPECT_TRUE(d.location_ranges.empty());
    EXPECT_EQ(d.func_info.get(), nullptr);
    EXPECT_EQ(d.get_func_info(), Cofs_symbol_func_info::get_default());
    std::uint64_t out = 7;
    EXPECT_FALSE(d.first_address(out));
}

// Key 1 becomes key 2, so nothing of the old symbol may remain. The fields in the table are set by
// hand first; otherwise a reset missing from refill_from_description would go unnoticed.
TEST(SymbolInfoWrapper, RefillForAnotherSymbolStartsOverAsANewWrapper) {
    int deaths = 0;
    const char file[] = "a.c", dir[] = "/src";
    Cofs_symbol_info_wrapper w(describe(1, 4), range_of(0, 4, address_location(0x10, &deaths)), 0);
    w.own_file.file = Cofs_string(file);
    w.own_file.directory = Cofs_string(dir);
    w.own_file.base_name_offset = 2;
    w.own_file.unset = 0;
    w.own_file.listed = 1;
    w.file_table_index = 3;
    w.file_table_value = 99;
    w.source_file.file = Cofs_string(file);
    w.source_file.base_name_offset = 1;
    w.source_file.listed = 1;
    w.flag_a = 0;
    w.counted = 1;
    w.flag_c = 1;
    w.set_func_info(new Cofs_symbol_func_info(some_owner()));

    w.refill_from_description(describe(2, 5), range_of(8, 12, address_location(0x20, &deaths)), 0);
    // Supplies the expected values for the file fields. Its location is null so that deaths counts
    // only those given to w.
    Cofs_symbol_info_wrapper fresh(describe(2, 5), range_of(8, 12, nullptr), 0);
    EXPECT_EQ(deaths, 1) << "the previous symbol's location is deleted";
    EXPECT_EQ(w.key, 2u);
    EXPECT_EQ(w.symbol_class, OFS_SYMBOL_CLASS_5);
    EXPECT_EQ(w.func_info.get(), nullptr);
    ASSERT_EQ(w.location_ranges.size(), 1u);
    EXPECT_EQ(w.location_ranges[0].low, 8u);
    // Strings are compared as pointers turned into integers, so equal text at another address
    // would fail. The three flags are checked against literals, the opposites of what was set
    // above.
    struct Field {
        const char* name;
        std::uint64_t got, expected;
    } fields[] = {
        {"own_file.file", reinterpret_cast<std::uintptr_t>(w.own_file.file.c_str()),
         reinterpret_cast<std::uintptr_t>(fresh.own_file.file.c_str())},
        {"own_file.directory", reinterpret_cast<std::uintptr_t>(w.own_file.directory.c_str()),
         reinterpret_cast<std::uintptr_t>(fresh.own_file.directory.c_str())},
        {"own_file.base_name_offset", w.own_file.base_name_offset, fresh.own_file.base_name_offset},
        {"own_file.unset", w.own_file.unset, fresh.own_file.unset},
        {"own_file.listed", w.own_file.listed, fresh.own_file.listed},
        {"file_table_index", w.file_table_index, fresh.file_table_index},
        {"file_table_value", w.file_table_value, fresh.file_table_value},
        {"source_file.file", reinterpret_cast<std::uintptr_t>(w.source_file.file.c_str()),
         reinterpret_cast<std::uintptr_t>(fresh.source_file.file.c_str())},
        {"source_file.base_name_offset", w.source_file.base_name_offset, fresh.source_file.base_name_offset},
        {"source_file.listed", w.source_file.listed, fresh.source_file.listed},
        {"flag_a", w.flag_a, 1},
        {"counted", w.counted, 0},
        {"flag_c", w.flag_c, 0},
    };
    for (const Field& f : fields) EXPECT_EQ(f.got, f.expected) << f.name;
}

// Key and bias both have to match for a refill to add to what is there: the first refill turns one
// range into two and takes over type 7. The second repeats key 1 with bias 0x100 instead of 0,
// which drops both locations and the function information.
TEST(SymbolInfoWrapper, RefillForSameSymbolAndBiasKeepsRangesAndFunctionInformation) {
    int deaths = 0;
    Cofs_symbol_info_wrapper w(describe(1, 4), range_of(0, 4, address_location(0x10, &deaths)), 0);
    auto* info = new Cofs_symbol_func_info(some_owner());
    w.set_func_info(info);
    w.file_table_index = 3;
    w.refill_from_description(describe(1, 4, 7), range_of(4, 8, address_location(0x14, &deaths)), 0);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(w.func_info.get(), info);
    EXPECT_EQ(w.type_id, 7u);
    EXPECT_EQ(w.file_table_index, 3u);
    ASSERT_EQ(w.location_ranges.size(), 2u);
    EXPECT_EQ(w.location_ranges[1].low, 4u);

    w.refill_from_description(describe(1, 4, 7), range_of(0, 4, nullptr), 0x100);
    EXPECT_EQ(deaths, 2) << "another bias starts over";
    EXPECT_EQ(w.func_info.get(), nullptr);
    EXPECT_EQ(w.location_ranges.size(), 1u);
}

TEST(SymbolInfoWrapper, BiasShiftsRangesAndLocations) {
    // The bias is 0x1000: bound 0x10 becomes 0x1010 and address 0x500 becomes 0x1500. An all-ones
    // high bound marks a range without end; adding to it would wrap round, so both bounds stay.
    // pcs_set says whether the location's own pcs receive the shifted bounds.
    struct Row {
        const char* what;
        std::uint64_t low, high;
        Cofs_location::Type type;
        bool with_location;
        std::uint64_t low_after, high_after, address_after;
        bool pcs_set;
    } rows[] = {
        {"bounded address range", 0x10, 0x20, Cofs_location::LOC_ADDRESS, true, 0x1010, 0x1020, 0x1500, true},
        {"open-ended keeps bounds, moves address", 0x10, kAllOnes, Cofs_location::LOC_ADDRESS, true, 0x10, kAllOnes,
         0x1500, false},
        {"register location: pcs only", 0x10, 0x20, Cofs_location::LOC_REGISTER, true, 0x1010, 0x1020, 0x500, true},
        {"no location: not shifted", 0x10, 0x20, Cofs_location::LOC_ADDRESS, false, 0x10, 0x20, 0, false},
    };
    for (const Row& r : rows) {
        int deaths = 0;
        // The constructor's own range takes index 0, hence the look at index 1 below. The location
        // starts with pcs 1 and 2, which match no row's bounds, so an untouched pc can be told
        // from a written one.
        Cofs_symbol_info_wrapper w(describe(1), range_of(0, 0, nullptr), 0x1000);
        CountingLocation* loc = r.with_location ? new CountingLocation(r.type, 0x500, &deaths, 1, 2) : nullptr;
        w.add_location_range(range_of(r.low, r.high, loc));
        ASSERT_EQ(w.location_ranges.size(), 2u) << r.what;
        EXPECT_EQ(w.location_ranges[1].low, r.low_after) << r.what;
        EXPECT_EQ(w.location_ranges[1].high, r.high_after) << r.what;
        if (loc) {
            EXPECT_EQ(loc->address, r.address_after) << r.what;
            EXPECT_EQ(static_cast<std::uint64_t>(loc->get_loc_low_pc()), r.pcs_set ? r.low_after : 1) << r.what;
            EXPECT_EQ(static_cast<std::uint64_t>(loc->get_loc_high_pc()), r.pcs_set ? r.high_after : 2) << r.what;
        }
    }
}

// A constant counts as success but yields 0, not the 0x1234 its location carries. On failure only
// the return value is checked, not what is left in out.
TEST(SymbolInfoWrapper, FirstAddressByKindOfFirstLocation) {
    struct Row {
        const char* what;
        bool has_range;
        bool has_location;
        Cofs_location::Type type;
        bool ok;
        std::uint64_t address;
    } rows[] = {
        {"address", true, true, Cofs_location::LOC_ADDRESS, true, 0x1234},
        {"constant", true, true, Cofs_location::LOC_CONST, true, 0},
        {"register", true, true, Cofs_location::LOC_REGISTER, false, 0},
        {"offset", true, true, Cofs_location::LOC_OFFSET, false, 0},
        {"no location", true, false, Cofs_location::LOC_ADDRESS, false, 0},
        {"no range", false, false, Cofs_location::LOC_ADDRESS, false, 0},
    };
    for (const Row& r : rows) {
        int deaths = 0;
        Cofs_location* loc = r.has_location ? new CountingLocation(r.type, 0x1234, &deaths) : nullptr;
        Cofs_symbol_info_wrapper w(describe(1), range_of(0, 4, loc), 0);
        if (!r.has_range) w.clear_locations();
        std::uint64_t out = 77;
        EXPECT_EQ(w.first_address(out), r.ok) << r.what;
        if (r.ok) {
            EXPECT_EQ(out, r.address) << r.what;
        }
    }
}

// On a miss, get answers with the shared default wrapper and held with null. A fill for another
// key reuses the same object, so a pointer from an earlier get then describes the new symbol.
TEST(SymbolInfoCacheSingle, HoldsOneWrapperAndAnswersOthersWithTheDefault) {
    int deaths = 0;
    Cofs_symbol_info_cache_single cache;
    EXPECT_EQ(cache.get(1), cache.get_default());
    cache.fill(describe(1), range_of(0, 4, address_location(1, &deaths)), 0);
    const Cofs_symbol_info_wrapper* a = cache.get(1);
    EXPECT_NE(a, cache.get_default());
    EXPECT_TRUE(cache.contains(1));
    EXPECT_FALSE(cache.contains(2));
    EXPECT_EQ(cache.get(2), cache.get_default());
    EXPECT_EQ(cache.held(2), nullptr);
    cache.fill(describe(2), range_of(0, 4, address_location(2, &deaths)), 0);
    EXPECT_EQ(cache.get(2), a) << "the one wrapper is refilled";
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(cache.contains(1));
    cache.clear();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(cache.get(2), cache.get_default());
}

TEST(SymbolInfoCacheMulti, SameTypeHitChangesNothingAndReleasesTheGivenLocation) {
    int deaths = 0;
    Cofs_symbol_info_cache_multi cache;
    auto* first = address_location(0x10, &deaths);
    cache.fill(describe(1, 4, 9), range_of(0, 4, first), 0);
    Cofs_symbol_info_wrapper* w = cache.held(1);
    auto* second = address_location(0x14, &deaths);
    w->add_location_range(range_of(4, 8, second));
    auto* info = new Cofs_symbol_func_info(some_owner());
    w->set_func_info(info);
    w->file_table_index = 5;
    w->counted = 1;
    // Key 1 and type 9 match the held wrapper, so the new range and bias are ignored. fill has
    // still taken the location over and must delete it, or it would leak.
    cache.fill(describe(1, 4, 9), range_of(0x40, 0x44, address_location(0x40, &deaths)), 0x1000);
    EXPECT_EQ(cache.held(1), w);
    EXPECT_EQ(deaths, 1) << "the location handed in belongs to nobody and is released";
    ASSERT_EQ(w->location_ranges.size(), 2u) << "the ranges stay as they were";
    EXPECT_EQ(w->location_ranges[0].location, first);
    EXPECT_EQ(w->location_ranges[0].low, 0u);
    EXPECT_EQ(w->location_ranges[1].location, second);
    EXPECT_EQ(w->address_bias, 0u) << "the new bias is not applied";
    EXPECT_EQ(w->func_info.get(), info);
    EXPECT_EQ(w->file_table_index, 5u);
    EXPECT_EQ(w->counted, 1);
    cache.clear();
    EXPECT_EQ(deaths, 3);
}

// The same location pointer comes in twice. Releasing it as in the test above would leave the held
// range with a dangling pointer and make clear delete it again, so fill must first see whether the
// wrapper already holds it.
TEST(SymbolInfoCacheMulti, SameTypeHitWithAHeldLocationKeepsIt) {
    int deaths = 0;
    Cofs_symbol_info_cache_multi cache;
    auto* first = address_location(0x10, &deaths);
    cache.fill(describe(1, 4, 9), range_of(0, 4, first), 0);
    cache.fill(describe(1, 4, 9), range_of(0, 4, first), 0);
    EXPECT_EQ(deaths, 0) << "a location the wrapper holds is not released";
    ASSERT_EQ(cache.held(1)->location_ranges.size(), 1u);
    EXPECT_EQ(cache.held(1)->location_ranges[0].location, first);
    cache.clear();
    EXPECT_EQ(deaths, 1);
}

// Type 10 instead of 9 turns the hit into a refill. Key and bias are unchanged, so the range is
// appended as for the same symbol.
TEST(SymbolInfoCacheMulti, OtherTypeHitRefillsKeepingRangesAndFunctionInformation) {
    int deaths = 0;
    Cofs_symbol_info_cache_multi cache;
    cache.fill(describe(1, 4, 9), range_of(0, 4, address_location(0x10, &deaths)), 0);
    Cofs_symbol_info_wrapper* w = cache.held(1);
    auto* info = new Cofs_symbol_func_info(some_owner());
    w->set_func_info(info);
    cache.fill(describe(1, 4, 10), range_of(4, 8, address_location(0x14, &deaths)), 0);
    EXPECT_EQ(w->type_id, 10u);
    EXPECT_EQ(w->func_info.get(), info);
    EXPECT_EQ(w->location_ranges.size(), 2u);
    EXPECT_EQ(deaths, 0);
}

// The default capacity is 1000. get and fill move an entry to the recent end while contains does
// not, so a get inside an expectation also changes which entry goes next.
TEST(SymbolInfoCacheMulti, FullCacheReusesLeastRecentlyUsedWrapper) {
    int deaths = 0;
    Cofs_symbol_info_cache_multi cache;
    for (std::uint64_t h = 1; h <= 1000; ++h) cache.fill(describe(h), range_of(0, 4, address_location(h, &deaths)), 0);
    EXPECT_EQ(cache.size(), 1000u);
    EXPECT_TRUE(cache.contains(1));  // does not make 1 recent
    cache.get(2);                    // makes 2 the most recent
    const Cofs_symbol_info_wrapper* oldest = cache.get(1);
    cache.get(2);
    cache.get(3);
    // Order of use now: 4..1000, 1, 2, 3.
    cache.fill(describe(5000), range_of(0, 4, address_location(5000, &deaths)), 0);
    EXPECT_FALSE(cache.contains(4)) << "the least recently used entry is evicted";
    EXPECT_TRUE(cache.contains(1));
    EXPECT_EQ(cache.size(), 1000u);
    EXPECT_EQ(deaths, 1) << "only the evicted symbol's location goes";
    EXPECT_EQ(cache.get(5000)->key, 5000u);
    EXPECT_NE(cache.get(5000), oldest);

    // contains does not refresh: 5 is the oldest now, even after contains.
    EXPECT_TRUE(cache.contains(5));
    cache.fill(describe(5001), range_of(0, 4, nullptr), 0);
    EXPECT_FALSE(cache.contains(5));
    EXPECT_EQ(deaths, 2);
    // 1000 entries are held and one has no location, which leaves 999 to delete. With the 2
    // evicted ones that makes 1001, the number created: 1000 in the loop and one for 5000.
    cache.clear();
    EXPECT_EQ(deaths, 2 + 999) << "clear deletes every held wrapper's locations (5001 has none)";
}

// With room for 2, the third fill evicts key 1 and hands its wrapper to key 3. The pointer first
// stays usable because the object is refilled rather than destroyed.
TEST(SymbolInfoCacheMulti, EvictedWrapperDescribesTheNewSymbol) {
    int deaths = 0;
    Cofs_symbol_info_cache_multi cache(2);
    cache.fill(describe(1, 4), range_of(0, 4, address_location(1, &deaths)), 0);
    Cofs_symbol_info_wrapper* first = cache.held(1);
    first->set_func_info(new Cofs_symbol_func_info(some_owner()));
    first->own_file.unset = 0;
    cache.fill(describe(2), range_of(0, 4, nullptr), 0);
    cache.fill(describe(3, 5), range_of(8, 12, nullptr), 0);
    EXPECT_FALSE(cache.contains(1));
    EXPECT_EQ(cache.held(3), first) << "the evicted wrapper is reused";
    EXPECT_EQ(first->key, 3u);
    EXPECT_EQ(first->func_info.get(), nullptr);
    EXPECT_EQ(first->own_file.unset, 1);
    EXPECT_EQ(first->location_ranges.size(), 1u);
    EXPECT_EQ(deaths, 1);
}

}  // namespace
}  // namespace ofs
