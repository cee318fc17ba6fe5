// The one reference count behind every counted object of the external
// interface. It is atomic because hosts share objects between threads; the
// values and the deletion rule are those of the interface: a new object
// counts 0, and the release that leaves 0 or less deletes it.
#pragma once

#include <ofs_external/ref_counted.h>

#include <atomic>
#include <cstdint>

namespace ofs_external {

class RefCounted : public IRefCounted {
public:
    void add_ref() override;
    void release() override;
    std::int32_t get_ref_count() const { return m_count.load(std::memory_order_acquire); }

protected:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    // Adds 1 unless the count is already 0 or less, that is unless the last
    // release is deleting the object; answers whether it added.
    bool add_ref_unless_released();
    // Subtracts count at once; the object is deleted when that leaves 0 or
    // less.
    void release_count(std::int32_t count);

private:
    std::atomic<std::int32_t> m_count{0};
};

}  // namespace ofs_external
