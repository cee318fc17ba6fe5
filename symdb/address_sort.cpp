#include "symdb/address_sort.h"

#include <algorithm>
#include <memory>

namespace ofs {

namespace {

// Digits of at most this many bits: the counters of one digit stay in the
// first-level cache.
constexpr unsigned k_max_digit_bits = 11;
// Below this a comparison sort beats the passes over the counters.
constexpr std::size_t k_radix_from = 512;

// A stable least significant digit radix sort of keys by the `bits` bits of
// value_of(key) from bit `low` up, moving them through `other` (room for as
// many keys, its contents unused). The counters of every digit are taken
// before any key moves; a digit all keys share moves nothing.
template <class Key, class ValueOf>
void radix_sort(ofs_platform::bulk_vector<Key>& keys, Key* other, unsigned low, unsigned bits, ValueOf value_of) {
    const std::size_t n = keys.size();
    if (bits == 0) return;
    // Digits of equal width: 22 bits take two passes of 11, 17 two of 9.
    const unsigned passes = (bits + k_max_digit_bits - 1) / k_max_digit_bits;
    const unsigned width = (bits + passes - 1) / passes;
    const std::size_t buckets = std::size_t(1) << width;
    const std::uint64_t mask = buckets - 1;
    std::vector<std::size_t> count(passes * buckets, 0);
    // One tight read of the keys per digit costs fewer instructions than
    // one read that counts every digit.
    for (unsigned d = 0; d < passes; ++d) {
        std::size_t* c = count.data() + d * buckets;
        const unsigned shift = low + d * width;
        for (const Key& k : keys) ++c[(value_of(k) >> shift) & mask];
    }
    Key* from = keys.data();
    Key* to = other;
    for (unsigned d = 0; d < passes; ++d) {
        std::size_t* c = count.data() + d * buckets;
        if (std::find(c, c + buckets, n) != c + buckets) continue;
        std::size_t sum = 0;
        for (std::size_t b = 0; b < buckets; ++b) {
            const std::size_t here = c[b];
            c[b] = sum;
            sum += here;
        }
        const unsigned shift = low + d * width;
        for (std::size_t i = 0; i < n; ++i) to[c[(value_of(from[i]) >> shift) & mask]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys.data()) std::copy(from, from + n, keys.data());
}

}  // namespace

unsigned address_bit_width(std::uint64_t v) {
    unsigned n = 0;
    for (; v != 0; v >>= 1) ++n;
    return n;
}

void sort_address_keys(ofs_platform::bulk_vector<Cofs_address_key>& keys) {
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
    // Keys are trivially copyable; the room they move through needs no
    // values of its own.
    std::unique_ptr<Cofs_address_key[]> other(new Cofs_address_key[n]);
    radix_sort(keys, other.get(), 0, address_bit_width(hi - lo),
               [lo](const Cofs_address_key& k) { return k.start - lo; });
}

void sort_packed_address_keys(ofs_platform::bulk_vector<std::uint64_t>& keys, unsigned start_shift, unsigned start_bits,
                              ofs_platform::bulk_vector<std::uint64_t>& room) {
    if (keys.size() < 2 || start_bits == 0 || start_shift >= 64) return;
    if (keys.size() < k_radix_from) {
        std::stable_sort(keys.begin(), keys.end(), [start_shift](std::uint64_t a, std::uint64_t b) {
            return (a >> start_shift) < (b >> start_shift);
        });
        return;
    }
    room.resize(keys.size());
    radix_sort(keys, room.data(), start_shift, start_bits, [](std::uint64_t k) { return k; });
}

}  // namespace ofs
