#include "symdb/section_page_info.h"

#include "platform/boundary.h"

#include <ofs/file_info.h>
#include <ofs/globals.h>
#include <ofs/section_info.h>

#include <cstdint>
#include <exception>

namespace ofs {

namespace {

// Sizes in the file, without padding: a page entry is 2 + 4 bytes, a section entry 4 + 4, a record
// 5 * 2 = 10, or 10 + 1 + 2 = 13 from version 2.
constexpr std::uint64_t k_header_size = 8;
constexpr std::uint64_t k_page_entry_size = 6;
constexpr std::uint64_t k_section_entry_size = 8;
constexpr std::uint64_t k_record_size_v1 = 10;
constexpr std::uint64_t k_record_size_v2 = 13;
constexpr std::uint64_t k_pair_size = 6;

// The tables are stored in the reading side's (little-endian) order unless
// they have to be swapped.
class Table_reader {
public:
    Table_reader(const Section_bytes& bytes, bool swap) : m_bytes(bytes), m_swap(swap) {}

    const Section_bytes& bytes() const { return m_bytes; }
    bool u16(std::uint64_t at, std::uint32_t& out) const { return field(at, 2, out); }
    bool u32(std::uint64_t at, std::uint32_t& out) const { return field(at, 4, out); }

    // Version and entry count; a negative count is no entries.
    bool header(int& version, std::uint64_t& count) const {
        std::uint32_t v = 0, c = 0;
        if (!u16(0, v) || !u32(4, c)) return false;
        // Sign-extended from the low 16 bits: 0xFFFF becomes -1, which the tests against 2 below
        // treat like version 1.
        version = static_cast<std::int16_t>(v);
        count = static_cast<std::int32_t>(c) < 0 ? 0 : c;
        return true;
    }

private:
    bool field(std::uint64_t at, unsigned width, std::uint32_t& out) const {
        std::uint64_t value = 0;
        if (!m_bytes.read(at, width, m_swap, value)) return false;
        out = static_cast<std::uint32_t>(value);
        return true;
    }

    const Section_bytes& m_bytes;
    bool m_swap;
};

// string 1, string 2, and from version 2 string 3 followed by the page value.
void apply_page_entry(const Table_reader& table, int version, int page, std::uint64_t at, Cofs_file_info& info) {
    const char* text = nullptr;
    // at is both the start and the result of each call, so each string begins where the one before
    // it ended. An empty string sets nothing, and a string that cannot be read stops the entry but
    // leaves the earlier ones applied.
    if (!table.bytes().text(at, text, at)) return;
    if (*text != '\0') info.set_page_string1(page, text);
    if (!table.bytes().text(at, text, at)) return;
    if (*text != '\0') info.set_page_string2(page, text);
    if (version < 2) return;
    if (!table.bytes().text(at, text, at)) return;
    if (*text != '\0') info.set_page_string3(page, text);
    std::uint32_t value = 0;
    if (table.u16(at, value)) info.set_page_value(page, value);
}

void apply_section_record(const Table_reader& table, int version, std::uint64_t at, Cofs_section_info& section) {
    std::uint32_t word[5] = {};
    std::uint32_t pairs = 0;
    const std::uint64_t fixed = version >= 2 ? k_record_size_v2 : k_record_size_v1;
    if (!table.bytes().has(at, fixed)) return;
    // These reads lie within the bytes just checked, so their results need no test.
    for (unsigned i = 0; i < 5; ++i) table.u16(at + 2 * i, word[i]);
    if (version >= 2) {
        // At most 65535 pairs, multiplied in 64 bits. With 3 pairs the record needs 13 + 18 = 31
        // bytes.
        table.u16(at + 11, pairs);
        // The whole record, pairs included, or nothing of it.
        if (!table.bytes().has(at + fixed, pairs * k_pair_size)) return;
    }
    section.set_attr_0(word[0]);
    section.set_attr_1(word[1]);
    section.set_attr_2(word[2]);
    section.set_memory_page(static_cast<int>(word[3]));
    section.set_attr_4(word[4]);
    if (version < 2) return;
    section.set_attr_flag(table.bytes().data()[at + 10] == 1);
    section.resize_attr_pairs(pairs);
    for (std::uint32_t i = 0; i < pairs; ++i) {
        // For a record at 200, pair 1 starts at 200 + 13 + 6 = 219 and its u32 at 221.
        const std::uint64_t pair = at + fixed + i * k_pair_size;
        std::uint32_t first = 0, second = 0;
        table.u16(pair, first);
        table.u32(pair + 2, second);
        section.set_attr_pair_first(i, first);
        section.set_attr_pair_second(i, second);
    }
}

}  // namespace

void apply_page_info(const Section_bytes& bytes, bool swap, Cofs_file_info& info) {
    const Table_reader table(bytes, swap);
    int version = 0;
    std::uint64_t count = 0;
    if (!table.header(version, count)) return;
    // Entries past the end are skipped, and so are all after them.
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = k_header_size + i * k_page_entry_size;
        std::uint32_t page = 0, offset = 0;
        // Later entries lie further on, so the first one that cannot be read ends the walk, and a
        // huge count costs no more than the table's length.
        if (!table.u16(entry, page) || !table.u32(entry + 2, offset)) break;
        apply_page_entry(table, version, static_cast<int>(page), offset, info);
    }
}

void apply_section_info(const Section_bytes& bytes, bool swap, Cofs_file_info& info) {
    const Table_reader table(bytes, swap);
    int version = 0;
    std::uint64_t count = 0;
    if (!table.header(version, count)) return;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = k_header_size + i * k_section_entry_size;
        std::uint32_t number = 0, offset = 0;
        if (!table.u32(entry, number) || !table.u32(entry + 4, offset)) break;
        // Numbers are 1-based; 0 is caught first, as 0 - 1 would wrap to 0xFFFFFFFF.
        Cofs_section_info* section = number == 0 ? nullptr : info.get_section(number - 1);
        if (section != nullptr) apply_section_record(table, version, offset, *section);
    }
}

void apply_section_and_page_info(Cofs_file_info& info, Cofs_globals& globals) {
    // Only the attribute pairs allocate; a table that cannot be held is
    // left as far as it was applied.
    at_boundary(nullptr, "apply_section_and_page_info", [&] {
        if (info.get_reader_number() != 1) return;
        Cofs_section_info* sections = info.get_section_by_name("___section_info__");
        Cofs_section_info* pages = info.get_section_by_name("___page_info__");
        if (sections == nullptr || pages == nullptr) return;
        const bool swap = globals.get_reader_flag_b() != info.get_target_endian();
        apply_page_info(Section_bytes::of(*pages), swap, info);
        apply_section_info(Section_bytes::of(*sections), swap, info);
    });
}

}  // namespace ofs
