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

// The entry point of a host: one server reads one object file, once, and
// answers for it as long as it lives. It parses nothing itself: the reader
// plug-ins ("qzofr_*.dll" in the directory of libqzofr11.so) are offered the
// file, from the last name to the first, and the first that accepts fills the
// database and stays loaded to answer later questions. No exception leaves
// any operation.
//
//   ofs::Cobject_file_server server;              // one per file
//   ofs::Cofs_file_info* info = server.read_object_file("prog.out");
//   if (info == nullptr) { const char* text; int code = server.get_ofs_error_msg(text); ... }
//   ... info->get_symbol_lookup()->find_function(address) ...
//
// Ownership: everything a server answers (the file info, the type package,
// the sections, symbols' texts and locations reached from them, and the
// texts of the operations below) belongs to the server and stays valid until
// it is destroyed. A host never deletes any of it; destroying the server
// frees it all and unloads the reader plug-in.
//
// Threads: the server starts none. A server with its file info and type
// package serves one caller at a time and takes no lock: a host that asks
// from several threads serializes its questions to one server. Distinct
// servers may be used on distinct threads at the same time; what they share
// (open files and their page cache, the demangler) is locked inside. The
// reader plug-in runs on the caller's thread, during the read and later
// inside the queries that ask it again.
class OFS_API Cobject_file_server {
public:
    // The logger context is passed back with every log line of this server
    // (Logging::LoggerFactory); it may be null. Nothing is read yet.
    explicit Cobject_file_server(const Logging::ILoggerContext* context = nullptr);
    ~Cobject_file_server();
    Cobject_file_server(const Cobject_file_server&) = delete;
    Cobject_file_server& operator=(const Cobject_file_server&) = delete;

    // The current error code (ofs_error_codes: 0 none, 1 to 11) and its
    // message in text (valid until the message changes).
    ofs_error_codes get_ofs_error_msg(const char*& text);
    // read_object_file with a listener that hears the reader's progress
    // reports and a last report of 100, for the time of the read.
    Cofs_file_info* read_object_file_interactive(const char* name, Cofs_loading_status_listener* listener);
    // Reads the file (a path, or "archive.zip!member" for a ZIP member) and
    // answers its database, owned by the server; null when it fails (the
    // reason through get_ofs_error_msg). A server reads once: after a read
    // that got past an empty name or a ".lib" name, every later read answers
    // null. The name is not copied: it stays valid as long as the server.
    Cofs_file_info* read_object_file(char* name);
    Cofs_file_info* read_object_file(const char* name);
    // Reads size bytes from the stream (an archive member the host found)
    // and reads them as the file "some obj file".
    Cofs_file_info* read_object_file_from_archive(std::FILE* stream, std::uint64_t size);
    // Before the read: sort the symbols and remove duplicates at its end,
    // and refuse names ending in ".lib".
    void do_optional_quillmark_enhancements();
    void do_pass_1_enhancements();
    void set_dump_flags(bool a, bool b, bool c);
    // The database of the last read, null before any; after a failed read,
    // what that read filled in.
    Cofs_file_info* get_file_info() const;
    // The types of the file, once the reader has set its machine number.
    TYPE_PKG* get_type_package() const;
    void set_target_endian(bool endian);
    // Stored only: the plug-ins are always found beside the library.
    void set_target_specific_reader_dll(char* name);
    // The accepting reader's version text; its full path.
    const char* get_target_specific_reader_version() const;
    const char* get_name_of_target_specific_reader() const;
    // test 0: data points to two int32 {section number (1-based), size}.
    void ofs_testing_interface(unsigned int test, void* data);
    // 0 or 1; anything else is refused (false).
    bool specify_ofs_enhancements_version(int version);
    // Always "deprecated".
    const char* get_product_version() const;
    Cofs_debug* get_debug() const;
    // Gives the file info a new, empty symbol manager and look-up and a new
    // type package; its sections and texts stay.
    void reset_file_info();

    // Not exported: the server's own parts reach the implementation here.
    Cofs_target_reader_options_impl* impl() const { return m_impl.get(); }

private:
    std::unique_ptr<Cofs_target_reader_options_impl> m_impl;
};

}  // namespace ofs
