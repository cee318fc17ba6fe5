/*
 * Turns the system's file calls into stamps, mapped views and private copies. A read_only_file
 * works through the one descriptor it opened, so its operations stay with that file even when the
 * path later names another. Mapping checks the range against a freshly asked size, while copying
 * finds a short file by its reads coming up short. Failures leave as exceptions, except that
 * read_exact answers false and copy turns that into a throw.
 */
#include "platform/file_mapping.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace ofs_platform {

namespace {

file_stamp stamp_from(const struct stat& info) {
    file_stamp stamp;
    stamp.seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    stamp.nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.change_seconds = static_cast<std::int64_t>(info.st_ctim.tv_sec);
    stamp.change_nanoseconds = static_cast<std::int64_t>(info.st_ctim.tv_nsec);
    return stamp;
}

}  // namespace

file_stamp stamp_of(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) throw std::runtime_error(std::string("cannot stat: ") + std::strerror(errno));
    return stamp_from(info);
}

read_only_file::read_only_file(const std::string& path) {
    m_descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Throwing here skips the destructor, so close never sees the invalid descriptor.
    if (m_descriptor < 0) throw std::runtime_error(std::string("cannot open: ") + std::strerror(errno));
}

read_only_file::~read_only_file() { ::close(m_descriptor); }

file_stamp read_only_file::stamp() const {
    struct stat info;
    if (::fstat(m_descriptor, &info) != 0) throw std::runtime_error("cannot determine the size of the file");
    return stamp_from(info);
}

std::uint64_t read_only_file::current_size() const { return stamp().size; }

std::unique_ptr<mapped_view> read_only_file::map(std::uint64_t offset, std::uint64_t size) const {
    // The file may have shrunk since it was opened; a view past its end would
    // raise SIGBUS when read, so the end is checked against the file as it is.
    const std::uint64_t end = current_size();
    // Testing offset first keeps end - offset from wrapping, and no sum offset + size is formed
    // that could overflow. With end 100 and offset 90, size 10 passes and size 20 is refused.
    if (size == 0 || offset > end || size > end - offset) throw std::runtime_error("range lies outside the file");
    return std::unique_ptr<mapped_view>(new mapped_view(m_descriptor, offset, size));
}

std::unique_ptr<mapped_view> read_only_file::copy(std::uint64_t offset, std::uint64_t size) const {
    return std::unique_ptr<mapped_view>(new mapped_view(size, [&](unsigned char* destination) {
        if (!read_exact(offset, size, destination)) throw std::runtime_error("the file no longer holds the range");
    }));
}

bool read_only_file::read_exact(std::uint64_t offset, std::uint64_t size, unsigned char* destination) const {
    while (size != 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, 1u << 30));
        // pread takes its own offset and leaves the descriptor's position alone, so concurrent
        // reads do not disturb each other. It may return fewer bytes than asked; the loop then
        // continues after them.
        const ssize_t got = ::pread(m_descriptor, destination, want, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // 0: the file ends before the range does
        destination += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::uint64_t>(got);
    }
    return true;
}

}  // namespace ofs_platform
