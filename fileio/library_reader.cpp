/*
 * Opens an ar archive, indexes its symbol table and its members, and hands a member's bytes to a
 * receiver on request. Cofs_library_reader is a thin front that checks arguments and passes work
 * to Cofs_lib_impl, which holds the one stdio stream and all tables. Opening comes first and runs
 * in a fixed order: magic, symbol table, member walk, each step depending on what the one before
 * left in the stream or in members_start. The name pointers handed out point into the
 * implementation's own storage, so they end with the reader at the latest.
 */
#include "fileio/library_reader.h"

#include "fileio/range_check.h"
#include "platform/boundary.h"

#include <cctype>
#include <cstring>
#include <limits>
#include <new>

namespace ofs {

namespace {

const char k_magic[8] = {'!', '<', 'a', 'r', 'c', 'h', '>', '\n'};
const std::uint64_t k_header = ar_member_header::k_size;
const std::uint64_t k_max_offset = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

// fseek takes a long, which has 32 bits on some platforms, and member offsets are stored as 32-bit
// integers. Refusing anything above the signed 32-bit maximum keeps both conversions exact.
bool seek_to(std::FILE* stream, std::uint64_t offset) {
    return offset <= k_max_offset && std::fseek(stream, static_cast<long>(offset), SEEK_SET) == 0;
}

bool read_exactly(std::FILE* stream, void* to, std::size_t size) { return std::fread(to, 1, size, stream) == size; }

// The table's numbers are stored high byte first whatever the host's order, so 00 00 01 02 gives
// 258.
std::uint32_t big_endian_32(const unsigned char* bytes) {
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
           std::uint32_t(bytes[3]);
}

}  // namespace

// The loop does not stop at the first slash, so the last one in the 16-byte field ends the name:
// "foo.o/" gives "foo.o", "//" gives "/" and a lone "/" gives an empty name. Without a slash, only
// the padding spaces are cut.
std::string ar_member_header::name(const unsigned char* header) {
    const char* field = reinterpret_cast<const char*>(header);
    std::size_t length = 16;
    std::size_t slash = length;
    for (std::size_t i = 0; i < length; ++i)
        if (field[i] == '/') slash = i;
    if (slash != length) return std::string(field, slash);
    while (length > 0 && field[length - 1] == ' ') --length;
    return std::string(field, length);
}

// Parses by hand because the 10-byte decimal field has no terminating NUL. Parsing stops at the
// first non-digit, and value is written only on success.
bool ar_member_header::size(const unsigned char* header, std::uint64_t& value) {
    const unsigned char* field = header + 48;
    std::size_t i = 0;
    while (i < 10 && std::isspace(field[i])) ++i;
    // A plus sign may come before the digits; a size with a minus sign is
    // no size.
    if (i < 10 && field[i] == '+') ++i;
    std::uint64_t number = 0;
    std::size_t digits = 0;
    for (; i < 10 && field[i] >= '0' && field[i] <= '9'; ++i, ++digits) {
        number = number * 10 + (field[i] - '0');
        // Tested after every digit, so number cannot overflow, and callers may narrow an accepted
        // size to 32 signed bits.
        if (number > k_max_offset) return false;
    }
    if (digits == 0) return false;
    value = number;
    return true;
}

Cofs_lib_impl::~Cofs_lib_impl() {
    if (stream != nullptr) std::fclose(stream);
}

ofslib_error_codes Cofs_lib_impl::open_library_file(const char* file_name) {
    if (opened) return fail(ofslib_already_open);
    if (error != ofslib_ok || file_name == nullptr) return fail(ofslib_read_error);
    if (stream == nullptr) stream = std::fopen(file_name, "rb");
    if (stream == nullptr) return fail(ofslib_read_error);
    if (std::fseek(stream, 0, SEEK_END) != 0) return fail(ofslib_read_error);
    const long end = std::ftell(stream);
    if (end < 0 || std::fseek(stream, 0, SEEK_SET) != 0) return fail(ofslib_read_error);
    archive_size = static_cast<std::uint64_t>(end);

    char magic[sizeof k_magic];
    if (!read_exactly(stream, magic, sizeof magic)) return fail(ofslib_read_error);
    if (std::memcmp(magic, k_magic, sizeof magic) != 0) return fail(ofslib_not_an_archive);
    // Set before the tables are read: if one of them is damaged, a second open is still answered
    // with ofslib_already_open.
    opened = true;

    const ofslib_error_codes table = read_symbol_table();
    if (table != ofslib_ok) return fail(table);

    const long position = std::ftell(stream);
    if (position < 0) return fail(ofslib_seek_error);
    // Members start on even offsets. The stream stands just behind the symbol table here, so a
    // position of 89 becomes 90 and 90 stays.
    members_start = static_cast<std::int32_t>(position + (position & 1));
    const ofslib_error_codes walk = walk_members();
    if (walk != ofslib_ok) return fail(walk);
    return ofslib_ok;
}

ofslib_error_codes Cofs_lib_impl::read_symbol_table() {
    unsigned char header[k_header];
    std::uint64_t size = 0;
    if (!seek_to(stream, 8) || !read_exactly(stream, header, sizeof header) ||
        !ar_member_header::has_terminator(header) || !ar_member_header::size(header, size) || header[0] != '/')
        return ofslib_bad_symbol_table;

    unsigned char count_bytes[4];
    if (!read_exactly(stream, count_bytes, sizeof count_bytes)) return ofslib_bad_symbol_table;
    const std::uint32_t count = big_endian_32(count_bytes);
    // The offsets must be in the file before room is made for them.
    const std::uint64_t after_count = 8 + k_header + 4;
    // Multiplied in 64 bits: in 32 bits a count of 0x40000000 would wrap to 0 bytes and pass the
    // check.
    if (count == 0 || !range_within(after_count, std::uint64_t(count) * 4, archive_size))
        return ofslib_bad_symbol_table;
    std::vector<unsigned char> raw_offsets;
    try {
        raw_offsets.resize(std::size_t(count) * 4);
        symbol_offsets.resize(count);
        symbol_names.resize(count);
    } catch (const std::bad_alloc&) {
        return ofslib_bad_symbol_table;
    }
    if (!read_exactly(stream, raw_offsets.data(), raw_offsets.size())) return ofslib_bad_symbol_table;
    // The offsets are kept from here on, so that they stay readable when the
    // name area turns out to be damaged.
    for (std::uint32_t i = 0; i < count; ++i) symbol_offsets[i] = big_endian_32(&raw_offsets[std::size_t(i) * 4]);
    num_symbols = count;

    // The member's size covers the count, the offsets and the names. With 3 symbols the fixed part
    // is 4 + 12 = 16 bytes, so a size of 40 leaves 24 bytes of names.
    const std::uint64_t fixed = 4 + std::uint64_t(count) * 4;
    if (size <= fixed) return ofslib_bad_symbol_names;
    const std::uint64_t area = size - fixed;
    if (!range_within(after_count + std::uint64_t(count) * 4, area, archive_size)) return ofslib_bad_symbol_names;
    try {
        symbol_name_table.resize(static_cast<std::size_t>(area));
    } catch (const std::bad_alloc&) {
        return ofslib_bad_symbol_names;
    }
    // The area holds at least one byte by now, which back() needs.
    if (!read_exactly(stream, symbol_name_table.data(), symbol_name_table.size()) || symbol_name_table.back() != '\0')
        return ofslib_bad_symbol_names;

    const char* next = symbol_name_table.data();
    const char* const area_end = next + symbol_name_table.size();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (next >= area_end) return ofslib_bad_symbol_names;
        // Points into symbol_name_table, which must not be resized from here on. Entries not
        // reached because the area ended early stay null.
        symbol_names[i] = next;
        symbol_index.emplace(next, i);
        // The area ends with a NUL, so every name found here ends inside it.
        next += std::strlen(next) + 1;
    }
    return ofslib_ok;
}

ofslib_error_codes Cofs_lib_impl::walk_members() {
    if (!seek_to(stream, static_cast<std::uint64_t>(members_start))) return ofslib_read_error;
    std::uint64_t offset = static_cast<std::uint64_t>(members_start);
    for (;;) {
        unsigned char header[k_header];
        // A header that cannot be read in full is taken as the end of the archive, so a short tail
        // is no error.
        if (!read_exactly(stream, header, sizeof header)) return ofslib_ok;
        std::uint64_t size = 0;
        if (!ar_member_header::size(header, size)) return ofslib_read_error;
        // A size that runs past the end of the archive is a damaged header:
        // the walk ends there rather than trusting it.
        if (!range_within(offset + k_header, size, archive_size)) return ofslib_read_error;
        // Both casts are exact: seek_to has accepted this offset and the size parser has bounded
        // the size. The offset kept is that of the header, not of the data.
        members.emplace(ar_member_header::name(header),
                        member_entry{static_cast<std::int32_t>(offset), static_cast<std::int32_t>(size)});
        // Each step moves forward by at least one header, so no header is
        // visited twice.
        offset += k_header + size + (size & 1);
        if (!seek_to(stream, offset)) return ofslib_ok;
    }
}

const char* Cofs_lib_impl::get_obj_file_name(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= members.size()) return nullptr;
    // The cursor remembers the last position, so asking for indexes in rising order takes one step
    // each; only a smaller index starts again from the beginning.
    if (cursor == -1 || cursor > index) {
        cursor = 0;
        cursor_node = members.begin();
    }
    while (cursor < index) {
        ++cursor_node;
        ++cursor;
    }
    return cursor_node->first.c_str();
}

ofslib_error_codes Cofs_lib_impl::get_ofs_at_offset(int header_offset, Cofs_member_receiver* receiver,
                                                    const char*& name) {
    if (error != ofslib_ok || !opened || stream == nullptr || header_offset < 0) return fail(ofslib_read_error);
    unsigned char header[k_header];
    if (!seek_to(stream, static_cast<std::uint64_t>(header_offset)) || !read_exactly(stream, header, sizeof header) ||
        !ar_member_header::has_terminator(header))
        return fail(ofslib_read_error);
    // Kept in a member so that name outlives this call; the next call overwrites it. It is set
    // before the size is checked, so the caller has the name even when the size is refused.
    member_name = ar_member_header::name(header);
    name = member_name.c_str();
    std::uint64_t size = 0;
    if (!ar_member_header::size(header, size) ||
        !range_within(static_cast<std::uint64_t>(header_offset) + k_header, size, archive_size))
        return fail(ofslib_read_error);
    if (receiver == nullptr) return ofslib_read_error;
    // Reading the header left the stream at the first data byte, where the receiver begins.
    receiver->read_member(stream, size);
    return ofslib_ok;
}

ofslib_error_codes Cofs_lib_impl::get_ofs_by_obj_filename(const char* member, Cofs_member_receiver* receiver) {
    auto found = member != nullptr ? members.find(member) : members.end();
    if (found == members.end()) return fail(ofslib_no_such_member);
    if (error != ofslib_ok || stream == nullptr ||
        !seek_to(stream, static_cast<std::uint64_t>(found->second.header_offset) + k_header))
        return fail(ofslib_seek_error);
    if (receiver == nullptr) return ofslib_read_error;
    // This size needs no new range check, since walk_members recorded only members that lie inside
    // the archive.
    receiver->read_member(stream, static_cast<std::uint64_t>(found->second.size));
    return ofslib_ok;
}

// ---------------------------------------------------------------------------

Cofs_library_reader::Cofs_library_reader() : m_impl(new (std::nothrow) Cofs_lib_impl) {}

Cofs_library_reader::~Cofs_library_reader() { delete m_impl; }

ofslib_error_codes Cofs_library_reader::open_library_file(const char* file_name) {
    if (m_impl == nullptr) return ofslib_read_error;
    ofslib_error_codes code = ofslib_read_error;
    // When the inner call does not return, code keeps its initial ofslib_read_error; recording the
    // error as well makes later member requests fail.
    if (!at_boundary(nullptr, "open_library_file", [&] { code = m_impl->open_library_file(file_name); }))
        m_impl->error = ofslib_read_error;
    return code;
}

int Cofs_library_reader::get_num_symbols() { return m_impl ? static_cast<int>(m_impl->num_symbols) : 0; }

const char* Cofs_library_reader::get_sym_name(int index) {
    // num_symbols is set once the offsets are read, so after a damaged name area a valid index may
    // still give null.
    if (m_impl == nullptr || index < 0 || static_cast<std::uint32_t>(index) >= m_impl->num_symbols) return nullptr;
    return m_impl->symbol_names[static_cast<std::size_t>(index)];
}

int Cofs_library_reader::get_sym_value(int index) {
    if (m_impl == nullptr || index < 0 || static_cast<std::uint32_t>(index) >= m_impl->num_symbols) return 0;
    // An offset of 0x80000000 or more turns negative here, and get_ofs_at_offset refuses negative
    // offsets.
    return static_cast<int>(m_impl->symbol_offsets[static_cast<std::size_t>(index)]);
}

int Cofs_library_reader::get_num_obj_files() { return m_impl ? static_cast<int>(m_impl->members.size()) : 0; }

const char* Cofs_library_reader::get_obj_file_name(int index) {
    return m_impl ? m_impl->get_obj_file_name(index) : nullptr;
}

// The answer is an index for get_sym_name and get_sym_value, or -1 when the name is null or not in
// the index.
int Cofs_library_reader::find_symbol(const char* name) {
    if (m_impl == nullptr || name == nullptr) return -1;
    return at_boundary(nullptr, "find_symbol", -1, [&] {
        auto found = m_impl->symbol_index.find(name);
        return found == m_impl->symbol_index.end() ? -1 : static_cast<int>(found->second);
    });
}

// The two entry points that hand a member to a server live with the server
// (server/library_member_receiver.cpp).

}  // namespace ofs
