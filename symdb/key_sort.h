// An in-place sort of table positions by a twelve-byte key of each text,
// for tables ordered by text: the keys decide wherever they differ, so the
// full comparison runs only between texts that share those twelve bytes.
// The radix sort itself knows nothing of texts; the order handed to it says
// what decides where the keys are equal (see radix_sort), and
// symdb/text_sort.h gives it the texts to read on from.
#pragma once

#include "symdb/name_order.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

namespace ofs {

// One element of a table sorted by text: twelve bytes of the text as the
// table's order sees them (folded, or as they are), packed so that keys
// read as big-endian numbers order as those bytes do, and the element's
// position in the table before the sort, which orders elements that the
// full comparison finds equal as a stable sort would. Bytes past the end of
// the text are zero, so a key whose last byte is zero belongs to a text
// that ends within it. Other entries the radix sort takes have the same
// three members (Cofs_text_sort_entry).
struct Cofs_key_sort_entry {
    std::uint64_t head;  // key bytes 0 to 7, the first in the top byte
    std::uint32_t tail;  // key bytes 8 to 11
    std::uint32_t position;
};
static_assert(sizeof(Cofs_key_sort_entry) == 16, "four entries a cache line");

// Puts a text's twelve-byte prefix key (folded_prefix_key or
// exact_prefix_key) in an entry.
template <typename Entry>
void set_key(Entry& e, const Cofs_folded_key& key) {
    e.head = key.first;
    e.tail = static_cast<std::uint32_t>(key.second >> 32);
}

inline Cofs_key_sort_entry key_sort_entry(const Cofs_folded_key& key, std::uint32_t position) {
    Cofs_key_sort_entry e{0, 0, position};
    set_key(e, key);
    return e;
}

namespace key_sort_detail {

inline constexpr unsigned k_key_bytes = 12;

template <typename Entry>
unsigned key_byte(const Entry& e, unsigned depth) {
    return depth < 8 ? static_cast<unsigned>(e.head >> (56 - 8 * depth)) & 0xFFu
                     : static_cast<unsigned>(e.tail >> (24 - 8 * (depth - 8))) & 0xFFu;
}

// The text of an entry whose key's last byte is not zero goes on past it.
template <typename Entry>
bool text_goes_on(const Entry& e) {
    return (e.tail & 0xFFu) != 0;
}

template <typename Entry>
bool key_less(const Entry& a, const Entry& b) {
    return a.head != b.head ? a.head < b.head : a.tail < b.tail;
}

template <typename Entry>
bool same_key(const Entry& a, const Entry& b) {
    return a.head == b.head && a.tail == b.tail;
}

// How many leading key bytes every entry of the range shares.
template <typename Entry>
unsigned shared_key_bytes(const Entry* first, std::size_t n) {
    std::uint64_t head_diff = 0;
    std::uint32_t tail_diff = 0;
    for (std::size_t i = 1; i < n; ++i) {
        head_diff |= first[i].head ^ first[0].head;
        tail_diff |= first[i].tail ^ first[0].tail;
    }
    return head_diff != 0   ? static_cast<unsigned>(__builtin_clzll(head_diff)) / 8
           : tail_diff != 0 ? 8 + static_cast<unsigned>(__builtin_clz(tail_diff)) / 8
                            : k_key_bytes;
}

// Ranges this small are sorted by comparison of their keys.
inline constexpr std::size_t k_small_range = 48;

// Puts each entry's bucket, the key byte at depth, in place (American flag
// sort); start[b] is where bucket b begins afterwards, start[256] == n.
template <typename Entry>
void distribute(Entry* first, std::size_t n, unsigned depth, std::size_t (&start)[257]) {
    std::size_t next[256] = {};
    for (std::size_t i = 0; i < n; ++i) ++next[key_byte(first[i], depth)];
    std::size_t at = 0;
    for (unsigned b = 0; b < 256; ++b) {
        start[b] = at;
        at += next[b];
        next[b] = start[b];
    }
    start[256] = n;
    for (unsigned b = 0; b < 256; ++b) {
        while (next[b] < start[b + 1]) {
            Entry moving = first[next[b]];
            for (unsigned to = key_byte(moving, depth); to != b; to = key_byte(moving, depth))
                std::swap(moving, first[next[to]++]);
            first[next[b]++] = moving;
        }
    }
}

template <typename Entry, typename Order>
void radix_sort(Entry* first, std::size_t n, std::size_t offset, const Order& order);

// A small range whose keys are not all equal: by key, then each run of
// equal keys sorted on (which reads on from its texts).
template <typename Entry, typename Order>
void sort_small_range(Entry* first, std::size_t n, std::size_t offset, const Order& order) {
    std::sort(first, first + n, [](const Entry& a, const Entry& b) { return key_less(a, b); });
    for (std::size_t i = 0, j; i < n; i = j) {
        for (j = i + 1; j < n && same_key(first[j], first[i]);) ++j;
        if (j - i > 1) radix_sort(first + i, j - i, offset, order);
    }
}

// Splits the range into buckets by its key byte at depth, the first where
// its keys differ, and sorts each bucket but the largest; answers the
// largest, which the caller goes on with. Kept out of radix_sort so that
// the bucket bounds take stack only where a range is split, not in every
// small range's frame.
template <typename Entry, typename Order>
__attribute__((noinline)) std::pair<Entry*, std::size_t> split_range(Entry* first, std::size_t n, unsigned depth,
                                                                     std::size_t offset, const Order& order) {
    std::size_t start[257];
    distribute(first, n, depth, start);
    unsigned largest = 0;
    for (unsigned b = 1; b < 256; ++b)
        if (start[b + 1] - start[b] > start[largest + 1] - start[largest]) largest = b;
    for (unsigned b = 0; b < 256; ++b)
        if (b != largest && start[b + 1] - start[b] > 1)
            radix_sort(first + start[b], start[b + 1] - start[b], offset, order);
    return {first + start[largest], start[largest + 1] - start[largest]};
}

// An in-place most-significant-byte radix sort of entries whose texts agree
// before `offset` and whose keys hold their bytes from there. `order`
// decides what the keys leave open:
//   order.continue_keys(first, n, offset) puts in each entry the key of its
//     text from byte offset, for texts that all go on that far, and says
//     whether it could (false where the texts are not at hand);
//   order.tie_less(a, b) orders entries whose texts the table's order finds
//     equal, or, where the texts are not at hand, entries of equal keys.
// A range whose keys are all equal holds equal texts that end within the
// key, or texts that all go on past it: those get the keys of their next
// twelve bytes, so no text is compared from its first byte again however
// long a prefix it shares. Recursion is into every bucket but the largest,
// which the loop goes on with, so the radix is at most log2(n) deep; a
// small range's runs of equal keys are each smaller than the range.
template <typename Entry, typename Order>
void radix_sort(Entry* first, std::size_t n, std::size_t offset, const Order& order) {
    while (n > 1) {
        const unsigned shared = shared_key_bytes(first, n);
        if (shared == k_key_bytes) {
            if (text_goes_on(first[0]) && order.continue_keys(first, n, offset + k_key_bytes)) {
                offset += k_key_bytes;
                continue;
            }
            std::sort(first, first + n, [&order](const Entry& a, const Entry& b) { return order.tie_less(a, b); });
            return;
        }
        if (n < k_small_range) {
            sort_small_range(first, n, offset, order);
            return;
        }
        std::tie(first, n) = split_range(first, n, shared, offset, order);
    }
}

// Equal keys in the order of a three-way comparison of positions, then by
// position.
template <typename Compare>
struct Position_order {
    const Compare& compare;
    template <typename Entry>
    bool tie_less(const Entry& a, const Entry& b) const {
        const int order = compare(a.position, b.position);
        return order != 0 ? order < 0 : a.position < b.position;
    }
};

// The order of sort_by_key: nothing past the keys but the comparison.
template <typename Compare>
struct Compare_order : Position_order<Compare> {
    bool continue_keys(Cofs_key_sort_entry*, std::size_t, std::size_t) const { return false; }
};

}  // namespace key_sort_detail

// Sorts the entries by key, then by compare(position a, position b), a
// three-way comparison of the full texts consistent with the keys, then by
// position: the order a stable sort by the full comparison gives. Texts that
// share all twelve key bytes are ordered by compare from their first byte;
// sort_by_text (symdb/text_sort.h) reads on instead where it has the texts.
template <typename Compare>
void sort_by_key(Cofs_key_sort_entry* first, std::size_t n, const Compare& compare) {
    key_sort_detail::radix_sort(first, n, 0, key_sort_detail::Compare_order<Compare>{{compare}});
}

}  // namespace ofs
