// Builds the bytes of a section's table field by field, for tests that
// write the tables a target's tools would leave in a file.
#pragma once

#include "server/file_info_host.h"
#include "symdb/file_info_test_support.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace ofs_test {

class TableBytes {
public:
    explicit TableBytes(bool big_endian = false) : m_big(big_endian) {}

    // An unsigned field of width bytes in the table's byte order.
    TableBytes& field(std::uint64_t value, unsigned width) {
        for (unsigned i = 0; i < width; ++i) {
            const unsigned shift = 8 * (m_big ? width - 1 - i : i);
            m_bytes.push_back(static_cast<unsigned char>(value >> shift));
        }
        return *this;
    }
    TableBytes& u8(std::uint64_t value) { return field(value, 1); }
    TableBytes& u16(std::uint64_t value) { return field(value, 2); }
    TableBytes& u32(std::uint64_t value) { return field(value, 4); }
    TableBytes& bytes(std::initializer_list<unsigned> list) {
        for (unsigned b : list) m_bytes.push_back(static_cast<unsigned char>(b));
        return *this;
    }
    TableBytes& repeat(unsigned char byte, std::size_t count) {
        m_bytes.insert(m_bytes.end(), count, byte);
        return *this;
    }
    // The text and its NUL.
    TableBytes& text(const std::string& s) {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        m_bytes.push_back(0);
        return *this;
    }
    TableBytes& cut(std::size_t size) {
        if (size < m_bytes.size()) m_bytes.resize(size);
        return *this;
    }

    std::size_t size() const { return m_bytes.size(); }
    const std::vector<unsigned char>& get() const { return m_bytes; }
    std::string hex() const {
        std::string out;
        char two[3];
        for (unsigned char b : m_bytes) {
            std::snprintf(two, sizeof two, "%02x", b);
            out += two;
        }
        return out;
    }

private:
    bool m_big;
    std::vector<unsigned char> m_bytes;
};

// A file info whose sections carry tables the test built.
class TableSectionsTest : public FileInfoTest {
protected:
    // A new server and file info, for one row of a table of cases.
    void renew() {
        kept.clear();
        server = std::make_unique<ofs::Cobject_file_server>(nullptr);
        server->impl()->file_info = ofs::create_file_info(server.get());
    }
    // A section over bytes the test keeps, installed as a plug-in does.
    ofs::Cofs_section_info* add_with_bytes(const char* name, const std::vector<unsigned char>& bytes,
                                           std::uint64_t flags = 0) {
        kept.push_back(bytes);
        ofs::Cofs_section_info* section = make_section({name, bytes.size(), 0, 0, 0, flags});
        section->set_data(kept.back().data(), true);
        section->set_size(bytes.size());
        info().add_section(section);
        return section;
    }
    static std::vector<unsigned char> bytes_of(ofs::Cofs_section_info* section) {
        const unsigned char* data = static_cast<const unsigned char*>(section->get_data());
        return data ? std::vector<unsigned char>(data, data + section->get_size()) : std::vector<unsigned char>();
    }

    std::vector<std::vector<unsigned char>> kept;
};

}  // namespace ofs_test
