// How many pages of a range of this process's memory are resident, from
// /proc/self/pagemap: exact for the range itself, whatever other mappings
// the system merged with it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace ofs_test {

// The number of pages of [address, address + size) present in memory, or
// -1 when pagemap cannot be read.
inline long resident_pages(const void* address, std::uint64_t size) {
    const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t first = reinterpret_cast<std::uintptr_t>(address) / page;
    const std::uint64_t last = (reinterpret_cast<std::uintptr_t>(address) + size + page - 1) / page;
    const int map = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (map < 0) return -1;
    long present = 0;
    for (std::uint64_t n = first; n < last; ++n) {
        std::uint64_t entry = 0;
        if (::pread(map, &entry, sizeof entry, static_cast<off_t>(n * sizeof entry)) != sizeof entry) {
            ::close(map);
            return -1;
        }
        present += (entry >> 63) & 1;  // bit 63: the page is present
    }
    ::close(map);
    return present;
}

// The number of pages [address, address + size) touches.
inline long pages_of(const void* address, std::uint64_t size) {
    const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t first = reinterpret_cast<std::uintptr_t>(address) / page;
    const std::uint64_t last = (reinterpret_cast<std::uintptr_t>(address) + size + page - 1) / page;
    return static_cast<long>(last - first);
}

// Reads every page of the range, so that all of it is resident. The reads
// are volatile: nothing uses their values.
inline void touch(const unsigned char* bytes, std::uint64_t size) {
    const volatile unsigned char* at = bytes;
    for (std::uint64_t i = 0; i < size; i += 512) (void)at[i];
    if (size != 0) (void)at[size - 1];
}

}  // namespace ofs_test
