#include "fileio/path_utils.h"
#include "support/staging.h"

#include <boost/filesystem/exception.hpp>

#include <gtest/gtest.h>

namespace {

using namespace ofs;

// Later bangs stay in the member name. An empty member is joined without a bang, so "a!" comes
// back as "a" and does not survive the round trip.
TEST(ArchiveMemberPath, SplitsAtTheFirstBangAndJoinsBack) {
    const struct {
        const char* text;
        const char* path;
        const char* member;
        const char* joined;
    } rows[] = {
        {"lib.a!x.o", "lib.a", "x.o", "lib.a!x.o"},
        {"a!b!c", "a", "b!c", "a!b!c"},
        {"a!", "a", "", "a"},
        {"!x", "", "x", "!x"},
        {"plain.o", "plain.o", "", "plain.o"},
        {"", "", "", ""},
    };
    for (const auto& row : rows) {
        const archive_member_path split = parse_archive_member_path(row.text);
        EXPECT_EQ(split.file_path, row.path) << row.text;
        EXPECT_EQ(split.member_name, row.member) << row.text;
        EXPECT_EQ(join_archive_member_path(split), row.joined) << row.text;
    }
    EXPECT_EQ(parse_archive_member_path(nullptr).file_path, "");
}

TEST(ArchiveMemberPath, EquivalenceNeedsTheSameMemberAndTheSameFile) {
    ofs_test::TempDir dir;
    const std::string a = dir.write_file("a.a", "1");
    const std::string b = dir.write_file("b.a", "2");
    // The same file spelled in two ways must match, so comparing the texts is not enough.
    EXPECT_TRUE(paths_equivalent({a, "m.o"}, {dir.path() + "/./a.a", "m.o"}));
    EXPECT_FALSE(paths_equivalent({a, "m.o"}, {a, "n.o"}));
    EXPECT_FALSE(paths_equivalent({a, ""}, {b, ""}));
    EXPECT_FALSE(paths_equivalent({a, ""}, {dir.path() + "/missing", ""}));
    // One missing file simply means not equivalent, but when neither exists there is nothing to
    // compare and the call throws.
    EXPECT_THROW(paths_equivalent({dir.path() + "/x", ""}, {dir.path() + "/y", ""}),
                 boost::filesystem::filesystem_error);
}

// A ".." removes the component before it, even a drive: in "c:\a\..\..\b" the first takes "a" and
// the second "c:". With nothing left to remove it stays, so "x\..\..\y" becomes "..\y".
TEST(PathNormalisation, DotAndDotDotComponents) {
    const struct {
        const char* input;
        void (*transform)(std::string&);
        const char* expected;
    } rows[] = {
        {".\\.\\a", strip_current_dir_prefix, "a"},
        {"a\\.\\.\\b", remove_dot_components, "a\\b"},
        {".\\a\\.\\b", remove_dot_components, "a\\b"},
        {"a\\b\\..\\c", resolve_dot_dot_components, "a\\c"},
        {"..\\..\\x", resolve_dot_dot_components, "..\\..\\x"},
        {"c:\\a\\..\\..\\b", resolve_dot_dot_components, "b"},
        {"a\\b\\c\\..\\..\\d", resolve_dot_dot_components, "a\\d"},
        {"x\\..\\..\\y", resolve_dot_dot_components, "..\\y"},
    };
    for (const auto& row : rows) {
        std::string path = row.input;
        row.transform(path);
        EXPECT_EQ(path, row.expected) << row.input;
    }
}

TEST(PathComparison, SuffixesSeparatorsAndCase) {
    const struct {
        const char* a;
        const char* b;
        bool suffix;
        bool paths;
    } rows[] = {
        {"src\\util.c", "UTIL.C", true, true},   {"b.c", "xb.c", true, true},  {"C:\\src\\a.c", "src/a.c", false, true},
        {"/usr/src/a.c", "src/a.c", true, true}, {"a.c", "b.c", false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(compare_path_suffix(row.a, row.b), row.suffix) << row.a << " ~ " << row.b;
        EXPECT_EQ(compare_paths(row.a, row.b), row.paths) << row.a << " ~ " << row.b;
    }
    EXPECT_EQ(unify_path_separators("/a\\b", true), "/a\\b");
    EXPECT_EQ(unify_path_separators("a\\b/c", true), "a/b/c");
    EXPECT_EQ(unify_path_separators("a\\b/c", false), "a\\b\\c");
}

// The directory decides the separator: one starting with a slash or a double backslash is joined
// with "/", the others with a backslash. A file that is already absolute ignores the directory.
TEST(PathJoin, MakeFullPath) {
    const struct {
        const char* file;
        const char* directory;
        const char* expected;
    } rows[] = {
        {"a.c", "C:\\src", "C:\\src\\a.c"},
        {"a.c", "C:/src/", "C:\\src\\a.c"},
        {"a.c", "/usr/src", "/usr/src/a.c"},
        {"a.c", "/usr/src/", "/usr/src/a.c"},
        {"a.c", "\\\\host\\share", "\\\\host\\share/a.c"},
        {"D:\\x.c", "C:\\src", "D:\\x.c"},
        {"/x.c", "C:\\src", "/x.c"},
        {"sub/a.c", nullptr, "sub\\a.c"},
        {"sub/a.c", "", "sub\\a.c"},
        {"sub/a.c", "proj", "proj\\sub\\a.c"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(make_full_path(row.file, row.directory), row.expected)
            << row.file << " in " << (row.directory ? row.directory : "(null)");
    // Without a file name the result is empty, not the directory.
    EXPECT_EQ(make_full_path(nullptr, "dir"), "");
}

}  // namespace
