// Ordering the address map's entries by start without moving the entries
// themselves: small keys (the start and the entry's position) are sorted,
// and the entries are gathered once in the keys' order.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/bulk_memory.h"

namespace ofs {

struct Cofs_address_key {
    std::uint64_t start;
    std::uint64_t handle;    // the caller's, moved with the key
    std::uint32_t position;  // of the entry before the sort
    std::uint32_t flags;     // the caller's, moved with the key
};

// Sorts by start; keys of equal start keep their relative order (the sort is
// stable), so that keys made in position order stay in position order within
// a start. Small inputs use a comparison sort, larger ones a least
// significant digit radix sort over the bits in which the starts differ.
void sort_address_keys(ofs_platform::bulk_vector<Cofs_address_key>& keys);

// The same order for keys packed into one word: the bits from start_shift up
// hold the start less the lowest start (start_bits of them at most), the
// bits below are the caller's and take no part in the order. A third of the
// bytes of a Cofs_address_key move in each pass, for any span of starts
// that leaves room for the caller's bits. The keys move through room, which
// the sort sizes to the keys when it needs it; its contents are not kept,
// its memory is, for the caller's next array.
void sort_packed_address_keys(ofs_platform::bulk_vector<std::uint64_t>& keys, unsigned start_shift, unsigned start_bits,
                              ofs_platform::bulk_vector<std::uint64_t>& room);

// The number of significant bits of v (0 for 0).
unsigned address_bit_width(std::uint64_t v);

}  // namespace ofs
