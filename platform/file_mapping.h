// Read-only access to a file: views of exact byte ranges, and copies into
// memory that survive the file changing under them. The rest of the tree
// never maps or reads a file itself.
#pragma once

#include "platform/mapped_view.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ofs_platform {

// What tells one version of a file from the next: a rewrite within the same
// second still changes the nanoseconds or the size. A file replaced by one of
// the same size and write time (copied with its times kept, a reproducible
// build) is another file (device and inode) or, rewritten in place, was
// changed later (the change time, which no one can set back).
struct file_stamp {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t change_seconds = 0;
    std::int64_t change_nanoseconds = 0;
    bool operator==(const file_stamp& other) const {
        return seconds == other.seconds && nanoseconds == other.nanoseconds && size == other.size &&
               device == other.device && inode == other.inode && change_seconds == other.change_seconds &&
               change_nanoseconds == other.change_nanoseconds;
    }
    bool operator!=(const file_stamp& other) const { return !(*this == other); }
    // The same bytes, as far as a stamp tells, of one open file (whose device
    // and inode cannot change): write time and size. Its change time also
    // moves when it is renamed, linked, unlinked (a linker renaming a new
    // output over it) or given other permissions, none of which touch its
    // bytes.
    bool same_contents(const file_stamp& other) const {
        return seconds == other.seconds && nanoseconds == other.nanoseconds && size == other.size;
    }
};

// The stamp of the file at path; throws std::runtime_error when the file
// cannot be asked.
file_stamp stamp_of(const std::string& path);

// A file opened for reading; the descriptor stays open for the object's life.
class read_only_file {
public:
    // Throws std::runtime_error when the file cannot be opened.
    explicit read_only_file(const std::string& path);
    ~read_only_file();
    read_only_file(const read_only_file&) = delete;
    read_only_file& operator=(const read_only_file&) = delete;

    // A view is refused (std::runtime_error) when the range is empty or
    // reaches past the file's current end: touching such a view would fault
    // instead of failing. A view handed out faults all the same when the file
    // shrinks under it later; copies do not.
    std::unique_ptr<mapped_view> map(std::uint64_t offset, std::uint64_t size) const;
    // A view of private memory holding a copy of the range, read now: it
    // stays intact whatever becomes of the file. Throws std::runtime_error
    // when the range is empty, the file no longer holds it (it shrank) or
    // the memory cannot be had.
    std::unique_ptr<mapped_view> copy(std::uint64_t offset, std::uint64_t size) const;
    // Copies size bytes at offset into destination. False when fewer bytes
    // are there (the file shrank) or reading fails; the destination then
    // holds an unspecified part of them.
    bool read_exact(std::uint64_t offset, std::uint64_t size, unsigned char* destination) const;
    std::uint64_t current_size() const;
    file_stamp stamp() const;
    // For the platform's own copies between descriptors.
    int descriptor() const { return m_descriptor; }

private:
    int m_descriptor = -1;
};

}  // namespace ofs_platform
