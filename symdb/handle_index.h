// The handle index of a symbol bundle: symbol handle to record. Readers
// mostly number their symbols densely (an index into their own table), so
// such handles are kept in a plain array indexed by handle; other sets of
// handles go to an open-addressing table. Either takes a few words per
// symbol and no allocation per symbol.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bulk_memory.h"

namespace ofs {

struct Cofs_symbol_record;

class Cofs_handle_index {
public:
    // Replaces the contents with the pairs each(f) hands to f(handle,
    // record), count of them, in two passes (no list of its own is built);
    // where a handle comes more than once, its first record is kept. Null
    // records are left out.
    template <typename ForEach>
    void assign(std::size_t count, ForEach each) {
        clear();
        if (count == 0) return;
        bool any = false;
        std::uint64_t lo = 0, hi = 0;
        each([&](std::uint64_t h, Cofs_symbol_record*) {
            lo = any ? std::min(lo, h) : h;
            hi = any ? std::max(hi, h) : h;
            any = true;
        });
        if (!any) return;
        prepare(count, lo, hi);
        each([this](std::uint64_t h, Cofs_symbol_record* r) { insert(h, r); });
    }
    void clear();

    // Null when the handle is not held.
    Cofs_symbol_record* find(std::uint64_t handle) const;
    // The number of distinct handles held.
    std::size_t size() const { return m_size; }

private:
    void prepare(std::size_t count, std::uint64_t lo, std::uint64_t hi);
    void insert(std::uint64_t handle, Cofs_symbol_record* record);

    struct Slot {
        std::uint64_t handle;
        Cofs_symbol_record* record;  // null: an empty slot
    };
    std::size_t slot_of(std::uint64_t handle) const {
        return static_cast<std::size_t>((handle * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    // Dense: m_direct[handle - m_base]. Otherwise the table of m_slots.
    ofs_platform::bulk_vector<Cofs_symbol_record*> m_direct;
    std::uint64_t m_base = 0;
    ofs_platform::bulk_vector<Slot> m_slots;
    unsigned m_shift = 64;
    std::size_t m_size = 0;
};

}  // namespace ofs
