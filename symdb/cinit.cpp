#include "symdb/cinit.h"

#include "platform/boundary.h"
#include "platform/log.h"
#include "symdb/section_info_impl.h"

#include <ofs/contract_numbers.h>
#include <ofs/file_info.h>
#include <ofs/globals.h>
#include <ofs/section_info.h>
#include <ofs/type_pkg.h>

#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

namespace ofs {

namespace {

constexpr std::uint64_t k_far_bit = 0x8000;

// Word-addressed targets count lengths in 16-bit words and give word
// addresses; magic 161 only while its file flag 3 is clear.
bool is_word_addressed(std::uint32_t magic, bool file_flag3) {
    return magic == OFS_TARGET_156 || magic == OFS_TARGET_152 || magic == OFS_TARGET_157 ||
           (magic == OFS_TARGET_161 && !file_flag3);
}

// How one target lays out its records.
struct Record_layout {
    bool word_addressed;
    bool doubles_length;     // lengths in words, addresses not scaled
    bool extra_byte;         // one byte between address and data
    bool far_records;        // bit 15 of the length marks a far record
    bool big_endian;         // multi-byte fields
    unsigned address_width;  // A, except for far records (always 4)
    unsigned alignment;      // of the next record, from the table's first byte
};

Record_layout layout_for(const Cinit_target& target) {
    const std::uint32_t m = target.magic;
    Record_layout layout{};
    layout.word_addressed = is_word_addressed(m, target.file_flag3);
    layout.doubles_length = m == OFS_TARGET_146 || m == OFS_TARGET_397;
    layout.extra_byte = m == OFS_TARGET_156 || m == OFS_TARGET_161;
    layout.far_records = m == OFS_TARGET_157;
    // Magic 152 tables are little-endian whatever the target says.
    layout.big_endian = target.big_endian && m != OFS_TARGET_152;
    layout.address_width = layout.extra_byte ? 3 : target.int_width;
    layout.alignment = m == OFS_TARGET_151 ? 4 : m == OFS_TARGET_153 ? 8 : 1;
    return layout;
}

// Lengths and addresses are doubled in place; a value that would not fit
// in 64 bits cannot be a position in any section.
bool doubled(std::uint64_t& value) {
    if (value > ~std::uint64_t(0) / 2) return false;
    value *= 2;
    return true;
}

std::uint64_t width_mask(unsigned width) {
    return width >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * width)) - 1;
}

class Cinit_decoder {
public:
    Cinit_decoder(const Section_bytes& table, const Cinit_target& target, const Cinit_bss& bss)
        : m_table(table), m_layout(layout_for(target)), m_width(target.int_width), m_bss(bss) {}

    Cinit_decoding run() {
        while (m_position < m_table.size()) {
            std::uint64_t raw = 0;
            if (!m_table.read(m_position, m_width, m_layout.big_endian, raw)) return take();
            m_position += m_width;

            const bool far = m_layout.far_records && (raw & k_far_bit) != 0;
            // A far record's length is the 16-bit value negated.
            std::uint64_t length = far ? 0x10000 - (raw & 0xFFFF) : raw;
            if ((m_layout.word_addressed || m_layout.doubles_length) && !doubled(length)) return take();
            if (length == 0) {
                finish(Idata_model::bss);
                return take();
            }
            m_last_far = far;
            const unsigned address_width = far ? 4 : m_layout.address_width;
            const std::uint64_t sign_bit = std::uint64_t(1) << (8 * address_width - 1);
            const bool ok = !far && (length & sign_bit) != 0 ? relocation_list(length, address_width)
                                                             : data_record(length, address_width, far);
            if (!ok) return take();
            align();
        }
        // The bytes ran out at a record boundary.
        finish(m_last_far ? Idata_model::ebss : Idata_model::bss);
        return take();
    }

private:
    // The blocks finished so far; whatever was collected after them is
    // dropped.
    Cinit_decoding take() { return std::move(m_out); }

    void finish(Idata_model model) {
        if (m_buffer.empty()) return;
        m_out.blocks.push_back(Idata_block{m_start, std::move(m_buffer), model});
        m_buffer.clear();
    }

    bool read_address(unsigned width, std::uint64_t& address) {
        if (!m_table.read(m_position, width, m_layout.big_endian, address)) return false;
        m_position += width;
        return true;
    }

    // <length> (negative, no data) <address>{count}
    bool relocation_list(std::uint64_t length, unsigned width) {
        // The length sign-extended from the address width and negated.
        const std::uint64_t mask = width_mask(width);
        const std::uint64_t magnitude = (mask - (length & mask)) + 1;
        const std::uint64_t count = magnitude / width;
        if (!m_table.has(m_position, count * width)) return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t address = 0;
            read_address(width, address);
            if (!m_bss.has_bss && !m_bss.has_ebss) continue;
            if (m_layout.word_addressed && !doubled(address)) {
                ++m_out.bad_relocations;
                continue;
            }
            relocate(address, width);
        }
        return true;
    }

    void relocate(std::uint64_t address, unsigned width) {
        // Below the start counts as outside too: the difference must not
        // wrap into range.
        if (m_buffer.empty() || address < m_start || !range_within(address - m_start, width, m_buffer.size())) {
            ++m_out.bad_relocations;
            return;
        }
        const std::uint64_t at = address - m_start;
        std::uint64_t value = 0;
        Section_bytes(m_buffer.data(), m_buffer.size()).read(at, width, m_layout.big_endian, value);
        // Target words are modular: the sum keeps the word's width.
        if (m_bss.has_bss) value += m_bss.bss_run_address;
        store_field(m_buffer.data() + at, width, m_layout.big_endian, value);
    }

    // <length> <address> [<extra byte>] <data>{length}
    bool data_record(std::uint64_t length, unsigned width, bool far) {
        std::uint64_t address = 0;
        if (!read_address(width, address)) return false;
        if (m_layout.word_addressed && !doubled(address)) return false;
        if (!m_buffer.empty() && !continues_buffer(address, width)) finish(far ? Idata_model::ebss : Idata_model::bss);
        if (m_buffer.empty()) m_start = address;
        if (m_layout.extra_byte) {
            if (!m_table.has(m_position, 1)) return false;
            m_position += 1;
        }
        if (!m_table.has(m_position, length)) return false;
        const unsigned char* data = m_table.data() + m_position;
        m_buffer.insert(m_buffer.end(), data, data + length);
        m_position += length;
        return true;
    }

    bool continues_buffer(std::uint64_t address, unsigned width) const {
        std::uint64_t extent = m_buffer.size();
        // Those targets address words while the buffer holds bytes.
        if (m_layout.doubles_length) extent /= width;
        return address >= m_start && address - m_start == extent;
    }

    void align() {
        const std::uint64_t a = m_layout.alignment;
        const std::uint64_t pad = (a - m_position % a) % a;
        m_position = pad > m_table.size() - m_position ? m_table.size() : m_position + pad;
    }

    const Section_bytes& m_table;
    const Record_layout m_layout;
    const unsigned m_width;
    const Cinit_bss m_bss;
    std::uint64_t m_position = 0;
    std::vector<unsigned char> m_buffer;
    std::uint64_t m_start = 0;
    bool m_last_far = false;
    Cinit_decoding m_out;
};

bool is_usable_width(unsigned width) { return width == 1 || width == 2 || width == 4 || width == 8; }

}  // namespace

Cinit_decoding decode_cinit(const Section_bytes& table, const Cinit_target& target, const Cinit_bss& bss) {
    if (!is_usable_width(target.int_width)) return Cinit_decoding();
    return Cinit_decoder(table, target, bss).run();
}

unsigned int_width_from_bits(std::uint32_t bits) { return bits % 8 == 0 && is_usable_width(bits / 8) ? bits / 8 : 0; }

unsigned int_width_of(TYPE_PKG* package) {
    constexpr int k_basic_int = 7;
    return package != nullptr ? int_width_from_bits(package->get_basic_size(k_basic_int)) : 0;
}

Cofs_section_info* create_idata_section(Debugger::Address address, const std::vector<unsigned char>& bytes,
                                        unsigned number, unsigned int_width, Cofs_file_info& info,
                                        const Cofs_section_info* model) {
    if (bytes.empty()) return nullptr;
    std::unique_ptr<Cofs_section_info_impl> section(
        new Cofs_section_info_impl(boost::shared_ptr<SectionDataLoaderFactory>()));
    char name[24];
    std::snprintf(name, sizeof name, ".idata%u", number);
    section->set_name(name);

    // From malloc: the release step frees unshared bytes with free().
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(bytes.size()));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, bytes.data(), bytes.size());
    section->set_data(copy, false);
    section->set_size(bytes.size());
    if (!section->has_data()) {
        std::free(copy);
        return nullptr;
    }

    const std::uint32_t magic = info.get_target_magic();
    const bool flag3 = info.get_file_flag3();
    const Debugger::Address placed = is_word_addressed(magic, flag3) ? address / 2 : std::uint64_t(address);
    section->set_load_address(placed);
    section->set_run_address(placed);

    // Targets whose initialised data lives in one known page; elsewhere the
    // page is the model's.
    if (magic == OFS_TARGET_156 || (magic == OFS_TARGET_161 && !flag3)) {
        section->set_memory_page(1);
        section->set_attr_4(1);
    } else if (magic == OFS_TARGET_161) {
        section->set_memory_page(3);
        section->set_attr_4(3);
    } else if (model != nullptr) {
        section->set_memory_page(model->get_memory_page());
        section->set_attr_4(model->get_attr_4());
    }
    section->set_flags(int_width == 2 ? 0x140 : 0x240);

    Cofs_section_info* added = section.get();
    if (info.add_section(added) < 0) {
        // Not listed, so not the file info's: nothing else frees the copy.
        std::free(copy);
        return nullptr;
    }
    section.release();
    // A section cut to nothing by the shortening test hook answers no bytes,
    // and the release step would never see the copy.
    if (!added->has_data()) {
        added->set_data(nullptr, true);
        std::free(copy);
    }
    return added;
}

void add_idata_sections(Cofs_file_info& info, Cofs_section_info& cinit, unsigned int_width,
                        const Logging::ILoggerContext* logger) {
    const Cofs_section_info* bss = info.get_section_by_name(".bss");
    const Cofs_section_info* ebss = info.get_section_by_name(".ebss");
    Cinit_target target;
    target.magic = info.get_target_magic();
    target.int_width = int_width;
    target.big_endian = info.get_target_endian();
    target.file_flag3 = info.get_file_flag3();
    Cinit_bss relocation;
    relocation.has_bss = bss != nullptr;
    relocation.has_ebss = ebss != nullptr;
    relocation.bss_run_address = bss != nullptr ? bss->get_run_address() : Debugger::Address(0);

    const Cinit_decoding decoded = decode_cinit(Section_bytes::of(cinit), target, relocation);
    for (std::uint32_t i = 0; i < decoded.bad_relocations; ++i) OFS_LOG(logger, 1, "Internal Error: bad cinit data");
    unsigned number = 0;
    for (const Idata_block& block : decoded.blocks)
        create_idata_section(block.address, block.bytes, number++, int_width, info,
                             block.model == Idata_model::ebss ? ebss : bss);
}

Cofs_section_info* cinit_section_to_decode(Cofs_file_info& info, Cofs_globals& globals) {
    if (!globals.get_optional_enhancements() || info.get_reader_number() != 1) return nullptr;
    Cofs_section_info* cinit = info.get_section_by_name(".cinit");
    if (cinit == nullptr || !cinit->has_data()) return nullptr;
    if ((cinit->get_flags() & OFS_SECTION_NOT_LOADED) == 0) return nullptr;
    return cinit;
}

void apply_cinit(Cofs_file_info& info, Cofs_globals& globals, const Logging::ILoggerContext* logger) {
    at_boundary(logger, "apply_cinit", [&] {
        Cofs_section_info* cinit = cinit_section_to_decode(info, globals);
        if (cinit == nullptr) return;
        const unsigned width = int_width_of(globals.get_type_package());
        if (width == 0) return;
        add_idata_sections(info, *cinit, width, logger);
    });
}

}  // namespace ofs
