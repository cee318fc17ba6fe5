// Function-information queries. Not built yet: every symbol answers the
// values of the process-wide default function information, and the queries
// that ask the reader answer as for a symbol without function information.
#include "symdb/file_info_impl.h"

namespace ofs {

namespace {
constexpr std::uint32_t k_unset_u32 = 0xFFFFFFFFu;
constexpr std::uint64_t k_all_ones = ~std::uint64_t(0);
}  // namespace

std::uint32_t Cofs_file_info_impl::get_num_func_address_entries(ofs_sym) { return 0; }
std::uint64_t Cofs_file_info_impl::get_func_address_entry(ofs_sym, std::uint32_t) { return 0; }
std::uint32_t Cofs_file_info_impl::get_func_attr1(ofs_sym) { return 0; }
std::uint32_t Cofs_file_info_impl::get_func_attr2(ofs_sym) { return 0; }
bool Cofs_file_info_impl::get_func_stored_u32_pair(ofs_sym, std::uint32_t&, std::uint32_t&) { return false; }
bool Cofs_file_info_impl::get_func_default_attrs_flag(ofs_sym) { return false; }
bool Cofs_file_info_impl::get_func_mode_flag(ofs_sym) { return false; }
std::uint64_t Cofs_file_info_impl::get_func_range_value_at(ofs_sym, Debugger::Address) { return k_all_ones; }
std::uint64_t Cofs_file_info_impl::get_func_frame_register(ofs_sym) { return 0; }
Cofs_owned_object* Cofs_file_info_impl::get_func_range_first_object_at(ofs_sym, Debugger::Address) { return nullptr; }
Cofs_owned_object* Cofs_file_info_impl::get_func_range_second_object_at(ofs_sym, Debugger::Address) { return nullptr; }
std::uint32_t Cofs_file_info_impl::get_num_func_ranges(ofs_sym) { return 0; }
IFunctionRange* Cofs_file_info_impl::get_func_range(ofs_sym, std::uint32_t) { return nullptr; }
std::uint32_t Cofs_file_info_impl::get_num_saved_registers(ofs_sym) { return 0; }
bool Cofs_file_info_impl::get_saved_register(ofs_sym, std::uint32_t, std::uint64_t&, std::uint64_t&, std::uint64_t&,
                                             Cofs_owned_object*&) {
    return false;
}
bool Cofs_file_info_impl::find_saved_register(ofs_sym, Debugger::Address, std::uint64_t, Cofs_owned_object*&) {
    return false;
}
std::uint64_t Cofs_file_info_impl::get_func_value_a(ofs_sym) { return 0; }
bool Cofs_file_info_impl::get_func_details(ofs_sym, std::uint32_t, std::uint64_t, Debugger::Address*, std::uint64_t*,
                                           std::uint64_t*, std::uint64_t*) {
    return false;
}
std::uint64_t Cofs_file_info_impl::get_func_value_b(ofs_sym) { return 0; }
std::uint64_t Cofs_file_info_impl::get_func_details_b(ofs_sym, std::uint64_t, std::uint64_t, std::uint64_t) {
    return 0;
}
bool Cofs_file_info_impl::get_func_u32_pair(ofs_sym, std::uint32_t&, std::uint32_t&) { return false; }
std::uint32_t Cofs_file_info_impl::get_num_func_priority_entries(ofs_sym) { return 0; }
std::uint64_t Cofs_file_info_impl::get_func_priority_entry(ofs_sym, std::uint32_t) { return 0; }
std::uint32_t Cofs_file_info_impl::get_num_branches(ofs_sym) { return 0; }
bool Cofs_file_info_impl::get_branch(ofs_sym, std::uint32_t, Debugger::Address&, Debugger::Address&) { return false; }
std::uint32_t Cofs_file_info_impl::get_num_func_values(ofs_sym) { return 0; }
bool Cofs_file_info_impl::get_func_value(ofs_sym, std::uint32_t, std::uint64_t&) { return false; }
bool Cofs_file_info_impl::get_func_flag_a(ofs_sym) { return false; }
bool Cofs_file_info_impl::get_func_flag_b(ofs_sym) { return false; }
bool Cofs_file_info_impl::get_func_flag_c(ofs_sym) { return false; }
std::uint32_t Cofs_file_info_impl::get_num_func_list_values(ofs_sym) { return 0; }
std::uint64_t Cofs_file_info_impl::get_func_list_value(ofs_sym, std::uint32_t) { return 0; }
std::uint32_t Cofs_file_info_impl::count_func_ranges(ofs_sym) { return 0; }
Cofs_owned_object* Cofs_file_info_impl::get_func_range_second_object(ofs_sym, std::uint32_t) { return nullptr; }
bool Cofs_file_info_impl::has_func_parent(ofs_sym) { return false; }
std::uint32_t Cofs_file_info_impl::get_func_attr4(ofs_sym) { return k_unset_u32; }
ofs_sym Cofs_file_info_impl::get_func_parent(ofs_sym) { return 0; }
std::uint32_t Cofs_file_info_impl::get_num_func_list_values_b(ofs_sym) { return 0; }
std::uint64_t Cofs_file_info_impl::get_func_list_value_b(ofs_sym, std::uint32_t) { return 0; }
Cofs_location* Cofs_file_info_impl::get_func_register_location(ofs_sym) { return nullptr; }
std::uint32_t Cofs_file_info_impl::get_func_attr6(ofs_sym) { return 0; }
std::uint32_t Cofs_file_info_impl::get_func_attr5(ofs_sym) { return k_unset_u32; }
std::uint32_t Cofs_file_info_impl::get_func_attr3(ofs_sym) { return k_unset_u32; }
std::uint64_t Cofs_file_info_impl::find_func_list_value_b(ofs_sym, Debugger::Address) { return 0; }

}  // namespace ofs
