// Read-only views of files and of shared-memory segments. The rest of the
// tree never maps memory itself: it asks for a view of an exact byte range
// and gets either a view that holds exactly those bytes or an exception.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ofs_platform {

// One mapped range. Destroying it unmaps the range and closes what it opened.
class mapped_view {
public:
    virtual ~mapped_view();
    // The first byte of the requested range (not of the page it lies in).
    virtual unsigned char* address() const = 0;
    virtual std::uint64_t size() const = 0;
};

// A file opened for read-only mapping. A view is refused (std::runtime_error)
// when the range is empty or reaches past the file's current end: touching
// such a view would fault instead of failing.
class read_only_file {
public:
    // Throws std::exception when the file cannot be opened.
    explicit read_only_file(const std::string& path);
    ~read_only_file();
    read_only_file(const read_only_file&) = delete;
    read_only_file& operator=(const read_only_file&) = delete;

    std::unique_ptr<mapped_view> map(std::uint64_t offset, std::uint64_t size) const;
    std::uint64_t current_size() const;

private:
    struct state;
    std::unique_ptr<state> m_state;
};

}  // namespace ofs_platform
