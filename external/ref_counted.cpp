#include "external/ref_counted.h"

namespace ofs_external {

void RefCounted::add_ref() { m_count.fetch_add(1, std::memory_order_relaxed); }

void RefCounted::release() { release_count(1); }

bool RefCounted::add_ref_unless_released() {
    std::int32_t count = m_count.load(std::memory_order_relaxed);
    while (count > 0)
        if (m_count.compare_exchange_weak(count, count + 1, std::memory_order_relaxed)) return true;
    return false;
}

void RefCounted::release_count(std::int32_t count) {
    // acq_rel: the thread that deletes must see every write made through the
    // references given back before it.
    if (m_count.fetch_sub(count, std::memory_order_acq_rel) - count <= 0) delete this;
}

}  // namespace ofs_external
