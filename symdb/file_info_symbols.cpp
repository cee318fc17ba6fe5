// Symbol tables, per-symbol attributes and source files: thin answers over
// the symbol manager's tables, each built on first use, and over the
// information of one symbol.
#include "symdb/file_info_impl.h"

#include "symdb/name_index.h"
#include "symdb/symbol_manager.h"

#include <ofs/lnno.h>
#include <ofs/location.h>
#include <ofs/section_info.h>
#include <ofs/target_reader.h>

#include <algorithm>
#include <cstring>

namespace ofs {

namespace {

constexpr std::uint32_t k_none = 0xFFFFFFFFu;
constexpr std::uint64_t k_all_ones = ~std::uint64_t(0);

const char* text(const char* s) { return s ? s : ""; }

ofs_sym handle_at(const std::vector<Cofs_symbol_record*>& v, int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= v.size()) return 0;
    return v[static_cast<std::size_t>(i)]->handle;
}

// The first containing range that is not the whole address space, else the
// whole-space range; -1 when none contains pc.
int location_range_at(const Cofs_symbol_info_wrapper& w, std::uint64_t pc) {
    int whole = -1;
    for (std::size_t i = 0; i < w.location_ranges.size(); ++i) {
        const Cofs_symbol_location_range& r = w.location_ranges[i];
        if (!(r.low <= pc && pc < r.high)) continue;
        if (r.low == 0 && r.high == k_all_ones) {
            if (whole < 0) whole = static_cast<int>(i);
            continue;
        }
        return static_cast<int>(i);
    }
    return whole;
}

// The source file of a symbol: its source file, or for a function without
// one its own file.
const Cofs_file_key& file_key_of(const Cofs_symbol_info_wrapper& w) {
    if (w.source_file.file.is_null() && w.source_file.directory.is_null() && w.symbol_class == 4) return w.own_file;
    return w.source_file;
}

}  // namespace

// The file info as the file-range enumeration needs it.
class Cofs_file_info_impl::FileInfo_for_symbol_manager final : public Cofs_symbol_manager::IFileInfo {
public:
    explicit FileInfo_for_symbol_manager(Cofs_file_info_impl* file_info) : file_info(file_info) {}
    bool has_no_load_sections() override { return file_info->get_num_load_sections() == 0; }
    Cofs_section_info* get_section(std::uint32_t index) override { return file_info->get_section(index); }
    virtual ~FileInfo_for_symbol_manager() = default;

private:
    Cofs_file_info_impl* file_info;
};

// ---- numbering and names ----------------------------------------------------------

std::uint32_t Cofs_file_info_impl::get_num_symbols() {
    Cofs_symbol_manager& m = *symbol_manager;
    if (m.excluded_section_count != 0) {
        m.build_name_index();
        return m.name_index_count;
    }
    return m.get_num_records();
}

ofs_sym Cofs_file_info_impl::get_sym(std::uint32_t i) { return symbol_manager->handle_at_name_slot(i); }

std::uint32_t Cofs_file_info_impl::commit_sym(ofs_sym sym) { return symbol_manager->commit_symbol(sym); }

ofs_sym Cofs_file_info_impl::get_sym_by_name_index(std::uint32_t position) {
    Cofs_symbol_manager& m = *symbol_manager;
    m.build_name_index();
    if (position >= m.name_index_count) return 0;
    const Cofs_symbol_record* r = m.record_at_index(m.name_index[position].index);
    return r ? r->handle : 0;
}

int Cofs_file_info_impl::find_name_index(const char* name) {
    Cofs_symbol_manager& m = *symbol_manager;
    m.build_name_index();
    if (m.name_index_count == 0) return -1;
    const char* wanted = text(name);
    const Cofs_name_index_entry* first = m.name_index.get();
    const Cofs_name_index_entry* last = first + m.name_index_count;
    const Cofs_name_index_entry* it = std::lower_bound(
        first, last, wanted, [](const Cofs_name_index_entry& e, const char* n) { return name_index_less(e.name, n); });
    if (it == last || std::strcmp(text(it->name), wanted) != 0) return -1;
    const std::uint32_t answer = m.excluded_section_count != 0 ? static_cast<std::uint32_t>(it - first) : it->index;
    return answer > 0x7FFFFFFFu ? -1 : static_cast<int>(answer);
}

int Cofs_file_info_impl::find_name_index_str(Cofs_string name) { return find_name_index(text(name.c_str())); }

std::uint32_t Cofs_file_info_impl::find_name_index_at_address(const char* name, std::uint64_t address) {
    return symbol_manager->find_name_index_at_address(name, address);
}

// ---- address map ------------------------------------------------------------------

std::uint32_t Cofs_file_info_impl::get_num_address_entries() {
    symbol_manager->build_address_map(true);
    return static_cast<std::uint32_t>(symbol_manager->address_map.size());
}

ofs_sym Cofs_file_info_impl::get_sym_by_address_index(std::uint32_t position) {
    const Cofs_symbol_record* r = symbol_manager->record_at_address_entry(position);
    return r ? r->handle : 0;
}

std::uint32_t Cofs_file_info_impl::lower_bound_address_index(Debugger::Address address) {
    Cofs_symbol_manager& m = *symbol_manager;
    m.build_address_map(true);
    const Cofs_address_entry key{address, address, nullptr, 0, 0};
    auto it = std::lower_bound(m.address_map.begin(), m.address_map.end(), key,
                               Cofs_symbol_manager::address_entry_less);
    return static_cast<std::uint32_t>(it - m.address_map.begin());
}

int Cofs_file_info_impl::find_address_index(Debugger::Address address) {
    Cofs_symbol_manager& m = *symbol_manager;
    const std::uint32_t p = lower_bound_address_index(address);
    if (p < m.address_map.size() && m.address_map[p].start == address)
        return static_cast<int>(m.address_map[p].index);
    if (p > 0 && m.address_map[p - 1].start == address) return static_cast<int>(m.address_map[p - 1].index);
    return -1;
}

int Cofs_file_info_impl::find_func_address_index(Debugger::Address address, std::uint32_t) {
    Cofs_symbol_manager& m = *symbol_manager;
    m.build_address_map(true);
    const std::uint32_t v = m.function_segments.find(address);
    return v == 0 ? -1 : static_cast<int>(v - 1);
}

int Cofs_file_info_impl::find_func_address_index_any(Debugger::Address address) {
    return find_func_address_index(address, k_none);
}

bool Cofs_file_info_impl::get_prev_address_index(std::uint32_t position, std::uint32_t& out) {
    Cofs_symbol_manager& m = *symbol_manager;
    m.build_address_map(true);
    if (position == 0 || position >= m.address_map.size()) return false;
    for (std::uint32_t p = position; p-- > 0;) {
        const Cofs_symbol_record* r = m.record_at_index(m.address_map[p].index);
        if (r != nullptr && get_section(r->section_number - 1) != nullptr) {
            out = p;
            return true;
        }
    }
    return false;
}

Cofs_string Cofs_file_info_impl::get_name_at_address_index(std::uint32_t position) {
    const Cofs_symbol_record* r = symbol_manager->record_at_address_entry(position);
    return r ? Cofs_string(r->name) : Cofs_string();
}

std::uint32_t Cofs_file_info_impl::get_section_number_at_address_index(std::uint32_t position) {
    const Cofs_symbol_record* r = symbol_manager->record_at_address_entry(position);
    return r ? r->section_number : k_none;
}

std::uint32_t Cofs_file_info_impl::get_sym_class_at_address_index(std::uint32_t position) {
    const Cofs_symbol_record* r = symbol_manager->record_at_address_entry(position);
    if (r == nullptr) return 0;
    if (r->flags & SYMREC_FUNCTION) return 4;
    if (r->flags & SYMREC_CLASS1) return 1;
    if (r->flags & SYMREC_CLASS5) return 5;
    if (r->flags & SYMREC_CLASS5_SUBCLASS3) return 2;
    return 6;
}

Debugger::Address Cofs_file_info_impl::get_address_at_address_index(std::uint32_t position) {
    const Cofs_symbol_record* r = symbol_manager->record_at_address_entry(position);
    return r ? r->start : k_all_ones;
}

bool Cofs_file_info_impl::get_section_attr_4_at_address_index(std::uint32_t position, std::uint32_t& out) {
    Cofs_section_info* section = symbol_manager->section_of_address_entry(position);
    if (section == nullptr) return false;
    out = section->get_attr_4();
    return true;
}

// ---- category vectors -------------------------------------------------------------

void Cofs_file_info_impl::build_symbol_tables() { symbol_manager->build_categories(); }

std::uint32_t Cofs_file_info_impl::get_num_functions() {
    symbol_manager->build_categories();
    return static_cast<std::uint32_t>(symbol_manager->functions.size());
}

ofs_sym Cofs_file_info_impl::get_function(int i) {
    symbol_manager->build_categories();
    return handle_at(symbol_manager->functions, i);
}

std::uint32_t Cofs_file_info_impl::get_num_category_1_symbols() {
    symbol_manager->build_categories();
    return static_cast<std::uint32_t>(symbol_manager->category_1.size());
}

ofs_sym Cofs_file_info_impl::get_category_1_symbol(int i) {
    symbol_manager->build_categories();
    return handle_at(symbol_manager->category_1, i);
}

std::uint32_t Cofs_file_info_impl::get_num_category_2_symbols() {
    symbol_manager->build_categories();
    return static_cast<std::uint32_t>(symbol_manager->category_2.size());
}

ofs_sym Cofs_file_info_impl::get_category_2_symbol(int i) {
    symbol_manager->build_categories();
    return handle_at(symbol_manager->category_2, i);
}

namespace {

int as_int(std::uint32_t position) { return position > 0x7FFFFFFFu ? -1 : static_cast<int>(position); }

}  // namespace

int Cofs_file_info_impl::find_function(const char* name, ofs_sym& out) {
    Cofs_symbol_manager& m = *symbol_manager;
    m.build_categories();
    bool ok = false;
    const char* demangled = name ? demangle(name, false, &ok) : nullptr;
    if (ok && demangled != nullptr && std::strcmp(demangled, name) != 0) {
        const std::uint32_t p = m.find_by_name_in_category(m.functions, demangled, name, out);
        if (p != k_none) return as_int(p);
    }
    return as_int(m.find_by_name_in_category(m.functions, name, nullptr, out));
}

void Cofs_file_info_impl::find_function_by_mangled_name(const char* name, ofs_sym& out) {
    out = 0;
    if (name == nullptr || *name == '\0') return;
    Cofs_symbol_manager& m = *symbol_manager;
    m.build_categories();
    const auto& v = m.functions_by_mangled_name;
    auto it = std::lower_bound(v.begin(), v.end(), name, [](const Cofs_symbol_record* r, const char* n) {
        return compare_ci_then_exact(r->mangled_name, n) < 0;
    });
    if (it != v.end() && std::strcmp(text((*it)->mangled_name), name) == 0) out = (*it)->handle;
}

namespace {

int find_other(Cofs_file_info_impl& fi, Cofs_symbol_manager& m, const std::vector<Cofs_symbol_record*>& v,
               const char* name, ofs_sym& out) {
    const std::uint32_t p = m.find_by_name_in_category(v, name, nullptr, out);
    if (p != k_none) return as_int(p);
    bool ok = false;
    const char* demangled = name ? fi.demangle(name, false, &ok) : nullptr;
    if (!ok || demangled == nullptr) return -1;
    return as_int(m.find_by_name_in_category(v, demangled, name, out));
}

}  // namespace

int Cofs_file_info_impl::find_category_1_symbol(const char* name, ofs_sym& out) {
    symbol_manager->build_categories();
    return find_other(*this, *symbol_manager, symbol_manager->category_1, name, out);
}

int Cofs_file_info_impl::find_category_2_symbol(const char* name, ofs_sym& out) {
    symbol_manager->build_categories();
    return find_other(*this, *symbol_manager, symbol_manager->category_2, name, out);
}

std::uint32_t Cofs_file_info_impl::get_num_flagged_functions() {
    symbol_manager->build_categories();
    return symbol_manager->flagged_function_count;
}

ofs_sym Cofs_file_info_impl::get_flagged_function(int i) {
    Cofs_symbol_manager& m = *symbol_manager;
    if (i < 0 || static_cast<std::uint32_t>(i) >= m.flagged_function_count) return 0;
    const auto& v = m.functions;
    if (i == m.flagged_cursor_ordinal && m.flagged_cursor_position < v.size()) return v[m.flagged_cursor_position]->handle;
    // Go on from the cursor when asked for a later one, else start over.
    std::size_t position = 0;
    std::int32_t ordinal = -1;
    if (i > m.flagged_cursor_ordinal && m.flagged_cursor_ordinal >= 0 && m.flagged_cursor_position < v.size()) {
        position = m.flagged_cursor_position + 1;
        ordinal = m.flagged_cursor_ordinal;
    }
    for (; position < v.size(); ++position) {
        if ((v[position]->flags & SYMREC_PRIORITY) == 0) continue;
        if (++ordinal == i) {
            m.flagged_cursor_ordinal = ordinal;
            m.flagged_cursor_position = static_cast<std::uint32_t>(position);
            return v[position]->handle;
        }
    }
    return 0;
}

void Cofs_file_info_impl::find_prefix_range(std::uint32_t category, const char* prefix, std::uint32_t& first,
                                            std::uint32_t& count) {
    symbol_manager->find_prefix_range(category, prefix, first, count);
}

void Cofs_file_info_impl::get_table_entries(std::uint32_t kind, std::uint32_t first, std::uint32_t count,
                                            const char** out) {
    if (out == nullptr) return;
    Cofs_symbol_manager& m = *symbol_manager;
    if (const std::vector<Cofs_symbol_record*>* v = m.category_vector(kind)) {
        m.get_names_of_range(*v, first, count, out);
        return;
    }
    if (kind < 3 || kind > 5) return;
    // Entries past the end of the table read as "".
    const auto& files = m.file_index_by_base_name;
    for (std::uint32_t j = 0; j < count; ++j) {
        const std::uint64_t at = std::uint64_t(first) + j;
        if (at >= files.size()) {
            out[j] = "";
            continue;
        }
        const Cofs_file_key& key = files[static_cast<std::size_t>(at)]->first;
        out[j] = kind == 3 ? file_base_name(key) : kind == 4 ? text(key.file.c_str()) : text(key.directory.c_str());
    }
}

// ---- source files -----------------------------------------------------------------

std::uint32_t Cofs_file_info_impl::get_num_source_files() {
    symbol_manager->build_categories();
    return static_cast<std::uint32_t>(symbol_manager->file_index_by_base_name.size());
}

namespace {

Cofs_symbol_manager::file_index_entry* file_entry(Cofs_symbol_manager& m, int i) {
    m.build_categories();
    if (i < 0 || static_cast<std::size_t>(i) >= m.file_index_by_base_name.size()) return nullptr;
    return m.file_index_by_base_name[static_cast<std::size_t>(i)];
}

}  // namespace

const char* Cofs_file_info_impl::get_source_file_name(int i) {
    Cofs_symbol_manager::file_index_entry* e = file_entry(*symbol_manager, i);
    return e ? remove_file_name_path(e->first.file) : nullptr;
}

bool Cofs_file_info_impl::get_source_file_and_dir(int i, const char*& file, const char*& dir) {
    Cofs_symbol_manager::file_index_entry* e = file_entry(*symbol_manager, i);
    if (e == nullptr) return false;
    file = e->first.file.c_str();
    dir = e->first.directory.c_str();
    return true;
}

std::uint32_t Cofs_file_info_impl::get_num_source_file_syms(int i) {
    Cofs_symbol_manager::file_index_entry* e = file_entry(*symbol_manager, i);
    return e ? static_cast<std::uint32_t>(e->second.size()) : 0;
}

bool Cofs_file_info_impl::get_source_file_sym(int i, int j, ofs_sym& out) {
    Cofs_symbol_manager::file_index_entry* e = file_entry(*symbol_manager, i);
    if (e == nullptr || j < 0 || static_cast<std::size_t>(j) >= e->second.size()) return false;
    out = e->second[static_cast<std::size_t>(j)];
    return true;
}

int Cofs_file_info_impl::find_source_file_index(Debugger::Address address) {
    Cofs_target_reader_interface* r = reader();
    Cofs_string file, directory;
    if (r == nullptr || !r->find_source_file(address, &file, &directory)) return -1;
    // The file index is built with the category vectors; a first query must
    // not find it empty.
    symbol_manager->build_categories();
    const auto& v = symbol_manager->file_index_by_base_name;
    for (std::size_t i = 0; i < v.size() && i <= 0x7FFFFFFFu; ++i)
        if (v[i]->first.file == file && v[i]->first.directory == directory) return static_cast<int>(i);
    return -1;
}

void Cofs_file_info_impl::find_file_range(const char* path, std::uint32_t& first, std::uint32_t& end) {
    symbol_manager->find_file_range(path, first, end);
}

bool Cofs_file_info_impl::enumerate_file_ranges(std::uint32_t file_index, Cofs_file_range_listener& listener) {
    FileInfo_for_symbol_manager adaptor(this);
    const std::int32_t i = file_index > 0x7FFFFFFFu ? -1 : static_cast<std::int32_t>(file_index);
    try {
        return symbol_manager->enumerate_file_ranges(i, adaptor, listener);
    } catch (...) {
        // From the reader or the host's listener; nothing may reach the host.
        return false;
    }
}

// ---- per-symbol attributes --------------------------------------------------------

Cofs_string Cofs_file_info_impl::get_sym_name(ofs_sym sym) {
    return Cofs_string(symbol_manager->symbol_info_of(sym)->name);
}

Cofs_string Cofs_file_info_impl::get_sym_mangled_name(ofs_sym sym) {
    return Cofs_string(symbol_manager->symbol_info_of(sym)->mangled_name);
}

std::uint64_t Cofs_file_info_impl::get_sym_type(ofs_sym sym) { return symbol_manager->symbol_info_of(sym)->type_id; }

std::uint32_t Cofs_file_info_impl::get_sym_section_number(ofs_sym sym) {
    return symbol_manager->symbol_info_of(sym)->section_number;
}

std::uint32_t Cofs_file_info_impl::get_sym_class(ofs_sym sym) {
    return symbol_manager->symbol_info_of(sym)->symbol_class;
}

std::uint32_t Cofs_file_info_impl::get_sym_subclass(ofs_sym sym) {
    return symbol_manager->symbol_info_of(sym)->subclass;
}

bool Cofs_file_info_impl::get_sym_flag_a(ofs_sym sym) { return symbol_manager->symbol_info_of(sym)->flag_a != 0; }

bool Cofs_file_info_impl::is_sym_counted(ofs_sym sym) { return symbol_manager->symbol_info_of(sym)->counted != 0; }

std::uint32_t Cofs_file_info_impl::get_num_sym_locations(ofs_sym sym) {
    return static_cast<std::uint32_t>(symbol_manager->symbol_info_of(sym)->location_ranges.size());
}

Cofs_location* Cofs_file_info_impl::get_sym_location(ofs_sym sym, std::uint32_t i) {
    const Cofs_symbol_info_wrapper* w = symbol_manager->symbol_info_of(sym);
    return i < w->location_ranges.size() ? w->location_ranges[i].location : nullptr;
}

bool Cofs_file_info_impl::get_sym_location_range(ofs_sym sym, std::uint32_t i, Debugger::Address& low,
                                                 Debugger::Address& high) {
    const Cofs_symbol_info_wrapper* w = symbol_manager->symbol_info_of(sym);
    if (i >= w->location_ranges.size()) return false;
    low = w->location_ranges[i].low;
    high = w->location_ranges[i].high;
    return true;
}

Cofs_location* Cofs_file_info_impl::get_sym_location_at(ofs_sym sym, Debugger::Address pc) {
    const Cofs_symbol_info_wrapper* w = symbol_manager->symbol_info_of(sym);
    const int i = location_range_at(*w, pc);
    return i < 0 ? nullptr : w->location_ranges[static_cast<std::size_t>(i)].location;
}

Debugger::Address Cofs_file_info_impl::get_sym_address(ofs_sym sym) {
    const Cofs_symbol_info_wrapper* w = symbol_manager->symbol_info_of(sym);
    std::uint64_t address = 0;
    return w->first_address(address) ? address : w->value;
}

const char* Cofs_file_info_impl::get_sym_file_name(ofs_sym sym) {
    const Cofs_symbol_info_wrapper* w = symbol_manager->symbol_info_of(sym);
    const Cofs_file_key& key = file_key_of(*w);
    return key.file.is_null() ? "" : remove_file_name_path(key.file);
}

bool Cofs_file_info_impl::get_sym_file_and_dir(ofs_sym sym, const char*& file, const char*& dir) {
    if (!symbol_manager->select_symbol_info(sym)) return false;
    const Cofs_symbol_info_wrapper* w = symbol_manager->symbol_info_of(sym);
    const Cofs_file_key& key = file_key_of(*w);
    file = key.file.c_str();
    dir = key.directory.c_str();
    return true;
}

// ---- per-symbol additions ---------------------------------------------------------

void Cofs_file_info_impl::add_sym_address_range(ofs_sym sym, Debugger::Address low, Debugger::Address high) {
    symbol_manager->add_extra_address_range(sym, low, high);
}

void Cofs_file_info_impl::set_sym_frame_location(ofs_sym sym, Cofs_location* location) {
    symbol_manager->set_frame_location(sym, location);
}

Cofs_location* Cofs_file_info_impl::get_sym_frame_location(ofs_sym sym) {
    return symbol_manager->get_frame_location(sym);
}

}  // namespace ofs
