#include "platform/zip_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace ofs_platform {

namespace {

// What a member's buffer starts with before the bytes show how large it is.
const std::uint64_t k_first_room = 1 << 20;

}  // namespace

struct zip_archive::state {
    struct archive* handle = nullptr;
    struct archive_entry* entry = nullptr;
    // Where the found entry's data starts among the archive's bytes.
    la_int64_t data_start = 0;
    ~state() {
        if (handle != nullptr) archive_read_free(handle);
    }
};

zip_archive::zip_archive(const std::string& path) : m_state(new state) {
    m_state->handle = archive_read_new();
    if (m_state->handle == nullptr) throw std::runtime_error("cannot open zip file");
    // The seekable reader trusts the central directory, as a ZIP reader
    // should; only the ZIP format is accepted.
    if (archive_read_support_format_zip_seekable(m_state->handle) != ARCHIVE_OK ||
        archive_read_open_filename(m_state->handle, path.c_str(), 64 * 1024) != ARCHIVE_OK)
        throw std::runtime_error("cannot open zip file");
}

zip_archive::~zip_archive() = default;

bool zip_archive::find_entry(const std::string& name) {
    m_state->entry = nullptr;
    for (;;) {
        struct archive_entry* entry = nullptr;
        const int rc = archive_read_next_header(m_state->handle, &entry);
        if (rc == ARCHIVE_EOF) return false;
        if (rc < ARCHIVE_WARN)
            throw std::runtime_error(archive_error_string(m_state->handle) ? archive_error_string(m_state->handle)
                                                                           : "cannot read zip directory");
        const char* entry_name = archive_entry_pathname(entry);
        if (entry_name != nullptr && std::strlen(entry_name) == name.size() &&
            std::memcmp(entry_name, name.data(), name.size()) == 0) {
            m_state->entry = entry;
            m_state->data_start = archive_filter_bytes(m_state->handle, -1);
            return true;
        }
    }
}

std::uint64_t zip_archive::entry_size() const {
    if (m_state->entry == nullptr || !archive_entry_size_is_set(m_state->entry)) return 0;
    const la_int64_t size = archive_entry_size(m_state->entry);
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

bool zip_archive::inflated_too_far(std::uint64_t got, inflation_limit limit) const {
    // The position among the archive's bytes moves by what the decompressor
    // took from them, so it counts the entry's compressed bytes read so far.
    const la_int64_t now = archive_filter_bytes(m_state->handle, -1);
    const std::uint64_t taken = now > m_state->data_start ? static_cast<std::uint64_t>(now - m_state->data_start) : 0;
    const std::uint64_t allowed =
        taken > (UINT64_MAX - limit.grace) / limit.ratio ? UINT64_MAX : taken * limit.ratio + limit.grace;
    return got > allowed;
}

zip_archive::read_result zip_archive::read_entry(std::unique_ptr<unsigned char[]>& buffer, std::uint64_t size,
                                                 inflation_limit limit) {
    buffer.reset();
    if (m_state->entry == nullptr) return read_result::no_stream;
    if (archive_entry_is_encrypted(m_state->entry)) return read_result::no_stream;
    // Room grows by doubling up to the recorded size: at most twice the
    // bytes that arrived are held, whatever the archive claims.
    std::uint64_t room = std::min<std::uint64_t>(size, k_first_room);
    buffer.reset(new unsigned char[room ? room : 1]);
    std::uint64_t got = 0;
    for (;;) {
        if (got == room && room < size) {
            const std::uint64_t grown = std::min(size, room * 2);
            std::unique_ptr<unsigned char[]> larger(new unsigned char[grown]);
            std::memcpy(larger.get(), buffer.get(), static_cast<std::size_t>(got));
            buffer = std::move(larger);
            room = grown;
        }
        // One byte more than expected is asked for at the end, so that a
        // stream longer than its recorded size is noticed.
        unsigned char spare;
        unsigned char* to = got < size ? buffer.get() + got : &spare;
        const std::size_t want =
            got < size ? static_cast<std::size_t>(std::min<std::uint64_t>(room - got, 1 << 20)) : 1;
        const la_ssize_t n = archive_read_data(m_state->handle, to, want);
        // A warning is a failed check (a CRC that does not match); anything
        // below it a stream that cannot go on.
        if (n < 0) break;
        if (n == 0) {
            if (got == size) return read_result::ok;
            break;
        }
        if (got >= size) break;
        got += static_cast<std::uint64_t>(n);
        if (limit.ratio != 0 && inflated_too_far(got, limit)) {
            buffer.reset();
            return read_result::inflates_too_far;
        }
    }
    buffer.reset();
    return read_result::failed;
}

}  // namespace ofs_platform
