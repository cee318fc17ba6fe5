#include "symdb/address_sort.h"

#include <algorithm>
#include <array>

namespace ofs {

namespace {

constexpr unsigned k_digit_bits = 11;
constexpr std::size_t k_buckets = std::size_t(1) << k_digit_bits;
// Below this a comparison sort beats the passes over the counters.
constexpr std::size_t k_radix_from = 512;

unsigned bit_width(std::uint64_t v) {
    unsigned n = 0;
    for (; v != 0; v >>= 1) ++n;
    return n;
}

}  // namespace

void sort_address_keys(std::vector<Cofs_address_key>& keys) {
    const std::size_t n = keys.size();
    if (n < 2) return;
    if (n < k_radix_from) {
        std::stable_sort(keys.begin(), keys.end(),
                         [](const Cofs_address_key& a, const Cofs_address_key& b) { return a.start < b.start; });
        return;
    }
    std::uint64_t lo = keys[0].start, hi = keys[0].start;
    for (const Cofs_address_key& k : keys) {
        lo = std::min(lo, k.start);
        hi = std::max(hi, k.start);
    }
    // Only the bits of (start - lowest start) can differ; a span of zero
    // (every start equal) needs no pass at all.
    const unsigned bits = bit_width(hi - lo);
    if (bits == 0) return;
    std::vector<Cofs_address_key> other(n);
    Cofs_address_key* from = keys.data();
    Cofs_address_key* to = other.data();
    std::array<std::size_t, k_buckets> count;
    for (unsigned shift = 0; shift < bits; shift += k_digit_bits) {
        count.fill(0);
        for (std::size_t i = 0; i < n; ++i) ++count[((from[i].start - lo) >> shift) & (k_buckets - 1)];
        // A digit all keys share moves nothing.
        if (std::find(count.begin(), count.end(), n) != count.end()) continue;
        std::size_t sum = 0;
        for (std::size_t& c : count) {
            const std::size_t here = c;
            c = sum;
            sum += here;
        }
        for (std::size_t i = 0; i < n; ++i) to[count[((from[i].start - lo) >> shift) & (k_buckets - 1)]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys.data()) keys.swap(other);
}

}  // namespace ofs
