// Sorts of table positions by their whole texts: the radix sort of
// key_sort.h, continued from the texts themselves wherever the keys of a
// bucket are all equal. Tables of C++ names share long prefixes
// ("_ZN2v88internal8compiler...", "_ZNSt7__cxx1112basic_string..."); a
// comparison sort of such a bucket would compare those prefixes again from
// their first byte in every comparison.
#pragma once

#include "platform/bulk_memory.h"
#include "symdb/key_sort.h"
#include "symdb/name_order.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ofs {

// How a table's order reads the bytes of its texts: folded as the
// case-insensitive comparison (ofs_stricmp) folds them, or as they are
// (strcmp).
enum class Text_letters { folded, exact };

// An entry of the radix sort (symdb/key_sort.h) that also holds its text,
// so that reading on from a text costs one access to memory, not the way
// to it through the table.
struct Cofs_text_sort_entry {
    std::uint64_t head;  // key bytes 0 to 7, the first in the top byte
    std::uint32_t tail;  // key bytes 8 to 11
    std::uint32_t position;
    const char* text;  // never null
};
static_assert(sizeof(Cofs_text_sort_entry) == 24, "no padding between the members");

namespace key_sort_detail {

// How far ahead of the entry whose key it makes continue_keys asks for a
// text: texts lie all over memory once their entries are sorted.
inline constexpr std::size_t k_text_prefetch = 4;

// The order of sort_by_text: the texts' bytes, read on past any key, then
// the comparison, then the position.
template <typename Compare>
struct Text_order : Position_order<Compare> {
    Text_letters letters;

    bool continue_keys(Cofs_text_sort_entry* first, std::size_t n, std::size_t offset) const {
        for (std::size_t i = 0; i < n; ++i) {
            if (i + k_text_prefetch < n) __builtin_prefetch(first[i + k_text_prefetch].text + offset);
            const char* from = first[i].text + offset;
            set_key(first[i], letters == Text_letters::folded ? folded_prefix_key(from) : exact_prefix_key(from));
        }
        return true;
    }
};

}  // namespace key_sort_detail

// Sorts the positions 0 to n - 1 by text_of(position) (every byte, read as
// letters says; null is the empty text), texts equal in that order by
// compare(position a, position b), a three-way comparison that orders by
// those texts first, and then by position: the order a stable sort by
// compare gives. Fills the n entries; afterwards entries[i].position is the
// position that comes i-th. The bytes read are those up to the first byte
// where a text differs from every other of its bucket, twelve at a time;
// only texts that are equal in the order are handed to compare.
template <typename TextOf, typename Compare>
void sort_by_text(Cofs_text_sort_entry* entries, std::uint32_t n, Text_letters letters, const TextOf& text_of,
                  const Compare& compare) {
    const key_sort_detail::Text_order<Compare> order{{compare}, letters};
    for (std::uint32_t i = 0; i < n; ++i) {
        const char* text = text_of(i);
        entries[i].position = i;
        entries[i].text = text ? text : "";
    }
    order.continue_keys(entries, n, 0);
    key_sort_detail::radix_sort(entries, n, 0, order);
}

// Sorts v in the order of compare (three-way, over two items), which orders
// the items by the case-insensitive order of the text key(item) gives first;
// items that compare equal keep their order, as in a stable sort. Besides v
// it takes 24 bytes an item, which also carry the items back in their new
// order.
template <typename Item, typename Allocator, typename Text, typename Compare>
void sort_by_folded_text(std::vector<Item*, Allocator>& v, Text key, Compare compare) {
    if (v.size() < 2) return;
    const std::size_t n = v.size();
    const ofs_platform::bulk_array<Cofs_text_sort_entry> entries(n);  // filled by the sort
    sort_by_text(
        entries.get(), static_cast<std::uint32_t>(n), Text_letters::folded,
        [&v, &key](std::uint32_t p) -> const char* { return key(v[p]); },
        [&v, &compare](std::uint32_t a, std::uint32_t b) { return compare(v[a], v[b]); });
    // The items in their new order go into the entries first (v still holds
    // every item at its old position), then back into v.
    static_assert(sizeof(std::uint64_t) >= sizeof(Item*), "an item's address fits a key");
    for (std::size_t i = 0; i < n; ++i) entries[i].head = reinterpret_cast<std::uintptr_t>(v[entries[i].position]);
    for (std::size_t i = 0; i < n; ++i) v[i] = reinterpret_cast<Item*>(entries[i].head);
}

}  // namespace ofs
