// An in-place sort of table positions by a twelve-byte key of each text,
// for tables ordered by text: the keys decide wherever they differ, so the
// full comparison runs only between texts that share those twelve bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace ofs {

namespace key_sort_detail {

// One element of a table sorted by text: the first twelve bytes of the text
// as the table's order sees them (folded, or as they are), packed so that
// keys read as big-endian numbers order as those bytes do, and the
// element's position in the table before the sort, which orders elements
// that the full comparison finds equal as a stable sort would.
struct Cofs_key_sort_entry {
    std::uint64_t head;  // key bytes 0 to 7, the first in the top byte
    std::uint32_t tail;  // key bytes 8 to 11
    std::uint32_t position;
};
static_assert(sizeof(Cofs_key_sort_entry) == 16, "four entries a cache line");
inline constexpr unsigned k_key_bytes = 12;

inline unsigned key_byte(const Cofs_key_sort_entry& e, unsigned depth) {
    return depth < 8 ? static_cast<unsigned>(e.head >> (56 - 8 * depth)) & 0xFFu
                     : static_cast<unsigned>(e.tail >> (24 - 8 * (depth - 8))) & 0xFFu;
}

// Buckets this small are sorted by comparison.
inline constexpr std::size_t k_small_bucket = 48;

// An in-place most-significant-byte radix sort of the keys from byte depth
// on, every bucket in place; where keys run out (texts that agree in all
// twelve bytes, or end before them) and in small buckets the comparison
// `entry_less` orders.
template <typename EntryLess>
void radix_sort(Cofs_key_sort_entry* first, std::size_t n, unsigned depth, const EntryLess& entry_less) {
    for (;;) {
        if (n < k_small_bucket || depth == k_key_bytes) {
            std::sort(first, first + n, entry_less);
            return;
        }
        // Bytes that every key of the bucket shares are skipped at once: the
        // first byte where any key differs from the first one.
        std::uint64_t head_diff = 0;
        std::uint32_t tail_diff = 0;
        for (std::size_t i = 1; i < n; ++i) {
            head_diff |= first[i].head ^ first[0].head;
            tail_diff |= first[i].tail ^ first[0].tail;
        }
        const unsigned shared = head_diff != 0   ? static_cast<unsigned>(__builtin_clzll(head_diff)) / 8
                                : tail_diff != 0 ? 8 + static_cast<unsigned>(__builtin_clz(tail_diff)) / 8
                                                 : k_key_bytes;
        if (shared > depth) {
            depth = shared;
            continue;
        }
        std::size_t count[256] = {};
        for (std::size_t i = 0; i < n; ++i) ++count[key_byte(first[i], depth)];
        std::size_t next[256], end[256];
        std::size_t at = 0;
        for (unsigned b = 0; b < 256; ++b) {
            next[b] = at;
            at += count[b];
            end[b] = at;
        }
        for (unsigned b = 0; b < 256; ++b) {
            while (next[b] < end[b]) {
                Cofs_key_sort_entry moving = first[next[b]];
                for (unsigned to = key_byte(moving, depth); to != b; to = key_byte(moving, depth))
                    std::swap(moving, first[next[to]++]);
                first[next[b]++] = moving;
            }
        }
        // Bucket 0 holds texts that ended before this byte: their keys are
        // equal to the end.
        std::size_t from = 0;
        for (unsigned b = 0; b < 256; ++b) {
            if (count[b] > 1) {
                if (b == 0)
                    std::sort(first, first + count[0], entry_less);
                else
                    radix_sort(first + from, count[b], depth + 1, entry_less);
            }
            from += count[b];
        }
        return;
    }
}

}  // namespace key_sort_detail

using key_sort_detail::Cofs_key_sort_entry;

// Sorts the entries by key, then by compare(position a, position b), a
// three-way comparison of the full texts consistent with the keys, then by
// position: the order a stable sort by the full comparison gives.
template <typename Compare>
void sort_by_key(Cofs_key_sort_entry* first, std::size_t n, const Compare& compare) {
    const auto entry_less = [&compare](const Cofs_key_sort_entry& a, const Cofs_key_sort_entry& b) {
        if (a.head != b.head) return a.head < b.head;
        if (a.tail != b.tail) return a.tail < b.tail;
        const int order = compare(a.position, b.position);
        return order != 0 ? order < 0 : a.position < b.position;
    };
    key_sort_detail::radix_sort(first, n, 0, entry_less);
}

}  // namespace ofs
