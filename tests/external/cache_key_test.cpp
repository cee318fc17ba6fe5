// The cache key: its order, and how it is made from a path.
#include "external/cache_key.h"
#include "support/staging.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

namespace {

namespace fs = boost::filesystem;
using ofs_external::MakeObjectFileCacheKey;
using ofs_external::ObjectFileCacheKey;

TEST(ObjectFileCacheKeyTest, TextsOrderByUnsignedBytesPrefixFirstThenTimes) {
    const std::uint64_t high = (std::uint64_t(1) << 63) + 1;
    const struct {
        ObjectFileCacheKey a, b;
        bool a_first, b_first;
    } rows[] = {
        {{"a", 1}, {"b", 1}, true, false},
        {{"ab", 1}, {"b", 0}, true, false},
        {{"a", 9}, {"ab", 1}, true, false},
        {{"", 5}, {"a", 0}, true, false},
        {{"a\x7f", 1}, {"a\x80", 1}, true, false},
        {{"z", 1}, {"\xc3\xa9", 1}, true, false},
        {{"a", 1}, {"a", 2}, true, false},
        {{"a", 2}, {"a", high}, true, false},
        {{std::string("a\0b", 3), 1}, {"a", 1}, false, true},
        {{"same", 7}, {"same", 7}, false, false},
    };
    for (const auto& row : rows) {
        const std::string what =
            row.a.text + "@" + std::to_string(row.a.time) + " vs " + row.b.text + "@" + std::to_string(row.b.time);
        EXPECT_EQ(row.a < row.b, row.a_first) << what;
        EXPECT_EQ(row.b < row.a, row.b_first) << what;
    }
}

TEST(ObjectFileCacheKeyTest, KeysNameTheAbsoluteNormalPathAndItsWriteTime) {
    ofs_test::TempDir dir;
    const std::string file = dir.write_file("unit.o", "bytes");
    // Must exist for the dotted path to resolve. The row through "gone" would normalize to the
    // same file by text alone, yet gives the empty key.
    fs::create_directory(dir.path() + "/sub");
    // A fixed time gives the rows an exact value to expect.
    fs::last_write_time(file, 1234567);
    const std::string relative = fs::path(file).lexically_relative(fs::current_path()).string();
    const struct {
        const char* what;
        ofs::archive_member_path path;
        std::string text;  // empty: the empty key
    } rows[] = {
        {"absolute path", {file, ""}, file},
        {"relative path", {relative, ""}, file},
        {"dotted path", {dir.path() + "/sub/.././unit.o", ""}, file},
        {"archive member", {file, "x.o"}, file + "!x.o"},
        {"missing file", {dir.path() + "/none.o", ""}, ""},
        {"member of a missing archive", {dir.path() + "/none.a", "x.o"}, ""},
        {"empty path", {"", ""}, ""},
        {"through a missing directory", {dir.path() + "/gone/../unit.o", ""}, ""},
    };
    for (const auto& row : rows) {
        const ObjectFileCacheKey key = MakeObjectFileCacheKey(row.path);
        EXPECT_EQ(key.text, row.text) << row.what;
        // The empty key also carries time 0 and reports itself as not cacheable.
        EXPECT_EQ(key.time, row.text.empty() ? 0u : 1234567u) << row.what;
        EXPECT_EQ(key.is_cacheable(), !row.text.empty()) << row.what;
    }
}

}  // namespace
