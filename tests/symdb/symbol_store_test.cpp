/*
 * Tests the chunked record store behind symbol positions and handle look-up. Records are appended,
 * removal turns a slot into a link of its chunk's free list, and rebuild_index then closes the
 * holes, drops chunks that are no longer needed and makes find_record work. Helpers compute the
 * expected position of every record by walking the chunks, and that slow model is compared with
 * the store's own answers before and after rebuilds. Single cases pin the exact order in which
 * records move.
 */
#include "symdb/symbol_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace ofs {
namespace {

constexpr std::uint64_t N = Cofs_symbol_bundle::chunk_size;

// Every field follows from the handle, so a record that was moved can be checked without
// remembering where it came from. Handle 20 gives start 320, end 324, section 20 % 7 + 1 = 7 and
// flags 20.
Cofs_symbol_record make_record(std::uint64_t handle) {
    Cofs_symbol_record r;
    r.start = handle * 16;
    r.end = handle * 16 + 4;
    r.handle = handle;
    r.section_number = static_cast<std::uint32_t>(handle % 7 + 1);
    r.flags = static_cast<std::uint32_t>(handle & 0x1FF);
    return r;
}

// Handles 1..n in order of adding.
void fill(Cofs_symbol_bundle& bundle, std::uint64_t n) {
    // Handles start at 1 because 0 marks a free slot. After a fill, position p holds handle p + 1,
    // which many checks below rely on.
    for (std::uint64_t h = 1; h <= n; ++h) bundle.add_record(make_record(h));
}

// The position rule written out as the walk over the chunks.
const Cofs_symbol_record* walk_position(const Cofs_symbol_bundle& bundle, std::uint64_t position) {
    // Chunks need not be full, so a position cannot simply be divided by N; the used slots of each
    // chunk are subtracted in turn. With a first chunk of N - 100 slots, position N - 100 is slot
    // 0 of the second. Freed slots still count here.
    for (std::size_t i = 0; i < bundle.get_num_chunks(); ++i) {
        const auto& chunk = bundle.get_chunk(i);
        if (position < chunk.high_water) return &chunk.records[position];
        position -= chunk.high_water;
    }
    return nullptr;
}

void expect_positions_match_walk(const Cofs_symbol_bundle& bundle, const std::string& what) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < bundle.get_num_chunks(); ++i) total += bundle.get_chunk(i).high_water;
    // Runs past the last used slot on purpose, to cover the first positions that must give no
    // chunk.
    for (std::uint64_t p = 0; p <= total + 2; ++p) {
        const Cofs_symbol_record* walked = walk_position(bundle, p);
        const Cofs_symbol_record* got = p < bundle.get_count() ? bundle.record_at(p) : nullptr;
        if (p >= bundle.get_count()) walked = nullptr;
        ASSERT_EQ(walked, got) << what << " position " << p;
        // find_chunk takes the position by reference and turns it into the slot within the chunk.
        // When there is no such chunk it returns null and must leave the value alone.
        std::uint64_t slot = p;
        auto* chunk = bundle.find_chunk(slot);
        if (const Cofs_symbol_record* w = walk_position(bundle, p)) {
            ASSERT_NE(chunk, nullptr) << what << " position " << p;
            ASSERT_EQ(&chunk->records[slot], w) << what << " position " << p;
        } else {
            ASSERT_EQ(chunk, nullptr) << what << " position " << p;
            ASSERT_EQ(slot, p) << what << " position " << p;
        }
    }
}

// After a rebuild: dense positions, only survivors, chunks just enough, every
// survivor found by handle at its current slot.
void expect_rebuilt(const Cofs_symbol_bundle& bundle, const std::set<std::uint64_t>& survivors,
                    const std::set<std::uint64_t>& removed, const std::string& what) {
    ASSERT_EQ(bundle.get_count(), survivors.size()) << what;
    // Rounds up: N survivors need one chunk, N + 1 need two, and none need no chunk at all.
    EXPECT_EQ(bundle.get_num_chunks(), (survivors.size() + N - 1) / N) << what;
    std::set<std::uint64_t> seen;
    for (std::uint64_t p = 0; p < bundle.get_count(); ++p) {
        const Cofs_symbol_record* r = bundle.record_at(p);
        ASSERT_NE(r, nullptr) << what << " position " << p;
        ASSERT_NE(r->handle, 0u) << what << " hole left at " << p;
        EXPECT_EQ(r->start, r->handle * 16) << what << " record moved without its fields";
        EXPECT_EQ(r->flags, static_cast<std::uint32_t>(r->handle & 0x1FF)) << what;
        EXPECT_TRUE(seen.insert(r->handle).second) << what << " handle twice " << r->handle;
        // The index must point to where the record is now; an entry still naming the slot it was
        // moved from would fail here.
        EXPECT_EQ(bundle.find_record(r->handle), r) << what << " handle " << r->handle;
    }
    // Together with the duplicate check above this shows that no survivor was lost or overwritten
    // while holes were filled.
    EXPECT_EQ(seen, survivors) << what;
    for (std::uint64_t h : removed) EXPECT_EQ(bundle.find_record(h), nullptr) << what << " removed handle " << h;
    for (std::size_t i = 0; i < bundle.get_num_chunks(); ++i) {
        EXPECT_EQ(bundle.get_chunk(i).free_count, 0u) << what;
        // N is one past the last slot and serves as the end mark of a free list, so a head of N
        // means the list is empty.
        EXPECT_EQ(bundle.get_chunk(i).free_head, N) << what;
    }
    expect_positions_match_walk(bundle, what + " after rebuild");
}

TEST(SymbolStore, ChunkBoundaryOpensSecondChunkAtPosition1365) {
    Cofs_symbol_bundle bundle;
    fill(bundle, N);
    EXPECT_EQ(bundle.get_num_chunks(), 1u);
    EXPECT_EQ(bundle.record_at(N - 1)->handle, N);
    bundle.add_record(make_record(N + 1));
    ASSERT_EQ(bundle.get_num_chunks(), 2u);
    EXPECT_EQ(bundle.get_chunk(1).high_water, 1u);
    EXPECT_EQ(bundle.record_at(N)->handle, N + 1);
    EXPECT_EQ(bundle.record_at(N + 1), nullptr);
    // Passed in as a global position and read back as the slot: N becomes 0 in the second chunk.
    std::uint64_t position = N;
    EXPECT_EQ(bundle.find_chunk(position), &bundle.get_chunk(1));
    EXPECT_EQ(position, 0u);
}

TEST(SymbolStore, RemovedSlotReadsAsFreeUntilRebuild) {
    Cofs_symbol_bundle bundle;
    fill(bundle, 10);
    // Returns the handle that was removed, here 4 at position 3. Other records do not move, so
    // earlier positions stay valid until the rebuild.
    EXPECT_EQ(bundle.remove_record(3), 4u);
    EXPECT_EQ(bundle.remove_record(7), 8u);
    EXPECT_EQ(bundle.get_count(), 10u) << "a removal does not lower the count";
    const Cofs_symbol_record* freed = bundle.record_at(7);
    ASSERT_NE(freed, nullptr);
    EXPECT_EQ(freed->handle, 0u);
    EXPECT_EQ(freed->name, nullptr);
    EXPECT_EQ(freed->flags, 0u);
    // A freed slot reuses start and end for the free list. Slot 7 was freed last and becomes the
    // head, linking to 3, and slot 3 carries the end mark N. Until a rebuild, readers must test
    // for handle 0 before they use these fields as addresses.
    EXPECT_EQ(freed->start, 3u) << "link to the slot freed before";
    EXPECT_EQ(freed->end, 3u);
    EXPECT_EQ(bundle.record_at(3)->start, N) << "last of the free list";
    EXPECT_EQ(bundle.get_chunk(0).free_head, 7u);
    EXPECT_EQ(bundle.get_chunk(0).free_count, 2u);
    EXPECT_EQ(bundle.find_record(1), nullptr) << "no handle index before a rebuild";
}

TEST(SymbolStore, RemovingAFreeSlotAgainChangesNothing) {
    Cofs_symbol_bundle bundle;
    fill(bundle, 5);
    EXPECT_EQ(bundle.remove_record(2), 3u);
    // A result of 0 means that nothing was removed. Linking slot 2 in a second time would make it
    // point to itself, and the free list would never end.
    EXPECT_EQ(bundle.remove_record(2), 0u);
    EXPECT_EQ(bundle.remove_record(99), 0u);
    EXPECT_EQ(bundle.get_chunk(0).free_count, 1u);
    bundle.rebuild_index();
    expect_rebuilt(bundle, {1, 2, 4, 5}, {3}, "double removal");
}

TEST(SymbolStore, RebuildWithoutRemovalsKeepsEveryPosition) {
    Cofs_symbol_bundle bundle;
    fill(bundle, 2 * N + 17);
    // Addresses are remembered and not values: with no holes to fill, the rebuild must leave every
    // record in the same memory.
    std::vector<const Cofs_symbol_record*> before;
    for (std::uint64_t p = 0; p < bundle.get_count(); ++p) before.push_back(bundle.record_at(p));
    bundle.rebuild_index();
    EXPECT_EQ(bundle.get_handle_index_size(), 2 * N + 17);
    for (std::uint64_t p = 0; p < bundle.get_count(); ++p) {
        ASSERT_EQ(bundle.record_at(p), before[p]) << p;
        ASSERT_EQ(bundle.find_record(p + 1), before[p]) << p;
    }
}

// A starting size, the positions to free in the given order, and the number of chunks that must be
// left. Positions must not repeat, since each removal is expected to return a handle.
struct RebuildCase {
    const char* name;
    std::uint64_t records;
    std::vector<std::uint64_t> removed_positions;
    std::size_t chunks_after;
};

// The end is excluded, so range_of(N, 2 * N) is exactly the second chunk after a fill.
std::vector<std::uint64_t> range_of(std::uint64_t from, std::uint64_t to) {
    std::vector<std::uint64_t> v;
    for (std::uint64_t p = from; p < to; ++p) v.push_back(p);
    return v;
}

std::vector<std::uint64_t> concat(std::vector<std::uint64_t> a, const std::vector<std::uint64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SymbolStoreRebuild : public ::testing::TestWithParam<RebuildCase> {};

TEST_P(SymbolStoreRebuild, ClosesHolesAndDropsSpareChunks) {
    const RebuildCase& c = GetParam();
    Cofs_symbol_bundle bundle;
    fill(bundle, c.records);
    std::set<std::uint64_t> survivors, removed;
    for (std::uint64_t h = 1; h <= c.records; ++h) survivors.insert(h);
    for (std::uint64_t p : c.removed_positions) {
        std::uint64_t h = bundle.remove_record(p);
        ASSERT_EQ(h, p + 1) << c.name;
        survivors.erase(h);
        removed.insert(h);
    }
    // Checked with the holes still in place, because freed slots keep their positions until the
    // rebuild.
    expect_positions_match_walk(bundle, std::string(c.name) + " before rebuild");
    bundle.rebuild_index();
    EXPECT_EQ(bundle.get_num_chunks(), c.chunks_after) << c.name;
    expect_rebuilt(bundle, survivors, removed, c.name);
}

// The chunk counts follow from the survivors: the middle chunk emptied from 3N + 5 leaves 2N + 5
// and so three chunks, while two chunks that each lose N / 2 + 1 leave fewer than N and fit into
// one. Fixed amounts such as 1200 must stay below N, or they would spill into the next chunk.
INSTANTIATE_TEST_SUITE_P(
    Cases, SymbolStoreRebuild,
    ::testing::Values(RebuildCase{"last chunk emptied, others full", 3 * N, range_of(2 * N, 3 * N), 2},
                      RebuildCase{"last chunk emptied from the top down", 2 * N + 40, range_of(2 * N, 2 * N + 40), 2},
                      RebuildCase{"two half chunks fit into one", 2 * N,
                                  concat(range_of(0, N / 2 + 1), range_of(N, N + N / 2 + 1)), 1},
                      RebuildCase{"first chunk emptied", 2 * N, range_of(0, N), 1},
                      RebuildCase{"middle chunk emptied", 3 * N + 5, range_of(N, 2 * N), 3},
                      RebuildCase{"everything removed", N + 3, range_of(0, N + 3), 0},
                      RebuildCase{"one hole per chunk", 3 * N, {5, N + 5, 2 * N + 5}, 3},
                      RebuildCase{"holes at the very top", N + 10, {N + 9, N + 8, N}, 2},
                      RebuildCase{"victim is the emptiest chunk", 4 * N,
                                  concat(concat(range_of(N, N + 300), range_of(2 * N, 2 * N + 1200)),
                                         range_of(3 * N, 3 * N + 700)),
                                  3}),
    [](const ::testing::TestParamInfo<RebuildCase>& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Random removals across chunk boundaries against a set of survivors; the
// non-uniform layouts that a rebuild can leave are then checked against the
// walk and grown further.
TEST(SymbolStore, RandomRemovalsMatchReferenceModel) {
    // A fixed seed makes a failure repeatable with the same standard library.
    std::mt19937_64 rng(12345);
    // The sizes sit on and around the chunk boundary, where an error of one would show.
    const std::uint64_t sizes[] = {1, 2, N - 1, N, N + 1, 2 * N + 3, 5 * N + 100};
    const double fractions[] = {0.0, 0.01, 0.3, 0.5, 0.9, 1.0};
    for (std::uint64_t size : sizes) {
        for (double fraction : fractions) {
            std::string what = "size " + std::to_string(size) + " fraction " + std::to_string(fraction);
            Cofs_symbol_bundle bundle;
            fill(bundle, size);
            std::vector<std::uint64_t> order = range_of(0, size);
            std::shuffle(order.begin(), order.end(), rng);
            // Truncates, so small sizes may lose nothing: 0.3 of 2 is 0. That still tests a
            // rebuild without holes, and 1.0 empties the store completely.
            std::size_t k = static_cast<std::size_t>(fraction * static_cast<double>(size));
            std::set<std::uint64_t> survivors, removed;
            for (std::uint64_t h = 1; h <= size; ++h) survivors.insert(h);
            for (std::size_t i = 0; i < k; ++i) {
                std::uint64_t h = bundle.remove_record(order[i]);
                ASSERT_EQ(h, order[i] + 1) << what;
                survivors.erase(h);
                removed.insert(h);
            }
            bundle.rebuild_index();
            expect_rebuilt(bundle, survivors, removed, what);

            // A second round of removals on the rebuilt layout.
            std::vector<std::uint64_t> now = range_of(0, bundle.get_count());
            std::shuffle(now.begin(), now.end(), rng);
            for (std::size_t i = 0; i < now.size() / 3; ++i) {
                std::uint64_t h = bundle.remove_record(now[i]);
                // Records have moved in the first rebuild, so position p no longer implies handle
                // p + 1; any handle other than 0 is accepted and taken out of the model.
                ASSERT_NE(h, 0u) << what;
                survivors.erase(h);
                removed.insert(h);
            }
            expect_positions_match_walk(bundle, what + " second round");
            bundle.rebuild_index();
            expect_rebuilt(bundle, survivors, removed, what + " second round");
        }
    }
}

TEST(SymbolStore, AddingAfterARebuildWithShortChunkKeepsPositions) {
    // 2N records; remove 100 from the first chunk: nothing to compact (two
    // chunks still needed), the first chunk ends short of N.
    Cofs_symbol_bundle bundle;
    fill(bundle, 2 * N);
    for (std::uint64_t p = 0; p < 100; ++p) bundle.remove_record(p);
    bundle.rebuild_index();
    ASSERT_EQ(bundle.get_num_chunks(), 2u);
    EXPECT_EQ(bundle.get_chunk(0).high_water, N - 100);
    expect_positions_match_walk(bundle, "short first chunk");
    // New records must go behind all existing ones. Filling the gap in the short first chunk would
    // shift every position in the second, so the last position has to hold the newest handle.
    for (std::uint64_t h = 2 * N + 1; h <= 2 * N + 10; ++h) bundle.add_record(make_record(h));
    EXPECT_EQ(bundle.get_count(), 2 * N - 100 + 10);
    EXPECT_EQ(bundle.record_at(bundle.get_count() - 1)->handle, 2 * N + 10);
    expect_positions_match_walk(bundle, "short first chunk, grown");
}

}  // namespace
}  // namespace ofs

namespace ofs {
namespace {

TEST(SymbolStore, CompactionMovesVictimTopIntoFreeListOrder) {
    Cofs_symbol_bundle bundle;
    // The second chunk holds just two records, which fit exactly into the two holes made in the
    // first, so it is emptied and dropped.
    fill(bundle, N + 2);
    bundle.remove_record(10);
    bundle.remove_record(20);  // free list: 20, then 10
    bundle.rebuild_index();
    ASSERT_EQ(bundle.get_num_chunks(), 1u);
    EXPECT_EQ(bundle.record_at(20)->handle, N + 2) << "the victim's top slot goes first, to the free head";
    EXPECT_EQ(bundle.record_at(10)->handle, N + 1);
    EXPECT_EQ(bundle.record_at(0)->handle, 1u);
    EXPECT_EQ(bundle.record_at(N - 1)->handle, N);
}

TEST(SymbolStore, ClosingHolesMovesTopRecordsIntoFreeListOrder) {
    Cofs_symbol_bundle bundle;
    fill(bundle, 8);
    bundle.remove_record(1);
    bundle.remove_record(3);  // free list: 3, then 1; top records 8, then 7
    bundle.rebuild_index();
    std::vector<std::uint64_t> handles;
    for (std::uint64_t p = 0; p < bundle.get_count(); ++p) handles.push_back(bundle.record_at(p)->handle);
    // Handle 8 moves from the top into slot 3, the free head, and then 7 into slot 1. Six
    // positions remain and the order of handles is not preserved.
    EXPECT_EQ(handles, (std::vector<std::uint64_t>{1, 7, 3, 8, 5, 6}));
}

}  // namespace
}  // namespace ofs
