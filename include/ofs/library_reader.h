// The ar archive reader: opens a library archive ("!<arch>\n"), lists its
// symbol table and its members, and hands one member to a server, which
// reads it like an object file.
//
// Where the contract leaves types open, plain ones are used: names are taken
// as const char* (callers holding char* pass them unchanged), texts are
// answered as const char* owned by the reader and valid for its lifetime.
// The reader owns its implementation alone; it cannot be copied.
#pragma once

#include <ofs/export.h>

namespace ofs {

class Cobject_file_server;
class Cofs_lib_impl;

enum ofslib_error_codes {
    ofslib_ok = 0,
    ofslib_read_error = 1,
    ofslib_not_an_archive = 2,
    ofslib_bad_symbol_table = 3,
    ofslib_bad_symbol_names = 4,
    ofslib_seek_error = 5,
    ofslib_already_open = 6,
    ofslib_no_such_member = 7,
};

class OFS_API Cofs_library_reader {
public:
    Cofs_library_reader();
    ~Cofs_library_reader();
    Cofs_library_reader(const Cofs_library_reader&) = delete;
    Cofs_library_reader& operator=(const Cofs_library_reader&) = delete;

    // An archive is opened at most once per reader; after any failure the
    // reader answers with the recorded error and reads nothing more.
    ofslib_error_codes open_library_file(const char* file_name);
    int get_num_symbols();
    // Null outside 0 .. get_num_symbols() - 1.
    const char* get_sym_name(int index);
    // The header offset of the member that defines the symbol; 0 outside.
    int get_sym_value(int index);
    int get_num_obj_files();
    // Member names in byte order; null outside the range.
    const char* get_obj_file_name(int index);
    // The first symbol of exactly that name, or -1.
    int find_symbol(const char* name);
    // Reads the member whose header is at header_offset into the server;
    // name then points at the member's name (valid until the next call).
    // 0 once the bytes were handed over: whether the server understood them
    // it tells itself (get_file_info, get_ofs_error_msg); when the bytes
    // could not even be read, its error code says so.
    ofslib_error_codes get_ofs_at_offset(int header_offset, Cobject_file_server* server, const char*& name);
    ofslib_error_codes get_ofs_by_obj_filename(const char* member_name, Cobject_file_server* server);

private:
    Cofs_lib_impl* m_impl;
};

}  // namespace ofs
