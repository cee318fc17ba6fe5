#include "symdb/function_sweep.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

namespace ofs {

std::vector<Cofs_sweep_piece> sweep_innermost(const std::vector<Cofs_sweep_interval>& intervals) {
    const Cofs_sweep_interval* const in = intervals.data();
    // The covering intervals ordered by the choice rule, so the winner is
    // the first; zero extents sort after every non-zero one.
    auto better = [in](std::uint32_t a, std::uint32_t b) {
        const std::uint64_t ea = in[a].extent, eb = in[b].extent;
        if ((ea == 0) != (eb == 0)) return ea != 0;
        if (ea != eb) return ea < eb;
        return in[a].position < in[b].position;
    };
    using Close = std::pair<std::uint64_t, std::uint32_t>;  // (hi, interval)
    std::priority_queue<Close, std::vector<Close>, std::greater<Close>> closing;
    std::vector<Cofs_sweep_piece> chosen;
    chosen.reserve(intervals.size() * 2);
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
        if (!active.empty()) chosen.push_back({at, next_boundary(), in[active.front()].position});
    }
    return chosen;
}

}  // namespace ofs
