/*
 * Looks up what is kept per symbol handle, and derives from a record's section number whether the
 * record is filtered out and how far its addresses have moved. Both section answers return early,
 * without a section lookup, while no section is excluded or none has moved.
 */
#include "symdb/record_source.h"

#include <ofs/section_info.h>

namespace ofs {

Cofs_symbol_record* Cofs_record_source::find_record(std::uint64_t handle) const {
    // The first bundle wins when both hold the handle.
    if (Cofs_symbol_record* r = m_first_bundle.find_record(handle)) return r;
    return m_second_bundle.find_record(handle);
}

// An unordered_map does not move its elements, so the pointer survives later insertions, until
// this handle's record is dropped.
Cofs_function_record* Cofs_record_source::function_record(std::uint64_t handle) {
    auto it = m_function_records.find(handle);
    return it == m_function_records.end() ? nullptr : &it->second;
}

const Cofs_function_record* Cofs_record_source::function_record(std::uint64_t handle) const {
    auto it = m_function_records.find(handle);
    return it == m_function_records.end() ? nullptr : &it->second;
}

void Cofs_record_source::keep_function_record(std::uint64_t handle, const Cofs_file_key& own_file,
                                              std::uint32_t file_table_index, std::uint64_t file_table_value) {
    Cofs_function_record& kept = m_function_records[handle];
    kept.own_file = own_file;
    kept.file_table_index = file_table_index;
    kept.file_table_value = file_table_value;
}

void Cofs_record_source::add_extra_range(std::uint64_t handle, std::uint64_t low, std::uint64_t high) {
    // multimap keeps equal keys in insertion order.
    m_extra_ranges.emplace(handle, std::make_pair(low, high));
}

void Cofs_record_source::extra_ranges(std::uint64_t handle,
                                      std::vector<std::pair<std::uint64_t, std::uint64_t>>& out) const {
    auto range = m_extra_ranges.equal_range(handle);
    // Appends to out; what it already holds stays.
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
}

void Cofs_record_source::note_exclusion(bool excluded) {
    // The count stops at 0, since an unsigned wrap would leave the filter on with nothing
    // excluded.
    if (excluded)
        ++m_excluded_section_count;
    else if (m_excluded_section_count > 0)
        --m_excluded_section_count;
}

bool Cofs_record_source::is_filtered_out(const Cofs_symbol_record& record) const {
    if (m_excluded_section_count == 0) return false;
    const Cofs_section_info* section = section_of_number(record.section_number);
    // A record whose number names no section is kept.
    return section != nullptr && section->is_excluded();
}

std::uint64_t Cofs_record_source::section_delta(std::uint32_t number) const {
    if (!m_apply_section_delta) return 0;
    const Cofs_section_info* section = section_of_number(number);
    // A negative delta wraps modulo 2^64, so adding it still moves an address down.
    return section != nullptr ? std::uint64_t(section->get_run_address_delta()) : 0;
}

}  // namespace ofs
