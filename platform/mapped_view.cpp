/*
 * Builds views in two ways: by mapping part of a descriptor, or by letting a callback fill
 * anonymous memory. Both keep the mapping's base and length apart from the address and size handed
 * out, since the destructor has to unmap what was mapped, not what was asked for.
 */
#include "platform/mapped_view.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace ofs_platform {

mapped_view::mapped_view(int descriptor, std::uint64_t offset, std::uint64_t size) {
    if (size == 0) throw std::runtime_error("cannot map an empty range");
    const std::uint64_t granule = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // mmap takes only page-aligned offsets. With 4096-byte pages, offset 5000 and size 100 give
    // start 4096, lead 904 and length 1004, and the address becomes base + 904.
    const std::uint64_t start = offset - offset % granule;
    const std::uint64_t lead = offset - start;
    // Compared by subtraction, because size + lead could wrap around before it was checked.
    if (size > SIZE_MAX - lead) throw std::runtime_error("range too large to map");
    m_length = size + lead;
    void* base = ::mmap(nullptr, static_cast<std::size_t>(m_length), PROT_READ, MAP_SHARED, descriptor,
                        static_cast<off_t>(start));
    if (base == MAP_FAILED) throw std::runtime_error(std::string("cannot map: ") + std::strerror(errno));
    m_shared = true;
    m_base = base;
    m_address = static_cast<unsigned char*>(base) + lead;
    m_size = size;
}

mapped_view::mapped_view(std::uint64_t size, const std::function<void(unsigned char*)>& fill) {
    if (size == 0) throw std::runtime_error("cannot map an empty range");
    if (size > SIZE_MAX) throw std::runtime_error("range too large to map");
    void* base =
        ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::runtime_error(std::string("cannot map: ") + std::strerror(errno));
    // A constructor that throws gets no destructor call, so the memory has to be unmapped here
    // before the exception goes on.
    try {
        fill(static_cast<unsigned char*>(base));
    } catch (...) {
        ::munmap(base, static_cast<std::size_t>(size));
        throw;
    }
    ::mprotect(base, static_cast<std::size_t>(size), PROT_READ);
    m_base = base;
    m_length = size;
    m_address = static_cast<unsigned char*>(base);
    m_size = size;
}

bool mapped_view::advise_cold() const {
    // On a shared mapping the advice drops only this process's page table
    // entries; the bytes stay in the page cache or the segment, so readers
    // of the same view on other threads see no change but a fault.
    if (!m_shared) return false;
    return ::madvise(m_base, static_cast<std::size_t>(m_length), MADV_DONTNEED) == 0;
}

mapped_view::~mapped_view() { ::munmap(m_base, static_cast<std::size_t>(m_length)); }

}  // namespace ofs_platform
