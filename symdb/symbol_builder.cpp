#include "symdb/symbol_builder.h"

#include "platform/boundary.h"
#include "symdb/file_info_impl.h"
#include "symdb/func_info.h"
#include "symdb/location.h"
#include "symdb/section_info_impl.h"
#include "symdb/symbol_info_cache.h"
#include "symdb/symbol_info_wrapper.h"
#include "symdb/symbol_manager.h"

#include <string>

#include <ofs/contract_numbers.h>

namespace ofs {

namespace {

constexpr std::uint64_t k_all_ones = ~std::uint64_t(0);

bool is_absolute_path(const char* path) {
    return path[0] == '/' || (path[0] == '\\' && path[1] == '\\') || path[1] == ':';
}

// A source-file key of a (file, directory) pair: an absolute file path makes
// the directory meaningless, so it is dropped.
Cofs_file_key build_file_key(const Cofs_string& file, const Cofs_string& directory) {
    Cofs_file_key key;
    key.file = file;
    key.directory = directory;
    if (file && directory && std::char_traits<char>::length(file.c_str()) >= 2 && is_absolute_path(file.c_str()))
        key.directory = Cofs_string();
    key.base_name_offset = 0xFFFF;
    key.unset = 0;
    key.listed = 0;
    return key;
}

}  // namespace

Cofs_symbol_builder& Cofs_symbol_builder::detached() {
    // Holds nothing: every call on it answers from its null file info.
    static Cofs_symbol_builder none(nullptr);
    return none;
}

Cofs_symbol_manager* Cofs_symbol_builder::manager() const {
    return file_info ? file_info->get_symbol_manager() : nullptr;
}

Cofs_symbol_info_wrapper* Cofs_symbol_builder::current_record() const {
    Cofs_symbol_manager* m = manager();
    return m ? m->writable(m->current_or_default()) : nullptr;
}

Cofs_symbol_func_info* Cofs_symbol_builder::owned_function_info(ofs_sym handle) const {
    Cofs_symbol_manager* m = manager();
    if (!m) return nullptr;
    Cofs_symbol_func_info* info = m->func_info_for_update(handle);
    return info && info->has_owner() ? info : nullptr;
}

void Cofs_symbol_builder::discard_location(Cofs_location* location) const {
    if (location == nullptr) return;
    if (file_info != nullptr && dynamic_cast<Cofs_priv_location*>(location) != nullptr) {
        file_info->release_location(location);
        return;
    }
    delete location;
}

const Logging::ILoggerContext* Cofs_symbol_builder::logger() const {
    return file_info ? file_info->logger_context() : nullptr;
}

template <typename Write>
void Cofs_symbol_builder::write_function_info(ofs_sym handle, const char* what, Write write) {
    Cofs_symbol_func_info* info = owned_function_info(handle);
    if (!info) return;
    at_boundary(log_source(), what, [&] { write(*info); });
}

void Cofs_symbol_builder::add_symbol(ofs_sym handle, const Cofs_string& name, const Cofs_string& mangled_name,
                                     std::uint64_t type_id, std::uint32_t section_number, std::uint32_t symbol_class,
                                     std::uint32_t subclass, Cofs_location* location, Debugger::Address low,
                                     Debugger::Address high, std::uint64_t value, bool second_bundle) {
    Cofs_symbol_manager* manager = this->manager();
    if (!manager) {
        discard_location(location);
        return;
    }
    at_boundary(log_source(), "add_symbol", [&] {
        Cofs_symbol_description description;
        description.handle = handle;
        description.name = name.c_str();
        description.mangled_name = mangled_name.c_str();
        description.type_id = type_id;
        description.section_number = section_number;
        description.symbol_class = symbol_class;
        description.subclass = subclass;
        description.value = value;
        description.second_bundle = second_bundle ? 1 : 0;
        Cofs_symbol_location_range first;
        first.low = low;
        first.high = high;
        first.location = location;
        manager->store_symbol_info(description, first);
    });
}

void Cofs_symbol_builder::add_sym_location_range(Debugger::Address low, Debugger::Address high,
                                                 Cofs_location* location) {
    Cofs_symbol_info_wrapper* current = current_record();
    if (!current) {
        discard_location(location);
        return;
    }
    at_boundary(log_source(), "add_sym_location_range", [&] {
        Cofs_symbol_location_range range;
        range.low = low;
        range.high = high;
        range.location = location;
        current->add_location_range(range);
    });
}

void Cofs_symbol_builder::clear_sym_locations() {
    // Only a record that is already current is cleared; none is made current.
    Cofs_symbol_manager* manager = this->manager();
    if (manager == nullptr || manager->get_current() == nullptr) return;
    if (Cofs_symbol_info_wrapper* current = current_record()) current->clear_locations();
}

void Cofs_symbol_builder::set_sym_source_file(const Cofs_string& file, const Cofs_string& directory) {
    if (Cofs_symbol_info_wrapper* current = current_record()) current->source_file = build_file_key(file, directory);
}

void Cofs_symbol_builder::clear_sym_own_file() {
    if (Cofs_symbol_info_wrapper* current = current_record()) {
        current->own_file.file = Cofs_string();
        current->own_file.directory = Cofs_string();
    }
}

void Cofs_symbol_builder::set_sym_own_file_name(const char* name) {
    Cofs_file_info_impl* info = file_info;
    if (!info) return;
    Cofs_string file;
    if (!at_boundary(log_source(), "set_sym_own_file_name", [&] { file = info->get_string_pool()->intern(name); }))
        return;
    set_sym_own_file(file, Cofs_string());
}

void Cofs_symbol_builder::set_sym_own_file(const Cofs_string& file, const Cofs_string& directory) {
    if (Cofs_symbol_info_wrapper* current = current_record()) current->own_file = build_file_key(file, directory);
}

void Cofs_symbol_builder::set_sym_file_value(std::uint32_t index, const std::uint64_t& value) {
    if (Cofs_symbol_info_wrapper* current = current_record()) {
        current->file_table_index = index;
        current->file_table_value = value;
    }
}

void Cofs_symbol_builder::clear_sym_flag_a() {
    if (Cofs_symbol_info_wrapper* current = current_record()) current->flag_a = 0;
}

bool Cofs_symbol_builder::mark_sym_counted() {
    Cofs_symbol_info_wrapper* current = current_record();
    if (!current) return false;
    current->counted = 1;
    return true;
}

void Cofs_symbol_builder::set_sym_flag_c() {
    if (Cofs_symbol_info_wrapper* current = current_record()) current->flag_c = 1;
}

void Cofs_symbol_builder::set_func_info(std::uint32_t attr1, std::uint32_t attr2, bool mode_flag,
                                        bool default_attrs_flag, std::uint32_t first_line, std::uint32_t last_line,
                                        std::uint32_t attr6, std::uint64_t parent, std::uint32_t attr3,
                                        std::uint32_t attr4, std::uint32_t attr5) {
    Cofs_symbol_info_wrapper* current = current_record();
    if (!current || current->func_info) return;
    at_boundary(log_source(), "set_func_info", [&] {
        Cofs_symbol_func_info* info = new Cofs_symbol_func_info(file_info);
        info->reset();
        info->attr1 = default_attrs_flag ? 4 : attr1;
        info->attr2 = default_attrs_flag ? 1 : attr2;
        info->mode_flag = mode_flag ? 1 : 0;
        info->default_attrs_flag = default_attrs_flag ? 1 : 0;
        info->line_pair[0] = first_line;
        info->line_pair[1] = last_line;
        info->attr6 = attr6;
        info->parent = parent;
        info->attr3 = attr3;
        info->attr4 = attr4;
        info->attr5 = attr5;
        current->set_func_info(info);
    });
}

void Cofs_symbol_builder::add_func_range(const Cofs_address_range* range, std::uint64_t value,
                                         std::uint32_t register_number, Cofs_owned_object* first_object,
                                         Cofs_owned_object* second_object) {
    Cofs_symbol_info_wrapper* current = current_record();
    Cofs_symbol_func_info* info = current ? current->func_info.get() : nullptr;
    if (!range || !info || !info->has_owner()) {
        // The objects were handed over; with nowhere to keep them they go.
        delete second_object;
        delete first_object;
        return;
    }
    at_boundary(log_source(), "add_func_range", [&] {
        info->add_function_range(*range, value, first_object, second_object);
        if (!info->register_location) {
            if (Cofs_file_info_impl* owner = file_info)
                info->set_register_location(owner->create_register_location(register_number, 0, k_all_ones));
        }
    });
}

void Cofs_symbol_builder::add_saved_register(Debugger::Address low, Debugger::Address high,
                                             std::uint64_t register_number, Cofs_owned_object* object) {
    Cofs_symbol_info_wrapper* current = current_record();
    Cofs_symbol_func_info* info = current ? current->func_info.get() : nullptr;
    if (!info || !info->has_owner()) {
        delete object;
        return;
    }
    at_boundary(log_source(), "add_saved_register",
                [&] { info->add_saved_register(low, high, register_number, object); });
}

void Cofs_symbol_builder::set_func_frame_block(const Cofs_frame_record& frame) {
    if (Cofs_symbol_func_info* info = owned_function_info(0)) info->set_frame_record(frame);
}

std::uint32_t Cofs_symbol_builder::get_num_func_ranges() {
    Cofs_symbol_manager* manager = this->manager();
    if (!manager) return 0;
    const Cofs_symbol_info_wrapper* current = manager->current_or_default();
    return current && current->func_info ? static_cast<std::uint32_t>(current->func_info->function_ranges.size()) : 0;
}

void Cofs_symbol_builder::set_func_address_entry(ofs_sym handle, std::uint64_t address, std::uint64_t nested) {
    write_function_info(handle, "set_func_address_entry",
                        [&](Cofs_symbol_func_info& f) { f.set_address_entry(address, nested); });
}

void Cofs_symbol_builder::insert_func_entry_by_priority(ofs_sym handle, std::uint64_t value, int priority) {
    if (value == 0) {
        write_function_info(handle, "insert_func_entry_by_priority",
                            [&](Cofs_symbol_func_info& f) { f.mark_priority(); });
        return;
    }
    write_function_info(handle, "insert_func_entry_by_priority",
                        [&](Cofs_symbol_func_info& f) { f.insert_by_priority(value, priority); });
}

void Cofs_symbol_builder::add_func_address_pair(ofs_sym handle, std::uint64_t first, std::uint64_t second) {
    write_function_info(handle, "add_func_address_pair",
                        [&](Cofs_symbol_func_info& f) { f.add_address_pair(first, second); });
}

void Cofs_symbol_builder::add_func_address(ofs_sym handle, std::uint64_t address) {
    write_function_info(handle, "add_func_address", [&](Cofs_symbol_func_info& f) { f.add_address(address); });
}

void Cofs_symbol_builder::add_branch(ofs_sym handle, std::uint64_t first, const std::uint64_t& second) {
    write_function_info(handle, "add_branch", [&](Cofs_symbol_func_info& f) { f.add_branch(first, second); });
}

void Cofs_symbol_builder::add_func_value(ofs_sym handle, std::uint64_t value) {
    write_function_info(handle, "add_func_value", [&](Cofs_symbol_func_info& f) { f.add_value(value); });
}

void Cofs_symbol_builder::set_func_flag_a(ofs_sym handle) {
    write_function_info(handle, "set_func_flag_a", [&](Cofs_symbol_func_info& f) { f.set_flag_a(); });
}

void Cofs_symbol_builder::set_func_flag_b(ofs_sym handle) {
    write_function_info(handle, "set_func_flag_b", [&](Cofs_symbol_func_info& f) { f.set_flag_b(); });
}

void Cofs_symbol_builder::set_func_flag_c(ofs_sym handle) {
    write_function_info(handle, "set_func_flag_c", [&](Cofs_symbol_func_info& f) { f.set_flag_c(); });
}

void Cofs_symbol_builder::add_func_list_value(ofs_sym handle, const std::uint64_t& value) {
    if (value == 0) return;
    write_function_info(handle, "add_func_list_value", [&](Cofs_symbol_func_info& f) { f.add_list_value(value); });
}

void Cofs_symbol_builder::add_func_list_value_b(ofs_sym handle, std::uint64_t value) {
    write_function_info(handle, "add_func_list_value_b",
                        [&](Cofs_symbol_func_info& f) { f.add_nested_function(value); });
}

void Cofs_symbol_builder::set_file_info_pair(void* context, Cofs_frame_block_callback callback) {
    if (Cofs_file_info_impl* info = file_info) info->set_frame_block_callback(context, callback);
}

void Cofs_symbol_builder::set_file_info_property(std::uint32_t value) {
    if (Cofs_file_info_impl* info = file_info) info->set_file_property(value);
}

bool Cofs_symbol_builder::add_section_code_state(Debugger::Address address, std::uint32_t state,
                                                 std::uint32_t section_index) {
    Cofs_file_info_impl* info = file_info;
    if (!info) return false;
    const std::uint32_t magic = info->get_target_magic();
    if (magic != OFS_TARGET_151 && magic != OFS_TARGET_161) return false;
    Cofs_section_info_impl* section = dynamic_cast<Cofs_section_info_impl*>(info->get_section(section_index));
    if (!section) return false;
    if (!at_boundary(log_source(), "add_section_code_state", [&] {
            section->get_code_states().push_back({address, state});
        }))
        return false;
    info->mark_code_states_stale();
    return true;
}

std::uint32_t Cofs_symbol_builder::get_num_file_list_values() {
    Cofs_file_info_impl* info = file_info;
    std::uint32_t count = 0;
    if (info) info->get_num_file_list_values(count);
    return count;
}

std::uint64_t Cofs_symbol_builder::get_file_list_value(std::uint32_t index) {
    Cofs_file_info_impl* info = file_info;
    std::uint64_t value = 0;
    if (info) info->get_file_list_value(index, value);
    return value;
}

bool Cofs_symbol_builder::add_file_list_value(std::uint64_t value) {
    Cofs_file_info_impl* info = file_info;
    if (!info) return false;
    if (!at_boundary(log_source(), "add_file_list_value", [&] { info->add_file_list_value(value); })) return false;
    return true;
}

bool Cofs_symbol_builder::clear_file_list_values() {
    Cofs_file_info_impl* info = file_info;
    if (!info) return false;
    info->clear_file_list_values();
    return true;
}

bool Cofs_symbol_builder::get_num_code_state_ranges(std::uint32_t& count) {
    Cofs_file_info_impl* info = file_info;
    return info ? info->get_num_code_state_ranges(count) : false;
}

bool Cofs_symbol_builder::get_code_state_range(std::uint32_t i, Debugger::Address& start, Debugger::Address& end,
                                               std::uint32_t& state) {
    Cofs_file_info_impl* info = file_info;
    return info ? info->get_code_state_range(i, start, end, state) : false;
}

}  // namespace ofs
