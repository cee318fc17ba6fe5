/*
 * Maps symbol handles to records in one of two layouts, picked from the handles' count and span
 * before the first insert. A non-empty m_direct means the array is in use, otherwise lookups probe
 * m_slots linearly, so at most one of the two may be filled. Clearing, sizing and filling must run
 * in that order, as assign does.
 */
#include "symdb/handle_index.h"

namespace ofs {

void Cofs_handle_index::clear() {
    decltype(m_direct)().swap(m_direct);
    decltype(m_slots)().swap(m_slots);
    m_base = 0;
    m_shift = 64;
    m_size = 0;
}

void Cofs_handle_index::prepare(std::size_t count, std::uint64_t lo, std::uint64_t hi) {
    // An array while it costs at most about twice the table's slots.
    const std::uint64_t n = count;
    // Ten handles from 5 to 80 span 75, below 84, and get 76 entries.
    if (hi - lo < 2 * n + 64) {
        m_base = lo;
        m_direct.assign(static_cast<std::size_t>(hi - lo + 1), nullptr);
        return;
    }
    // A power of two with a load of at most three quarters.
    unsigned bits = 4;
    while ((std::uint64_t(1) << bits) * 3 < n * 4) ++bits;
    // The hash's top bits pick the slot: 100 pairs need 8 bits, as 128 * 3 is below 400, so 256
    // slots and a shift of 56.
    m_shift = 64 - bits;
    m_slots.assign(std::size_t(1) << bits, Slot{0, nullptr});
}

void Cofs_handle_index::insert(std::uint64_t handle, Cofs_symbol_record* record) {
    if (record == nullptr) return;
    if (!m_direct.empty()) {
        const std::uint64_t at = handle - m_base;
        if (handle < m_base || at >= m_direct.size()) return;  // not among the counted pairs
        Cofs_symbol_record*& slot = m_direct[static_cast<std::size_t>(at)];
        if (slot == nullptr) {
            slot = record;
            ++m_size;
        }
        return;
    }
    // Keeps a quarter of the slots empty, without which a probe for an absent handle would never
    // end.
    if (m_slots.empty() || m_size + 1 > m_slots.size() - m_slots.size() / 4) return;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t s = slot_of(handle);; s = (s + 1) & mask) {
        Slot& slot = m_slots[s];
        if (slot.record == nullptr) {
            slot = {handle, record};
            ++m_size;
            return;
        }
        if (slot.handle == handle) return;  // the first record stays
    }
}

Cofs_symbol_record* Cofs_handle_index::find(std::uint64_t handle) const {
    if (!m_direct.empty()) {
        const std::uint64_t at = handle - m_base;
        return handle >= m_base && at < m_direct.size() ? m_direct[static_cast<std::size_t>(at)] : nullptr;
    }
    if (m_slots.empty()) return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t s = slot_of(handle);; s = (s + 1) & mask) {
        const Slot& slot = m_slots[s];
        if (slot.record == nullptr) return nullptr;
        if (slot.handle == handle) return slot.record;
    }
}

}  // namespace ofs
