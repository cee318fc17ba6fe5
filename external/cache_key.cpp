#include "external/cache_key.h"

#include "platform/boundary.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cstring>

namespace fs = boost::filesystem;

namespace ofs_external {

bool operator<(const ObjectFileCacheKey& a, const ObjectFileCacheKey& b) {
    // memcmp compares as unsigned char, whatever the signedness of char.
    const int order = std::memcmp(a.text.data(), b.text.data(), std::min(a.text.size(), b.text.size()));
    // Text decides before time, so entries for one file written at different times sort side by
    // side.
    if (order != 0) return order < 0;
    if (a.text.size() != b.text.size()) return a.text.size() < b.text.size();
    return a.time < b.time;
}

bool operator==(const ObjectFileCacheKey& a, const ObjectFileCacheKey& b) {
    return a.time == b.time && a.text == b.text;
}

namespace {

// Remembered on first use; empty when the directory could not be asked.
const fs::path& initial_directory() {
    static const fs::path directory = [] {
        boost::system::error_code error;
        fs::path current = fs::current_path(error);
        return error ? fs::path() : current;
    }();
    return directory;
}

}  // namespace

ObjectFileCacheKey MakeObjectFileCacheKey(const ofs::archive_member_path& path) noexcept {
    return ofs::at_boundary(nullptr, "MakeObjectFileCacheKey", ObjectFileCacheKey(), [&]() -> ObjectFileCacheKey {
        if (path.file_path.empty()) return {};
        boost::system::error_code error;
        const fs::path file(path.file_path);
        if (!fs::exists(file, error) || error) return {};
        const std::time_t time = fs::last_write_time(file, error);
        if (error) return {};
        const fs::path& base = initial_directory();
        if (base.empty() && !file.is_absolute()) return {};
        ObjectFileCacheKey key;
        key.text = fs::absolute(file, base).lexically_normal().string();
        key.text = ofs::join_archive_member_path({key.text, path.member_name});
        key.time = static_cast<std::uint64_t>(time);
        return key;
    });
}

}  // namespace ofs_external
