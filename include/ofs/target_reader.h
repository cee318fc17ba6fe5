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

    virtual void init(Cofs_target_reader_options* options, Cobject_file_server* server,
                      Cofs_globals* globals, Cofs_file_info* file_info,
                      const Logging::ILoggerContext* context) = 0;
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
    virtual bool get_func_details(std::uint64_t function, std::uint32_t a, std::uint64_t b,
                                  Debugger::Address* address, std::uint64_t* out1, std::uint64_t* out2,
                                  std::uint64_t* out3) = 0;
    virtual bool get_next_file_range(std::uint64_t function, const char** file, const char** directory,
                                     std::uint32_t* position, std::uint32_t* a, std::uint64_t* start,
                                     std::uint64_t* end, std::uint32_t* b) = 0;
    virtual std::uint64_t get_func_value_b(std::uint64_t function) = 0;
    virtual bool get_func_details_b(std::uint64_t function, std::uint64_t a, std::uint64_t b,
                                    std::uint64_t c) = 0;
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
