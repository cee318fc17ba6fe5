#include "platform/bulk_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

using ofs_platform::k_bulk_block_bytes;
using ofs_platform::k_bulk_piece_bytes;

bool all_zero(const unsigned char* p, std::size_t n) {
    return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
}

// Blocks on both sides of the size where they become mappings of their own:
// zero when asked so, aligned, and every byte of them writable and kept.
TEST(BulkMemory, BlocksOfEverySizeAreWhole) {
    const std::size_t sizes[] = {1,
                                 4095,
                                 k_bulk_block_bytes - 1,
                                 k_bulk_block_bytes,
                                 k_bulk_block_bytes + 1,
                                 k_bulk_block_bytes + 4096,
                                 5 * k_bulk_block_bytes + 123};
    for (std::size_t size : sizes) {
        auto* zeroed = static_cast<unsigned char*>(ofs_platform::bulk_allocate_zeroed(size));
        auto* plain = static_cast<unsigned char*>(ofs_platform::bulk_allocate(size));
        EXPECT_TRUE(all_zero(zeroed, size)) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(zeroed) % alignof(std::max_align_t), 0u) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(plain) % alignof(std::max_align_t), 0u) << size;
        if (ofs_platform::k_bulk_memory_mapped && size >= k_bulk_block_bytes) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(zeroed) % (std::size_t(2) << 20), 0u) << size;
        }
        for (std::size_t i = 0; i < size; ++i) {
            zeroed[i] = static_cast<unsigned char>(i * 7 + 1);
            plain[i] = static_cast<unsigned char>(i * 13 + 5);
        }
        bool kept = true;
        for (std::size_t i = 0; i < size && kept; ++i)
            kept = zeroed[i] == static_cast<unsigned char>(i * 7 + 1) &&
                   plain[i] == static_cast<unsigned char>(i * 13 + 5);
        EXPECT_TRUE(kept) << size;
        ofs_platform::bulk_free(zeroed, size);
        ofs_platform::bulk_free(plain, size);
    }
    ofs_platform::bulk_free(nullptr, k_bulk_block_bytes);
}

// A vector over bulk memory keeps its elements as it grows from heap blocks
// into mappings and shrinks back.
TEST(BulkMemory, VectorGrowsAcrossTheMappingSize) {
    ofs_platform::bulk_vector<std::uint64_t> v;
    const std::size_t n = 3 * k_bulk_block_bytes / sizeof(std::uint64_t) + 17;
    for (std::size_t i = 0; i < n; ++i) v.push_back(i * 0x9E3779B97F4A7C15ull);
    v.resize(1000);
    v.shrink_to_fit();
    bool kept = v.size() == 1000;
    for (std::size_t i = 0; i < v.size() && kept; ++i) kept = v[i] == i * 0x9E3779B97F4A7C15ull;
    EXPECT_TRUE(kept);
}

// Pieces never overlap, and a region the pieces came from goes back to the
// system once all of them are given back (one empty region is kept).
TEST(BulkMemory, PiecesAreDistinctAndRegionsEmpty) {
    const std::size_t before = ofs_platform::bulk_piece_regions();
    std::vector<unsigned char*> pieces;
    for (int i = 0; i < 100; ++i) {
        auto* p = static_cast<unsigned char*>(ofs_platform::take_bulk_piece());
        std::memset(p, i, k_bulk_piece_bytes);
        pieces.push_back(p);
    }
    std::vector<unsigned char*> sorted = pieces;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i)
        EXPECT_GE(static_cast<std::size_t>(sorted[i] - sorted[i - 1]), k_bulk_piece_bytes);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(std::all_of(pieces[i], pieces[i] + k_bulk_piece_bytes, [i](unsigned char c) {
            return c == static_cast<unsigned char>(i);
        })) << i;
    if (ofs_platform::k_bulk_memory_mapped) {
        EXPECT_GE(ofs_platform::bulk_piece_regions(), before + 3);  // 100 pieces fill 3 regions and more
        // Every other piece back: no region is empty yet.
        for (std::size_t i = 0; i < pieces.size(); i += 2) ofs_platform::give_back_bulk_piece(pieces[i]);
        EXPECT_GE(ofs_platform::bulk_piece_regions(), before + 3);
        // A piece taken now fills a hole instead of a new region.
        void* again = ofs_platform::take_bulk_piece();
        EXPECT_NE(std::find(pieces.begin(), pieces.end(), again), pieces.end());
        ofs_platform::give_back_bulk_piece(again);
        for (std::size_t i = 1; i < pieces.size(); i += 2) ofs_platform::give_back_bulk_piece(pieces[i]);
        EXPECT_LE(ofs_platform::bulk_piece_regions(), std::max<std::size_t>(before, 1));
    } else {
        for (unsigned char* p : pieces) ofs_platform::give_back_bulk_piece(p);
    }
    ofs_platform::give_back_bulk_piece(nullptr);
}

// Threads taking and giving back pieces at once never get a piece another
// thread holds: each fills its pieces with its own mark and finds it intact.
TEST(BulkMemory, ThreadsNeverShareAPiece) {
    constexpr int k_threads = 8;
    std::vector<int> damaged(k_threads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t) {
        threads.emplace_back([t, &damaged] {
            std::vector<unsigned char*> held;
            for (int round = 0; round < 400; ++round) {
                auto* p = static_cast<unsigned char*>(ofs_platform::take_bulk_piece());
                std::memset(p, t + 1, k_bulk_piece_bytes);
                held.push_back(p);
                if (held.size() > 24 || round % 5 == 0) {
                    unsigned char* back = held[round % held.size()];
                    if (back[0] != t + 1 || back[k_bulk_piece_bytes - 1] != t + 1) ++damaged[t];
                    ofs_platform::give_back_bulk_piece(back);
                    held.erase(held.begin() + static_cast<std::ptrdiff_t>(round % held.size()));
                }
            }
            for (unsigned char* p : held) {
                if (!std::all_of(p, p + k_bulk_piece_bytes,
                                 [t](unsigned char c) { return c == static_cast<unsigned char>(t + 1); }))
                    ++damaged[t];
                ofs_platform::give_back_bulk_piece(p);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < k_threads; ++t) EXPECT_EQ(damaged[t], 0) << t;
}

}  // namespace
