// The interval sweep behind the function segments: where function extents
// overlap (nested functions, or a reader that describes one function twice),
// which function is the innermost at each address.
#pragma once

#include <cstdint>
#include <vector>

namespace ofs {

// One function's covered interval [lo, hi) and the extent (end - start) the
// choice rule compares; position breaks ties.
struct Cofs_sweep_interval {
    std::uint64_t lo;
    std::uint64_t hi;
    std::uint64_t extent;  // 0: a function of zero size
    std::uint32_t position;
};

// A stretch [lo, hi) over which the set of covering intervals is constant,
// and the position of the interval chosen for it.
struct Cofs_sweep_piece {
    std::uint64_t lo;
    std::uint64_t hi;
    std::uint32_t position;
};

// The intervals come in increasing lo order, each with lo < hi. Answers, in
// address order, every stretch that some interval covers, given to the
// interval with the smallest non-zero extent, the lowest position among
// equal extents, and a zero extent only when nothing else covers it.
std::vector<Cofs_sweep_piece> sweep_innermost(const std::vector<Cofs_sweep_interval>& intervals);

}  // namespace ofs
