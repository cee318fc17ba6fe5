// Sorts of table positions by their whole texts: the radix sort of
// key_sort.h, continued from the texts themselves wherever the keys of a
// bucket are all equal. Tables of C++ names share long prefixes
// ("_ZN2v88internal8compiler...", "_ZNSt7__cxx1112basic_string..."); a
// comparison sort of such a bucket would compare those prefixes again from
// their first byte in every comparison.
#pragma once

#include "symdb/key_sort.h"
#include "symdb/name_order.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ofs {

// How a table's order reads the bytes of its texts: folded as the
// case-insensitive comparison (ofs_stricmp) folds them, or as they are
// (strcmp).
enum class Text_letters { folded, exact };

namespace key_sort_detail {

// The order of sort_by_text: the texts' bytes, read on past any key, then
// the comparison, then the position. A null text is the empty text.
template <typename TextOf, typename Compare>
struct Text_order {
    Text_letters letters;
    const TextOf& text_of;
    const Compare& compare;

    const char* text(std::uint32_t position) const {
        const char* s = text_of(position);
        return s ? s : "";
    }
    bool continue_keys(Cofs_key_sort_entry* first, std::size_t n, std::size_t offset) const {
        for (std::size_t i = 0; i < n; ++i) {
            const char* from = text(first[i].position) + offset;
            first[i] = key_sort_entry(letters == Text_letters::folded ? folded_prefix_key(from) : exact_prefix_key(from),
                                      first[i].position);
        }
        return true;
    }
    int compare_after_key(const Cofs_key_sort_entry& a, const Cofs_key_sort_entry& b, std::size_t offset) const {
        const char* from_a = text(a.position) + offset;
        const char* from_b = text(b.position) + offset;
        return letters == Text_letters::folded ? ofs_stricmp(from_a, from_b) : std::strcmp(from_a, from_b);
    }
    bool tie_less(const Cofs_key_sort_entry& a, const Cofs_key_sort_entry& b) const {
        const int order = compare(a.position, b.position);
        return order != 0 ? order < 0 : a.position < b.position;
    }
};

}  // namespace key_sort_detail

// Sorts the positions 0 to n - 1 by text_of(position) (every byte, read as
// letters says), texts equal in that order by compare(position a, position
// b), a three-way comparison that orders by those texts first, and then by
// position: the order a stable sort by compare gives. Fills the n entries;
// afterwards entries[i].position is the position that comes i-th. The bytes
// read are those up to the first byte where a text differs from every
// other of its bucket, twelve at a time; texts that are equal in the order
// are handed to compare.
template <typename TextOf, typename Compare>
void sort_by_text(Cofs_key_sort_entry* entries, std::uint32_t n, Text_letters letters, const TextOf& text_of,
                  const Compare& compare) {
    const key_sort_detail::Text_order<TextOf, Compare> order{letters, text_of, compare};
    for (std::uint32_t i = 0; i < n; ++i) entries[i].position = i;
    order.continue_keys(entries, n, 0);
    key_sort_detail::radix_sort(entries, n, 0, order);
}

// Sorts v in the order of compare (three-way, over two items), which orders
// the items by the case-insensitive order of the text key(item) gives first;
// items that compare equal keep their order, as in a stable sort. Besides v
// it takes 16 bytes an item, which also carry the items back in their new
// order.
template <typename Item, typename Text, typename Compare>
void sort_by_folded_text(std::vector<Item*>& v, Text key, Compare compare) {
    if (v.size() < 2) return;
    std::vector<Cofs_key_sort_entry> entries(v.size());
    sort_by_text(
        entries.data(), static_cast<std::uint32_t>(v.size()), Text_letters::folded,
        [&v, &key](std::uint32_t p) -> const char* { return key(v[p]); },
        [&v, &compare](std::uint32_t a, std::uint32_t b) { return compare(v[a], v[b]); });
    // The items in their new order go into the entries first (v still holds
    // every item at its old position), then back into v.
    static_assert(sizeof(std::uint64_t) >= sizeof(Item*), "an item's address fits a key");
    for (Cofs_key_sort_entry& e : entries) e.head = reinterpret_cast<std::uintptr_t>(v[e.position]);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = reinterpret_cast<Item*>(entries[i].head);
}

}  // namespace ofs
