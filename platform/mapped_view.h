// One read-only mapped byte range of an open file or shared-memory segment,
// or private memory holding a copy of one: the one view type of all three,
// so the rest of the tree holds views without caring where their bytes come
// from.
#pragma once

#include <cstdint>
#include <functional>

namespace ofs_platform {

class mapped_view final {
public:
    // Maps size bytes at offset of the descriptor for reading (any offset:
    // the mapping starts at the page the offset lies in). Throws
    // std::runtime_error when the range is empty or the mapping fails. The
    // descriptor may be closed afterwards; the view keeps the bytes mapped
    // until it is destroyed.
    mapped_view(int descriptor, std::uint64_t offset, std::uint64_t size);
    // size bytes of private memory that fill writes once; read-only
    // afterwards. Throws std::runtime_error when the range is empty or the
    // memory cannot be had, and lets what fill throws through (the memory is
    // given back).
    mapped_view(std::uint64_t size, const std::function<void(unsigned char*)>& fill);
    ~mapped_view();
    mapped_view(const mapped_view&) = delete;
    mapped_view& operator=(const mapped_view&) = delete;

    // The first byte of the requested range (not of the page it lies in).
    const unsigned char* address() const { return m_address; }
    std::uint64_t size() const { return m_size; }
    // Lets the system take back the view's resident pages while the view
    // stays mapped: a view of a file or segment reads them again from there
    // when next touched, with the same bytes. A copy in private memory has
    // nowhere to read them back from, so it keeps them and answers false.
    bool advise_cold() const;

private:
    // Set for views of a descriptor (file or segment), whose pages are backed
    // by it; never for private copies.
    bool m_shared = false;
    void* m_base = nullptr;
    std::uint64_t m_length = 0;
    unsigned char* m_address = nullptr;
    std::uint64_t m_size = 0;
};

}  // namespace ofs_platform
