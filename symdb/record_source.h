// The records of one symbol manager as its indexes read them: both bundles
// and the record at a global symbol index, what a commit keeps beside a
// record (a function's file facts, the extra ranges of a symbol), the
// section filter and the one rule by which a record's addresses follow its
// moved section. The manager owns it and changes it; the address map, the
// name index, the categories and the file index only read it.
#pragma once

#include <ofs/common_types.h>

#include "symdb/symbol_manager_host.h"
#include "symdb/symbol_store.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Logging {
class ILoggerContext;
}

namespace ofs {

class Cofs_section_info;
class Cofs_symbol_info_wrapper;
class Cofs_target_reader_interface;

// What a commit keeps for a function symbol.
struct Cofs_function_record {
    Cofs_file_key own_file;
    std::uint32_t file_table_index = 0xFFFFFFFFu;  // all ones: none
    std::uint64_t file_table_value = 0;
};

// The symbol information of a handle, as the manager selects it (asking the
// reader when its cache does not hold it). The name and file indexes ask for
// it at query time only, never while they build.
class Cofs_symbol_info_source {
public:
    // False when the reader could not load the handle.
    virtual bool select_symbol_info(std::uint64_t handle) = 0;
    // The handle's information, or the default information when nothing
    // holds it.
    virtual const Cofs_symbol_info_wrapper* symbol_info_of(std::uint64_t handle) = 0;

protected:
    ~Cofs_symbol_info_source() = default;
};

class Cofs_record_source {
public:
    static constexpr std::uint32_t k_none = 0xFFFFFFFFu;

    // A null host has no sections, no reader and no logger.
    Cofs_record_source(Cofs_symbol_manager_host* host, Cofs_symbol_info_source& symbols)
        : host(host), symbols(symbols) {}
    Cofs_record_source(const Cofs_record_source&) = delete;
    Cofs_record_source& operator=(const Cofs_record_source&) = delete;

    // --- records
    Cofs_symbol_bundle& first_bundle() { return m_first_bundle; }
    Cofs_symbol_bundle& second_bundle() { return m_second_bundle; }
    const Cofs_symbol_bundle& first_bundle() const { return m_first_bundle; }
    const Cofs_symbol_bundle& second_bundle() const { return m_second_bundle; }
    // Records by global symbol index: the first bundle's, then the second's.
    std::uint32_t size() const {
        const std::uint64_t n = m_first_bundle.get_count() + m_second_bundle.get_count();
        return n < k_none ? static_cast<std::uint32_t>(n) : k_none - 1;
    }
    Cofs_symbol_record* record_at(std::uint32_t index) const {
        const std::uint64_t first_count = m_first_bundle.get_count();
        return index < first_count ? m_first_bundle.record_at(index) : m_second_bundle.record_at(index - first_count);
    }
    // Through the handle indexes (filled by duplicate removal's rebuild).
    Cofs_symbol_record* find_record(std::uint64_t handle) const;

    // --- what a commit keeps beside the records
    // Null when the commit kept nothing for the handle.
    Cofs_function_record* function_record(std::uint64_t handle);
    const Cofs_function_record* function_record(std::uint64_t handle) const;
    // Keeps the function's record, replacing the one kept before.
    void keep_function_record(std::uint64_t handle, const Cofs_file_key& own_file, std::uint32_t file_table_index,
                              std::uint64_t file_table_value);
    void drop_function_record(std::uint64_t handle) {
        if (!m_function_records.empty()) m_function_records.erase(handle);
    }
    // Further address ranges of a symbol, in insertion order per symbol.
    void add_extra_range(std::uint64_t handle, std::uint64_t low, std::uint64_t high);
    void extra_ranges(std::uint64_t handle, std::vector<std::pair<std::uint64_t, std::uint64_t>>& out) const;
    // Visits the handle's extra ranges (low, high) in insertion order until
    // visit answers true; answers whether it did.
    template <class Visit>
    bool any_extra_range(std::uint64_t handle, Visit visit) const {
        auto range = m_extra_ranges.equal_range(handle);
        for (auto it = range.first; it != range.second; ++it)
            if (visit(it->second.first, it->second.second)) return true;
        return false;
    }
    void drop_extra_ranges(std::uint64_t handle) { m_extra_ranges.erase(handle); }

    // --- the section filter
    // The file's range rule of section numbers; false without a host.
    bool section_number_passes(std::uint32_t number) const {
        return host != nullptr && section_number_in_range(number, host->has_no_load_sections());
    }
    // The section a number that passes the rule names, null otherwise.
    Cofs_section_info* section_of_number(std::uint32_t number) const {
        return section_number_passes(number) ? host->get_section(number - 1) : nullptr;
    }
    // The section of number (1-based) without the range rule; null outside
    // the file's sections.
    Cofs_section_info* section_at(std::uint32_t number) const {
        return host != nullptr ? host->get_section(number - 1) : nullptr;
    }
    std::uint32_t excluded_section_count() const { return m_excluded_section_count; }
    void note_exclusion(bool excluded);
    // With the filter on (a section is excluded): the record's section is
    // excluded.
    bool is_filtered_out(const Cofs_symbol_record& record) const;

    // --- moved sections
    // Set once any section has moved: from then on record addresses follow
    // their section.
    std::uint8_t apply_section_delta() const { return m_apply_section_delta; }
    void note_relocation() { m_apply_section_delta = 1; }
    // What is added to the addresses of a record of the section number: the
    // section's run-address delta once sections have moved; 0 before, and 0
    // for a number that fails the range rule or names no section.
    std::uint64_t section_delta(std::uint32_t number) const;

    // --- the host's
    Cofs_target_reader_interface* reader() const { return host ? host->reader() : nullptr; }
    const Logging::ILoggerContext* logger_context() const { return host ? host->logger_context() : nullptr; }
    Cofs_symbol_info_source& symbol_info() const { return symbols; }

private:
    Cofs_symbol_manager_host* host;
    Cofs_symbol_info_source& symbols;
    Cofs_symbol_bundle m_first_bundle;
    Cofs_symbol_bundle m_second_bundle;
    std::unordered_map<std::uint64_t, Cofs_function_record> m_function_records;
    std::multimap<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> m_extra_ranges;
    std::uint32_t m_excluded_section_count = 0;
    std::uint8_t m_apply_section_delta = 0;
};

}  // namespace ofs
