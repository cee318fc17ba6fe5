// The interval sweep behind the function segments: where function extents
// overlap (nested functions, or a reader that describes one function twice),
// which function is the innermost at each address.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

namespace ofs {

// One function's covered interval [lo, hi). The rule compares extents
// (hi - lo), a zero-size function (covering its one address) after every
// other; position names the function in the answer.
struct Cofs_sweep_interval {
    std::uint64_t lo;
    std::uint64_t hi;
    std::uint32_t position;
    std::uint32_t zero_size;  // 1: a function of zero size
};

// A stretch [lo, hi) over which the set of covering intervals is constant,
// and the position of the interval chosen for it.
struct Cofs_sweep_piece {
    std::uint64_t lo;
    std::uint64_t hi;
    std::uint32_t position;
};

// The intervals come in increasing lo order, each with lo < hi, and of
// equal extents the earlier in the list wins. Hands emit, in address order,
// every stretch that some interval covers (a Cofs_sweep_piece), given to
// the interval with the smallest extent, a zero-size one only when nothing
// else covers it. The pieces go straight to emit: a map of a million
// functions would otherwise hold as many pieces again.
template <class Emit>
void sweep_innermost(const std::vector<Cofs_sweep_interval>& intervals, Emit&& emit) {
    const Cofs_sweep_interval* const in = intervals.data();
    // The covering intervals ordered by the choice rule, so the winner is
    // the first; zero extents sort after every non-zero one.
    auto better = [in](std::uint32_t a, std::uint32_t b) {
        if (in[a].zero_size != in[b].zero_size) return in[a].zero_size == 0;
        const std::uint64_t ea = in[a].hi - in[a].lo, eb = in[b].hi - in[b].lo;
        if (ea != eb) return ea < eb;
        return a < b;
    };
    using Close = std::pair<std::uint64_t, std::uint32_t>;  // (hi, interval)
    std::priority_queue<Close, std::vector<Close>, std::greater<Close>> closing;
    std::vector<std::uint32_t> active;  // kept ordered by `better`
    const std::size_t n = intervals.size();
    std::size_t k = 0;
    auto next_boundary = [&] {
        std::uint64_t at = k < n ? in[k].lo : ~std::uint64_t(0);
        if (!closing.empty() && closing.top().first < at) at = closing.top().first;
        return at;
    };
    while (k < n || !closing.empty()) {
        const std::uint64_t at = next_boundary();
        for (; !closing.empty() && closing.top().first == at; closing.pop()) {
            auto place = std::lower_bound(active.begin(), active.end(), closing.top().second, better);
            if (place != active.end() && *place == closing.top().second) active.erase(place);
        }
        for (; k < n && in[k].lo == at; ++k) {
            const auto i = static_cast<std::uint32_t>(k);
            active.insert(std::lower_bound(active.begin(), active.end(), i, better), i);
            closing.push({in[k].hi, i});
        }
        if (!active.empty()) emit(Cofs_sweep_piece{at, next_boundary(), in[active.front()].position});
    }
}

// The same, answered as a list.
std::vector<Cofs_sweep_piece> sweep_innermost(const std::vector<Cofs_sweep_interval>& intervals);

}  // namespace ofs
