// The sweep that picks the innermost function at every address where
// function extents overlap.
#include "symdb/function_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace ofs {
namespace {

// Both helpers answer this for an address no interval covers, so gaps are compared like any other
// address.
constexpr std::uint32_t k_nobody = 0xFFFFFFFFu;

// The position the rule gives the address, by looking at every interval.
std::uint32_t chosen_by_hand(const std::vector<Cofs_sweep_interval>& in, std::uint64_t address) {
    const Cofs_sweep_interval* best = nullptr;
    for (const Cofs_sweep_interval& i : in) {
        if (address < i.lo || address >= i.hi) continue;
        if (best == nullptr) {
            best = &i;
            continue;
        }
        // The rules apply in this order: a sized interval beats a zero-size one, then the smaller
        // extent wins, then the lower position. At 0x20, [0x10, 0x30) with extent 0x20 beats
        // [0x20, 0x50) with extent 0x30.
        if (i.zero_size != best->zero_size) {
            if (!i.zero_size) best = &i;
        } else if (i.hi - i.lo != best->hi - best->lo) {
            if (i.hi - i.lo < best->hi - best->lo) best = &i;
        } else if (i.position < best->position) {
            best = &i;
        }
    }
    return best ? best->position : k_nobody;
}

std::uint32_t chosen_by_sweep(const std::vector<Cofs_sweep_piece>& pieces, std::uint64_t address) {
    // Pieces do not overlap, so the first one that holds the address is the only one.
    for (const Cofs_sweep_piece& p : pieces)
        if (p.lo <= address && address < p.hi) return p.position;
    return k_nobody;
}

// A zero-size function is passed as a one-byte interval with its flag set. Pieces are cut at
// interval bounds and not joined again, so neighbours may carry the same position: the zero-size
// row expects three pieces of position 0, split at 0x18 and 0x19.
TEST(FunctionSweep, InnermostByExtentThenOrderAndZeroSizeOnlyAlone) {
    const struct {
        const char* what;
        std::vector<Cofs_sweep_interval> in;
        std::vector<Cofs_sweep_piece> want;
    } rows[] = {
        {"nothing", {}, {}},
        {"one", {{0x10, 0x20, 0, 0}}, {{0x10, 0x20, 0}}},
        {"nested", {{0x10, 0x40, 0, 0}, {0x20, 0x30, 1, 0}}, {{0x10, 0x20, 0}, {0x20, 0x30, 1}, {0x30, 0x40, 0}}},
        {"equal extents: the earlier one", {{0x10, 0x20, 3, 0}, {0x10, 0x20, 5, 0}}, {{0x10, 0x20, 3}}},
        {"a zero-size function inside another loses",
         {{0x10, 0x40, 0, 0}, {0x18, 0x19, 1, 1}},
         {{0x10, 0x18, 0}, {0x18, 0x19, 0}, {0x19, 0x40, 0}}},
        {"a zero-size function alone wins its address",
         {{0x10, 0x11, 0, 1}, {0x20, 0x30, 1, 0}},
         {{0x10, 0x11, 0}, {0x20, 0x30, 1}}},
        {"overlapping, not nested",
         {{0x10, 0x30, 0, 0}, {0x20, 0x50, 1, 0}},
         {{0x10, 0x20, 0}, {0x20, 0x30, 0}, {0x30, 0x50, 1}}},
        {"up to the top address",
         {{0xFFFFFFFFFFFFFF00u, 0xFFFFFFFFFFFFFFFFu, 0, 0}},
         {{0xFFFFFFFFFFFFFF00u, 0xFFFFFFFFFFFFFFFFu, 0}}},
    };
    for (const auto& row : rows) {
        const std::vector<Cofs_sweep_piece> got = sweep_innermost(row.in);
        // A size mismatch has to stop the test, because the loop indexes both vectors.
        ASSERT_EQ(got.size(), row.want.size()) << row.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].lo, row.want[i].lo) << row.what << ", piece " << i;
            EXPECT_EQ(got[i].hi, row.want[i].hi) << row.what << ", piece " << i;
            EXPECT_EQ(got[i].position, row.want[i].position) << row.what << ", piece " << i;
        }
    }
}

// Many small overlapping intervals: every address answers what looking at
// every interval gives, and the pieces come in order without overlap.
TEST(FunctionSweep, AgreesWithLookingAtEveryIntervalEverywhere) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(24);
    for (int round = 0; round < 200; ++round) {
        std::vector<Cofs_sweep_interval> in;
        const int n = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < n; ++i) {
            const std::uint64_t lo = random() % 64;
            // About a quarter of the intervals are zero-size; the others are 1 to 24 long. The
            // highest possible end is 63 + 24 = 87, so the addresses checked up to 95 also cover
            // the empty space past the last interval.
            const std::uint64_t extent = random() % 4 == 0 ? 0 : 1 + random() % 24;
            in.push_back({lo, lo + (extent == 0 ? 1 : extent), 0, extent == 0 ? 1u : 0u});
        }
        std::sort(in.begin(), in.end(),
                  [](const Cofs_sweep_interval& a, const Cofs_sweep_interval& b) { return a.lo < b.lo; });
        // Positions are given after sorting, so they rise with the low bound, and the order
        // std::sort leaves between equal bounds does not matter.
        for (std::size_t i = 0; i < in.size(); ++i) in[i].position = static_cast<std::uint32_t>(i);
        const std::vector<Cofs_sweep_piece> pieces = sweep_innermost(in);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_LT(pieces[i].lo, pieces[i].hi) << "round " << round;
            if (i > 0) {
                // Equal bounds are neighbours and a smaller one is a gap; both are allowed.
                EXPECT_LE(pieces[i - 1].hi, pieces[i].lo) << "round " << round;
            }
        }
        for (std::uint64_t a = 0; a < 96; ++a)
            ASSERT_EQ(chosen_by_sweep(pieces, a), chosen_by_hand(in, a)) << "round " << round << ", address " << a;
    }
}

}  // namespace
}  // namespace ofs
