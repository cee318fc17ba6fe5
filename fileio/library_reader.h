// The state behind Cofs_library_reader: the open archive, its symbol table
// and its member table. Every size and offset in an archive is the file's
// word: each is checked against the archive's real size before anything is
// allocated or sought.
#pragma once

#include <ofs/library_reader.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ofs {

// Where a member goes once the archive has found its bytes: the archive's
// stream stands at the member's first byte. The server fills this
// (server/library_member_receiver.cpp); the archive reader knows nothing of
// servers.
class Cofs_member_receiver {
public:
    virtual void read_member(std::FILE* stream, std::uint64_t size) = 0;

protected:
    ~Cofs_member_receiver() = default;
};

class Cofs_lib_impl {
public:
    struct member_entry {
        std::int32_t header_offset;
        std::int32_t size;
    };

    Cofs_lib_impl() = default;
    virtual ~Cofs_lib_impl();
    Cofs_lib_impl(const Cofs_lib_impl&) = delete;
    Cofs_lib_impl& operator=(const Cofs_lib_impl&) = delete;

    ofslib_error_codes open_library_file(const char* file_name);
    // A null receiver takes nothing: the member is checked, then the answer
    // is a read error.
    ofslib_error_codes get_ofs_at_offset(int header_offset, Cofs_member_receiver* receiver, const char*& name);
    ofslib_error_codes get_ofs_by_obj_filename(const char* member_name, Cofs_member_receiver* receiver);
    const char* get_obj_file_name(int index);

    std::FILE* stream = nullptr;
    ofslib_error_codes error = ofslib_ok;
    bool opened = false;
    std::uint32_t num_symbols = 0;
    std::vector<std::uint32_t> symbol_offsets;
    std::vector<const char*> symbol_names;
    std::vector<char> symbol_name_table;
    std::int32_t cursor = -1;
    std::int32_t members_start = 0;
    std::string member_name;
    std::map<std::string, std::uint32_t> symbol_index;
    std::map<std::string, member_entry> members;
    std::map<std::string, member_entry>::const_iterator cursor_node;

private:
    ofslib_error_codes fail(ofslib_error_codes code) {
        error = code;
        return code;
    }
    ofslib_error_codes read_symbol_table();
    ofslib_error_codes walk_members();

    std::uint64_t archive_size = 0;
};

// A member header's fields as this reader uses them. Fields are fixed-width
// and not NUL-terminated.
struct ar_member_header {
    static constexpr std::size_t k_size = 60;
    // The name field up to its last '/'; without one, the field with its
    // trailing blanks removed.
    static std::string name(const unsigned char* header);
    // The size field as an unsigned decimal number: leading white space and
    // a plus sign skipped, digits up to the first non-digit or the end of the
    // field. False when
    // there is no digit or the number does not fit a signed 32-bit size.
    static bool size(const unsigned char* header, std::uint64_t& value);
    static bool has_terminator(const unsigned char* header) { return header[58] == 0x60 && header[59] == 0x0A; }
};

}  // namespace ofs
