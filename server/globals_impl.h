#pragma once

#include "fileio/path_utils.h"

#include <ofs/globals.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Logging {
class ILoggerContext;
}

namespace ofs {

class FileReader;

class Cobject_file_server;
class Cofs_file_info_impl;
class Cofs_target_reader_options_impl;
class Cofs_symbol_builder;

// The state of one read, behind the globals.
class Cpriv_ofs_globals {
public:
    // server_impl is the server's implementation object, which owns the
    // globals (and so outlives them).
    Cpriv_ofs_globals(Cobject_file_server* server, Cofs_target_reader_options_impl* server_impl,
                      const Logging::ILoggerContext* context);
    virtual ~Cpriv_ofs_globals();

    std::uint32_t reader_number = 0;
    std::uint8_t dump_flag = 0;
    std::unique_ptr<TYPE_PKG> type_package;
    std::uint8_t optional_enhancements = 0;
    std::uint8_t pass_1_enhancements = 0;
    std::uint32_t enhancements_version = 0;
    Cofs_loading_status_listener* listener = nullptr;
    std::uint8_t listener_flag = 0;
    std::int32_t error_code = 0;
    std::uint8_t target_endian = 0;
    std::uint8_t reader_flag_b = 0;
    std::string error_message;
    Cobject_file_server* server;
    Cofs_target_reader_options_impl* server_impl;
    // Starts with all bits set, which lets a stored 0 be told from a value that was never set.
    std::uint64_t reader_data = ~std::uint64_t(0);
    std::uint32_t marked_symbol_count = 0;
    const Logging::ILoggerContext* logger_context;
    // Becomes 1 when the reader was filled from a stream, and makes set_file_reader keep that
    // reader.
    std::uint8_t file_reader_fixed = 0;
    // Shared because create_section_info gives each section its own reference, through which the
    // section gets its loaders.
    boost::shared_ptr<FileReader> file_reader;
    // The name split into a file path and a member name, the latter empty for a plain file.
    // read_in_file fills it once its checks have passed.
    archive_member_path file_path;
    std::uint8_t reader_flag_a = 0;
};

class Cofs_globals_impl final : public Cofs_globals {
public:
    // Takes ownership of the record, which must not be null: the methods use it without a test.
    explicit Cofs_globals_impl(Cpriv_ofs_globals* record);
    ~Cofs_globals_impl() override;

    bool get_dump_flag() override;
    void set_dump_flag(bool flag) override;
    TYPE_PKG* get_type_package() override;
    void set_type_package(TYPE_PKG* package) override;
    bool get_optional_enhancements() override;
    void set_optional_enhancements(bool on) override;
    bool get_pass_1_enhancements() override;
    void set_pass_1_enhancements(bool on) override;
    Cofs_loading_status_listener* get_loading_status_listener() override;
    void set_loading_status_listener(Cofs_loading_status_listener* listener) override;
    bool get_listener_flag() override;
    void set_listener_flag(bool flag) override;
    int set_error_code(int code) override;
    int get_error_code() override;
    void append_error_msg(const char* text) override;
    void set_target_endian(bool endian) override;
    bool get_target_endian() override;
    std::uint32_t get_reader_number() override;
    void set_reader_number(std::uint32_t number) override;
    bool get_reader_flag_a() override;
    void set_reader_flag_a() override;
    bool get_reader_flag_b() override;
    void swap_bytes_32(std::uint32_t* value) override;
    void swap_bytes_16(std::uint16_t* value) override;
    Cofs_section_info* create_section_info() override;
    void delete_section_info(Cofs_section_info* section) override;
    bool read_in_file(const char* name) override;
    const void* get_file_data_a(std::uint64_t offset, std::uint64_t size) override;
    const void* get_file_data_b(std::uint64_t offset, std::uint64_t size) override;
    bool get_entire_file_data(const void*& data) override;
    bool set_file_reader(std::uint32_t kind) override;
    std::uint64_t get_file_size() override;
    bool read_in_file_from_stream(std::FILE* stream, std::uint64_t size) override;
    bool read_file_data(std::uint64_t offset, std::uint64_t size, void* destination) override;
    void release_file_reader() override;
    bool get_reader_flag_c() override;
    void set_reader_data(std::uint64_t value) override;
    void add_symbol(ofs_sym handle, const Cofs_string& name, const Cofs_string& mangled_name, std::uint64_t type_id,
                    std::uint32_t section_number, std::uint32_t symbol_class, std::uint32_t subclass,
                    Cofs_location* location, Debugger::Address low, Debugger::Address high, std::uint64_t value,
                    bool second_bundle) override;
    void add_sym_location_range(Debugger::Address low, Debugger::Address high, Cofs_location* location) override;
    void clear_sym_locations() override;
    void set_sym_source_file(const Cofs_string& file, const Cofs_string& directory) override;
    void set_func_info(std::uint32_t attr1, std::uint32_t attr2, bool mode_flag, bool default_attrs_flag,
                       std::uint32_t first_line, std::uint32_t last_line, std::uint32_t attr6, std::uint64_t parent,
                       std::uint32_t attr3, std::uint32_t attr4, std::uint32_t attr5) override;
    void set_func_address_entry(ofs_sym handle, std::uint64_t address, std::uint64_t nested) override;
    void add_func_range(const Cofs_address_range* range, std::uint64_t value, std::uint32_t register_number,
                        Cofs_owned_object* first_object, Cofs_owned_object* second_object) override;
    void add_saved_register(Debugger::Address low, Debugger::Address high, std::uint64_t register_number,
                            Cofs_owned_object* object) override;
    void clear_sym_own_file() override;
    void set_sym_own_file_name(const char* name) override;
    void set_sym_own_file(const Cofs_string& file, const Cofs_string& directory) override;
    void set_sym_file_value(std::uint32_t index, const std::uint64_t& value) override;
    void insert_func_entry_by_priority(ofs_sym handle, std::uint64_t value, int priority) override;
    void set_file_info_pair(void* unused, void* context, Cofs_frame_block_callback callback) override;
    void set_func_frame_block(const Cofs_frame_record& record) override;
    void add_func_address_pair(ofs_sym handle, std::uint64_t first, std::uint64_t second) override;
    void add_func_address(ofs_sym handle, std::uint64_t address) override;
    void add_branch(ofs_sym handle, std::uint64_t first, const std::uint64_t& second) override;
    void add_func_value(ofs_sym handle, std::uint64_t value) override;
    void clear_sym_flag_a() override;
    void set_file_info_property(std::uint32_t value) override;
    void mark_sym_counted() override;
    std::uint32_t get_marked_sym_count() override;
    void set_func_flag_a(ofs_sym handle) override;
    void set_func_flag_b(ofs_sym handle) override;
    void set_func_flag_c(ofs_sym handle) override;
    std::uint32_t get_enhancements_version() override;
    void set_enhancements_version(std::uint32_t version) override;
    void add_func_list_value(ofs_sym handle, const std::uint64_t& value) override;
    bool add_section_code_state(Debugger::Address address, std::uint32_t state, std::uint32_t section_index) override;
    std::uint32_t get_num_file_list_values() override;
    std::uint64_t get_file_list_value(std::uint32_t index) override;
    bool add_file_list_value(std::uint64_t value) override;
    bool clear_file_list_values() override;
    std::uint64_t get_reader_data() override;
    const std::string& get_error_msg() override;
    void set_error_msg(const char* text) override;
    bool report_to_listener(std::uint32_t percent, const char* text) override;
    std::uint32_t get_num_func_ranges() override;
    void add_func_list_value_b(ofs_sym handle, std::uint64_t value) override;
    void set_sym_flag_c() override;
    /* 79 */ virtual bool get_num_code_state_ranges(std::uint32_t& count);
    /* 80 */ virtual bool get_code_state_range(std::uint32_t i, Debugger::Address& start, Debugger::Address& end,
                                               std::uint32_t& state);
    /* 81 */ virtual bool get_reader_flag_d();
    /* 82 */ virtual bool get_reader_flag_e();

    Cpriv_ofs_globals& record() { return *m_record; }
    const boost::shared_ptr<FileReader>& file_reader() const { return m_record->file_reader; }
    // The file info of the server's current read, or null.
    Cofs_file_info_impl* file_info() const;
    // The building callbacks' receiver: the file info's builder, the
    // detached one while there is no file info.
    Cofs_symbol_builder& building() const;

private:
    // set_file_reader's body: makes the reader of the kind, false (with the
    // error code set) when it cannot.
    bool make_file_reader(std::uint32_t kind);

    std::unique_ptr<Cpriv_ofs_globals> m_record;
};

}  // namespace ofs
