#pragma once

#include <ofs/error_codes.h>
#include <ofs/export.h>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace Logging {
class ILoggerContext;
}

namespace ofs {

class Cofs_debug;
class Cofs_file_info;
class Cofs_loading_status_listener;
class Cofs_target_reader_options_impl;
class TYPE_PKG;

// One server reads one object file, once, and answers for it as long as it
// lives. It parses nothing itself: reader plug-ins found beside the library
// do. No exception leaves any operation.
class OFS_API Cobject_file_server {
public:
    explicit Cobject_file_server(const Logging::ILoggerContext* context = nullptr);
    ~Cobject_file_server();
    Cobject_file_server(const Cobject_file_server&) = delete;
    Cobject_file_server& operator=(const Cobject_file_server&) = delete;

    // The current error code; text points at the message (valid until it changes).
    ofs_error_codes get_ofs_error_msg(const char*& text);
    Cofs_file_info* read_object_file_interactive(const char* name, Cofs_loading_status_listener* listener);
    Cofs_file_info* read_object_file(char* name);
    Cofs_file_info* read_object_file(const char* name);
    Cofs_file_info* read_object_file_from_archive(std::FILE* stream, std::uint64_t size);
    void do_optional_quillmark_enhancements();
    void do_pass_1_enhancements();
    void set_dump_flags(bool a, bool b, bool c);
    Cofs_file_info* get_file_info() const;
    TYPE_PKG* get_type_package() const;
    void set_target_endian(bool endian);
    void set_target_specific_reader_dll(char* name);
    const char* get_target_specific_reader_version() const;
    const char* get_name_of_target_specific_reader() const;
    // test 0: data points to two int32 {section number (1-based), size}.
    void ofs_testing_interface(unsigned int test, void* data);
    bool specify_ofs_enhancements_version(int version);
    const char* get_product_version() const;
    Cofs_debug* get_debug() const;
    void reset_file_info();

    // Not exported: the server's own parts reach the implementation here.
    Cofs_target_reader_options_impl* impl() const { return m_impl.get(); }

private:
    std::unique_ptr<Cofs_target_reader_options_impl> m_impl;
};

}  // namespace ofs
