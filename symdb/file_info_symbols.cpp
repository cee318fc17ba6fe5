// Symbol tables, per-symbol attributes and source files. The sorted tables
// and the per-symbol reads are not built yet: every query answers as for a
// file without symbols, and a per-symbol query as for a symbol nothing holds.
// The additions go to the symbol manager.
#include "symdb/file_info_impl.h"

#include "symdb/symbol_manager.h"

namespace ofs {

namespace {
constexpr std::uint32_t k_no_position = 0xFFFFFFFFu;
constexpr std::uint64_t k_all_ones = ~std::uint64_t(0);
}  // namespace

std::uint32_t Cofs_file_info_impl::get_num_symbols() { return 0; }
ofs_sym Cofs_file_info_impl::get_sym(std::uint32_t) { return 0; }
std::uint32_t Cofs_file_info_impl::find_name_index_at_address(const char*, std::uint64_t) { return k_no_position; }
int Cofs_file_info_impl::find_name_index(const char*) { return -1; }
int Cofs_file_info_impl::find_name_index_str(Cofs_string) { return -1; }
int Cofs_file_info_impl::find_address_index(Debugger::Address) { return -1; }
ofs_sym Cofs_file_info_impl::get_sym_by_name_index(std::uint32_t) { return 0; }
Cofs_string Cofs_file_info_impl::get_sym_name(ofs_sym) { return Cofs_string(); }
Cofs_string Cofs_file_info_impl::get_name_at_address_index(std::uint32_t) { return Cofs_string(); }
Cofs_string Cofs_file_info_impl::get_sym_mangled_name(ofs_sym) { return Cofs_string(); }
std::uint64_t Cofs_file_info_impl::get_sym_type(ofs_sym) { return 0; }
std::uint32_t Cofs_file_info_impl::get_sym_section_number(ofs_sym) { return k_no_position; }
std::uint32_t Cofs_file_info_impl::get_section_number_at_address_index(std::uint32_t) { return k_no_position; }
std::uint32_t Cofs_file_info_impl::get_sym_class(ofs_sym) { return 0; }
std::uint32_t Cofs_file_info_impl::get_sym_class_at_address_index(std::uint32_t) { return 0; }
std::uint32_t Cofs_file_info_impl::get_sym_subclass(ofs_sym) { return 0; }
std::uint32_t Cofs_file_info_impl::get_num_sym_locations(ofs_sym) { return 0; }
Cofs_location* Cofs_file_info_impl::get_sym_location_at(ofs_sym, Debugger::Address) { return nullptr; }
Cofs_location* Cofs_file_info_impl::get_sym_location(ofs_sym, std::uint32_t) { return nullptr; }
bool Cofs_file_info_impl::get_sym_location_range(ofs_sym, std::uint32_t, Debugger::Address&, Debugger::Address&) {
    return false;
}
Debugger::Address Cofs_file_info_impl::get_sym_address(ofs_sym) { return k_all_ones; }
Debugger::Address Cofs_file_info_impl::get_address_at_address_index(std::uint32_t) { return k_all_ones; }
const char* Cofs_file_info_impl::get_sym_file_name(ofs_sym) { return ""; }
bool Cofs_file_info_impl::get_sym_file_and_dir(ofs_sym, const char*&, const char*&) { return false; }

std::uint32_t Cofs_file_info_impl::commit_sym(ofs_sym sym) {
    return symbol_manager ? symbol_manager->commit_symbol(sym) : k_no_position;
}

std::uint32_t Cofs_file_info_impl::get_num_functions() { return 0; }
ofs_sym Cofs_file_info_impl::get_function(int) { return 0; }
int Cofs_file_info_impl::find_function(const char*, ofs_sym&) { return -1; }
void Cofs_file_info_impl::find_function_by_mangled_name(const char*, ofs_sym& out) { out = 0; }

void Cofs_file_info_impl::set_sym_frame_location(ofs_sym sym, Cofs_location* location) {
    if (symbol_manager) symbol_manager->set_frame_location(sym, location);
}

Cofs_location* Cofs_file_info_impl::get_sym_frame_location(ofs_sym sym) {
    return symbol_manager ? symbol_manager->get_frame_location(sym) : nullptr;
}

std::uint32_t Cofs_file_info_impl::get_num_category_1_symbols() { return 0; }
ofs_sym Cofs_file_info_impl::get_category_1_symbol(int) { return 0; }
int Cofs_file_info_impl::find_category_1_symbol(const char*, ofs_sym&) { return -1; }
std::uint32_t Cofs_file_info_impl::get_num_category_2_symbols() { return 0; }
ofs_sym Cofs_file_info_impl::get_category_2_symbol(int) { return 0; }
int Cofs_file_info_impl::find_category_2_symbol(const char*, ofs_sym&) { return -1; }
ofs_sym Cofs_file_info_impl::get_sym_by_address_index(std::uint32_t) { return 0; }
std::uint32_t Cofs_file_info_impl::lower_bound_address_index(Debugger::Address) { return 0; }
int Cofs_file_info_impl::find_func_address_index(Debugger::Address, std::uint32_t) { return -1; }
int Cofs_file_info_impl::find_func_address_index_any(Debugger::Address address) {
    return find_func_address_index(address, k_no_position);
}
bool Cofs_file_info_impl::get_prev_address_index(std::uint32_t, std::uint32_t&) { return false; }
bool Cofs_file_info_impl::get_section_attr_4_at_address_index(std::uint32_t, std::uint32_t&) { return false; }
std::uint32_t Cofs_file_info_impl::get_num_source_files() { return 0; }
const char* Cofs_file_info_impl::get_source_file_name(int) { return nullptr; }
bool Cofs_file_info_impl::get_source_file_and_dir(int, const char*&, const char*&) { return false; }
std::uint32_t Cofs_file_info_impl::get_num_source_file_syms(int) { return 0; }
bool Cofs_file_info_impl::get_source_file_sym(int, int, ofs_sym&) { return false; }
bool Cofs_file_info_impl::enumerate_file_ranges(std::uint32_t, Cofs_file_range_listener&) { return false; }
std::uint32_t Cofs_file_info_impl::get_num_flagged_functions() { return 0; }
ofs_sym Cofs_file_info_impl::get_flagged_function(int) { return 0; }
bool Cofs_file_info_impl::get_sym_flag_a(ofs_sym) { return false; }
bool Cofs_file_info_impl::is_sym_counted(ofs_sym) { return false; }
void Cofs_file_info_impl::find_prefix_range(std::uint32_t, const char*, std::uint32_t& first, std::uint32_t& count) {
    first = 0;
    count = 0;
}
void Cofs_file_info_impl::get_table_entries(std::uint32_t, std::uint32_t, std::uint32_t, const char**) {}
void Cofs_file_info_impl::build_symbol_tables() {}
void Cofs_file_info_impl::find_file_range(const char*, std::uint32_t& first, std::uint32_t& end) {
    first = 0;
    end = 0;
}
int Cofs_file_info_impl::find_source_file_index(Debugger::Address) { return -1; }

void Cofs_file_info_impl::add_sym_address_range(ofs_sym sym, Debugger::Address low, Debugger::Address high) {
    if (symbol_manager) symbol_manager->add_extra_address_range(sym, low, high);
}

std::uint32_t Cofs_file_info_impl::get_num_address_entries() { return 0; }

}  // namespace ofs
