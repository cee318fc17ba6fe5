// The building callbacks: a reader plug-in describes symbols and functions
// here, and the calls are written into the symbol database of the current
// read. Until that database exists, they change nothing.
#include "server/globals_impl.h"

namespace ofs {

void Cofs_globals_impl::add_symbol(ofs_sym, const Cofs_string&, const Cofs_string&, std::uint64_t, std::uint32_t,
                                   std::uint32_t, std::uint32_t, Cofs_location*, Debugger::Address,
                                   Debugger::Address, std::uint64_t, bool) {}
void Cofs_globals_impl::add_sym_location_range(Debugger::Address, Debugger::Address, Cofs_location*) {}
void Cofs_globals_impl::clear_sym_locations() {}
void Cofs_globals_impl::set_sym_source_file(const Cofs_string&, const Cofs_string&) {}
void Cofs_globals_impl::set_func_info(std::uint32_t, std::uint32_t, bool, bool, std::uint32_t, std::uint32_t,
                                      std::uint32_t, std::uint64_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void Cofs_globals_impl::set_func_address_entry(ofs_sym, std::uint64_t, std::uint64_t) {}
void Cofs_globals_impl::add_func_range(const Cofs_address_range*, std::uint64_t, std::uint32_t, Cofs_owned_object*,
                                       Cofs_owned_object*) {}
void Cofs_globals_impl::add_saved_register(Debugger::Address, Debugger::Address, std::uint64_t, Cofs_owned_object*) {}
void Cofs_globals_impl::clear_sym_own_file() {}
void Cofs_globals_impl::set_sym_own_file_name(const char*) {}
void Cofs_globals_impl::set_sym_own_file(const Cofs_string&, const Cofs_string&) {}
void Cofs_globals_impl::set_sym_file_value(std::uint32_t, const std::uint64_t&) {}
void Cofs_globals_impl::insert_func_entry_by_priority(ofs_sym, std::uint64_t, int) {}
void Cofs_globals_impl::set_file_info_pair(void*, void*, Cofs_frame_block_callback) {}
void Cofs_globals_impl::set_func_frame_block(const Cofs_frame_record&) {}
void Cofs_globals_impl::add_func_address_pair(ofs_sym, std::uint64_t, std::uint64_t) {}
void Cofs_globals_impl::add_func_address(ofs_sym, std::uint64_t) {}
void Cofs_globals_impl::add_branch(ofs_sym, std::uint64_t, const std::uint64_t&) {}
void Cofs_globals_impl::add_func_value(ofs_sym, std::uint64_t) {}
void Cofs_globals_impl::clear_sym_flag_a() {}
void Cofs_globals_impl::set_file_info_property(std::uint32_t) {}
void Cofs_globals_impl::mark_sym_counted() {}
std::uint32_t Cofs_globals_impl::get_marked_sym_count() { return record().marked_symbol_count; }
void Cofs_globals_impl::set_func_flag_a(ofs_sym) {}
void Cofs_globals_impl::set_func_flag_b(ofs_sym) {}
void Cofs_globals_impl::set_func_flag_c(ofs_sym) {}
void Cofs_globals_impl::add_func_list_value(ofs_sym, const std::uint64_t&) {}
bool Cofs_globals_impl::add_section_code_state(Debugger::Address, std::uint32_t, std::uint32_t) { return false; }
std::uint32_t Cofs_globals_impl::get_num_file_list_values() { return 0; }
std::uint64_t Cofs_globals_impl::get_file_list_value(std::uint32_t) { return 0; }
bool Cofs_globals_impl::add_file_list_value(std::uint64_t) { return false; }
bool Cofs_globals_impl::clear_file_list_values() { return false; }
std::uint32_t Cofs_globals_impl::get_num_func_ranges() { return 0; }
void Cofs_globals_impl::add_func_list_value_b(ofs_sym, std::uint64_t) {}
void Cofs_globals_impl::set_sym_flag_c() {}
bool Cofs_globals_impl::get_num_code_state_ranges(std::uint32_t&) { return false; }
bool Cofs_globals_impl::get_code_state_range(std::uint32_t, Debugger::Address&, Debugger::Address&, std::uint32_t&) {
    return false;
}

}  // namespace ofs
