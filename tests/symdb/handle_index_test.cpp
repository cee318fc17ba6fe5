// The handle index in both of its forms: an array for handles close
// together, a hashed table for scattered ones.
#include "symdb/handle_index.h"
#include "symdb/symbol_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ofs {
namespace {

// One handle to enter, paired with the record it should lead to. Several pairs may name the same
// record, because the index counts handles and not records.
struct Pair {
    std::uint64_t handle;
    std::size_t record;  // into the test's records
};

// Never resized, so the addresses taken from it stay valid in each test; only those addresses are
// compared, not the records' contents.
std::vector<Cofs_symbol_record> g_records(16);

void assign(Cofs_handle_index& index, const std::vector<Pair>& pairs) {
    index.assign(pairs.size(), [&](auto&& add) {
        for (const Pair& p : pairs) add(p.handle, &g_records[p.record]);
    });
}

// Handle 4 falls in the hole between 3 and 5, so an unfilled place must answer null. The scattered
// row enters both 0 and ~0 as real handles, so neither value can double as a mark for an empty
// slot. The colliding row's first three handles differ only above bit 59, and the absent 4ull <<
// 60 shares their zero low bits.
TEST(HandleIndexTest, FindsEveryHandleAndOnlyThoseInBothForms) {
    const struct {
        const char* what;
        std::vector<Pair> pairs;
        std::vector<std::uint64_t> absent;
    } rows[] = {
        {"dense from 1", {{1, 0}, {2, 1}, {3, 2}, {5, 3}}, {0, 4, 6, 1000, ~0ull}},
        {"dense far from 0", {{1ull << 40, 0}, {(1ull << 40) + 1, 1}}, {0, (1ull << 40) - 1, (1ull << 40) + 2}},
        {"scattered", {{7, 0}, {1ull << 33, 1}, {~0ull, 2}, {0, 3}, {123456789, 4}}, {1, 8, 1ull << 32, ~0ull - 1}},
        {"scattered, colliding low bits", {{1ull << 60, 0}, {2ull << 60, 1}, {3ull << 60, 2}, {5, 3}}, {4ull << 60, 6}},
    };
    for (const auto& row : rows) {
        Cofs_handle_index index;
        assign(index, row.pairs);
        EXPECT_EQ(index.size(), row.pairs.size()) << row.what;
        for (const Pair& p : row.pairs)
            EXPECT_EQ(index.find(p.handle), &g_records[p.record]) << row.what << " handle " << p.handle;
        for (std::uint64_t h : row.absent) EXPECT_EQ(index.find(h), nullptr) << row.what << " handle " << h;
    }
}

// With far = 3 the handles lie close together, with 1 << 50 they lie far apart. Four pairs go in,
// but the size is 2.
TEST(HandleIndexTest, AHandleGivenTwiceKeepsItsFirstRecord) {
    for (const std::uint64_t far : {std::uint64_t(3), std::uint64_t(1) << 50}) {
        Cofs_handle_index index;
        assign(index, {{1, 0}, {far, 1}, {1, 2}, {far, 3}});
        EXPECT_EQ(index.size(), 2u) << far;
        EXPECT_EQ(index.find(1), &g_records[0]) << far;
        EXPECT_EQ(index.find(far), &g_records[1]) << far;
    }
}

TEST(HandleIndexTest, ManyScatteredHandlesAndAClearedIndex) {
    std::vector<Pair> pairs;
    // Handles rise strictly with i, so all 5000 differ. The first is 0 and the second already
    // exceeds 1 << 40, which leaves 0x10000 absent.
    for (std::uint64_t i = 0; i < 5000; ++i) pairs.push_back({i * 0x10001ull + (i << 40), i % g_records.size()});
    Cofs_handle_index index;
    assign(index, pairs);
    ASSERT_EQ(index.size(), pairs.size());
    for (const Pair& p : pairs) ASSERT_EQ(index.find(p.handle), &g_records[p.record]) << p.handle;
    EXPECT_EQ(index.find(0x10000), nullptr);
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.find(pairs[1].handle), nullptr);
    assign(index, {});
    EXPECT_EQ(index.find(0), nullptr);
}

}  // namespace
}  // namespace ofs
