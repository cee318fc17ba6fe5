// The per-file symbol database as the debugger and the reader plug-ins see
// it: what Cobject_file_server::read_object_file answers. The server owns it
// (never delete it); it lives until the server is destroyed, and so do the
// sections, locations, texts and look-up it hands out.
//
// Both sides are built apart from the server and call these operations by
// slot: the order of the virtual operations below is part of the binary
// contract and must never change (tests/symdb/file_info_order_test.cpp guards
// it). Operations that an older contract gave one more leading argument keep
// their slots (the *_legacy forms), ignore that argument and call the newer
// form.
//
// The operations by what they answer (the slot order mixes them):
//  - The file: get/set_target_endian, get/set_target_magic (the machine
//    number the reader set, 0xFFFFFFFF until then), the file attributes
//    get/set_file_*, has_code_address_mode_bit, the memory-page texts
//    get/set_page_*, get_reader_number and get_reader_flag_a (the reader's
//    own), get_string_pool, get_symbol_lookup, get_demangler.
//  - Sections: get_num_sections/get_section (index from 0; a symbol's
//    1-based section number n is get_section(n - 1)), the LOAD sections
//    get_num_load_sections/get_load_section, their look-ups by name and
//    address, is_loadable_address, and placement: include_*, exclude_*,
//    place_load_section*, set_section_*, relocate_sections.
//  - Symbols by position: get_num_symbols/get_sym (record order) and the
//    *_address_index family (address order), the category vectors
//    get_num_functions/get_function, get_*_category_1_* (objects) and
//    get_*_category_2_* (the rest), each sorted by name, find_* by name, get_table_entries.
//  - One symbol, by its handle (ofs_sym): get_sym_name, get_sym_address,
//    get_sym_class and the other get_sym_* and is_sym_counted. A handle
//    nothing holds (0, unknown, or one the reader's load_symbol could not
//    answer again) gives the neutral record: null name handle (c_str() is
//    null), address all ones, section number 0xFFFFFFFF, class 0. A host
//    checks c_str() before using a name.
//  - One function, by its handle: get_func_* and friends (ranges, branches,
//    saved registers, the reader's value lists, parent); a symbol without
//    function information answers zeros, nulls and false.
//  - Source files: get_num_source_files, get_source_file_*, find_file_range,
//    enumerate_file_ranges, find_source_file_index, get_sym_file_*.
//  - Locations and registers: create_*_location (for plug-ins; the database
//    owns what they make), release_location, the frame blocks
//    get_frame_block_at and get_*_func_address*_at, the register map
//    add_register/get_register*.
//  - Demangling: demangle, demangle_to_string ("_Z" names in the IA-64
//    scheme once the file has LOAD sections, else the native scheme).
//  - Building (for plug-ins, during the read): add_section,
//    add_load_section, commit_sym, add_sym_address_range,
//    set_sym_frame_location, set_value_a/b, set_reader_number.
// Queries never fail: a missing entry answers 0, null, -1 (0xFFFFFFFF for
// unsigned positions) or false.
//
// Where the contract leaves a signature open, the plain form chosen here is:
//  - reserved_1, reserved_4, reserved_6 return std::uint32_t;
//  - the ignored leading argument of every *_legacy form is std::uint32_t;
//  - create_composite_location takes the plug-in's composite object (which
//    knows the pieces) and the location owns it from then on;
//  - create_const_value_location takes the constant as std::uint64_t;
//  - get_func_details passes three std::uint64_t out-pointers after the
//    address, as the reader object's operation does, and get_func_details_b
//    three std::uint64_t values; get_func_details_b answers the reader's
//    result as a number (0 or 1);
//  - the objects that saved registers and function ranges own are handed out
//    as Cofs_owned_object pointers, still owned by the database;
//  - get_reader_info_c is (u32 what, void* data) -> bool, as on the reader;
//  - find_function_by_mangled_name, find_prefix_range, find_file_range and
//    get_table_entries return nothing; their answers are the out-arguments.
#pragma once

#include <ofs/common_types.h>
#include <ofs/export.h>
#include <ofs/string_pool.h>

#include <debugger/address.h>

#include <cstdint>

namespace ofs {

// Declares an abstract database of one object file's symbols, sections, functions and locations,
// which is filled and queried through the same object. The filling calls hand over sections,
// registers, file attributes and symbol handles, and the create_* calls make the location objects
// that describe where a value lives. The queries mostly start from a symbol handle, or from a
// plain position that another call turns into a handle. Calls that can fail tend to answer a bool
// and put the result in reference arguments. The names declared ahead are passed only by pointer
// or reference, so incomplete types are enough here.
class Cofs_section_info;
class Cofs_location;
class Cofs_location_list;
class Cofs_location_composite_inf;
class Cofs_symbol_lookup;
class Cofs_demangler;
class Cofs_file_range_listener;
class IFunctionRange;

// The export mark keeps the class's vtable and type information visible outside the server
// library, where symbols are otherwise hidden. The class is abstract, so both sides hold it by
// pointer or reference and the object itself is of a derived class.
class OFS_API Cofs_file_info {
public:
    // The constructor, the copy operations and the destructor are declared without bodies, so
    // their code lives in the server library and a plug-in links to it instead of making its own
    // copy.
    Cofs_file_info();
    Cofs_file_info(const Cofs_file_info&);
    Cofs_file_info& operator=(const Cofs_file_info&);

    // The destructor is the first virtual member, so it takes the start of the vtable. Under the
    // Itanium C++ ABI it fills two entries, one for destroying and one for deleting, which puts
    // get_target_endian in the third. It is also the first virtual function that is not pure, so
    // the vtable is emitted where its body is defined.
    virtual ~Cofs_file_info();

    virtual bool get_target_endian() = 0;
    // The machine number the reader set; 0xFFFFFFFF until set.
    virtual std::uint32_t get_target_magic() = 0;
    // The get_file_*/set_file_* attributes are the reader's; the server stores them.
    virtual std::uint16_t get_file_u16_attr() = 0;
    virtual Debugger::Address get_file_address_attr() = 0;
    virtual std::uint32_t get_num_sections() = 0;
    // Index from 0, null out of range; a symbol's section number n is index n - 1.
    virtual Cofs_section_info* get_section(std::uint32_t index) = 0;
    // The first section of exactly that name, null when none.
    virtual Cofs_section_info* get_section_by_name(const char* name) = 0;
    // LOAD sections: what a loader maps, as the reader describes it.
    virtual std::uint32_t get_num_load_sections() = 0;
    virtual Cofs_section_info* get_load_section(std::uint32_t index) = 0;
    // The reader's number in the globals (1 asks for post-load processing).
    virtual std::uint32_t get_reader_number() = 0;
    // Symbols for get_sym(i): record order, or name order while a section is excluded.
    virtual std::uint32_t get_num_symbols() = 0;
    // Turns a running number into a symbol handle. ofs_sym is a plain 64-bit typedef, so the
    // compiler also accepts a number where a handle is meant: passing 3 to get_sym_name asks for
    // the symbol whose handle is 3, not for the third or fourth symbol.
    virtual ofs_sym get_sym(std::uint32_t i) = 0;
    // The global index of the symbol of that name starting there; 0xFFFFFFFF when none.
    virtual std::uint32_t find_name_index_at_address(const char* name, std::uint64_t address) = 0;
    // The number get_sym takes for the first symbol of that name, -1 when none.
    virtual int find_name_index(const char* name) = 0;
    virtual int find_name_index_str(Cofs_string name) = 0;
    // The number get_sym takes for the symbol starting at the address, -1 when none.
    virtual int find_address_index(Debugger::Address address) = 0;
    // The handle at a name-order position, 0 past the end.
    virtual ofs_sym get_sym_by_name_index(std::uint32_t position) = 0;
    // The null handle for a symbol without a name or one nothing holds.
    virtual Cofs_string get_sym_name(ofs_sym sym) = 0;
    // The *_at_address_index forms read the entry at an address-order position.
    virtual Cofs_string get_name_at_address_index(std::uint32_t position) = 0;
    virtual Cofs_string get_sym_mangled_name(ofs_sym sym) = 0;
    // The type id, for the type package (get_type_package).
    virtual std::uint64_t get_sym_type(ofs_sym sym) = 0;
    // 1-based; 0xFFFFFFFF for a symbol nothing holds.
    virtual std::uint32_t get_sym_section_number(ofs_sym sym) = 0;
    virtual std::uint32_t get_section_number_at_address_index(std::uint32_t position) = 0;
    // The reader's class: 1 object, 4 function; others are passed through.
    virtual std::uint32_t get_sym_class(ofs_sym sym) = 0;
    virtual std::uint32_t get_sym_class_at_address_index(std::uint32_t position) = 0;
    virtual std::uint32_t get_sym_subclass(ofs_sym sym) = 0;
    // 1 to 65533, or 1 to 65279 when the file has LOAD sections.
    virtual bool is_valid_section_number(int number) = 0;
    // A symbol's locations, each valid over a pc range [low, high).
    virtual std::uint32_t get_num_sym_locations(ofs_sym sym) = 0;
    // The location whose range holds pc, null when none.
    virtual Cofs_location* get_sym_location_at(ofs_sym sym, Debugger::Address pc) = 0;
    virtual Cofs_location* get_sym_location(ofs_sym sym, std::uint32_t i) = 0;
    // Both bounds are Address references, so the caller must pass Address variables. A
    // std::uint64_t variable does not bind, because the implicit conversion would make a
    // temporary.
    virtual bool get_sym_location_range(ofs_sym sym, std::uint32_t i, Debugger::Address& low,
                                        Debugger::Address& high) = 0;
    // The start of its first range, else its value; all ones when nothing holds it.
    virtual Debugger::Address get_sym_address(ofs_sym sym) = 0;
    virtual Debugger::Address get_address_at_address_index(std::uint32_t position) = 0;
    // Base name of the symbol's source file, "" when none.
    virtual const char* get_sym_file_name(ofs_sym sym) = 0;
    // The references are to pointers: the call sets the caller's two pointers and fills no buffer.
    virtual bool get_sym_file_and_dir(ofs_sym sym, const char*& file, const char*& dir) = 0;
    // Function information (to get_func_u32_pair): values the reader stored for a function.
    virtual std::uint32_t get_num_func_address_entries(ofs_sym sym) = 0;
    virtual std::uint64_t get_func_address_entry(ofs_sym sym, std::uint32_t i) = 0;
    virtual std::uint32_t get_func_attr1(ofs_sym sym) = 0;
    virtual std::uint32_t get_func_attr2(ofs_sym sym) = 0;
    virtual bool get_func_stored_u32_pair(ofs_sym sym, std::uint32_t& first, std::uint32_t& second) = 0;
    virtual bool get_func_default_attrs_flag(ofs_sym sym) = 0;
    virtual bool get_func_mode_flag(ofs_sym sym) = 0;
    // reserved_1 to reserved_6 keep slots: constant answers.
    virtual std::uint32_t reserved_1() = 0;
    // Of the function range that holds pc; all ones when none.
    virtual std::uint64_t get_func_range_value_at(ofs_sym sym, Debugger::Address pc) = 0;
    virtual std::uint64_t get_func_frame_register(ofs_sym sym) = 0;
    // The database deletes this object, yet its destructor is public, so the compiler would accept
    // a delete by the caller, and the object would then be destroyed twice. The same holds for the
    // other calls that hand out a Cofs_owned_object.
    virtual Cofs_owned_object* get_func_range_first_object_at(ofs_sym sym, Debugger::Address pc) = 0;
    virtual Cofs_owned_object* get_func_range_second_object_at(ofs_sym sym, Debugger::Address pc) = 0;
    virtual std::uint32_t get_num_func_ranges(ofs_sym sym) = 0;
    virtual IFunctionRange* get_func_range(ofs_sym sym, std::uint32_t i) = 0;
    virtual std::uint32_t get_num_saved_registers(ofs_sym sym) = 0;
    virtual bool get_saved_register(ofs_sym sym, std::uint32_t i, std::uint64_t& first, std::uint64_t& second,
                                    std::uint64_t& third, Cofs_owned_object*& owned) = 0;
    virtual bool find_saved_register(ofs_sym sym, Debugger::Address pc, std::uint64_t register_number,
                                     Cofs_owned_object*& out) = 0;
    // get_func_value_a to get_func_details_b ask the reader plug-in, which answers them.
    virtual std::uint64_t get_func_value_a(ofs_sym sym) = 0;
    // The answers go through pointers here, not references as in get_saved_register, so the
    // signature alone does not force the caller to supply a variable for each.
    virtual bool get_func_details(ofs_sym sym, std::uint32_t a, std::uint64_t b, Debugger::Address* address,
                                  std::uint64_t* out1, std::uint64_t* out2, std::uint64_t* out3) = 0;
    virtual std::uint64_t get_func_value_b(ofs_sym sym) = 0;
    virtual std::uint64_t get_func_details_b(ofs_sym sym, std::uint64_t a, std::uint64_t b, std::uint64_t c) = 0;
    // The function's first and last source line (asked of the reader once).
    virtual bool get_func_u32_pair(ofs_sym sym, std::uint32_t& a, std::uint32_t& b) = 0;
    virtual std::uint32_t get_file_u32_attr() = 0;
    virtual bool get_file_flag1() = 0;
    virtual bool get_file_flag2() = 0;
    virtual bool get_file_flag3() = 0;
    // True when bit 0 of a code address is a mode bit, not part of the address.
    virtual bool has_code_address_mode_bit() = 0;
    virtual bool get_reader_flag_a() = 0;
    // create_*_location: for plug-ins; the database owns the location.
    virtual Cofs_location* create_address_location(Debugger::Address address, Debugger::Address low_pc,
                                                   Debugger::Address high_pc) = 0;
    virtual Cofs_location* create_register_location(std::uint64_t register_number, Debugger::Address low_pc,
                                                    Debugger::Address high_pc) = 0;
    // The offset has 64 bits but the value after it has 32, so a wider number loses its high half
    // on the way in: 0x100000001 arrives as 1.
    virtual Cofs_location* create_offset_location(std::uint64_t register_number, std::uint64_t offset,
                                                  std::uint32_t value, Debugger::Address low_pc,
                                                  Debugger::Address high_pc) = 0;
    virtual Cofs_location* create_composite_location(Cofs_location_composite_inf* pieces, Debugger::Address low_pc,
                                                     Debugger::Address high_pc) = 0;
    // Always null.
    virtual Cofs_location_list* create_a_location_set();
    // The register map: number <-> name, in ascending number order.
    virtual void add_register(std::uint64_t number, Cofs_string name) = 0;
    virtual std::uint32_t get_num_registers() = 0;
    // Takes a running number, not a register number. The name comes before the number here, the
    // reverse of add_register.
    virtual bool get_register(std::uint32_t i, Cofs_string& name, std::uint64_t& number) = 0;
    virtual bool get_register_name(std::uint64_t number, Cofs_string& name) = 0;
    virtual bool get_register_number(const char* name, std::uint64_t& number) = 0;
    // Passes the value to the reader plug-in and answers it unchanged.
    virtual std::uint64_t set_value_a(std::uint64_t value) = 0;
    virtual std::uint64_t set_value_b(std::uint64_t value) = 0;
    virtual void set_target_endian(bool endian) = 0;
    virtual void set_target_magic(std::uint32_t magic) = 0;
    virtual void set_file_u16_attr(std::uint16_t value) = 0;
    // For plug-ins: the database owns the section from here; the new index, -1 when refused.
    virtual int add_section(Cofs_section_info* section) = 0;
    virtual int add_load_section(Cofs_section_info* section) = 0;
    // For plug-ins: the symbol just added (Cofs_globals::add_symbol) joins the tables.
    virtual std::uint32_t commit_sym(ofs_sym sym) = 0;
    virtual void set_file_address_attr(Debugger::Address value) = 0;
    virtual void set_file_u32_attr(std::uint32_t value) = 0;
    virtual void set_file_flag1(bool flag) = 0;
    virtual void set_file_flag2(bool flag) = 0;
    virtual void set_file_flag3(bool flag) = 0;
    // Memory pages: texts and a value per page number; null / 0xFFFFFFFF when unset.
    virtual const char* get_page_string1(int page) = 0;
    virtual void set_page_string1(int page, const char* text) = 0;
    virtual const char* get_page_string2(int page) = 0;
    virtual void set_page_string2(int page, const char* text) = 0;
    virtual const char* get_page_string3(int page) = 0;
    virtual void set_page_string3(int page, const char* text) = 0;
    virtual std::uint32_t get_page_value(int page) = 0;
    virtual void set_page_value(int page, std::uint32_t value) = 0;
    // The functions (class 4), sorted by name.
    virtual std::uint32_t get_num_functions() = 0;
    virtual ofs_sym get_function(int i) = 0;
    // Position among the functions and the handle through out; negative when none.
    virtual int find_function(const char* name, ofs_sym& out) = 0;
    virtual void find_function_by_mangled_name(const char* name, ofs_sym& out) = 0;
    // The frame base of a function.
    virtual void set_sym_frame_location(ofs_sym sym, Cofs_location* location) = 0;
    virtual Cofs_location* get_sym_frame_location(ofs_sym sym) = 0;
    // Category 1: objects (class 1); category 2: every other symbol but functions.
    virtual std::uint32_t get_num_category_1_symbols() = 0;
    virtual ofs_sym get_category_1_symbol(int i) = 0;
    virtual int find_category_1_symbol(const char* name, ofs_sym& out) = 0;
    virtual std::uint32_t get_num_category_2_symbols() = 0;
    virtual ofs_sym get_category_2_symbol(int i) = 0;
    virtual int find_category_2_symbol(const char* name, ofs_sym& out) = 0;
    // Address order: the handle at a position, 0 past the end.
    virtual ofs_sym get_sym_by_address_index(std::uint32_t position) = 0;
    // The first address-order position not below the address.
    virtual std::uint32_t lower_bound_address_index(Debugger::Address address) = 0;
    // Address-order position of the innermost function holding the address, -1; section is unused.
    virtual int find_func_address_index(Debugger::Address address, std::uint32_t section) = 0;
    virtual int find_func_address_index_any(Debugger::Address address) = 0;
    // Success and position travel separately, so 0 can be a real position. Test the bool, not the
    // value of out.
    virtual bool get_prev_address_index(std::uint32_t position, std::uint32_t& out) = 0;
    virtual bool get_section_attr_4_at_address_index(std::uint32_t position, std::uint32_t& out) = 0;
    // Source files of the functions, by base name; get_source_file_sym lists each one's functions.
    virtual std::uint32_t get_num_source_files() = 0;
    // The index is signed while get_num_source_files is unsigned. In a mixed comparison the int is
    // converted, so -1 < count is false, because -1 becomes 4294967295.
    virtual const char* get_source_file_name(int i) = 0;
    virtual bool get_source_file_and_dir(int i, const char*& file, const char*& dir) = 0;
    virtual std::uint32_t get_num_source_file_syms(int i) = 0;
    virtual bool get_source_file_sym(int i, int j, ofs_sym& out) = 0;
    // Calls the listener with each address range of that source file.
    virtual bool enumerate_file_ranges(std::uint32_t file_index, Cofs_file_range_listener& listener) = 0;
    // An older form of exclude_sections_by_name.
    virtual int exclude_sections_by_name_legacy(std::uint32_t unused, const char* pattern) = 0;
    // True when the state changed; symbols of excluded sections leave the tables.
    virtual bool set_section_excluded(bool excluded, std::uint32_t index) = 0;
    virtual bool set_section_run_address(Debugger::Address address, std::uint32_t index) = 0;
    virtual bool reserved_2() = 0;
    // The function's entries in the reader's priority order.
    virtual std::uint32_t get_num_func_priority_entries(ofs_sym sym) = 0;
    virtual std::uint64_t get_func_priority_entry(ofs_sym sym, std::uint32_t i) = 0;
    // Frame blocks (to get_func_address_pair_at): the reader refills them for an address first.
    virtual bool get_frame_block_at(Debugger::Address address, Cofs_frame_record& out) = 0;
    virtual std::uint32_t get_num_func_addresses_at(Debugger::Address address) = 0;
    virtual std::uint64_t get_func_address_at(Debugger::Address address, std::uint32_t i) = 0;
    virtual std::uint32_t get_num_func_address_pairs_at(Debugger::Address address) = 0;
    virtual bool get_func_address_pair_at(Debugger::Address address, std::uint32_t i, std::uint64_t& first,
                                          std::uint64_t& second) = 0;
    // Functions whose information has its priority mark set.
    virtual std::uint32_t get_num_flagged_functions() = 0;
    virtual ofs_sym get_flagged_function(int i) = 0;
    virtual std::uint32_t get_num_branches(ofs_sym sym) = 0;
    virtual bool get_branch(ofs_sym sym, std::uint32_t i, Debugger::Address& first, Debugger::Address& second) = 0;
    virtual std::uint32_t get_num_func_values(ofs_sym sym) = 0;
    virtual bool get_func_value(ofs_sym sym, std::uint32_t i, std::uint64_t& out) = 0;
    // The reader's flag of the symbol; false for one nothing holds.
    virtual bool get_sym_flag_a(ofs_sym sym) = 0;
    virtual bool get_file_info_property(std::uint32_t& out) = 0;
    // Gives back a location made by create_*_location and not used.
    virtual void release_location(Cofs_location* location) = 0;
    virtual bool get_func_flag_a(ofs_sym sym) = 0;
    virtual bool get_func_flag_b(ofs_sym sym) = 0;
    virtual bool get_func_flag_c(ofs_sym sym) = 0;
    virtual std::uint32_t get_num_func_list_values(ofs_sym sym) = 0;
    virtual std::uint64_t get_func_list_value(ofs_sym sym, std::uint32_t i) = 0;
    // Code-state ranges: address ranges with the code state the target rules give them.
    virtual bool get_num_code_state_ranges(std::uint32_t& count) = 0;
    virtual bool get_code_state_range(std::uint32_t i, Debugger::Address& start, Debugger::Address& end,
                                      std::uint32_t& state) = 0;
    virtual bool get_num_file_list_values(std::uint32_t& out) = 0;
    virtual bool get_file_list_value(std::uint32_t i, std::uint64_t& out) = 0;
    // The demangled text ("" when none), a text of the file's string pool; *ok tells success.
    virtual const char* demangle(const char* name, bool full_decode, bool* ok) = 0;
    // The same as a pool handle, also stored in out; null when the name cannot be demangled.
    virtual Cofs_string demangle_to_string(Cofs_string& out, const char* name, bool full_decode, bool* ok) = 0;
    virtual std::uint32_t reserved_3() = 0;
    // Searches by address and name; owned by the file info.
    virtual Cofs_symbol_lookup* get_symbol_lookup() = 0;
    virtual int get_section_index(const char* name) = 0;
    virtual int get_load_section_index(const char* name) = 0;
    // The first LOAD section whose load address is exactly this one, -1.
    virtual int find_load_section_index(Debugger::Address load_address) = 0;
    // Moves every code and data section; answers the code displacement.
    virtual Debugger::Address relocate_sections(bool relative_to_lowest, Debugger::Address code_base,
                                                Debugger::Address data_base, std::uint32_t code_page,
                                                std::uint32_t data_page) = 0;
    // Older forms of include_*, place_load_section*, exclude_section.
    virtual int include_sections_by_name_legacy(std::uint32_t unused, const char* pattern, Debugger::Address code_base,
                                                Debugger::Address data_base) = 0;
    virtual int place_load_section_by_address_legacy(std::uint32_t unused, Debugger::Address load_address,
                                                     Debugger::Address run_base) = 0;
    virtual int place_load_section_legacy(std::uint32_t unused, std::uint32_t index, Debugger::Address run_base) = 0;
    virtual int include_section_legacy(std::uint32_t unused, std::uint32_t index, Debugger::Address code_base,
                                       Debugger::Address data_base) = 0;
    // The section index is the second argument: (0, 5) acts on section 5, since the leading one is
    // ignored.
    virtual int exclude_section_legacy(std::uint32_t unused, std::uint32_t index) = 0;
    // The pool of this file's texts: plug-ins intern names here.
    virtual Cofs_string_pool* get_string_pool() = 0;
    virtual std::uint32_t reserved_4() = 0;
    virtual bool reserved_5() = 0;
    virtual void set_file_char_attr(char value) = 0;
    virtual std::uint32_t reserved_6() = 0;
    virtual bool is_sym_counted(ofs_sym sym) = 0;
    // The code state at an address and where its range starts.
    virtual bool get_code_state_at(Debugger::Address address, Debugger::Address& start, std::uint32_t& state) = 0;
    // The names beginning with prefix in a category (0 functions, 1, 2, 3 source files): [first, first +
    // count).
    virtual void find_prefix_range(std::uint32_t category, const char* prefix, std::uint32_t& first,
                                   std::uint32_t& count) = 0;
    // Names of a range of a category (kind as above, 3 to 5 the source files); "" for none.
    virtual void get_table_entries(std::uint32_t kind, std::uint32_t first, std::uint32_t count, const char** out) = 0;
    virtual std::uint32_t count_func_ranges(ofs_sym sym) = 0;
    // Chooses the range by running number, unlike get_func_range_second_object_at. A program
    // counter passed here compiles and loses its high half.
    virtual Cofs_owned_object* get_func_range_second_object(ofs_sym sym, std::uint32_t i) = 0;
    // The function that encloses a nested one.
    virtual bool has_func_parent(ofs_sym sym) = 0;
    virtual std::uint32_t get_func_attr4(ofs_sym sym) = 0;
    // Handles are opaque 64-bit keys chosen by the plug-in, so no value of the result can be
    // assumed to mean "none". Ask has_func_parent first.
    virtual ofs_sym get_func_parent(ofs_sym sym) = 0;
    virtual std::uint32_t get_num_func_list_values_b(ofs_sym sym) = 0;
    virtual std::uint64_t get_func_list_value_b(ofs_sym sym, std::uint32_t i) = 0;
    // Builds the sorted tables now rather than at the first query that needs them.
    virtual void build_symbol_tables() = 0;
    // True when a loaded section with bytes was added at run address 0.
    virtual bool has_loaded_section_at_zero() = 0;
    // The size travels with the bytes, so the buffer may contain zero bytes, whereas a pooled text
    // ends at its NUL.
    virtual Cofs_location* create_const_buffer_location(const void* bytes, std::uint64_t size, Debugger::Address low_pc,
                                                        Debugger::Address high_pc) = 0;
    virtual Cofs_location* create_const_string_location(Cofs_string text, Debugger::Address low_pc,
                                                        Debugger::Address high_pc) = 0;
    // The constant is widened to 64 bits and its first type is lost: an int of -1 arrives as
    // 0xFFFFFFFFFFFFFFFF.
    virtual Cofs_location* create_const_value_location(std::uint64_t value, Debugger::Address low_pc,
                                                       Debugger::Address high_pc) = 0;
    // Inside a loadable LOAD section (or section, when the file has none).
    virtual bool is_loadable_address(Debugger::Address address) = 0;
    // Asks the reader plug-in; answers its result.
    virtual bool get_reader_info_c(std::uint32_t what, void* data) = 0;
    // The source-file positions [first, end) whose path is path.
    virtual void find_file_range(const char* path, std::uint32_t& first, std::uint32_t& end) = 0;
    virtual Cofs_location* get_func_register_location(ofs_sym sym) = 0;
    // The source file (position) of an address, asked of the reader; -1 when none.
    virtual int find_source_file_index(Debugger::Address address) = 0;
    // The offset is unsigned, so a negative one arrives in two's complement: -16 becomes
    // 0xFFFFFFFFFFFFFFF0. Adding it modulo 2^64 still moves an address down by 16.
    virtual Cofs_location* create_CFA_based_location(std::uint64_t offset, Debugger::Address low_pc,
                                                     Debugger::Address high_pc) = 0;
    // The file's demangler front end.
    virtual Cofs_demangler* get_demangler() = 0;
    virtual std::uint32_t get_func_attr6(ofs_sym sym) = 0;
    // Placement: 1 changed, 0 unchanged, -1 nothing matched.
    virtual int include_sections_by_name(const char* pattern, Debugger::Address code_base,
                                         Debugger::Address data_base) = 0;
    virtual int include_section(std::uint32_t index, Debugger::Address code_base, Debugger::Address data_base) = 0;
    // Names the section by its load address, while place_load_section takes its index. An index
    // passed here compiles and is taken as an address.
    virtual int place_load_section_by_address(Debugger::Address load_address, Debugger::Address run_base) = 0;
    virtual int place_load_section(std::uint32_t index, Debugger::Address run_base) = 0;
    // -1 nothing matched, 0 something changed, 1 nothing changed (as exclude_section).
    virtual int exclude_sections_by_name(const char* pattern) = 0;
    virtual int exclude_section(std::uint32_t index) = 0;
    // The value and its flag are set in one call and read back in one call, so a caller changing
    // just one must read the pair first and pass the other back.
    virtual void set_file_value_and_flag(std::uint64_t value, bool flag) = 0;
    virtual void get_file_value_and_flag(std::uint64_t& value, bool& flag) = 0;
    virtual std::uint32_t get_func_attr5(ofs_sym sym) = 0;
    virtual std::uint32_t get_func_attr3(ofs_sym sym) = 0;
    // For plug-ins: one more address range of a symbol.
    virtual void add_sym_address_range(ofs_sym sym, Debugger::Address low, Debugger::Address high) = 0;
    // Entries in address order.
    virtual std::uint32_t get_num_address_entries() = 0;
    // The innermost nested function of sym that holds the address, 0 when none.
    virtual std::uint64_t find_func_list_value_b(ofs_sym sym, Debugger::Address address) = 0;
    // For plug-ins: 1 asks for the post-load processing of special sections.
    virtual void set_reader_number(std::uint32_t number) = 0;
};

}  // namespace ofs
