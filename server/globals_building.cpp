// The building callbacks: a reader plug-in describes symbols and functions
// through them. They belong to the symbol database (Cofs_symbol_builder);
// the globals only forward to the builder of the current read's file info,
// or to the detached builder while there is none.
#include "server/globals_impl.h"

#include "symdb/file_info_impl.h"
#include "symdb/symbol_builder.h"

namespace ofs {

// Chooses the builder anew at each call, so the callbacks follow the file info when it changes,
// and a callback that comes while there is none still has a builder to go to. Keeping the returned
// reference across calls would defeat this.
Cofs_symbol_builder& Cofs_globals_impl::building() const {
    Cofs_file_info_impl* info = file_info();
    return info ? info->symbol_builder() : Cofs_symbol_builder::detached();
}

// Arguments go on unchecked and in the same order. Several neighbours share a type, such as
// section_number, symbol_class and subclass, so a swapped pair would compile without complaint.
void Cofs_globals_impl::add_symbol(ofs_sym handle, const Cofs_string& name, const Cofs_string& mangled_name,
                                   std::uint64_t type_id, std::uint32_t section_number, std::uint32_t symbol_class,
                                   std::uint32_t subclass, Cofs_location* location, Debugger::Address low,
                                   Debugger::Address high, std::uint64_t value, bool second_bundle) {
    building().add_symbol(handle, name, mangled_name, type_id, section_number, symbol_class, subclass, location, low,
                          high, value, second_bundle);
}

// No handle is passed here or in the set_sym and clear_sym callbacks, so which symbol they concern
// can only come from the builder's own state. They therefore have to reach the same builder as the
// add_symbol call they belong to.
void Cofs_globals_impl::add_sym_location_range(Debugger::Address low, Debugger::Address high, Cofs_location* location) {
    building().add_sym_location_range(low, high, location);
}

void Cofs_globals_impl::clear_sym_locations() { building().clear_sym_locations(); }

void Cofs_globals_impl::set_sym_source_file(const Cofs_string& file, const Cofs_string& directory) {
    building().set_sym_source_file(file, directory);
}

void Cofs_globals_impl::clear_sym_own_file() { building().clear_sym_own_file(); }
// The pointer goes on as it came; null is not checked for here.
void Cofs_globals_impl::set_sym_own_file_name(const char* name) { building().set_sym_own_file_name(name); }

void Cofs_globals_impl::set_sym_own_file(const Cofs_string& file, const Cofs_string& directory) {
    building().set_sym_own_file(file, directory);
}

void Cofs_globals_impl::set_sym_file_value(std::uint32_t index, const std::uint64_t& value) {
    building().set_sym_file_value(index, value);
}

void Cofs_globals_impl::clear_sym_flag_a() { building().clear_sym_flag_a(); }

// The count is the read's, kept with the globals' other per-read state.
void Cofs_globals_impl::mark_sym_counted() { record().marked_symbol_count += building().mark_sym_counted() ? 1 : 0; }

// The one callback here that does not go through building(): it reads the per-read record. That
// count rises only when the builder answers true, so three marks answered true, false, true leave
// it at 2.
std::uint32_t Cofs_globals_impl::get_marked_sym_count() { return record().marked_symbol_count; }
void Cofs_globals_impl::set_sym_flag_c() { building().set_sym_flag_c(); }

// The parameters are not in the order of their numbers: attr6 stands between last_line and parent,
// and attr3 to attr5 close the list. Putting them in numeric order on one side only would still
// compile and mix the values up.
void Cofs_globals_impl::set_func_info(std::uint32_t attr1, std::uint32_t attr2, bool mode_flag, bool default_attrs_flag,
                                      std::uint32_t first_line, std::uint32_t last_line, std::uint32_t attr6,
                                      std::uint64_t parent, std::uint32_t attr3, std::uint32_t attr4,
                                      std::uint32_t attr5) {
    building().set_func_info(attr1, attr2, mode_flag, default_attrs_flag, first_line, last_line, attr6, parent, attr3,
                             attr4, attr5);
}

// The globals neither keep nor delete the two objects, and do not test range for null; both
// matters are left to the builder.
void Cofs_globals_impl::add_func_range(const Cofs_address_range* range, std::uint64_t value,
                                       std::uint32_t register_number, Cofs_owned_object* first_object,
                                       Cofs_owned_object* second_object) {
    building().add_func_range(range, value, register_number, first_object, second_object);
}

// Takes its bounds as two addresses, where add_func_range takes a range by pointer. The object is
// likewise passed on without being kept or deleted.
void Cofs_globals_impl::add_saved_register(Debugger::Address low, Debugger::Address high, std::uint64_t register_number,
                                           Cofs_owned_object* object) {
    building().add_saved_register(low, high, register_number, object);
}

void Cofs_globals_impl::set_func_frame_block(const Cofs_frame_record& frame) { building().set_func_frame_block(frame); }
std::uint32_t Cofs_globals_impl::get_num_func_ranges() { return building().get_num_func_ranges(); }

// From here to add_func_list_value_b the callbacks name their function by handle, while
// set_func_info and add_func_range take none and lean on the builder's state.
void Cofs_globals_impl::set_func_address_entry(ofs_sym handle, std::uint64_t address, std::uint64_t nested) {
    building().set_func_address_entry(handle, address, nested);
}

// No ordering happens here: the priority is only handed over, and the place of the entry is the
// builder's choice.
void Cofs_globals_impl::insert_func_entry_by_priority(ofs_sym handle, std::uint64_t value, int priority) {
    building().insert_func_entry_by_priority(handle, value, priority);
}

void Cofs_globals_impl::add_func_address_pair(ofs_sym handle, std::uint64_t first, std::uint64_t second) {
    building().add_func_address_pair(handle, first, second);
}

void Cofs_globals_impl::add_func_address(ofs_sym handle, std::uint64_t address) {
    building().add_func_address(handle, address);
}

void Cofs_globals_impl::add_branch(ofs_sym handle, std::uint64_t first, const std::uint64_t& second) {
    building().add_branch(handle, first, second);
}

void Cofs_globals_impl::add_func_value(ofs_sym handle, std::uint64_t value) {
    building().add_func_value(handle, value);
}
// The three function flags can only be set through these callbacks; none of them clears one.
void Cofs_globals_impl::set_func_flag_a(ofs_sym handle) { building().set_func_flag_a(handle); }
void Cofs_globals_impl::set_func_flag_b(ofs_sym handle) { building().set_func_flag_b(handle); }
void Cofs_globals_impl::set_func_flag_c(ofs_sym handle) { building().set_func_flag_c(handle); }

void Cofs_globals_impl::add_func_list_value(ofs_sym handle, const std::uint64_t& value) {
    building().add_func_list_value(handle, value);
}

// Differs from add_func_list_value only in its name and in how the value is passed, so forwarding
// to the other builder method by mistake would go unnoticed by the compiler.
void Cofs_globals_impl::add_func_list_value_b(ofs_sym handle, std::uint64_t value) {
    building().add_func_list_value_b(handle, value);
}

// The first argument is unnamed and dropped. The context is not looked into and the callback is
// not called here; the two are handed over together.
void Cofs_globals_impl::set_file_info_pair(void*, void* context, Cofs_frame_block_callback callback) {
    building().set_file_info_pair(context, callback);
}

void Cofs_globals_impl::set_file_info_property(std::uint32_t value) { building().set_file_info_property(value); }

// The builder's answer is returned as it is, here and in the other callbacks with a bool result,
// so a refusal reaches the plug-in.
bool Cofs_globals_impl::add_section_code_state(Debugger::Address address, std::uint32_t state,
                                               std::uint32_t section_index) {
    return building().add_section_code_state(address, state, section_index);
}

std::uint32_t Cofs_globals_impl::get_num_file_list_values() { return building().get_num_file_list_values(); }
// The index is not checked against the count here. Both calls look the builder up afresh, so a
// loop over the values holds together only while the file info stays the same.
std::uint64_t Cofs_globals_impl::get_file_list_value(std::uint32_t index) {
    return building().get_file_list_value(index);
}
bool Cofs_globals_impl::add_file_list_value(std::uint64_t value) { return building().add_file_list_value(value); }
bool Cofs_globals_impl::clear_file_list_values() { return building().clear_file_list_values(); }

// The result travels in count and the return value says whether there is one. Nothing is written
// here, so after false count holds whatever the builder left in it.
bool Cofs_globals_impl::get_num_code_state_ranges(std::uint32_t& count) {
    return building().get_num_code_state_ranges(count);
}

// start, end and state are filled by the builder through the references; only i is an input, and
// it goes on without a range check.
bool Cofs_globals_impl::get_code_state_range(std::uint32_t i, Debugger::Address& start, Debugger::Address& end,
                                             std::uint32_t& state) {
    return building().get_code_state_range(i, start, end, state);
}

}  // namespace ofs
