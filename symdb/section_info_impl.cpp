#include "symdb/section_info_impl.h"

#include "fileio/file_reader.h"
#include "fileio/range_check.h"
#include "fileio/section_data_loader.h"
#include "platform/boundary.h"
#include "platform/log.h"

#include <ofs/relocation_entry.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

namespace ofs {

namespace {

// The answer of add_reloc when an entry is not kept; add_reloc stops before a real position could
// reach this value.
constexpr std::uint32_t no_position = 0xFFFFFFFFu;

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
std::uint32_t byte_swap(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Fills [first, first + length) with the fill pattern, each gap starting
// afresh with the pattern's first byte.
void fill_with_pattern(unsigned char* first, std::uint64_t length, const unsigned char pattern[4], bool swap) {
    std::uint64_t i = 0;
    for (; length - i >= 4; i += 4) std::memcpy(first + i, pattern, 4);
    const std::uint64_t rest = length - i;
    if (rest) std::memcpy(first + i, swap ? pattern + (4 - rest) : pattern, rest);
}

}  // namespace

Cofs_section_info_impl::Cofs_section_info_impl(const boost::shared_ptr<SectionDataLoaderFactory>& loader_factory)
    : m_loader_factory(loader_factory) {}

Cofs_section_info_impl::~Cofs_section_info_impl() {}

boost::shared_ptr<SectionDataLoader> Cofs_section_info_impl::make_raw_pointer_loader(RawPointerDataLoader* loader) {
    return boost::shared_ptr<SectionDataLoader>(loader);
}

void Cofs_section_info_impl::set_name(const char* name) {
    if (!at_boundary(nullptr, "set_name", [&] { m_name.assign(name ? name : ""); })) m_name.clear();
}

// ---- data ------------------------------------------------------------------

void Cofs_section_info_impl::bind_data() {
    if (!m_data_installed && !m_data_loader && m_loader_factory) {
        if (!at_boundary(nullptr, "create_data_loader",
                         [&] { m_loader_factory->create_data_loader(m_data_loader, this); }))
            m_data_loader.reset();
    }
    if (m_data_loader) m_data_loader->set_range(m_file_offset, m_size);
}

void Cofs_section_info_impl::set_size(std::uint64_t size) {
    m_size = size;
    bind_data();
}

void Cofs_section_info_impl::set_file_offset(std::uint64_t offset) {
    m_file_offset = offset;
    bind_data();
}

bool Cofs_section_info_impl::has_data_range() const { return (m_data_installed || m_file_offset != 0) && m_size != 0; }

bool Cofs_section_info_impl::has_data() const { return has_data_range() && m_data_loader; }

const void* Cofs_section_info_impl::get_data() { return has_data() ? m_data_loader->get_data() : nullptr; }

void Cofs_section_info_impl::release_data() {
    if (has_data()) m_data_loader->release_data();
}

Cofs_section_info::DataLoader* Cofs_section_info_impl::get_data_loader() { return m_data_loader.get(); }

void Cofs_section_info_impl::set_data(const void* bytes, bool shared) {
    if (!at_boundary(nullptr, "set_data", [&] {
            m_data_loader =
                make_raw_pointer_loader(new RawPointerDataLoader(static_cast<const unsigned char*>(bytes), nullptr, 0));
        }))
        return;
    m_data_installed = 1;
    m_data_shared = shared;
    m_installed_bytes = bytes;
    m_data_loader->set_range(m_file_offset, m_size);
}

void Cofs_section_info_impl::share_data_from(Cofs_section_info* other) {
    auto* source = dynamic_cast<Cofs_section_info_impl*>(other);
    if (!source || source == this) return;
    m_data_installed = source->m_data_installed;
    m_data_loader = source->m_data_loader;
    m_file_offset = source->m_file_offset;
    m_data_shared = 1;
    m_installed_bytes = nullptr;
}

// A loader shared with another section may cover fewer bytes than this
// section claims: writes stay inside what both agree on.
std::uint64_t Cofs_section_info_impl::writable_size() const {
    // With a section size of 100 and a loader size of 60 the answer is 60. A loader of another
    // type gives no size to compare, so the section's own size stands.
    if (const auto* base = dynamic_cast<const SectionDataLoaderBase*>(m_data_loader.get()))
        return std::min(m_size, base->get_size());
    return m_size;
}

bool Cofs_section_info_impl::write_data(std::uint64_t offset, std::uint64_t length, const void* bytes) {
    if (!has_data() || offset >= m_size || !range_within(offset, length, writable_size())) return false;
    if (length != 0 && !bytes) return false;
    return at_boundary(nullptr, "write_data", false, [&]() -> bool {
        unsigned char* copy = m_data_loader->get_writable_data();
        if (!copy) return false;
        if (length) std::memcpy(copy + offset, bytes, length);
        const std::uint64_t end = offset + length;
        auto at = std::find_if(m_written_ranges.begin(), m_written_ranges.end(),
                               [end](const Cofs_section_written_range& r) { return r.offset >= end; });
        m_written_ranges.insert(at, Cofs_section_written_range{offset, length});
        return true;
    });
}

void Cofs_section_info_impl::fill_gaps(bool swap) {
    if (!has_data()) return;
    at_boundary(nullptr, "fill_gaps", [&] {
        const std::uint64_t size = writable_size();
        unsigned char* copy = size ? m_data_loader->get_writable_data() : nullptr;
        if (!copy) return;
        const std::uint32_t value = swap ? byte_swap(m_fill_value) : m_fill_value;
        const unsigned char pattern[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                          static_cast<unsigned char>(value >> 16),
                                          static_cast<unsigned char>(value >> 24)};

        // Gaps are what the union of the written ranges leaves free, whatever
        // order the writes came in and however they overlap.
        std::vector<Cofs_section_written_range> ranges(m_written_ranges);
        std::sort(ranges.begin(), ranges.end(),
                  [](const Cofs_section_written_range& a, const Cofs_section_written_range& b) {
                      return a.offset < b.offset;
                  });
        std::uint64_t covered_to = 0;
        for (const Cofs_section_written_range& range : ranges) {
            const std::uint64_t start = std::min(range.offset, size);
            if (start > covered_to) fill_with_pattern(copy + covered_to, start - covered_to, pattern, swap);
            covered_to = std::max(covered_to, std::min(size, range.offset + range.length));
        }
        if (covered_to < size) fill_with_pattern(copy + covered_to, size - covered_to, pattern, swap);
    });
}

// ---- run addresses -----------------------------------------------------------

void Cofs_section_info_impl::set_run_address(Debugger::Address address) {
    if (!m_initial_run_address.is_set()) {
        m_initial_run_address.set(address);
        m_run_address = address;
        return;
    }
    // The code states move with the section.
    const std::uint64_t delta = address - m_run_address;
    for (Cofs_section_code_state& state : m_code_states) state.start = state.start + delta;
    m_run_address = address;
}

Debugger::Address Cofs_section_info_impl::get_run_address_delta() const {
    // Measures from the first address, not from the last step: after 0x1000, 0x3000 and 0x2000 the
    // delta is 0x1000.
    return m_run_address - m_initial_run_address.value;
}

// ---- attribute pairs -------------------------------------------------------------

std::uint32_t Cofs_section_info_impl::get_num_attr_pairs() const {
    return static_cast<std::uint32_t>(m_attr_pairs.size());
}

void Cofs_section_info_impl::resize_attr_pairs(std::uint32_t count) {
    at_boundary(nullptr, "resize_attr_pairs", [&] { m_attr_pairs.resize(count, Cofs_section_attr_pair{0, 0}); });
}

std::uint32_t Cofs_section_info_impl::get_attr_pair_first(std::uint32_t index) const {
    // An index past the end reads as 0, which looks the same as a stored 0; the setters ignore
    // such an index.
    return index < m_attr_pairs.size() ? m_attr_pairs[index].first : 0;
}

void Cofs_section_info_impl::set_attr_pair_first(std::uint32_t index, std::uint32_t value) {
    if (index < m_attr_pairs.size()) m_attr_pairs[index].first = value;
}

std::uint64_t Cofs_section_info_impl::get_attr_pair_second(std::uint32_t index) const {
    return index < m_attr_pairs.size() ? m_attr_pairs[index].second : 0;
}

void Cofs_section_info_impl::set_attr_pair_second(std::uint32_t index, std::uint64_t value) {
    if (index < m_attr_pairs.size()) m_attr_pairs[index].second = value;
}

// ---- relocations -----------------------------------------------------------------

std::uint32_t Cofs_section_info_impl::get_num_relocs() const { return static_cast<std::uint32_t>(m_relocs.size()); }

Cofs_relocation_entry* Cofs_section_info_impl::get_reloc(std::uint32_t index) const {
    return index < m_relocs.size() ? m_relocs[index] : nullptr;
}

Cofs_relocation_entry* Cofs_section_info_impl::find_reloc(Debugger::Address address) const {
    const auto found = m_reloc_index.find(address);
    if (found == m_reloc_index.end()) return nullptr;
    return get_reloc(found->second);
}

std::uint32_t Cofs_section_info_impl::add_reloc(Cofs_relocation_entry* entry) {
    if (!entry || m_relocs.size() >= no_position) return no_position;
    const auto position = static_cast<std::uint32_t>(m_relocs.size());
    const bool kept = at_boundary(nullptr, "add_reloc", [&] {
        m_relocs.push_back(entry);
        // A later entry for the same address takes over the look-up.
        m_reloc_index[entry->get_virtual_address()] = position;
    });
    if (!kept) {
        m_relocs.resize(position);
        return no_position;
    }
    return position;
}

void Cofs_section_info_impl::clear_relocs() {
    // Both must be emptied together, since the index holds positions in the list; the entries
    // themselves are not freed.
    m_relocs.clear();
    m_reloc_index.clear();
}

// ---- tests -------------------------------------------------------------------------

bool Cofs_section_info_impl::is_loaded() const {
    if (m_loaded.is_set()) return m_loaded.value;
    return (m_flags & OFS_SECTION_NOT_LOADED) == 0;
}

bool Cofs_section_info_impl::is_data_memory() const {
    // Without an override, whatever is not code counts as data memory; an override of 2 holds even
    // for code.
    return m_data_memory_override == 2 || (m_data_memory_override == 0 && !is_code());
}

bool Cofs_section_info_impl::is_data() const {
    return (!is_code() && is_loaded() && has_data()) || (m_flags & OFS_SECTION_DATA) != 0;
}

bool Cofs_section_info_impl::is_loadable() const {
    // A section with m_attr_0 equal to 1 or a negative memory page is never loadable, even when it
    // is loaded and has bytes.
    return is_loaded() && m_size != 0 && has_data() && m_attr_0 != 1 && m_memory_page >= 0;
}

bool Cofs_section_info_impl::is_padding() const { return m_file_offset == 0 && is_data() && m_name == "padding"; }

bool Cofs_section_info_impl::has_properties() const { return m_u32_property.is_set() && m_range_base.is_set(); }

bool Cofs_section_info_impl::contains_address(Debugger::Address address) const {
    const std::uint64_t base = m_range_base.value;
    // Comparing the distance avoids computing base + size, which could overflow. With base 0x1000
    // and size 0x100, 0x10FF is inside and 0x1100 is not; a size of 0 contains no address.
    return base <= address && address - base < m_size;
}

}  // namespace ofs
