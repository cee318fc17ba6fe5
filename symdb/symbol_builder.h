// The building callbacks of one file info: a reader plug-in describes
// symbols and functions through the globals while it reads and when the
// database asks it to load one symbol again; the globals forward every such
// call here, one call per operation. Everything is written into the records
// of the file info's symbol manager.
//
// The process-wide default information and default function information are
// what every query of an unknown symbol answers, so no call here ever writes
// to them: a call that finds no record of its own to write is ignored.
#pragma once

#include <ofs/common_types.h>
#include <ofs/globals.h>

#include <cstdint>

namespace Logging {
class ILoggerContext;
}

namespace ofs {

class Cofs_file_info_impl;
class Cofs_location;
class Cofs_owned_object;
class Cofs_symbol_func_info;
class Cofs_symbol_info_wrapper;
class Cofs_symbol_manager;
struct Cofs_address_range;

class Cofs_symbol_builder {
public:
    // A null file info builds nothing: what is handed over is discarded and
    // every question is answered as for an empty file.
    explicit Cofs_symbol_builder(Cofs_file_info_impl* file_info) : file_info(file_info) {}
    Cofs_symbol_builder(const Cofs_symbol_builder&) = delete;
    Cofs_symbol_builder& operator=(const Cofs_symbol_builder&) = delete;

    // The builder of no file info, for the globals while no read has one.
    static Cofs_symbol_builder& detached();

    void add_symbol(ofs_sym handle, const Cofs_string& name, const Cofs_string& mangled_name, std::uint64_t type_id,
                    std::uint32_t section_number, std::uint32_t symbol_class, std::uint32_t subclass,
                    Cofs_location* location, Debugger::Address low, Debugger::Address high, std::uint64_t value,
                    bool second_bundle);
    void add_sym_location_range(Debugger::Address low, Debugger::Address high, Cofs_location* location);
    void clear_sym_locations();
    void set_sym_source_file(const Cofs_string& file, const Cofs_string& directory);
    void clear_sym_own_file();
    void set_sym_own_file_name(const char* name);
    void set_sym_own_file(const Cofs_string& file, const Cofs_string& directory);
    void set_sym_file_value(std::uint32_t index, const std::uint64_t& value);
    void clear_sym_flag_a();
    // False when no record took the mark (the globals count the marks).
    bool mark_sym_counted();
    void set_sym_flag_c();

    void set_func_info(std::uint32_t attr1, std::uint32_t attr2, bool mode_flag, bool default_attrs_flag,
                       std::uint32_t first_line, std::uint32_t last_line, std::uint32_t attr6, std::uint64_t parent,
                       std::uint32_t attr3, std::uint32_t attr4, std::uint32_t attr5);
    void add_func_range(const Cofs_address_range* range, std::uint64_t value, std::uint32_t register_number,
                        Cofs_owned_object* first_object, Cofs_owned_object* second_object);
    void add_saved_register(Debugger::Address low, Debugger::Address high, std::uint64_t register_number,
                            Cofs_owned_object* object);
    void set_func_frame_block(const Cofs_frame_record& frame);
    std::uint32_t get_num_func_ranges();
    void set_func_address_entry(ofs_sym handle, std::uint64_t address, std::uint64_t nested);
    // A value whose priority does not exceed the previous one's goes to the
    // front: priorities 5, 3, 7 for values a, b, c give b, a, c. Value 0
    // marks the function instead.
    void insert_func_entry_by_priority(ofs_sym handle, std::uint64_t value, int priority);
    void add_func_address_pair(ofs_sym handle, std::uint64_t first, std::uint64_t second);
    void add_func_address(ofs_sym handle, std::uint64_t address);
    void add_branch(ofs_sym handle, std::uint64_t first, const std::uint64_t& second);
    void add_func_value(ofs_sym handle, std::uint64_t value);
    void set_func_flag_a(ofs_sym handle);
    void set_func_flag_b(ofs_sym handle);
    void set_func_flag_c(ofs_sym handle);
    void add_func_list_value(ofs_sym handle, const std::uint64_t& value);
    void add_func_list_value_b(ofs_sym handle, std::uint64_t value);

    void set_file_info_pair(void* context, Cofs_frame_block_callback callback);
    void set_file_info_property(std::uint32_t value);
    bool add_section_code_state(Debugger::Address address, std::uint32_t state, std::uint32_t section_index);
    std::uint32_t get_num_file_list_values();
    std::uint64_t get_file_list_value(std::uint32_t index);
    bool add_file_list_value(std::uint64_t value);
    bool clear_file_list_values();
    bool get_num_code_state_ranges(std::uint32_t& count);
    bool get_code_state_range(std::uint32_t i, Debugger::Address& start, Debugger::Address& end, std::uint32_t& state);

private:
    Cofs_symbol_manager* manager() const;
    // The manager's current record when it is one the cache holds. With no
    // record current, the default information becomes current as every
    // query would make it, but it is never handed out for writing.
    Cofs_symbol_info_wrapper* current_record() const;
    // The function information a by-handle operation writes: that of the
    // current record for handle 0 or the current handle, else that of the
    // record the cache holds for the handle. Never the default function
    // information, and never one the reader would first have to load.
    Cofs_symbol_func_info* owned_function_info(ofs_sym handle) const;
    // A location handed over that no record takes: the factory's own objects
    // go back to its pool, anything else the plug-in made is deleted, so
    // that the hand-over never leaks.
    void discard_location(Cofs_location* location) const;
    // The by-handle writes: each finds its function information and makes
    // its one write at the boundary.
    template <typename Write>
    void write_function_info(ofs_sym handle, const char* what, Write write);
    const Logging::ILoggerContext* logger() const;
    // The logger as at_boundary takes it: asked only when a failure is
    // logged, not for every symbol a reader describes.
    auto log_source() const {
        return [this] { return logger(); };
    }

    Cofs_file_info_impl* file_info;
};

}  // namespace ofs
