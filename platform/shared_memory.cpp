/*
 * Creates a named segment, sizes it, copies file ranges into it and hands out views of it. The
 * order matters: fill and map check their range against m_size, which stays 0 until resize
 * succeeds. Destroying the object only closes the descriptor; the name stays until remove is
 * called. Creating, sizing, filling and mapping each consult one process-wide switch that can make
 * them throw.
 */
#include "platform/shared_memory.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ofs_platform {

namespace {

// Where the system keeps the segments as files.
const char k_segment_directory[] = "/dev/shm";

std::string object_name(const std::string& name) { return "/" + name; }

std::runtime_error failure(const char* what, int error) {
    return std::runtime_error(std::string(what) + ": " + std::strerror(error));
}

std::atomic<segment_failure> g_failure{segment_failure::none};

// The error a test asked for at that step, as the system would report it.
void fail_if_asked(segment_failure step, const char* what, int error) {
    // Relaxed order is enough, since the switch publishes no other data.
    if (g_failure.load(std::memory_order_relaxed) == step) throw failure(what, error);
}

}  // namespace

void shared_segment::remove(const std::string& name) { ::shm_unlink(object_name(name).c_str()); }

bool shared_segment::exists(const std::string& name) {
    const int descriptor = ::shm_open(object_name(name).c_str(), O_RDONLY, 0);
    // A refused open still proves that the name is taken; other errors count as absent.
    if (descriptor < 0) return errno == EACCES;
    ::close(descriptor);
    return true;
}

std::vector<std::string> shared_segment::names_starting_with(const std::string& prefix) {
    std::vector<std::string> names;
    DIR* directory = ::opendir(k_segment_directory);
    if (directory == nullptr) return names;
    while (const struct dirent* entry = ::readdir(directory)) {
        // Directory entries carry no leading slash, so these names fit remove and exists, which
        // add it themselves.
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) names.push_back(entry->d_name);
    }
    ::closedir(directory);
    return names;
}

void fail_segments_for_testing(segment_failure step) { g_failure.store(step); }

shared_segment::shared_segment(const std::string& name) : m_name(name) {
    fail_if_asked(segment_failure::create, "cannot create shared memory", ENOSPC);
    m_descriptor = ::shm_open(object_name(name).c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    // Throwing here skips the destructor, so a descriptor of -1 is never closed.
    if (m_descriptor < 0) throw failure("cannot create shared memory", errno);
    // The process umask may have narrowed the mode further; never widen it.
    ::fchmod(m_descriptor, 0600);
}

shared_segment::~shared_segment() { ::close(m_descriptor); }

void shared_segment::resize(std::uint64_t size) {
    fail_if_asked(segment_failure::resize, "cannot size shared memory", EFBIG);
    if (::ftruncate(m_descriptor, static_cast<off_t>(size)) != 0) throw failure("cannot size shared memory", errno);
    // Recorded only after ftruncate succeeds, so a failed resize leaves the old bounds in force.
    m_size = size;
}

bool shared_segment::fill(std::uint64_t offset, std::uint64_t size, const read_only_file& source) {
    // Subtracting avoids a sum that could wrap. With m_size 100 and offset 60, a size of 41 is
    // refused because 40 bytes are left.
    if (offset > m_size || size > m_size - offset)
        throw std::runtime_error("range lies outside the shared memory segment");
    fail_if_asked(segment_failure::fill, "cannot fill shared memory", ENOSPC);
    // sendfile writes at the segment descriptor's own position, so that is moved first. Fills of
    // one segment share it and must not run at the same time. The source is read through from,
    // which leaves its file position alone.
    if (::lseek(m_descriptor, static_cast<off_t>(offset), SEEK_SET) < 0)
        throw failure("cannot fill shared memory", errno);
    off_t from = static_cast<off_t>(offset);
    while (size != 0) {
        // Asks for at most 1 GiB a pass; sendfile may copy less, so the loop counts down by what
        // it reports.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, 1u << 30));
        const ssize_t got = ::sendfile(m_descriptor, source.descriptor(), &from, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw failure("cannot fill shared memory", errno);
        if (got == 0) return false;
        size -= static_cast<std::uint64_t>(got);
    }
    return true;
}

std::unique_ptr<mapped_view> shared_segment::map(std::uint64_t offset, std::uint64_t size) const {
    // Unlike fill, this refuses an empty range, which mapped_view cannot map.
    if (size == 0 || offset > m_size || size > m_size - offset)
        throw std::runtime_error("range lies outside the shared memory segment");
    fail_if_asked(segment_failure::map, "cannot map", ENOMEM);
    return std::unique_ptr<mapped_view>(new mapped_view(m_descriptor, offset, size));
}

long current_process_id() { return static_cast<long>(::getpid()); }

bool process_exists(long id) {
    if (id <= 0) return true;  // 0 and below address process groups, never one process
    // Signal 0 delivers nothing and only checks the target. Any error but ESRCH, such as EPERM,
    // means the process is there.
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

}  // namespace ofs_platform
