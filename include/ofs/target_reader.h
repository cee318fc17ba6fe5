#pragma once

#include <ofs/common_types.h>
#include <ofs/export.h>
#include <ofs/string_pool.h>

#include <debugger/address.h>

#include <cstdint>

namespace Logging {
class ILoggerContext;
}

namespace ofs {

class Cobject_file_server;
class Cofs_file_info;
class Cofs_globals;
class Cofs_target_reader_options;

// The reader object a plug-in's "ofs_reader_init" returns. Plug-ins built
// apart call and implement these by slot, so the order below is fixed.
//
// What a reader must answer:
//  - init: keep the pointers it is given (they live as long as the reader);
//    an error code it sets in the globals ends the trial.
//  - read_file: true when the file is this reader's and the database is
//    filled: Cofs_globals::set_file_reader before any byte is read, the
//    sections (create_section_info, add_section), the LOAD sections
//    (add_load_section) before the machine number (set_target_magic), and
//    each symbol through Cofs_globals::add_symbol and commit_sym. False with
//    error code 0 or 6 when it is not: the next plug-in is tried; any other
//    code ends the trial.
//  - release: the reader's last call (the plug-in's library is unloaded
//    next); get_version: a text that lives as long as the reader.
//  - load_symbol: the names, addresses and other details of symbols come
//    through it. The server keeps no symbol's details past the read: a
//    per-symbol query (Cofs_file_info::get_sym_name, get_sym_address, ...)
//    asks load_symbol(handle) the first time it needs a symbol and again
//    whenever its cache (1000 symbols) has let it go, and the reader answers
//    by calling Cofs_globals::add_symbol for that handle before it returns
//    true. A reader that answers false reads "successfully" but leaves every
//    symbol with the neutral record: no name (the null handle), address all
//    ones, section number 0xFFFFFFFF.
// What a reader may leave neutral when its format has nothing of the kind:
// the type requests load_enumerator to load_type (false), get_num_global_types
// and get_num_typedefs (0) with get_global_type and get_typedef (0); the
// function details get_func_value_a, get_func_details, get_next_file_range,
// get_func_value_b, get_func_details_b, get_func_u32_pair (0, false);
// set_value_a and set_value_b (nothing); get_extra_file_key,
// get_reader_info_c and find_source_file (false). examples/elf_reader is such
// a reader.
//
// Where the contract leaves a signature open, the plain form chosen here is:
//  - get_func_details: the three further out-parameters are u64 pointers;
//  - get_func_details_b: the three passed-through values are u64;
//  - get_reader_info_c: (u32 what, void* data) -> bool.
class OFS_API Cofs_target_reader_interface {
public:
    Cofs_target_reader_interface();
    Cofs_target_reader_interface(const Cofs_target_reader_interface&);
    Cofs_target_reader_interface& operator=(const Cofs_target_reader_interface&);
    // Never called: the plug-in's library is unloaded instead.
    virtual ~Cofs_target_reader_interface();

    virtual void init(Cofs_target_reader_options* options, Cobject_file_server* server, Cofs_globals* globals,
                      Cofs_file_info* file_info, const Logging::ILoggerContext* context) = 0;
    virtual bool read_file() = 0;
    virtual void release() = 0;
    virtual const char* get_version() = 0;
    virtual bool load_enumerator(std::uint64_t type_id, std::uint64_t index) = 0;
    virtual bool load_type_member_a(std::uint64_t type_id, std::uint64_t index) = 0;
    virtual bool load_data_member(std::uint64_t type_id, std::uint64_t index) = 0;
    virtual bool load_type_member_b(std::uint64_t type_id, std::uint64_t index) = 0;
    virtual bool load_function_parameter(std::uint64_t type_id, std::uint32_t index) = 0;
    virtual bool load_type(std::uint64_t type_id) = 0;
    virtual std::uint32_t get_num_global_types() = 0;
    virtual std::uint64_t get_global_type(int i) = 0;
    virtual std::uint64_t get_func_value_a(std::uint64_t function) = 0;
    virtual bool get_func_details(std::uint64_t function, std::uint32_t a, std::uint64_t b, Debugger::Address* address,
                                  std::uint64_t* out1, std::uint64_t* out2, std::uint64_t* out3) = 0;
    virtual bool get_next_file_range(std::uint64_t function, const char** file, const char** directory,
                                     std::uint32_t* position, std::uint32_t* a, std::uint64_t* start,
                                     std::uint64_t* end, std::uint32_t* b) = 0;
    virtual std::uint64_t get_func_value_b(std::uint64_t function) = 0;
    virtual bool get_func_details_b(std::uint64_t function, std::uint64_t a, std::uint64_t b, std::uint64_t c) = 0;
    virtual bool get_func_u32_pair(std::uint64_t function, std::uint32_t* first, std::uint32_t* second) = 0;
    virtual bool load_symbol(std::uint64_t symbol) = 0;
    virtual std::uint32_t get_num_typedefs() = 0;
    virtual std::uint64_t get_typedef(int i) = 0;
    virtual void set_value_a(std::uint64_t value) = 0;
    virtual void set_value_b(std::uint64_t value) = 0;
    virtual bool get_extra_file_key(std::uint32_t file_table_index, std::uint32_t k, std::uint64_t* value,
                                    Cofs_file_key* key) = 0;
    virtual bool get_reader_info_c(std::uint32_t what, void* data) = 0;
    virtual bool find_source_file(Debugger::Address address, Cofs_string* file, Cofs_string* directory) = 0;
};

// The plug-in entry point, exported by name with C linkage.
typedef Cofs_target_reader_interface* (*ofs_reader_init_function)();

}  // namespace ofs

#define OFS_READER_ENTRY_POINT "ofs_reader_init"
