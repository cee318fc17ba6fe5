// Bounds-checked reads from the bytes of one section. The tables that some
// sections carry are written by the target's tools and come from the file:
// every offset, length and count they hold is checked against the bytes
// actually there before anything is read, and a read that does not fit
// answers false instead of reaching outside.
#pragma once

#include "fileio/range_check.h"

#include <cstdint>
#include <cstring>

namespace ofs {

class Cofs_section_info;

class Section_bytes {
public:
    Section_bytes() = default;
    Section_bytes(const unsigned char* data, std::uint64_t size) : m_data(data), m_size(data ? size : 0) {}

    // The bytes a section answers, as many as both the section and its
    // loader agree on; empty when it has none.
    static Section_bytes of(Cofs_section_info& section);

    const unsigned char* data() const { return m_data; }
    std::uint64_t size() const { return m_size; }
    bool has(std::uint64_t offset, std::uint64_t length) const { return range_within(offset, length, m_size); }

    // An unsigned field of 1 to 8 bytes at offset.
    bool read(std::uint64_t offset, unsigned width, bool big_endian, std::uint64_t& out) const {
        if (width == 0 || width > 8 || !has(offset, width)) return false;
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i) {
            const unsigned shift = 8 * (big_endian ? width - 1 - i : i);
            value |= std::uint64_t(m_data[offset + i]) << shift;
        }
        out = value;
        return true;
    }

    // A NUL-terminated text at offset whose NUL lies inside the bytes;
    // next is the offset just past the NUL.
    bool text(std::uint64_t offset, const char*& out, std::uint64_t& next) const {
        if (offset >= m_size) return false;
        const void* nul = std::memchr(m_data + offset, 0, m_size - offset);
        if (nul == nullptr) return false;
        out = reinterpret_cast<const char*>(m_data + offset);
        next = static_cast<std::uint64_t>(static_cast<const unsigned char*>(nul) - m_data) + 1;
        return true;
    }

private:
    const unsigned char* m_data = nullptr;
    std::uint64_t m_size = 0;
};

// Writes the low width bytes of value at out in the given byte order.
inline void store_field(unsigned char* out, unsigned width, bool big_endian, std::uint64_t value) {
    for (unsigned i = 0; i < width && i < 8; ++i) {
        const unsigned shift = 8 * (big_endian ? width - 1 - i : i);
        out[i] = static_cast<unsigned char>(value >> shift);
    }
}

}  // namespace ofs
