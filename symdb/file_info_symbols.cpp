// Symbol tables, per-symbol attributes and source files: thin answers over
// the symbol manager's tables, each built on first use, and over the
// information of one symbol.
#include "symdb/file_info_impl.h"

#include "platform/boundary.h"
#include "symdb/symbol_manager.h"

#include <ofs/contract_numbers.h>
#include <ofs/lnno.h>
#include <ofs/location.h>
#include <ofs/section_info.h>
#include <ofs/target_reader.h>

#include <algorithm>
#include <cstring>

namespace ofs {

namespace {

// Stands for no position or index in the tables' answers. It is compared before a result is used,
// or turned into -1 by as_int.
constexpr std::uint32_t k_none = 0xFFFFFFFFu;
// Serves both as the upper end of a whole-space range and as the answer for an address that does
// not exist.
constexpr std::uint64_t k_all_ones = ~std::uint64_t(0);

// Turns a null string into an empty one, so that a lookup gets a real string.
const char* text(const char* s) { return s ? s : ""; }

// The first containing range that is not the whole address space, else the
// whole-space range; -1 when none contains pc.
int location_range_at(const Cofs_symbol_info_wrapper& w, std::uint64_t pc) {
    int whole = -1;
    for (std::size_t i = 0; i < w.location_ranges.size(); ++i) {
        const Cofs_symbol_location_range& r = w.location_ranges[i];
        // Ranges are half-open: low belongs to the range and high does not. An empty range, with
        // low equal to high, contains nothing.
        if (!(r.low <= pc && pc < r.high)) continue;
        if (r.low == 0 && r.high == k_all_ones) {
            // Kept only as a fallback, because a narrower range later in the list says more about
            // pc. With the whole space at index 0 and 0x100 to 0x200 at index 1, pc 0x150 gives 1
            // and pc 0x300 gives 0.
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
    if (w.source_file.file.is_null() && w.source_file.directory.is_null() &&
        w.symbol_class == OFS_SYMBOL_CLASS_FUNCTION)
        return w.own_file;
    return w.source_file;
}

}  // namespace

// ---- numbering and names ----------------------------------------------------------

namespace {

// Positions up to 0x7FFFFFFF pass unchanged. Anything larger, k_none included, becomes -1, which
// is how not found reaches the int results.
int as_int(std::uint32_t position) { return position > 0x7FFFFFFFu ? -1 : static_cast<int>(position); }

}  // namespace

std::uint32_t Cofs_file_info_impl::get_num_symbols() { return symbol_manager->num_name_slots(); }

ofs_sym Cofs_file_info_impl::get_sym(std::uint32_t i) { return symbol_manager->handle_at_name_slot(i); }

std::uint32_t Cofs_file_info_impl::commit_sym(ofs_sym sym) { return symbol_manager->commit_symbol(sym); }

// Goes from name position to symbol index to record to handle, and gives 0 when either lookup
// finds nothing.
ofs_sym Cofs_file_info_impl::get_sym_by_name_index(std::uint32_t position) {
    Cofs_symbol_manager& m = *symbol_manager;
    const std::uint32_t index = m.name_index().symbol_index_at(position);
    if (index == k_none) return 0;
    const Cofs_symbol_record* r = m.record_at_index(index);
    return r ? r->handle : 0;
}

int Cofs_file_info_impl::find_name_index(const char* name) {
    Cofs_symbol_manager& m = *symbol_manager;
    const std::uint32_t position = m.name_index().find(name);
    if (position == k_none) return -1;
    return as_int(m.records().excluded_section_count() != 0 ? position : m.name_index().symbol_index_at(position));
}

// A null string is looked up as an empty name.
int Cofs_file_info_impl::find_name_index_str(Cofs_string name) { return find_name_index(text(name.c_str())); }

std::uint32_t Cofs_file_info_impl::find_name_index_at_address(const char* name, std::uint64_t address) {
    return symbol_manager->name_index().find_at_address(name, address);
}

// ---- address map ------------------------------------------------------------------

std::uint32_t Cofs_file_info_impl::get_num_address_entries() { return symbol_manager->address_map().size(); }

ofs_sym Cofs_file_info_impl::get_sym_by_address_index(std::uint32_t position) {
    return symbol_manager->address_map().handle_at(position);
}

std::uint32_t Cofs_file_info_impl::lower_bound_address_index(Debugger::Address address) {
    return symbol_manager->address_map().lower_bound(address);
}

// Returns the symbol index stored in the matching entry, not the entry's position in the map. Only
// an entry that starts exactly at the address counts; an address in the middle of a symbol gives
// -1.
int Cofs_file_info_impl::find_address_index(Debugger::Address address) {
    Cofs_address_map& map = symbol_manager->address_map();
    const std::uint32_t p = map.lower_bound(address);
    if (const Cofs_address_entry* e = map.entry(p); e != nullptr && e->start == address)
        return static_cast<int>(e->index);
    // Also tries the entry just before the bound. Testing p > 0 first keeps p - 1 from wrapping at
    // the start of the map.
    if (const Cofs_address_entry* e = p > 0 ? map.entry(p - 1) : nullptr; e != nullptr && e->start == address)
        return static_cast<int>(e->index);
    return -1;
}

int Cofs_file_info_impl::find_func_address_index(Debugger::Address address, std::uint32_t) {
    const std::uint32_t p = symbol_manager->address_map().find_function_position(address);
    return p == Cofs_address_map::k_none ? -1 : static_cast<int>(p);
}

ofs_sym Cofs_file_info_impl::find_function_at(Debugger::Address address) {
    const Cofs_function_hit hit = symbol_manager->address_map().find_function(address);
    if (!hit.found() || hit.handle == 0) return 0;
    const ofs_sym nested = symbol_manager->find_nested_function(hit, address);
    return nested ? nested : hit.handle;
}

int Cofs_file_info_impl::find_func_address_index_any(Debugger::Address address) {
    return find_func_address_index(address, k_none);
}

// Steps back to the nearest earlier entry whose record exists and whose section can be found. On
// false, out is left as it was.
bool Cofs_file_info_impl::get_prev_address_index(std::uint32_t position, std::uint32_t& out) {
    Cofs_symbol_manager& m = *symbol_manager;
    Cofs_address_map& map = m.address_map();
    // Position 0 has nothing before it. Refusing positions past the end also ensures that every p
    // visited below lies within the map, as map.entry(p) is used without a null check.
    if (position == 0 || position >= map.size()) return false;
    // Tests before it decrements, so position 3 visits 2, 1 and 0 and the loop ends without the
    // unsigned counter wrapping into use.
    for (std::uint32_t p = position; p-- > 0;) {
        const Cofs_symbol_record* r = m.record_at_index(map.entry(p)->index);
        // Section numbers start at 1 and section indexes at 0. Number 0 wraps to the largest
        // index, for which get_section gives null, so such an entry is passed over.
        if (r != nullptr && get_section(r->section_number - 1) != nullptr) {
            out = p;
            return true;
        }
    }
    return false;
}

Cofs_string Cofs_file_info_impl::get_name_at_address_index(std::uint32_t position) {
    const Cofs_symbol_record* r = symbol_manager->address_map().record_at(position);
    return r ? Cofs_string(r->name) : Cofs_string();
}

// Without a record the answer is k_none and not 0, which a record itself could hold.
std::uint32_t Cofs_file_info_impl::get_section_number_at_address_index(std::uint32_t position) {
    const Cofs_symbol_record* r = symbol_manager->address_map().record_at(position);
    return r ? r->section_number : k_none;
}

std::uint32_t Cofs_file_info_impl::get_sym_class_at_address_index(std::uint32_t position) {
    const Cofs_symbol_record* r = symbol_manager->address_map().record_at(position);
    // 0 is kept for a position without a record; a record with none of the flags below gives 6.
    if (r == nullptr) return 0;
    // The order of the tests decides when a record has several flags: a function is reported as 4
    // whatever else is set, and SYMREC_CLASS1 comes before SYMREC_CLASS5.
    if (r->flags & SYMREC_FUNCTION) return 4;
    if (r->flags & SYMREC_CLASS1) return 1;
    if (r->flags & SYMREC_CLASS5) return 5;
    if (r->flags & SYMREC_CLASS5_SUBCLASS3) return 2;
    return 6;
}

Debugger::Address Cofs_file_info_impl::get_address_at_address_index(std::uint32_t position) {
    const Cofs_symbol_record* r = symbol_manager->address_map().record_at(position);
    // A symbol may start at address 0, so a missing record is reported as all ones instead.
    return r ? r->start : k_all_ones;
}

bool Cofs_file_info_impl::get_section_attr_4_at_address_index(std::uint32_t position, std::uint32_t& out) {
    Cofs_section_info* section = symbol_manager->address_map().section_at(position);
    if (section == nullptr) return false;
    out = section->get_attr_4();
    return true;
}

// ---- category tables ---------------------------------------------------------------

using Category = Cofs_symbol_categories::Category;

// Optional before find_function, find_category_1_symbol and find_category_2_symbol, since these
// start the build themselves.
void Cofs_file_info_impl::build_symbol_tables() { symbol_manager->categories().build(); }

std::uint32_t Cofs_file_info_impl::get_num_functions() {
    return symbol_manager->categories().size(Category::FUNCTIONS);
}

ofs_sym Cofs_file_info_impl::get_function(int i) {
    return symbol_manager->categories().handle_at(Category::FUNCTIONS, i);
}

std::uint32_t Cofs_file_info_impl::get_num_category_1_symbols() {
    return symbol_manager->categories().size(Category::CATEGORY_1);
}

ofs_sym Cofs_file_info_impl::get_category_1_symbol(int i) {
    return symbol_manager->categories().handle_at(Category::CATEGORY_1, i);
}

std::uint32_t Cofs_file_info_impl::get_num_category_2_symbols() {
    return symbol_manager->categories().size(Category::CATEGORY_2);
}

ofs_sym Cofs_file_info_impl::get_category_2_symbol(int i) {
    return symbol_manager->categories().handle_at(Category::CATEGORY_2, i);
}

// Looks up the demangled form first, with the given name as the mangled one, and only then the
// name as given; find_in_category does it the other way round. Returns the position in the
// function table, or -1.
int Cofs_file_info_impl::find_function(const char* name, ofs_sym& out) {
    Cofs_symbol_categories& tables = symbol_manager->categories();
    tables.build();
    bool ok = false;
    const char* demangled = name ? demangle(name, false, &ok) : nullptr;
    // A demangled form equal to the input tells nothing new, so the first lookup is skipped. ok
    // starts as false, so a null name skips it too and strcmp does not see null.
    if (ok && demangled != nullptr && std::strcmp(demangled, name) != 0) {
        const std::uint32_t p = tables.find(Category::FUNCTIONS, demangled, name, out);
        if (p != k_none) return as_int(p);
    }
    return as_int(tables.find(Category::FUNCTIONS, name, nullptr, out));
}

void Cofs_file_info_impl::find_function_by_mangled_name(const char* name, ofs_sym& out) {
    out = symbol_manager->categories().find_by_mangled_name(name);
}

// By the name as given, then by its demangled form with the given name as
// the mangled one.
int Cofs_file_info_impl::find_in_category(std::uint32_t category, const char* name, ofs_sym& out) {
    Cofs_symbol_categories& tables = symbol_manager->categories();
    tables.build();
    const std::uint32_t p = tables.find(category, name, nullptr, out);
    if (p != k_none) return as_int(p);
    bool ok = false;
    const char* demangled = name ? demangle(name, false, &ok) : nullptr;
    // Ends the search for a null name or one that does not demangle, after the plain lookup has
    // already failed.
    if (!ok || demangled == nullptr) return -1;
    return as_int(tables.find(category, demangled, name, out));
}

int Cofs_file_info_impl::find_category_1_symbol(const char* name, ofs_sym& out) {
    return find_in_category(Category::CATEGORY_1, name, out);
}

int Cofs_file_info_impl::find_category_2_symbol(const char* name, ofs_sym& out) {
    return find_in_category(Category::CATEGORY_2, name, out);
}

std::uint32_t Cofs_file_info_impl::get_num_flagged_functions() { return symbol_manager->categories().num_flagged(); }

ofs_sym Cofs_file_info_impl::get_flagged_function(int i) { return symbol_manager->categories().flagged(i); }

// Categories 0 to 2 are the symbol tables, 3 the source files by base name.
void Cofs_file_info_impl::find_prefix_range(std::uint32_t category, const char* prefix, std::uint32_t& first,
                                            std::uint32_t& count) {
    if (category == 3)
        symbol_manager->file_index().prefix_range(prefix, first, count);
    else
        symbol_manager->categories().prefix_range(category, prefix, first, count);
}

// Kinds 0 to 2 are the symbol tables' names; 3, 4 and 5 the source files'
// base names, file texts and directories.
void Cofs_file_info_impl::get_table_entries(std::uint32_t kind, std::uint32_t first, std::uint32_t count,
                                            const char** out) {
    // Any kind above 2 goes to the file index, which gets the kind number unchanged and not
    // counted from 0 again.
    if (kind <= 2)
        symbol_manager->categories().names(kind, first, count, out);
    else
        symbol_manager->file_index().names(kind, first, count, out);
}

// ---- source files -----------------------------------------------------------------

std::uint32_t Cofs_file_info_impl::get_num_source_files() { return symbol_manager->file_index().size(); }

const char* Cofs_file_info_impl::get_source_file_name(int i) {
    const Cofs_file_key* key = symbol_manager->file_index().file_at(i);
    // An index without a file gives null, whereas get_sym_file_name gives an empty string for a
    // symbol without one.
    return key ? remove_file_name_path(key->file) : nullptr;
}

bool Cofs_file_info_impl::get_source_file_and_dir(int i, const char*& file, const char*& dir) {
    const Cofs_file_key* key = symbol_manager->file_index().file_at(i);
    if (key == nullptr) return false;
    // Both pointers refer to the strings inside the key and are not copies, so they hold only as
    // long as that key keeps its strings. On failure neither output is written.
    file = key->file.c_str();
    dir = key->directory.c_str();
    return true;
}

std::uint32_t Cofs_file_info_impl::get_num_source_file_syms(int i) {
    const std::vector<std::uint64_t>* handles = symbol_manager->file_index().functions_of(i);
    // An index without a list and a list without functions both give 0.
    return handles ? static_cast<std::uint32_t>(handles->size()) : 0;
}

bool Cofs_file_info_impl::get_source_file_sym(int i, int j, ofs_sym& out) {
    const std::vector<std::uint64_t>* handles = symbol_manager->file_index().functions_of(i);
    // j is tested for a negative value before it is converted to unsigned for the comparison with
    // the size.
    if (handles == nullptr || j < 0 || static_cast<std::size_t>(j) >= handles->size()) return false;
    out = (*handles)[static_cast<std::size_t>(j)];
    return true;
}

// The target reader names the file and directory for the address, and the pair is then looked up
// in the file index. Returns -1 when there is no reader or it has no file for the address.
int Cofs_file_info_impl::find_source_file_index(Debugger::Address address) {
    Cofs_target_reader_interface* r = reader();
    Cofs_string file, directory;
    if (r == nullptr || !r->find_source_file(address, &file, &directory)) return -1;
    return symbol_manager->file_index().find(file, directory);
}

void Cofs_file_info_impl::find_file_range(const char* path, std::uint32_t& first, std::uint32_t& end) {
    symbol_manager->file_index().find_range(path, first, end);
}

bool Cofs_file_info_impl::enumerate_file_ranges(std::uint32_t file_index, Cofs_file_range_listener& listener) {
    const std::int32_t i = file_index > 0x7FFFFFFFu ? -1 : static_cast<std::int32_t>(file_index);
    // From the reader or the host's listener; nothing may reach the host.
    return at_boundary(logger_context(), "enumerate_file_ranges", false,
                       [&]() -> bool { return symbol_manager->file_index().enumerate_ranges(i, listener); });
}

// ---- per-symbol attributes --------------------------------------------------------

Cofs_string Cofs_file_info_impl::get_sym_name(ofs_sym sym) {
    // This getter and those below it use the result of symbol_info_of without a null check, so
    // they depend on it giving a wrapper for the handle passed in.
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
    // An index past the last range gives null, so callers can walk the locations until null only
    // if no range itself holds a null location; get_num_sym_locations gives the exact bound.
    return i < w->location_ranges.size() ? w->location_ranges[i].location : nullptr;
}

// high is the first address after the range, as location_range_at reads it. An index past the last
// range returns false and leaves both outputs alone.
bool Cofs_file_info_impl::get_sym_location_range(ofs_sym sym, std::uint32_t i, Debugger::Address& low,
                                                 Debugger::Address& high) {
    const Cofs_symbol_info_wrapper* w = symbol_manager->symbol_info_of(sym);
    if (i >= w->location_ranges.size()) return false;
    low = w->location_ranges[i].low;
    high = w->location_ranges[i].high;
    return true;
}

// Prefers a narrower range around pc to one that covers the whole address space, and gives null
// when no range contains pc.
Cofs_location* Cofs_file_info_impl::get_sym_location_at(ofs_sym sym, Debugger::Address pc) {
    const Cofs_symbol_info_wrapper* w = symbol_manager->symbol_info_of(sym);
    const int i = location_range_at(*w, pc);
    return i < 0 ? nullptr : w->location_ranges[static_cast<std::size_t>(i)].location;
}

Debugger::Address Cofs_file_info_impl::get_sym_address(ofs_sym sym) {
    const Cofs_symbol_info_wrapper* w = symbol_manager->symbol_info_of(sym);
    std::uint64_t address = 0;
    // The value field answers only for a symbol for which first_address finds no address. Such a
    // result need not be an address at all.
    return w->first_address(address) ? address : w->value;
}

const char* Cofs_file_info_impl::get_sym_file_name(ofs_sym sym) {
    const Cofs_symbol_info_wrapper* w = symbol_manager->symbol_info_of(sym);
    const Cofs_file_key& key = file_key_of(*w);
    // Tested before the path is removed, so a symbol without a file gives an empty string and not
    // null.
    return key.file.is_null() ? "" : remove_file_name_path(key.file);
}

bool Cofs_file_info_impl::get_sym_file_and_dir(ofs_sym sym, const char*& file, const char*& dir) {
    // A handle that cannot be selected is refused before either output is written.
    // get_sym_file_name has no such check, so this is the method that tells a bad handle from a
    // symbol without a file.
    if (!symbol_manager->select_symbol_info(sym)) return false;
    const Cofs_symbol_info_wrapper* w = symbol_manager->symbol_info_of(sym);
    const Cofs_file_key& key = file_key_of(*w);
    // As in get_source_file_and_dir, the pointers refer to the key's own strings. Here the key
    // belongs to the symbol's wrapper, so they are tied to its lifetime.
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
