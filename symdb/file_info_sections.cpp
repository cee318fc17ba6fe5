// Sections, their placement and the code-state ranges.
#include "symdb/file_info_impl.h"

#include "platform/boundary.h"
#include "platform/log.h"
#include "symdb/symbol_manager.h"
#include "symdb/symbol_manager_host.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include <ofs/contract_numbers.h>

namespace ofs {

namespace {

// A null name and an empty one both count as no name. include_section and exclude_section refuse
// such sections with -1.
bool has_name(Cofs_section_info* section) {
    const char* name = section->get_name();
    return name && *name;
}

}  // namespace

std::uint32_t Cofs_file_info_impl::get_num_sections() { return static_cast<std::uint32_t>(sections.size()); }

// Takes a zero-based index and answers null past the end, so callers may pass an unchecked index.
// One that computes number - 1 from section number 0 wraps to the largest index and also gets
// null.
Cofs_section_info* Cofs_file_info_impl::get_section(std::uint32_t index) {
    return index < sections.size() ? sections.get(index) : nullptr;
}

Cofs_section_info* Cofs_file_info_impl::get_section_by_name(const char* name) {
    if (!name) return nullptr;
    int index = sections.find_section_index(name);
    return index < 0 ? nullptr : sections.get(static_cast<std::uint32_t>(index));
}

int Cofs_file_info_impl::get_section_index(const char* name) { return name ? sections.find_section_index(name) : -1; }

std::uint32_t Cofs_file_info_impl::get_num_load_sections() { return static_cast<std::uint32_t>(load_sections.size()); }

Cofs_section_info* Cofs_file_info_impl::get_load_section(std::uint32_t index) {
    return index < load_sections.size() ? load_sections.get(index) : nullptr;
}

int Cofs_file_info_impl::get_load_section_index(const char* name) {
    return name ? load_sections.find_section_index(name) : -1;
}

// Scans in list order and stops at the first match, so of several LOAD sections with the same load
// address only the first can be found. The result is an index into load_sections, not into
// sections.
int Cofs_file_info_impl::find_load_section_index(Debugger::Address load_address) {
    for (std::uint32_t i = 0; i < load_sections.size(); ++i) {
        Cofs_section_info* section = load_sections.get(i);
        if (section && section->get_load_address() == load_address) return static_cast<int>(i);
    }
    return -1;
}

bool Cofs_file_info_impl::is_valid_section_number(int number) {
    return number >= 1 && section_number_in_range(static_cast<std::uint32_t>(number), load_sections.size() == 0);
}

// Ownership goes by pointer, not by name or content. Both lists share this one set, so a section
// already in one list is refused by the other.
bool Cofs_file_info_impl::owns_section(const Cofs_section_info* section) const {
    return section && owned_sections.count(section) != 0;
}

// Dereferences the section without a check; both callers have ruled out null before they get here.
void Cofs_file_info_impl::log_section(const char* prefix, Cofs_section_info* section) {
    const Logging::ILoggerContext* context = logger_context();
    std::uint32_t size = static_cast<std::uint32_t>(section->get_size());
    std::uint32_t offset = static_cast<std::uint32_t>(section->get_file_offset());
    OFS_LOG(context, 0u, "%s added:  name: %s", prefix, section_name_of(section));
    OFS_LOG(context, 0u, "  size in bytes: %lu, or 0x%lx", static_cast<unsigned long>(size),
            static_cast<unsigned long>(size));
    OFS_LOG(context, 0u, "  load location: 0x%llx", static_cast<unsigned long long>(section->get_load_address()));
    OFS_LOG(context, 0u, "  run location: 0x%llx", static_cast<unsigned long long>(section->get_run_address()));
    OFS_LOG(context, 0u, "  memory page: %d", section->get_memory_page());
    OFS_LOG(context, 0u, "  offset in file: %lu or 0x%lx", static_cast<unsigned long>(offset),
            static_cast<unsigned long>(offset));
}

// A section is owned by at most one list, once: adding it again would have it
// deleted twice.
int Cofs_file_info_impl::add_section(Cofs_section_info* section) {
    if (!section || owns_section(section)) return -1;
    return at_boundary(logger_context(), "add_section", int(-1), [&]() -> int {
        log_section("OFS Section", section);
        std::uint32_t index = static_cast<std::uint32_t>(sections.size());
        // Marked owned first: should the list fail to grow, the section is
        // lost rather than deleted twice.
        owned_sections.insert(section);
        sections.add(section);
        section->set_index(index);
        std::uint64_t limit = 0;
        if (host && host->section_size_limit(sections.size(), limit) && section->get_size() > limit)
            section->set_size(limit);
        if (section->is_loaded() && section->get_size() != 0 && section->get_attr_0() != 1 &&
            section->get_memory_page() >= 0 && section->get_run_address() == 0)
            loaded_section_at_zero = 1;
        return static_cast<int>(index);
    });
}

int Cofs_file_info_impl::add_load_section(Cofs_section_info* section) {
    if (!section || owns_section(section)) return -1;
    return at_boundary(logger_context(), "add_load_section", int(-1), [&]() -> int {
        log_section("OFS LOAD Section", section);
        std::uint32_t index = static_cast<std::uint32_t>(load_sections.size());
        owned_sections.insert(section);
        load_sections.add(section);
        section->set_index(index);
        demangler.set_ia64_mode(true);
        return static_cast<int>(index);
    });
}

// Reports what add_section noted along the way; the sections are not scanned again.
bool Cofs_file_info_impl::has_loaded_section_at_zero() { return loaded_section_at_zero != 0; }

bool Cofs_file_info_impl::is_loadable_address(Debugger::Address address) {
    // As soon as there is a LOAD section only that list is consulted, and the ordinary sections no
    // longer count. A section at 0x1000 with size 0x100 covers 0x1000 to 0x10FF, and one of size 0
    // covers nothing.
    const Cofs_symbol_sections& list = load_sections.size() != 0 ? load_sections : sections;
    for (std::uint32_t i = 0; i < list.size(); ++i) {
        Cofs_section_info* section = list.get(i);
        if (!section || !section->is_loadable()) continue;
        std::uint64_t low = section->get_load_address();
        // address - low < size holds exactly for low <= address < low + size,
        // also where low + size would wrap.
        if (address >= low && address - low < section->get_size()) return true;
    }
    return false;
}

// Returns true only when the state really changes. The include, exclude and place methods combine
// these answers to report whether they had any effect.
bool Cofs_file_info_impl::set_section_excluded(bool excluded, std::uint32_t index) {
    // The cast gives null both for an index out of range and for a section that is not a
    // Cofs_section_info_impl, so one test covers both.
    Cofs_section_info_impl* section = dynamic_cast<Cofs_section_info_impl*>(get_section(index));
    if (!section || section->is_excluded() == excluded) return false;
    section->set_excluded(excluded);
    // Reached only on a real change, so asking twice for the same state does not notify the
    // manager twice.
    if (symbol_manager) symbol_manager->note_section_exclusion(excluded);
    return true;
}

// Every move of a section in this code goes through here, so that the ranges are marked stale and
// the symbol manager is told. Returns false when the index is invalid or the address is already
// the one asked for.
bool Cofs_file_info_impl::set_section_run_address(Debugger::Address address, std::uint32_t index) {
    Cofs_section_info* section = get_section(index);
    if (!section || section->get_run_address() == address) return false;
    section->set_run_address(address);
    // The ranges are not rebuilt now but at the next query, so moving many sections in a row costs
    // one rebuild.
    code_states_stale = 1;
    if (symbol_manager) symbol_manager->note_section_relocation();
    return true;
}

// The indexes a pattern selects; false when it selects none (or the list of
// them could not be made).
bool Cofs_file_info_impl::select_sections(const char* pattern, std::vector<unsigned>& indexes) {
    if (!at_boundary(logger_context(), "select_sections", [&] { sections.find_section_indexes(pattern, indexes); }))
        indexes.clear();
    return !indexes.empty();
}

// Returns -1 for a null pattern or no match, 1 when at least one section changed and 0 when all
// were already as asked. Each matching code section gets code_base itself and each matching data
// section data_base itself, with no offset between them.
int Cofs_file_info_impl::include_sections_by_name(const char* pattern, Debugger::Address code_base,
                                                  Debugger::Address data_base) {
    if (!pattern) return -1;
    std::vector<unsigned> indexes;
    if (!select_sections(pattern, indexes)) return -1;
    bool changed = false;
    for (unsigned index : indexes) {
        Cofs_section_info* section = get_section(index);
        if (!section) continue;
        // The |= operator does not short-circuit, so the address is set below even when the
        // exclusion has already counted as a change.
        changed |= set_section_excluded(false, index);
        if (section->is_code())
            changed |= set_section_run_address(code_base, index);
        else if (section->is_data())
            changed |= set_section_run_address(data_base, index);
    }
    return changed ? 1 : 0;
}

// The single-section form, with the same return values as include_sections_by_name. A section that
// is neither code nor data is only included again and keeps its run address.
int Cofs_file_info_impl::include_section(std::uint32_t index, Debugger::Address code_base,
                                         Debugger::Address data_base) {
    Cofs_section_info* section = get_section(index);
    if (!section || !has_name(section)) return -1;
    bool changed = set_section_excluded(false, index);
    if (section->is_code())
        changed |= set_section_run_address(code_base, index);
    else if (section->is_data())
        changed |= set_section_run_address(data_base, index);
    return changed ? 1 : 0;
}

// Here 0 means that something changed and 1 that all matching sections were already excluded, the
// reverse of the include methods. A null pattern or no match gives -1.
int Cofs_file_info_impl::exclude_sections_by_name(const char* pattern) {
    if (!pattern) return -1;
    std::vector<unsigned> indexes;
    if (!select_sections(pattern, indexes)) return -1;
    bool changed = false;
    for (unsigned index : indexes) changed |= set_section_excluded(true, index);
    return changed ? 0 : 1;
}

// Uses the same return values as exclude_sections_by_name: 0 for a change, 1 for none, -1 for a
// missing or unnamed section.
int Cofs_file_info_impl::exclude_section(std::uint32_t index) {
    Cofs_section_info* section = get_section(index);
    if (!section || !has_name(section)) return -1;
    return set_section_excluded(true, index) ? 0 : 1;
}

// Includes and moves the ordinary sections whose load address lies in the LOAD section's span,
// keeping their distance from its start. With a load address of 0x4000, a size of 0x200 and
// run_base 0x20000000, a section loaded at 0x4080 runs at 0x20000080. Returns -1 when no section
// starts in the span, else 1 or 0 for changed or not.
int Cofs_file_info_impl::place_sections_of(Cofs_section_info* load_section, Debugger::Address run_base) {
    std::uint64_t low = load_section->get_load_address();
    std::uint64_t span = load_section->get_size();
    // A linked section lengthens the span by its size: 0x200 plus a linked 0x100 makes 0x300. Its
    // own load address is not looked at.
    if (Cofs_section_info* linked = load_section->get_linked_section()) {
        // Sizes come from the file: a sum that wraps reaches the top instead.
        std::uint64_t more = linked->get_size();
        span = span > ~std::uint64_t(0) - more ? ~std::uint64_t(0) : span + more;
    }
    bool any = false;
    bool changed = false;
    for (std::uint32_t i = 0; i < sections.size(); ++i) {
        Cofs_section_info* section = sections.get(i);
        if (!section) continue;
        std::uint64_t address = section->get_load_address();
        // The first test keeps the unsigned subtraction from wrapping. Only the start of a section
        // is tested, so one that starts inside the span and runs past its end is moved too.
        if (address < low || address - low >= span) continue;
        any = true;
        changed |= set_section_excluded(false, i);
        changed |= set_section_run_address(run_base + (address - low), i);
    }
    if (!any) return -1;
    return changed ? 1 : 0;
}

int Cofs_file_info_impl::place_load_section(std::uint32_t index, Debugger::Address run_base) {
    Cofs_section_info* section = get_load_section(index);
    if (!section) return -1;
    // Tested before the size, so an empty padding section gives 0, nothing to do, and not the -1
    // of other empty sections.
    if (section->is_padding()) return 0;
    if (section->get_size() == 0) return -1;
    return place_sections_of(section, run_base);
}

// Only the first LOAD section with this load address is considered. If it is empty the answer is
// -1, even when a later one shares the address.
int Cofs_file_info_impl::place_load_section_by_address(Debugger::Address load_address, Debugger::Address run_base) {
    int index = find_load_section_index(load_address);
    if (index < 0) return -1;
    Cofs_section_info* section = get_load_section(static_cast<std::uint32_t>(index));
    if (!section || section->get_size() == 0) return -1;
    return place_sections_of(section, run_base);
}

// Shifts all code sections by one delta and all data sections by another, so distances within each
// group are kept. For code run at 0x1000 and 0x1400 and code_base 0x8000, relative mode uses delta
// 0x7000 and gives 0x8000 and 0x8400; otherwise the base itself is added, giving 0x9000 and
// 0x9400.
Debugger::Address Cofs_file_info_impl::relocate_sections(bool relative_to_lowest, Debugger::Address code_base,
                                                         Debugger::Address data_base, std::uint32_t code_page,
                                                         std::uint32_t data_page) {
    std::uint64_t code_delta = relative_to_lowest ? 0 : std::uint64_t(code_base);
    std::uint64_t data_delta = relative_to_lowest ? 0 : std::uint64_t(data_base);
    bool any_code = false;
    bool any_data = false;
    std::uint64_t lowest_code = ~std::uint64_t(0);
    std::uint64_t lowest_data = ~std::uint64_t(0);
    // The lowest addresses must be known before any section moves, hence a pass of its own.
    for (std::uint32_t i = 0; i < sections.size(); ++i) {
        Cofs_section_info* section = sections.get(i);
        if (!section) continue;
        if (section->is_code()) {
            any_code = true;
            lowest_code = std::min<std::uint64_t>(lowest_code, section->get_run_address());
        } else if (section->is_data()) {
            any_data = true;
            lowest_data = std::min<std::uint64_t>(lowest_data, section->get_run_address());
        }
    }
    if (relative_to_lowest) {
        // When the base lies below the lowest address the unsigned difference wraps, and adding it
        // wraps back: base 0x1000 and lowest 0x3000 still bring the lowest section to 0x1000.
        if (any_code) code_delta = code_base - lowest_code;
        if (any_data) data_delta = data_base - lowest_data;
    }
    if (!any_code && !any_data) return code_delta;
    for (std::uint32_t i = 0; i < sections.size(); ++i) {
        Cofs_section_info* section = sections.get(i);
        if (!section) continue;
        if (section->is_code()) {
            // The page is set even when the delta is 0 and the address therefore does not change.
            section->set_memory_page(static_cast<int>(code_page));
            set_section_run_address(section->get_run_address() + code_delta, i);
        } else if (section->is_data()) {
            section->set_memory_page(static_cast<int>(data_page));
            set_section_run_address(section->get_run_address() + data_delta, i);
        }
    }
    // Only the code delta is reported. In relative mode it is 0 when there are data sections but
    // no code.
    return code_delta;
}

// Like the five other legacy forms below, ignores its first argument and passes on the result of
// the current method unchanged.
int Cofs_file_info_impl::exclude_sections_by_name_legacy(std::uint32_t, const char* pattern) {
    return exclude_sections_by_name(pattern);
}

int Cofs_file_info_impl::include_sections_by_name_legacy(std::uint32_t, const char* pattern,
                                                         Debugger::Address code_base, Debugger::Address data_base) {
    return include_sections_by_name(pattern, code_base, data_base);
}

int Cofs_file_info_impl::place_load_section_by_address_legacy(std::uint32_t, Debugger::Address load_address,
                                                              Debugger::Address run_base) {
    return place_load_section_by_address(load_address, run_base);
}

int Cofs_file_info_impl::place_load_section_legacy(std::uint32_t, std::uint32_t index, Debugger::Address run_base) {
    return place_load_section(index, run_base);
}

int Cofs_file_info_impl::include_section_legacy(std::uint32_t, std::uint32_t index, Debugger::Address code_base,
                                                Debugger::Address data_base) {
    return include_section(index, code_base, data_base);
}

int Cofs_file_info_impl::exclude_section_legacy(std::uint32_t, std::uint32_t index) { return exclude_section(index); }

// Each section's own entries are sorted and thinned on their own; only then
// are all sections' entries put in one order. Two entries that start at the
// same address would give a range that ends before it starts, so of entries
// with equal starts only the first (the lowest section index) is kept.
void Cofs_file_info_impl::build_code_state_ranges() {
    code_state_entries.clear();
    for (std::uint32_t i = 0; i < sections.size(); ++i) {
        Cofs_section_info_impl* section = dynamic_cast<Cofs_section_info_impl*>(sections.get(i));
        if (!section) continue;
        std::size_t first = code_state_entries.size();
        for (const auto& entry : section->get_code_states())
            code_state_entries.push_back(Code_state_entry{entry.start, entry.state});
        auto run_begin = code_state_entries.begin() + static_cast<std::ptrdiff_t>(first);
        std::stable_sort(run_begin, code_state_entries.end(),
                         [](const Code_state_entry& a, const Code_state_entry& b) { return a.start < b.start; });
        auto kept_end = std::unique(
            run_begin, code_state_entries.end(),
            [](const Code_state_entry& kept, const Code_state_entry& next) { return kept.state == next.state; });
        code_state_entries.erase(kept_end, code_state_entries.end());
    }
    code_states_stale = 0;
    if (target_magic != OFS_TARGET_151) default_code_state = file_flag3 ? 3 : 4;
    std::stable_sort(code_state_entries.begin(), code_state_entries.end(),
                     [](const Code_state_entry& a, const Code_state_entry& b) { return a.start < b.start; });
    auto kept_end = std::unique(
        code_state_entries.begin(), code_state_entries.end(),
        [](const Code_state_entry& kept, const Code_state_entry& next) { return kept.start == next.start; });
    code_state_entries.erase(kept_end, code_state_entries.end());
}

bool Cofs_file_info_impl::code_states_answered() {
    if (target_magic != OFS_TARGET_151 && target_magic != OFS_TARGET_161) return false;
    if (code_states_stale &&
        !at_boundary(logger_context(), "build_code_state_ranges", [&] { build_code_state_ranges(); })) {
        code_state_entries.clear();
        return false;
    }
    return true;
}

bool Cofs_file_info_impl::get_num_code_state_ranges(std::uint32_t& count) {
    if (!code_states_answered()) return false;
    std::size_t n = code_state_entries.size();
    // The ranges cover the address space from 0, so a first entry above 0 needs an extra range
    // before it. No entries give 1 range, entries at 0x100 and 0x200 give 3, and entries at 0 and
    // 0x200 give 2.
    count = static_cast<std::uint32_t>(n != 0 && code_state_entries[0].start == 0 ? n : n + 1);
    return true;
}

// Both ends are inclusive. With entries at 0x100 and 0x200, range 0 is 0 to 0xFF in the default
// state, range 1 is 0x100 to 0x1FF, range 2 runs from 0x200 to the top address, and index 3
// returns false.
bool Cofs_file_info_impl::get_code_state_range(std::uint32_t i, Debugger::Address& start, Debugger::Address& end,
                                               std::uint32_t& state) {
    if (!code_states_answered()) return false;
    const std::size_t n = code_state_entries.size();
    if (n == 0) {
        if (i != 0) return false;
        start = 0;
        end = ~std::uint64_t(0);
        state = default_code_state;
        return true;
    }
    const bool leading_range = code_state_entries[0].start != 0;
    if (leading_range && i == 0) {
        start = 0;
        end = code_state_entries[0].start - 1;
        state = default_code_state;
        return true;
    }
    // The leading range has no entry of its own, so with one present range 1 is entry 0. Index 0
    // was answered above, which keeps the subtraction from wrapping.
    const std::size_t k = leading_range ? std::size_t(i) - 1 : std::size_t(i);
    if (k >= n) return false;
    start = code_state_entries[k].start;
    // Relies on the build leaving starts strictly ascending; the next start is then at least one
    // higher and the range is never empty.
    end = k + 1 < n ? code_state_entries[k + 1].start - 1 : ~std::uint64_t(0);
    state = code_state_entries[k].state;
    return true;
}

bool Cofs_file_info_impl::get_code_state_at(Debugger::Address address, Debugger::Address& start, std::uint32_t& state) {
    if (!code_states_answered()) return false;
    // Finds the first entry that starts after the address, so the one before it holds the answer.
    // With entries at 0x100 and 0x200, address 0x1FF gives start 0x100 and 0x200 gives 0x200.
    auto after = std::upper_bound(code_state_entries.begin(), code_state_entries.end(), std::uint64_t(address),
                                  [](std::uint64_t a, const Code_state_entry& e) { return a < e.start; });
    // No entry starts at or below the address. The state reported here is 0, not
    // default_code_state.
    if (after == code_state_entries.begin()) {
        start = 0;
        state = 0;
    } else {
        start = (after - 1)->start;
        state = (after - 1)->state;
    }
    return true;
}

}  // namespace ofs
