#include "external/ref_counted.h"

namespace ofs_external {

void RefCounted::add_ref() { m_count.fetch_add(1, std::memory_order_relaxed); }

void RefCounted::release() {
    // acq_rel: the thread that deletes must see every write made through the
    // references given back before it.
    if (m_count.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0) delete this;
}

}  // namespace ofs_external
