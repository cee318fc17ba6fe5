// The key under which an external object file is cached: the file's
// absolute, lexically normalised path ("archive!member" for a member) and its
// last write time in seconds since 1970 (the archive's, for a member).
#pragma once

#include "fileio/path_utils.h"

#include <cstdint>
#include <string>

namespace ofs_external {

struct ObjectFileCacheKey {
    std::string text;
    std::uint64_t time = 0;

    // Only a key with a text and a time names a cache entry.
    bool is_cacheable() const { return !text.empty() && time != 0; }
};

// Texts byte by byte as unsigned values, a prefix first; then time, unsigned.
bool operator<(const ObjectFileCacheKey& a, const ObjectFileCacheKey& b);
bool operator==(const ObjectFileCacheKey& a, const ObjectFileCacheKey& b);

// The empty key when the file (the archive, for a member) does not exist or
// any file-system question fails: such an object is made but not cached.
// Relative paths are taken against the process's initial working directory
// (the current directory when first asked, then remembered), so that a host
// changing directory does not split one file into two entries.
ObjectFileCacheKey MakeObjectFileCacheKey(const ofs::archive_member_path& path) noexcept;

}  // namespace ofs_external
