/*
 * Checks both address sorts against std::stable_sort, which is the reference for order and for
 * ties. Each table row describes one input, made from a seeded generator; one copy goes through
 * the reference, the other through the function under test, and the two must agree. Full keys are
 * compared field by field, packed 64-bit keys as whole values. The packed sort also gets a second
 * buffer, whose size and contents at the call must not affect the result.
 */
#include "symdb/address_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace ofs {
namespace {

// Keys made in position order, as the address map makes them; the sort must
// give what a stable sort by start gives.
ofs_platform::bulk_vector<Cofs_address_key> keys_of(const std::vector<std::uint64_t>& starts) {
    ofs_platform::bulk_vector<Cofs_address_key> keys;
    // The remaining fields are computed from the start and the index, so a sort that moved a start
    // without the rest of its key would fail the comparison. Index 3, for instance, gives 3 and 21
    // in the last two fields.
    for (std::size_t i = 0; i < starts.size(); ++i)
        keys.push_back(
            {starts[i], starts[i] ^ 0x5555, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i * 7)});
    return keys;
}

struct SortRow {
    const char* what;
    std::size_t count;
    std::function<std::uint64_t(std::mt19937_64&, std::size_t)> start;
};

TEST(AddressKeySortTest, OrdersByStartAndKeepsPositionOrderWithinAStart) {
    // The three spans near 2048 sit on either side of a bit boundary: % 2048 gives offsets 0 to
    // 2047, which fit in 11 bits, while % 2049 also allows 2048, which needs a twelfth.
    const SortRow rows[] = {
        {"empty", 0, [](std::mt19937_64&, std::size_t) { return 0ull; }},
        {"one", 1, [](std::mt19937_64&, std::size_t) { return 7ull; }},
        {"few, compared", 300, [](std::mt19937_64& g, std::size_t) { return g() % 50; }},
        {"all one start", 5000, [](std::mt19937_64&, std::size_t) { return 0x401000ull; }},
        {"already sorted", 5000, [](std::mt19937_64&, std::size_t i) { return 0x1000 + 16 * i; }},
        {"reversed", 5000, [](std::mt19937_64&, std::size_t i) { return 0x100000 - 16 * i; }},
        {"span inside one digit", 4000, [](std::mt19937_64& g, std::size_t) { return 0x400000 + g() % 2047; }},
        {"span of exactly one digit", 4000, [](std::mt19937_64& g, std::size_t) { return 0x400000 + g() % 2048; }},
        {"span just past one digit", 4000, [](std::mt19937_64& g, std::size_t) { return 0x400000 + g() % 2049; }},
        {"many ties in a wide span", 20000, [](std::mt19937_64& g, std::size_t) { return (g() % 900) << 20; }},
        {"text-like addresses", 90000, [](std::mt19937_64& g, std::size_t) { return 0x401000 + (g() % (1 << 24)); }},
        {"whole 64-bit range", 6000,
         [](std::mt19937_64& g, std::size_t i) { return i % 5 == 0   ? ~0ull
                                                        : i % 7 == 0 ? 0ull
                                                                     : g(); }},
        {"top bit only differs", 3000, [](std::mt19937_64& g, std::size_t) { return (g() & 1) << 63; }},
    };
    for (const SortRow& row : rows) {
        // Seeding again for each row keeps its input the same when other rows are added, removed
        // or reordered.
        std::mt19937_64 g(42);
        std::vector<std::uint64_t> starts;
        for (std::size_t i = 0; i < row.count; ++i) starts.push_back(row.start(g, i));
        ofs_platform::bulk_vector<Cofs_address_key> got = keys_of(starts);
        ofs_platform::bulk_vector<Cofs_address_key> want = got;
        std::stable_sort(want.begin(), want.end(),
                         [](const Cofs_address_key& a, const Cofs_address_key& b) { return a.start < b.start; });
        sort_address_keys(got);
        ASSERT_EQ(got.size(), want.size()) << row.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].start, want[i].start) << row.what << " at " << i;
            // Positions rise with the index in the input, so among equal starts this is the
            // comparison that shows a lost tie order.
            ASSERT_EQ(got[i].position, want[i].position) << row.what << " at " << i;
            ASSERT_EQ(got[i].handle, want[i].handle) << row.what << " at " << i;
            ASSERT_EQ(got[i].flags, want[i].flags) << row.what << " at " << i;
        }
    }
}

// Packed keys (the start above, the caller's bits below) sort as a stable
// sort by start would, whatever the room they move through held before or
// however large it was; the caller's bits ride along untouched.
TEST(AddressKeySortTest, PackedKeysSortStablyThroughAnyRoom) {
    const struct {
        const char* what;
        std::size_t count;
        std::size_t room_before;  // elements the room holds before the sort
        // Both the width of the random starts and the bound passed to the sort. The widest row
        // needs 40 + 16 = 56 bits, so the shift pushes no start bit out of the 64.
        unsigned start_bits;
    } rows[] = {
        {"few, compared, no room", 300, 0, 10}, {"radix, no room", 5000, 0, 22},
        {"radix, smaller room", 5000, 100, 22}, {"radix, larger room", 5000, 9000, 22},
        {"radix, one start", 5000, 0, 1},       {"radix, wide starts", 20000, 10, 40},
    };
    constexpr unsigned shift = 16;
    for (const auto& row : rows) {
        std::mt19937_64 g(5);
        ofs_platform::bulk_vector<std::uint64_t> keys;
        for (std::size_t i = 0; i < row.count; ++i) {
            const std::uint64_t start = row.start_bits == 1 ? 0 : g() % (std::uint64_t(1) << row.start_bits);
            // Start 3 at index 5 becomes 0x30005. Row counts stay below 65536, so the low bits
            // hold the whole index and tell keys with equal starts apart.
            keys.push_back(start << shift | (i & 0xFFFF));
        }
        ofs_platform::bulk_vector<std::uint64_t> want = keys;
        std::stable_sort(want.begin(), want.end(),
                         [](std::uint64_t a, std::uint64_t b) { return (a >> shift) < (b >> shift); });
        // The fill is a recognisable pattern: an old element of the room that leaked into the
        // result would differ from the expected keys.
        ofs_platform::bulk_vector<std::uint64_t> room(row.room_before, 0xABABABABABABABABull);
        sort_packed_address_keys(keys, shift, row.start_bits, room);
        EXPECT_EQ(keys, want) << row.what;
    }
}

}  // namespace
}  // namespace ofs
