/*
 * Declares the abstract interface that carries a reader plug-in's results into the symbol
 * database, along with the file bytes, options and error state it works with. Data flows both
 * ways: the plug-in pulls bytes with the get_file_data and read_file_data calls, and pushes
 * symbols, function details and ranges back. Many of the pushing calls, such as set_func_info and
 * add_sym_location_range, take no handle, so the symbol they describe follows from the order of
 * calls and not from an argument. Others name their function by ofs_sym. A symbol passed to
 * add_symbol joins the tables through commit_sym of Cofs_file_info.
 */
#pragma once

#include <ofs/common_types.h>
#include <ofs/export.h>
#include <ofs/string_pool.h>

#include <debugger/address.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace ofs {

// Only pointers to these four classes appear in the signatures below, so incomplete types are
// enough and the header stays light to include. A plug-in that reports through report_to_listener
// passes a number and a text and needs no more than this; code that calls the listener itself must
// include its full definition.
class Cofs_loading_status_listener;
// A symbol's locations are tied to half-open pc ranges [low, high): with low 0x100 and high 0x120,
// pc 0x11F is inside and 0x120 is not. add_symbol takes one location with its range, and
// add_sym_location_range takes a location with a range of its own.
class Cofs_location;
// Once add_section or add_load_section of Cofs_file_info accepts a section, the database owns it,
// so the plug-in must not delete it afterwards. Section numbers of symbols are 1-based while
// section indexes start at 0: section number 3 is get_section(2).
class Cofs_section_info;
// Declared inside the namespace, so the slots below use ofs::TYPE_PKG. A class of the same name at
// global scope would be a different type, and an override written with it would not match
// get_type_package or set_type_package.
class TYPE_PKG;

// The callback surface a reader plug-in uses while it reads a file and later
// when it loads a symbol again. Plug-ins built apart call these by slot: the
// order of the operations is part of the binary contract and must not change.
// report_to_listener's form, which the contract leaves to plug-in and host, is
// (percent, text) -> bool, the same as the listener's report_from_reader.
class OFS_API Cofs_globals {
public:
    // Needed because the copy constructor below suppresses the implicit default one, without which
    // a derived class could not be built from nothing. The class is abstract, so this runs only as
    // the base part of a derived object. Constructors and assignment take no slot; the slot
    // numbers count virtual operations. Under the Itanium C++ ABI the virtual destructor fills two
    // table entries, so get_dump_flag, number 1, sits at entry index 2, not 1.
    Cofs_globals();
    // Declaring the copy suppresses the implicit move, so moving the base part copies it instead.
    // A derived class that writes its own copy constructor has to name this one in its initializer
    // list, or the default constructor runs for the base part.
    Cofs_globals(const Cofs_globals&);
    // Not virtual: assigning through two Cofs_globals references runs this operator alone and
    // leaves the members of the derived objects as they were. This class declares no data members,
    // so all state lives in the implementing class.
    Cofs_globals& operator=(const Cofs_globals&);

    /* 0 */ virtual ~Cofs_globals();
    /* 1 */ virtual bool get_dump_flag() = 0;
    /* 2 */ virtual void set_dump_flag(bool flag) = 0;
    /* 3 */ virtual TYPE_PKG* get_type_package() = 0;
    /* 4 */ virtual void set_type_package(TYPE_PKG* package) = 0;
    /* 5 */ virtual bool get_optional_enhancements() = 0;
    /* 6 */ virtual void set_optional_enhancements(bool on) = 0;
    /* 7 */ virtual bool get_pass_1_enhancements() = 0;
    /* 8 */ virtual void set_pass_1_enhancements(bool on) = 0;
    /* 9 */ virtual Cofs_loading_status_listener* get_loading_status_listener() = 0;
    /* 10 */ virtual void set_loading_status_listener(Cofs_loading_status_listener* listener) = 0;
    /* 11 */ virtual bool get_listener_flag() = 0;
    /* 12 */ virtual void set_listener_flag(bool flag) = 0;
    /* 13 */ virtual int set_error_code(int code) = 0;
    /* 14 */ virtual int get_error_code() = 0;
    /* 15 */ virtual void append_error_msg(const char* text) = 0;
    /* 16 */ virtual void set_target_endian(bool endian) = 0;
    /* 17 */ virtual bool get_target_endian() = 0;
    /* 18 */ virtual std::uint32_t get_reader_number() = 0;
    /* 19 */ virtual void set_reader_number(std::uint32_t number) = 0;
    /* 20 */ virtual bool get_reader_flag_a() = 0;
    /* 21 */ virtual void set_reader_flag_a() = 0;
    /* 22 */ virtual bool get_reader_flag_b() = 0;
    /* 23 */ virtual void swap_bytes_32(std::uint32_t* value) = 0;
    /* 24 */ virtual void swap_bytes_16(std::uint16_t* value) = 0;
    /* 25 */ virtual Cofs_section_info* create_section_info() = 0;
    /* 26 */ virtual void delete_section_info(Cofs_section_info* section) = 0;
    /* 27 */ virtual bool read_in_file(const char* name) = 0;
    /* 28 */ virtual const void* get_file_data_a(std::uint64_t offset, std::uint64_t size) = 0;
    /* 29 */ virtual const void* get_file_data_b(std::uint64_t offset, std::uint64_t size) = 0;
    /* 30 */ virtual bool get_entire_file_data(const void*& data) = 0;
    /* 31 */ virtual bool set_file_reader(std::uint32_t kind) = 0;
    /* 32 */ virtual std::uint64_t get_file_size() = 0;
    /* 33 */ virtual bool read_in_file_from_stream(std::FILE* stream, std::uint64_t size) = 0;
    // Returns true when the read FAILED.
    /* 34 */ virtual bool read_file_data(std::uint64_t offset, std::uint64_t size, void* destination) = 0;
    /* 35 */ virtual void release_file_reader() = 0;
    /* 36 */ virtual bool get_reader_flag_c() = 0;
    /* 37 */ virtual void set_reader_data(std::uint64_t value) = 0;
    /* 38 */ virtual void add_symbol(ofs_sym handle, const Cofs_string& name, const Cofs_string& mangled_name,
                                     std::uint64_t type_id, std::uint32_t section_number, std::uint32_t symbol_class,
                                     std::uint32_t subclass, Cofs_location* location, Debugger::Address low,
                                     Debugger::Address high, std::uint64_t value, bool second_bundle) = 0;
    /* 39 */ virtual void add_sym_location_range(Debugger::Address low, Debugger::Address high,
                                                 Cofs_location* location) = 0;
    /* 40 */ virtual void clear_sym_locations() = 0;
    /* 41 */ virtual void set_sym_source_file(const Cofs_string& file, const Cofs_string& directory) = 0;
    /* 42 */ virtual void set_func_info(std::uint32_t attr1, std::uint32_t attr2, bool mode_flag,
                                        bool default_attrs_flag, std::uint32_t first_line, std::uint32_t last_line,
                                        std::uint32_t attr6, std::uint64_t parent, std::uint32_t attr3,
                                        std::uint32_t attr4, std::uint32_t attr5) = 0;
    /* 43 */ virtual void set_func_address_entry(ofs_sym handle, std::uint64_t address, std::uint64_t nested) = 0;
    /* 44 */ virtual void add_func_range(const Cofs_address_range* range, std::uint64_t value,
                                         std::uint32_t register_number, Cofs_owned_object* first_object,
                                         Cofs_owned_object* second_object) = 0;
    /* 45 */ virtual void add_saved_register(Debugger::Address low, Debugger::Address high,
                                             std::uint64_t register_number, Cofs_owned_object* object) = 0;
    /* 46 */ virtual void clear_sym_own_file() = 0;
    /* 47 */ virtual void set_sym_own_file_name(const char* name) = 0;
    /* 48 */ virtual void set_sym_own_file(const Cofs_string& file, const Cofs_string& directory) = 0;
    /* 49 */ virtual void set_sym_file_value(std::uint32_t index, const std::uint64_t& value) = 0;
    /* 50 */ virtual void insert_func_entry_by_priority(ofs_sym handle, std::uint64_t value, int priority) = 0;
    /* 51 */ virtual void set_file_info_pair(void* unused, void* context, Cofs_frame_block_callback callback) = 0;
    /* 52 */ virtual void set_func_frame_block(const Cofs_frame_record& record) = 0;
    /* 53 */ virtual void add_func_address_pair(ofs_sym handle, std::uint64_t first, std::uint64_t second) = 0;
    /* 54 */ virtual void add_func_address(ofs_sym handle, std::uint64_t address) = 0;
    /* 55 */ virtual void add_branch(ofs_sym handle, std::uint64_t first, const std::uint64_t& second) = 0;
    /* 56 */ virtual void add_func_value(ofs_sym handle, std::uint64_t value) = 0;
    /* 57 */ virtual void clear_sym_flag_a() = 0;
    /* 58 */ virtual void set_file_info_property(std::uint32_t value) = 0;
    /* 59 */ virtual void mark_sym_counted() = 0;
    /* 60 */ virtual std::uint32_t get_marked_sym_count() = 0;
    /* 61 */ virtual void set_func_flag_a(ofs_sym handle) = 0;
    /* 62 */ virtual void set_func_flag_b(ofs_sym handle) = 0;
    /* 63 */ virtual void set_func_flag_c(ofs_sym handle) = 0;
    /* 64 */ virtual std::uint32_t get_enhancements_version() = 0;
    /* 65 */ virtual void set_enhancements_version(std::uint32_t version) = 0;
    /* 66 */ virtual void add_func_list_value(ofs_sym handle, const std::uint64_t& value) = 0;
    /* 67 */ virtual bool add_section_code_state(Debugger::Address address, std::uint32_t state,
                                                 std::uint32_t section_index) = 0;
    /* 68 */ virtual std::uint32_t get_num_file_list_values() = 0;
    /* 69 */ virtual std::uint64_t get_file_list_value(std::uint32_t index) = 0;
    /* 70 */ virtual bool add_file_list_value(std::uint64_t value) = 0;
    /* 71 */ virtual bool clear_file_list_values() = 0;
    /* 72 */ virtual std::uint64_t get_reader_data() = 0;
    /* 73 */ virtual const std::string& get_error_msg() = 0;
    /* 74 */ virtual void set_error_msg(const char* text) = 0;
    /* 75 */ virtual bool report_to_listener(std::uint32_t percent, const char* text) = 0;
    /* 76 */ virtual std::uint32_t get_num_func_ranges() = 0;
    /* 77 */ virtual void add_func_list_value_b(ofs_sym handle, std::uint64_t value) = 0;
    /* 78 */ virtual void set_sym_flag_c() = 0;
};

}  // namespace ofs
