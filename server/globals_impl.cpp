#include "server/globals_impl.h"

#include "fileio/file_reader.h"
#include "platform/environment.h"
#include "platform/boundary.h"
#include "server/server_impl.h"
#include "symdb/file_info_impl.h"
#include "symdb/section_info_impl.h"

#include <ofs/listener.h>
#include <ofs/object_file_server.h>
#include <ofs/section_info.h>
#include <ofs/type_pkg.h>

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <new>

namespace ofs {

namespace {

// 5,242,880 bytes: the size below which set_file_reader takes a plain file whole, unless
// QZ_WX_OFS_USE_MEM_MAX_SIZE gives another limit.
const std::uint64_t k_default_mem_max_size = 0x500000;

using ofs_platform::env_number;

}  // namespace

Cpriv_ofs_globals::Cpriv_ofs_globals(Cobject_file_server* server_, Cofs_target_reader_options_impl* server_impl_,
                                     const Logging::ILoggerContext* context)
    : server(server_), server_impl(server_impl_), logger_context(context) {}

Cpriv_ofs_globals::~Cpriv_ofs_globals() = default;

Cofs_globals_impl::Cofs_globals_impl(Cpriv_ofs_globals* record) : m_record(record) {}

Cofs_globals_impl::~Cofs_globals_impl() {
    // The package goes first: its texts may live in what the record holds.
    m_record->type_package.reset();
}

Cofs_file_info_impl* Cofs_globals_impl::file_info() const {
    return m_record->server_impl ? m_record->server_impl->file_info.get() : nullptr;
}

bool Cofs_globals_impl::get_dump_flag() { return m_record->dump_flag != 0; }
void Cofs_globals_impl::set_dump_flag(bool flag) { m_record->dump_flag = flag; }
TYPE_PKG* Cofs_globals_impl::get_type_package() { return m_record->type_package.get(); }

void Cofs_globals_impl::set_type_package(TYPE_PKG* package) {
    if (m_record->type_package.get() != package) m_record->type_package.reset(package);
}

bool Cofs_globals_impl::get_optional_enhancements() { return m_record->optional_enhancements != 0; }
void Cofs_globals_impl::set_optional_enhancements(bool on) { m_record->optional_enhancements = on; }
bool Cofs_globals_impl::get_pass_1_enhancements() { return m_record->pass_1_enhancements != 0; }
void Cofs_globals_impl::set_pass_1_enhancements(bool on) { m_record->pass_1_enhancements = on; }
Cofs_loading_status_listener* Cofs_globals_impl::get_loading_status_listener() { return m_record->listener; }
void Cofs_globals_impl::set_loading_status_listener(Cofs_loading_status_listener* listener) {
    m_record->listener = listener;
}
bool Cofs_globals_impl::get_listener_flag() { return m_record->listener_flag != 0; }
void Cofs_globals_impl::set_listener_flag(bool flag) { m_record->listener_flag = flag; }

// Hands the code back, so a caller can set and return it in one statement. A later code replaces
// an earlier one, and the message is left as it is.
int Cofs_globals_impl::set_error_code(int code) {
    OFS_LOG(m_record->logger_context, 1, "OFS error code being set to %d", code);
    m_record->error_code = code;
    return code;
}

int Cofs_globals_impl::get_error_code() { return m_record->error_code; }

// Joins the text to the existing message with no separator, where set_error_msg replaces it. Null
// adds nothing.
void Cofs_globals_impl::append_error_msg(const char* text) {
    if (text) m_record->error_message += text;
}

void Cofs_globals_impl::set_target_endian(bool endian) { m_record->target_endian = endian; }
bool Cofs_globals_impl::get_target_endian() { return m_record->target_endian != 0; }
std::uint32_t Cofs_globals_impl::get_reader_number() { return m_record->reader_number; }
void Cofs_globals_impl::set_reader_number(std::uint32_t number) { m_record->reader_number = number; }
bool Cofs_globals_impl::get_reader_flag_a() { return m_record->reader_flag_a != 0; }
void Cofs_globals_impl::set_reader_flag_a() { m_record->reader_flag_a = 1; }
bool Cofs_globals_impl::get_reader_flag_b() { return m_record->reader_flag_b != 0; }

// Reverses the bytes in place whatever target_endian holds, so the caller decides whether a swap
// is due: 0x11223344 becomes 0x44332211.
void Cofs_globals_impl::swap_bytes_32(std::uint32_t* value) {
    if (value) *value = __builtin_bswap32(*value);
}

void Cofs_globals_impl::swap_bytes_16(std::uint16_t* value) {
    if (value) *value = __builtin_bswap16(*value);
}

bool Cofs_globals_impl::read_in_file(const char* name) {
    archive_member_path path = parse_archive_member_path(name);
    const bool passing = at_boundary(m_record->logger_context, "read_in_file", false, [&] {
        boost::system::error_code ec;
        const boost::filesystem::file_status status = boost::filesystem::status(path.file_path, ec);
        if (ec || !boost::filesystem::exists(status) || boost::filesystem::is_directory(status)) return false;
        const std::uintmax_t size = boost::filesystem::file_size(path.file_path, ec);
        return !ec && size != 0;
    });
    if (!passing) {
        OFS_LOG(m_record->logger_context, 1, "Cofs_globals_impl::read_in_file: file does not exist");
        set_error_code(OFS_COULD_NOT_OPEN_FILE);
        return false;
    }
    m_record->file_path = std::move(path);
    return true;
}

const void* Cofs_globals_impl::get_file_data_a(std::uint64_t offset, std::uint64_t size) {
    return m_record->file_reader ? m_record->file_reader->get_file_data_a(offset, size) : nullptr;
}

const void* Cofs_globals_impl::get_file_data_b(std::uint64_t offset, std::uint64_t size) {
    return m_record->file_reader ? m_record->file_reader->get_file_data_b(offset, size) : nullptr;
}

bool Cofs_globals_impl::get_entire_file_data(const void*& data) {
    // Cleared first, so a failed call leaves no old pointer with the caller. The cast below gives
    // null both when there is no reader and when the reader is not a RawFileReader.
    data = nullptr;
    RawFileReader* raw = dynamic_cast<RawFileReader*>(m_record->file_reader.get());
    if (raw == nullptr) return false;
    data = raw->get_data_pointer(0);
    return true;
}

bool Cofs_globals_impl::set_file_reader(std::uint32_t kind) {
    if (m_record->file_reader_fixed) return true;
    const Logging::ILoggerContext* context = m_record->logger_context;
    // Out of memory while making the reader: the kind's allocation error.
    const int failed = kind == 0 ? OFS_INTERNAL_ERROR_5 : OFS_ENTIRE_FILE_ALLOCATION_ERROR;
    bool made = false;
    if (!at_boundary(context, "set_file_reader", [&] { made = make_file_reader(kind); })) set_error_code(failed);
    return made;
}

bool Cofs_globals_impl::make_file_reader(std::uint32_t kind) {
    const Logging::ILoggerContext* context = m_record->logger_context;
    if (kind == 0) {
        const bool whole = env_number("QZ_WX_OFS_USE_ENTIRE_FILE", 0) != 0;
        const std::uint64_t limit =
            static_cast<std::uint32_t>(env_number("QZ_WX_OFS_USE_MEM_MAX_SIZE", k_default_mem_max_size));
        bool small = true;
        if (m_record->file_path.member_name.empty()) {
            boost::system::error_code ec;
            const std::uintmax_t size = boost::filesystem::file_size(m_record->file_path.file_path, ec);
            if (ec) {
                const std::string text = ec.message();
                OFS_LOG(context, 1,
                        "Cofs_globals_impl::set_file_reader: could not figure out file size; error string = %s ",
                        text.c_str());
                set_error_code(OFS_COULD_NOT_OPEN_FILE);
                set_error_msg(text.c_str());
                return false;
            }
            small = size < limit;
        }
        if (!whole && !small) {
            OFS_LOG(context, 1,
                    "Cofs_globals_impl::set_file_reader: case: default_file_reader reader: PagedFileReader");
            m_record->file_reader.reset(new PagedFileReader(context, m_record->file_path.file_path));
            if (m_record->file_reader->is_bad()) {
                set_error_code(OFS_INTERNAL_ERROR_5);
                return false;
            }
            return true;
        }
        OFS_LOG(context, 1, "Cofs_globals_impl::set_file_reader: case: default_file_reader reader: RawFileReader");
    } else if (kind == 1) {
        OFS_LOG(context, 1, "Cofs_globals_impl::set_file_reader: case: entire_file_reader reader: RawFileReader");
    } else {
        set_error_code(OFS_READER_DLL_WRONG_INTERFACE);
        return false;
    }
    m_record->file_reader.reset(new RawFileReader(context, m_record->file_path));
    if (m_record->file_reader->is_bad()) {
        set_error_code(OFS_ENTIRE_FILE_ALLOCATION_ERROR);
        return false;
    }
    return true;
}

// Zero also stands for having no reader, so it does not prove that the file is empty.
std::uint64_t Cofs_globals_impl::get_file_size() {
    return m_record->file_reader ? m_record->file_reader->get_file_size() : 0;
}

bool Cofs_globals_impl::read_in_file_from_stream(std::FILE* stream, std::uint64_t size) {
    // The size is the caller's: an allocation that cannot be had is a failed
    // read, never an exception.
    std::unique_ptr<unsigned char[]> buffer;
    if (size <= static_cast<std::uint64_t>(PTRDIFF_MAX)) buffer.reset(new (std::nothrow) unsigned char[size]);
    if (!buffer && size != 0) return false;
    std::uint64_t got = 0;
    if (stream != nullptr && size != 0) got = std::fread(buffer.get(), 1, size, stream);
    if (!at_boundary(m_record->logger_context, "read_in_file_from_stream", [&] {
            if (stream == nullptr || got < size)
                m_record->file_reader.reset(new RawFileReader(m_record->logger_context, nullptr, 0));
            else
                m_record->file_reader.reset(new RawFileReader(m_record->logger_context, std::move(buffer), size));
        }))
        return false;
    m_record->file_reader_fixed = 1;
    return !m_record->file_reader->is_bad();
}

bool Cofs_globals_impl::read_file_data(std::uint64_t offset, std::uint64_t size, void* destination) {
    const bool failed =
        !m_record->file_reader || destination == nullptr || m_record->file_reader->read_data(offset, size, destination);
    if (failed) set_error_code(OFS_INTERNAL_ERROR_5);
    return failed;
}

void Cofs_globals_impl::release_file_reader() {
    if (Cofs_file_info_impl* info = file_info()) {
        const std::uint32_t count = info->get_num_sections();
        for (std::uint32_t i = 0; i < count; ++i) {
            Cofs_section_info* section = info->get_section(i);
            // Shared bytes are not this section's to free, so such a section keeps its pointer.
            if (section == nullptr || section->is_data_shared()) continue;
            // Detach before freeing, so that a second release (the failed
            // trial, then the server's destruction) finds nothing to free.
            // The bytes the plug-in installed, not a copy that write_data made.
            auto* impl = dynamic_cast<Cofs_section_info_impl*>(section);
            void* bytes = const_cast<void*>(impl ? impl->get_installed_bytes() : section->get_data());
            section->set_data(nullptr, true);
            std::free(bytes);
        }
    }
    // Sections made by create_section_info hold the same reader, so dropping this reference need
    // not destroy it; release is therefore called explicitly first.
    if (m_record->file_reader) m_record->file_reader->release();
    m_record->file_reader.reset();
}

bool Cofs_globals_impl::get_reader_flag_c() { return false; }
void Cofs_globals_impl::set_reader_data(std::uint64_t value) { m_record->reader_data = value; }
std::uint32_t Cofs_globals_impl::get_enhancements_version() { return m_record->enhancements_version; }
void Cofs_globals_impl::set_enhancements_version(std::uint32_t version) { m_record->enhancements_version = version; }
std::uint64_t Cofs_globals_impl::get_reader_data() { return m_record->reader_data; }
const std::string& Cofs_globals_impl::get_error_msg() { return m_record->error_message; }

// Null empties the message, because a std::string must not be assigned from a null pointer.
void Cofs_globals_impl::set_error_msg(const char* text) { m_record->error_message = text ? text : ""; }

// False is also the answer when no listener is set, so it does not show by itself that a listener
// replied.
bool Cofs_globals_impl::report_to_listener(std::uint32_t percent, const char* text) {
    if (m_record->listener == nullptr) return false;
    return m_record->listener->report_from_reader(percent, text);
}

bool Cofs_globals_impl::get_reader_flag_d() { return true; }
bool Cofs_globals_impl::get_reader_flag_e() { return true; }

}  // namespace ofs
