// The one implementation of the per-file symbol database. It owns
// everything that describes the file; the server owns it.
#pragma once

#include <ofs/contract_numbers.h>
#include <ofs/file_info.h>
#include <ofs/property.h>

#include "demangle/demangler.h"
#include "fileio/string_pool.h"
#include "symdb/file_info_host.h"
#include "symdb/register_map.h"
#include "symdb/symbol_builder.h"
#include "symdb/section_info_impl.h"
#include "symdb/symbol_manager_host.h"
#include "symdb/symbol_sections.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace Logging {
// Declares the object that holds all that is known about one file: its sections, symbols, function
// information, locations, registers, page tables and attributes. Callers come in through the
// Cofs_file_info overrides, while the server and the database's own parts use the extra public
// methods. Shared state sits in the private fields, with the symbol manager and the look-up as a
// replaceable pair that reset_contents renews. The manager calls back through a nested adapter,
// and the reader is fetched from the host at each use. The order in which the fields are declared
// matters for both construction and destruction.
class ILoggerContext;
}

namespace ofs {

class Cofs_globals;
struct Cofs_location_pool;
class Cofs_priv_location;
class Cofs_symbol_func_info;
class Cofs_symbol_info_wrapper;
class Cofs_symbol_lookup_impl;
// The incomplete type is enough for the shared_ptr members below: boost::shared_ptr fixes its
// deleter where the pointer is created, in file_info_impl.cpp, so users of this header need no
// definition.
class Cofs_symbol_manager;
class Cofs_target_reader_interface;
class TYPE_PKG;

// It owns the host, and through it the way to the reader, but merely borrows the globals, the
// location pool and the logger. Those three must outlive it, since the destructor still uses the
// globals and the manager may still hand locations to the pool.
class Cofs_file_info_impl final : public Cofs_file_info {
public:
    // A null host answers as a server with no reader, globals or pool.
    explicit Cofs_file_info_impl(std::unique_ptr<Cofs_file_info_host> host);
    // Takes its own type package out of the globals, then drops the look-up and the manager while
    // the other members are still alive.
    ~Cofs_file_info_impl() override;
    // A copy could not work: the manager's adapter and the builder hold the address of this
    // object, and the demangler holds the address of its string pool. With the copy operations
    // deleted there is no implicit move either.
    Cofs_file_info_impl(const Cofs_file_info_impl&) = delete;
    Cofs_file_info_impl& operator=(const Cofs_file_info_impl&) = delete;

    // A new symbol manager and look-up; a new type package when asked.
    // Sections, attributes, maps and the string pool stay.
    void reset_contents(bool new_type_package);
    // Does nothing without globals. When the host returns null, both the globals' package and the
    // remembered pointer stay as they were, so a failed build is silent to the caller.
    void rebuild_type_package();

    // --- lifetime, file attributes, accessors, reserved entries
    bool get_target_endian() override;
    // OFS_TARGET_UNSET until set_target_magic has been called.
    std::uint32_t get_target_magic() override;
    std::uint16_t get_file_u16_attr() override;
    Debugger::Address get_file_address_attr() override;
    // The number is kept in the globals, not in this object, so file infos over the same globals
    // share it; without globals it reads as 0 and setting it has no effect.
    std::uint32_t get_reader_number() override;
    void set_reader_number(std::uint32_t number) override;
    std::uint32_t get_file_u32_attr() override;
    bool get_file_flag1() override;
    bool get_file_flag2() override;
    bool get_file_flag3() override;
    bool has_code_address_mode_bit() override;
    bool get_reader_flag_a() override;
    // Returns its argument, not an answer from the reader, so the result does not tell whether a
    // reader was there to take the value.
    std::uint64_t set_value_a(std::uint64_t value) override;
    std::uint64_t set_value_b(std::uint64_t value) override;
    // Changes this object's copy alone. The value was read from the globals once, at construction,
    // and the two are not kept in step afterwards.
    void set_target_endian(bool endian) override;
    // More than a setter: each call asks the host for a new type package, even when the value is
    // the same as before, and sets the demangler's mode again. The field is written first because
    // the package is built from it.
    void set_target_magic(std::uint32_t magic) override;
    void set_file_u16_attr(std::uint16_t value) override;
    void set_file_address_attr(Debugger::Address value) override;
    void set_file_u32_attr(std::uint32_t value) override;
    void set_file_flag1(bool flag) override;
    void set_file_flag2(bool flag) override;
    void set_file_flag3(bool flag) override;
    // Returns false and leaves out alone until set_file_property has stored a value, so a stored 0
    // can be told from none.
    bool get_file_info_property(std::uint32_t& out) override;
    // Returns true for an empty list too, with out set to 0.
    bool get_num_file_list_values(std::uint32_t& out) override;
    bool get_file_list_value(std::uint32_t i, std::uint64_t& out) override;
    // The pointer stays good until the next reset_contents, which destroys this look-up and makes
    // another. Fetch it again after a reset.
    Cofs_symbol_lookup* get_symbol_lookup() override;
    // Unlike the look-up, the pool is a plain member and keeps its address and its texts through a
    // reset.
    Cofs_string_pool* get_string_pool() override;
    void set_file_char_attr(char value) override;
    bool get_reader_info_c(std::uint32_t what, void* data) override;
    // The value and the flag are stored together and read together. Before the first call the pair
    // reads as all ones and false.
    void set_file_value_and_flag(std::uint64_t value, bool flag) override;
    void get_file_value_and_flag(std::uint64_t& value, bool& flag) override;
    // The reserved entries return constants: 0, true, 0x10000, 0, false and 0 in order. They read
    // no state, so they answer alike before and after a reset.
    std::uint32_t reserved_1() override;
    bool reserved_2() override;
    std::uint32_t reserved_3() override;
    std::uint32_t reserved_4() override;
    bool reserved_5() override;
    std::uint32_t reserved_6() override;

    // --- sections, placement, code-state ranges
    std::uint32_t get_num_sections() override;
    Cofs_section_info* get_section(std::uint32_t index) override;
    Cofs_section_info* get_section_by_name(const char* name) override;
    std::uint32_t get_num_load_sections() override;
    Cofs_section_info* get_load_section(std::uint32_t index) override;
    bool is_valid_section_number(int number) override;
    int add_section(Cofs_section_info* section) override;
    int add_load_section(Cofs_section_info* section) override;
    int get_section_index(const char* name) override;
    int get_load_section_index(const char* name) override;
    int find_load_section_index(Debugger::Address load_address) override;
    bool has_loaded_section_at_zero() override;
    bool is_loadable_address(Debugger::Address address) override;
    bool set_section_excluded(bool excluded, std::uint32_t index) override;
    bool set_section_run_address(Debugger::Address address, std::uint32_t index) override;
    // Code and data sections have separate bases here, whereas the place_load_section calls take a
    // single run base.
    int include_sections_by_name(const char* pattern, Debugger::Address code_base,
                                 Debugger::Address data_base) override;
    int include_section(std::uint32_t index, Debugger::Address code_base, Debugger::Address data_base) override;
    int exclude_sections_by_name(const char* pattern) override;
    int exclude_section(std::uint32_t index) override;
    int place_load_section_by_address(Debugger::Address load_address, Debugger::Address run_base) override;
    int place_load_section(std::uint32_t index, Debugger::Address run_base) override;
    Debugger::Address relocate_sections(bool relative_to_lowest, Debugger::Address code_base,
                                        Debugger::Address data_base, std::uint32_t code_page,
                                        std::uint32_t data_page) override;
    // Each of the six legacy entries has the parameters of its namesake with one more in front.
    // Where the types are integers, as in exclude_section_legacy, a call with the arguments
    // swapped still compiles.
    int exclude_sections_by_name_legacy(std::uint32_t unused, const char* pattern) override;
    int include_sections_by_name_legacy(std::uint32_t unused, const char* pattern, Debugger::Address code_base,
                                        Debugger::Address data_base) override;
    int place_load_section_by_address_legacy(std::uint32_t unused, Debugger::Address load_address,
                                             Debugger::Address run_base) override;
    int place_load_section_legacy(std::uint32_t unused, std::uint32_t index, Debugger::Address run_base) override;
    int include_section_legacy(std::uint32_t unused, std::uint32_t index, Debugger::Address code_base,
                               Debugger::Address data_base) override;
    int exclude_section_legacy(std::uint32_t unused, std::uint32_t index) override;
    bool get_num_code_state_ranges(std::uint32_t& count) override;
    bool get_code_state_range(std::uint32_t i, Debugger::Address& start, Debugger::Address& end,
                              std::uint32_t& state) override;
    bool get_code_state_at(Debugger::Address address, Debugger::Address& start, std::uint32_t& state) override;

    // --- symbol tables, per-symbol attributes, source files
    std::uint32_t get_num_symbols() override;
    ofs_sym get_sym(std::uint32_t i) override;
    std::uint32_t find_name_index_at_address(const char* name, std::uint64_t address) override;
    int find_name_index(const char* name) override;
    int find_name_index_str(Cofs_string name) override;
    int find_address_index(Debugger::Address address) override;
    ofs_sym get_sym_by_name_index(std::uint32_t position) override;
    Cofs_string get_sym_name(ofs_sym sym) override;
    Cofs_string get_name_at_address_index(std::uint32_t position) override;
    Cofs_string get_sym_mangled_name(ofs_sym sym) override;
    std::uint64_t get_sym_type(ofs_sym sym) override;
    std::uint32_t get_sym_section_number(ofs_sym sym) override;
    std::uint32_t get_section_number_at_address_index(std::uint32_t position) override;
    std::uint32_t get_sym_class(ofs_sym sym) override;
    std::uint32_t get_sym_class_at_address_index(std::uint32_t position) override;
    std::uint32_t get_sym_subclass(ofs_sym sym) override;
    std::uint32_t get_num_sym_locations(ofs_sym sym) override;
    Cofs_location* get_sym_location_at(ofs_sym sym, Debugger::Address pc) override;
    Cofs_location* get_sym_location(ofs_sym sym, std::uint32_t i) override;
    bool get_sym_location_range(ofs_sym sym, std::uint32_t i, Debugger::Address& low, Debugger::Address& high) override;
    Debugger::Address get_sym_address(ofs_sym sym) override;
    Debugger::Address get_address_at_address_index(std::uint32_t position) override;
    const char* get_sym_file_name(ofs_sym sym) override;
    bool get_sym_file_and_dir(ofs_sym sym, const char*& file, const char*& dir) override;
    std::uint32_t commit_sym(ofs_sym sym) override;
    std::uint32_t get_num_functions() override;
    ofs_sym get_function(int i) override;
    int find_function(const char* name, ofs_sym& out) override;
    // Returns nothing, unlike find_function, so the outcome can be read from out alone; set it to
    // a known value before the call.
    void find_function_by_mangled_name(const char* name, ofs_sym& out) override;
    void set_sym_frame_location(ofs_sym sym, Cofs_location* location) override;
    Cofs_location* get_sym_frame_location(ofs_sym sym) override;
    std::uint32_t get_num_category_1_symbols() override;
    ofs_sym get_category_1_symbol(int i) override;
    int find_category_1_symbol(const char* name, ofs_sym& out) override;
    std::uint32_t get_num_category_2_symbols() override;
    ofs_sym get_category_2_symbol(int i) override;
    int find_category_2_symbol(const char* name, ofs_sym& out) override;
    ofs_sym get_sym_by_address_index(std::uint32_t position) override;
    std::uint32_t lower_bound_address_index(Debugger::Address address) override;
    int find_func_address_index(Debugger::Address address, std::uint32_t section) override;
    int find_func_address_index_any(Debugger::Address address) override;
    bool get_prev_address_index(std::uint32_t position, std::uint32_t& out) override;
    bool get_section_attr_4_at_address_index(std::uint32_t position, std::uint32_t& out) override;
    std::uint32_t get_num_source_files() override;
    const char* get_source_file_name(int i) override;
    bool get_source_file_and_dir(int i, const char*& file, const char*& dir) override;
    std::uint32_t get_num_source_file_syms(int i) override;
    bool get_source_file_sym(int i, int j, ofs_sym& out) override;
    bool enumerate_file_ranges(std::uint32_t file_index, Cofs_file_range_listener& listener) override;
    std::uint32_t get_num_flagged_functions() override;
    ofs_sym get_flagged_function(int i) override;
    bool get_sym_flag_a(ofs_sym sym) override;
    bool is_sym_counted(ofs_sym sym) override;
    void find_prefix_range(std::uint32_t category, const char* prefix, std::uint32_t& first,
                           std::uint32_t& count) override;
    // The caller provides the array behind out. Its length is not passed, so it has to be sized
    // with count in mind.
    void get_table_entries(std::uint32_t kind, std::uint32_t first, std::uint32_t count, const char** out) override;
    void build_symbol_tables() override;
    void find_file_range(const char* path, std::uint32_t& first, std::uint32_t& end) override;
    int find_source_file_index(Debugger::Address address) override;
    void add_sym_address_range(ofs_sym sym, Debugger::Address low, Debugger::Address high) override;
    std::uint32_t get_num_address_entries() override;

    // --- function information
    std::uint32_t get_num_func_address_entries(ofs_sym sym) override;
    std::uint64_t get_func_address_entry(ofs_sym sym, std::uint32_t i) override;
    std::uint32_t get_func_attr1(ofs_sym sym) override;
    std::uint32_t get_func_attr2(ofs_sym sym) override;
    bool get_func_stored_u32_pair(ofs_sym sym, std::uint32_t& first, std::uint32_t& second) override;
    bool get_func_default_attrs_flag(ofs_sym sym) override;
    bool get_func_mode_flag(ofs_sym sym) override;
    std::uint64_t get_func_range_value_at(ofs_sym sym, Debugger::Address pc) override;
    std::uint64_t get_func_frame_register(ofs_sym sym) override;
    Cofs_owned_object* get_func_range_first_object_at(ofs_sym sym, Debugger::Address pc) override;
    Cofs_owned_object* get_func_range_second_object_at(ofs_sym sym, Debugger::Address pc) override;
    std::uint32_t get_num_func_ranges(ofs_sym sym) override;
    IFunctionRange* get_func_range(ofs_sym sym, std::uint32_t i) override;
    std::uint32_t get_num_saved_registers(ofs_sym sym) override;
    bool get_saved_register(ofs_sym sym, std::uint32_t i, std::uint64_t& first, std::uint64_t& second,
                            std::uint64_t& third, Cofs_owned_object*& owned) override;
    bool find_saved_register(ofs_sym sym, Debugger::Address pc, std::uint64_t register_number,
                             Cofs_owned_object*& out) override;
    std::uint64_t get_func_value_a(ofs_sym sym) override;
    bool get_func_details(ofs_sym sym, std::uint32_t a, std::uint64_t b, Debugger::Address* address,
                          std::uint64_t* out1, std::uint64_t* out2, std::uint64_t* out3) override;
    std::uint64_t get_func_value_b(ofs_sym sym) override;
    std::uint64_t get_func_details_b(ofs_sym sym, std::uint64_t a, std::uint64_t b, std::uint64_t c) override;
    bool get_func_u32_pair(ofs_sym sym, std::uint32_t& a, std::uint32_t& b) override;
    std::uint32_t get_num_func_priority_entries(ofs_sym sym) override;
    std::uint64_t get_func_priority_entry(ofs_sym sym, std::uint32_t i) override;
    std::uint32_t get_num_branches(ofs_sym sym) override;
    bool get_branch(ofs_sym sym, std::uint32_t i, Debugger::Address& first, Debugger::Address& second) override;
    std::uint32_t get_num_func_values(ofs_sym sym) override;
    bool get_func_value(ofs_sym sym, std::uint32_t i, std::uint64_t& out) override;
    bool get_func_flag_a(ofs_sym sym) override;
    bool get_func_flag_b(ofs_sym sym) override;
    bool get_func_flag_c(ofs_sym sym) override;
    std::uint32_t get_num_func_list_values(ofs_sym sym) override;
    std::uint64_t get_func_list_value(ofs_sym sym, std::uint32_t i) override;
    std::uint32_t count_func_ranges(ofs_sym sym) override;
    Cofs_owned_object* get_func_range_second_object(ofs_sym sym, std::uint32_t i) override;
    bool has_func_parent(ofs_sym sym) override;
    std::uint32_t get_func_attr4(ofs_sym sym) override;
    ofs_sym get_func_parent(ofs_sym sym) override;
    std::uint32_t get_num_func_list_values_b(ofs_sym sym) override;
    std::uint64_t get_func_list_value_b(ofs_sym sym, std::uint32_t i) override;
    Cofs_location* get_func_register_location(ofs_sym sym) override;
    std::uint32_t get_func_attr6(ofs_sym sym) override;
    std::uint32_t get_func_attr5(ofs_sym sym) override;
    std::uint32_t get_func_attr3(ofs_sym sym) override;
    std::uint64_t find_func_list_value_b(ofs_sym sym, Debugger::Address address) override;

    // --- locations, registers, memory pages, frame blocks, demangling
    Cofs_location* create_address_location(Debugger::Address address, Debugger::Address low_pc,
                                           Debugger::Address high_pc) override;
    Cofs_location* create_register_location(std::uint64_t register_number, Debugger::Address low_pc,
                                            Debugger::Address high_pc) override;
    Cofs_location* create_offset_location(std::uint64_t register_number, std::uint64_t offset, std::uint32_t value,
                                          Debugger::Address low_pc, Debugger::Address high_pc) override;
    Cofs_location* create_composite_location(Cofs_location_composite_inf* pieces, Debugger::Address low_pc,
                                             Debugger::Address high_pc) override;
    // Takes bytes with an explicit size, so the data may contain zeros and needs no terminator.
    Cofs_location* create_const_buffer_location(const void* bytes, std::uint64_t size, Debugger::Address low_pc,
                                                Debugger::Address high_pc) override;
    Cofs_location* create_const_string_location(Cofs_string text, Debugger::Address low_pc,
                                                Debugger::Address high_pc) override;
    Cofs_location* create_const_value_location(std::uint64_t value, Debugger::Address low_pc,
                                               Debugger::Address high_pc) override;
    Cofs_location* create_CFA_based_location(std::uint64_t offset, Debugger::Address low_pc,
                                             Debugger::Address high_pc) override;
    // The manager's adapter comes here when there is a pool and deletes the location itself when
    // there is none.
    void release_location(Cofs_location* location) override;
    // A location whose only owner gives it up: the factory's own objects go
    // to the pool while it has room (no owner is searched for), anything
    // else is deleted.
    void recycle_location(Cofs_location* location);
    void add_register(std::uint64_t number, Cofs_string name) override;
    std::uint32_t get_num_registers() override;
    bool get_register(std::uint32_t i, Cofs_string& name, std::uint64_t& number) override;
    bool get_register_name(std::uint64_t number, Cofs_string& name) override;
    bool get_register_number(const char* name, std::uint64_t& number) override;
    const char* get_page_string1(int page) override;
    void set_page_string1(int page, const char* text) override;
    const char* get_page_string2(int page) override;
    void set_page_string2(int page, const char* text) override;
    const char* get_page_string3(int page) override;
    void set_page_string3(int page, const char* text) override;
    std::uint32_t get_page_value(int page) override;
    void set_page_value(int page, std::uint32_t value) override;
    bool get_frame_block_at(Debugger::Address address, Cofs_frame_record& out) override;
    std::uint32_t get_num_func_addresses_at(Debugger::Address address) override;
    std::uint64_t get_func_address_at(Debugger::Address address, std::uint32_t i) override;
    std::uint32_t get_num_func_address_pairs_at(Debugger::Address address) override;
    bool get_func_address_pair_at(Debugger::Address address, std::uint32_t i, std::uint64_t& first,
                                  std::uint64_t& second) override;
    const char* demangle(const char* name, bool full_decode, bool* ok) override;
    Cofs_string demangle_to_string(Cofs_string& out, const char* name, bool full_decode, bool* ok) override;
    Cofs_demangler* get_demangler() override;

    // --- for the symbol database's own parts
    // The innermost function at the address, nested functions included; 0
    // when none. The look-up by address in one step, as the exported pair
    // find_func_address_index and get_sym_by_address_index followed by
    // find_func_list_value_b answers it.
    ofs_sym find_function_at(Debugger::Address address);

    // --- for the server's own parts
    Cofs_globals* get_globals() const { return globals; }
    // A borrowed pointer that the next reset_contents replaces, so it must not be kept across one.
    // Once the destructor has emptied the member it reads as null.
    Cofs_symbol_manager* get_symbol_manager() const { return symbol_manager.get(); }
    // The building callbacks the globals forward to.
    Cofs_symbol_builder& symbol_builder() { return builder; }
    // Answers from the pointer taken at construction, so it still works while the manager is being
    // destroyed.
    const Logging::ILoggerContext* logger_context() const;
    Cofs_string_pool_impl& string_pool() { return strings; }
    // Cobject_file_server::reset_file_info.
    void reset_with_new_type_package() { reset_contents(true); }
    // Whether the section object is in either list (the file info owns it).
    bool owns_section(const Cofs_section_info* section) const;
    // The plug-in's frame-block refill, set through the globals.
    void set_frame_block_callback(void* context, Cofs_frame_block_callback callback);
    // Written here and read back through get_file_info_property; a second call replaces the value,
    // and no method of this pair clears it.
    void set_file_property(std::uint32_t value);
    // Appends without looking for duplicates: adding 5 twice gives a count of 2, with 5 at index 0
    // and at index 1.
    void add_file_list_value(std::uint64_t value) { file_list_values.push_back(value); }
    void clear_file_list_values() { file_list_values.clear(); }
    // Sets a flag and does no work itself, so it is cheap to call once for each of many changes.
    void mark_code_states_stale() { code_states_stale = 1; }
    // The frame-block refill of a function information, as the host's
    // frame-block queries run it.
    bool refresh_frame_block(Cofs_symbol_func_info& info, Debugger::Address address);

private:
    // The symbol manager's host, filled over this file info: its sections,
    // its reader, its location factory and its logger.
    class FileInfo_for_symbol_manager final : public Cofs_symbol_manager_host {
    public:
        // The manager owns this adapter, while the adapter holds the file info by plain pointer.
        // That avoids an ownership cycle, and it asks that the manager be gone before the file
        // info's members are.
        explicit FileInfo_for_symbol_manager(Cofs_file_info_impl* file_info);
        // Asks the load list, while get_section below indexes the other list; an index from one
        // must not be used with the other.
        bool has_no_load_sections() override;
        Cofs_section_info* get_section(std::uint32_t index) override;
        Cofs_target_reader_interface* reader() override;
        void release_location(Cofs_location* location) override;
        // Goes straight to the file info's recycle_location with no look at the pool, unlike
        // release_location, which chooses by whether there is one.
        void recycle_location(Cofs_location* location) override;
        const Logging::ILoggerContext* logger_context() override;

    private:
        // Not owned and never null in use: reset_contents passes its own this.
        Cofs_file_info_impl* file_info;
    };
    // An entry carries a start and a state but no end, although get_code_state_range hands out
    // both ends of a range.
    struct Code_state_entry {
        Debugger::Address start;
        std::uint32_t state;
    };

    // Asks the host at each call, because the accepted reader can change during a trial. Test the
    // result for null and do not store it.
    Cofs_target_reader_interface* reader() const;
    // Null when there is no host or the host has no pool. The adapter's release_location then
    // falls back to delete.
    Cofs_location_pool* location_pool() const { return server_pool; }
    void log_section(const char* prefix, Cofs_section_info* section);
    void build_code_state_ranges();
    bool code_states_answered();
    // The current function's information for the frame-block queries, null
    // when the current symbol has none; refreshed for the address.
    Cofs_symbol_func_info* frame_block_for(Debugger::Address address);
    // A pooled object made fresh, or null when the pool is empty.
    Cofs_priv_location* take_pooled(Debugger::Address low_pc, Debugger::Address high_pc, std::uint32_t kind);
    // The three values are untyped numbers whose use depends on kind, so a new kind must agree
    // with the code that reads them back.
    Cofs_location* make_location(Debugger::Address low_pc, Debugger::Address high_pc, std::uint32_t kind,
                                 std::uint64_t first, std::uint64_t second, std::uint32_t third);
    bool is_owned_elsewhere(const Cofs_location* location) const;
    // Into the pool unless it is there already; false when the pool is full.
    bool keep_in_pool(Cofs_priv_location* own);
    // The three page string tables share this helper and set_page_string; the table passed in
    // decides which of them is read or written.
    const char* page_string(const std::map<int, Cofs_string>& table, int page) const;
    void set_page_string(std::map<int, Cofs_string>& table, int page, const char* text);
    int place_sections_of(Cofs_section_info* load_section, Debugger::Address run_base);
    bool select_sections(const char* pattern, std::vector<unsigned>& indexes);
    int find_in_category(std::uint32_t category, const char* name, ofs_sym& out);

    // Declared first so that it is initialised before the three pointers taken from it and
    // destroyed after all the other members. Moving it down would make those initialisers read an
    // unset member.
    std::unique_ptr<Cofs_file_info_host> host;
    // Borrowed, and null when the host is null or gives none. The attribute methods test it, but
    // the symbol manager is handed the pointer as it is, null included.
    Cofs_globals* globals;
    // Taken at construction: the server's implementation is already out of
    // reach while it destroys the file info, and the symbol manager hands
    // its locations back to the pool just then.
    Cofs_location_pool* server_pool;
    // Taken once like the pool, so the manager can still ask for it during its destruction.
    const Logging::ILoggerContext* log_context;
    // Besides being returned as it is, it decides has_code_address_mode_bit: a value above
    // 0xFFFFFF is enough when the target magic fits.
    std::uint32_t file_u32_attr = 0;
    std::uint8_t file_flag1 = 0;
    std::uint8_t file_flag2 = 0;
    std::uint8_t file_flag3 = 0;
    // Starts at 1, so the ranges count as stale before anything has been built.
    std::uint8_t code_states_stale = 1;
    std::uint8_t loaded_section_at_zero = 0;
    // Written by set_target_magic and passed to the host for each package, so a package built
    // before the first set is asked for with OFS_TARGET_UNSET.
    std::uint32_t target_magic = OFS_TARGET_UNSET;
    std::uint16_t file_u16_attr = 0xFFFF;
    Debugger::Address file_address_attr = 0;
    // Has a setter but no getter in this class; has_code_address_mode_bit compares it with 'a'.
    char file_char_attr = 0;
    Cofs_frame_block_callback frame_block_callback = nullptr;
    // Belongs to the callback above and is set in the same call, so the two must be replaced
    // together.
    void* frame_block_context = nullptr;
    // Keyed by a signed page number and sparse: a page without an entry takes no room. Like the
    // attributes, the page tables outlive reset_contents.
    std::map<int, Cofs_string> page_strings_1;
    std::map<int, Cofs_string> page_strings_2;
    std::map<int, Cofs_string> page_strings_3;
    std::map<int, std::uint32_t> page_values;
    // Set by the constructor through reset_contents and emptied by the destructor, so between the
    // two it is not null. It stands above strings and the section lists and would be destroyed
    // after them, which is why the destructor body drops it early.
    boost::shared_ptr<Cofs_symbol_manager> symbol_manager;
    // Must stay above demangler, whose initialiser takes its address. Texts kept here can also be
    // named by the type package in the globals, so that package is taken out before this pool
    // dies.
    Cofs_string_pool_impl strings;
    // Bound to strings, which outlives it.
    Cofs_demangler_impl demangler;
    Cofs_symbol_register_map register_map;
    std::vector<Code_state_entry> code_state_entries;
    std::uint32_t default_code_state = 2;
    Cofs_symbol_sections sections;
    // Separate from sections, with indexes of its own. Whether it is empty drives both the
    // demangler's mode and the adapter's has_no_load_sections.
    Cofs_symbol_sections load_sections;
    // Every section of both lists: a file may have tens of thousands, and
    // each addition asks whether the section is already owned.
    std::unordered_set<const Cofs_section_info*> owned_sections;
    // Reads the manager, so wherever both are replaced or dropped this one goes first and is made
    // last.
    boost::shared_ptr<Cofs_symbol_lookup_impl> symbol_lookup;
    std::vector<std::uint64_t> file_list_values;
    // Carries its own state beside the value; state 2 is the one in which the value may be read.
    Cofs_property<int> file_property;
    // All ones until set, which keeps an untouched value apart from a stored 0.
    std::uint64_t file_value = ~std::uint64_t(0);
    std::uint8_t file_value_flag = 0;
    // Held as 0 or 1, since its setter normalises the bool. Without globals it starts as 0.
    std::uint8_t target_endian = 0;
    // The last type package built here; the globals own it.
    TYPE_PKG* built_type_package = nullptr;
    // Receives this while the constructor is still running, before its body has made the manager,
    // so at that moment the builder can keep the pointer but cannot count on a manager being
    // there.
    Cofs_symbol_builder builder{this};
};

}  // namespace ofs
