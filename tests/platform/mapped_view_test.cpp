#include "platform/file_mapping.h"
#include "platform/resident_pages_probe.h"
#include "platform/shared_memory.h"
#include "support/staging.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using ofs_platform::mapped_view;
using ofs_test::pages_of;
using ofs_test::resident_pages;

// Position-dependent bytes, so that a page read back from the wrong place
// (or as zeros) shows.
std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 12) * 7 + 1) & 0xFF);
    return bytes;
}

class MappedViewTest : public ::testing::Test {
protected:
    ofs_test::TempDir dir;
};

// Views of a file or a segment give their pages back and read the same
// bytes again afterwards; a private copy has no other home for its bytes
// and keeps every page.
TEST_F(MappedViewTest, OnlyViewsBackedByAFileOrSegmentGiveTheirPagesBack) {
    const std::size_t size = 1 << 20;
    const std::string bytes = patterned(size);
    const std::string path = dir.write_file("view.bin", bytes);
    const ofs_platform::read_only_file file(path);
    const std::string name = "OFS_test_cold_" + std::to_string(::getpid());
    ofs_platform::shared_segment::remove(name);
    ofs_platform::shared_segment segment(name);
    // Removed however the test ends: /dev/shm outlives the process.
    struct Remover {
        const std::string& name;
        ~Remover() { ofs_platform::shared_segment::remove(name); }
    } remover{name};
    segment.resize(size);
    ASSERT_TRUE(segment.fill(0, size, file));

    const struct {
        const char* what;
        std::function<std::unique_ptr<mapped_view>()> make;
        bool given_back;
    } rows[] = {
        {"view of the file", [&] { return file.map(0, size); }, true},
        {"view of a segment", [&] { return segment.map(0, size); }, true},
        {"private copy", [&] { return file.copy(0, size); }, false},
        {"view at an offset inside a page", [&] { return file.map(100, size - 100); }, true},
    };
    for (const auto& row : rows) {
        std::unique_ptr<mapped_view> view = row.make();
        ofs_test::touch(view->address(), view->size());
        ASSERT_EQ(resident_pages(view->address(), view->size()), pages_of(view->address(), view->size())) << row.what;
        EXPECT_EQ(view->advise_cold(), row.given_back) << row.what;
        const long left = resident_pages(view->address(), view->size());
        if (row.given_back) {
            EXPECT_EQ(left, 0) << row.what;
        } else {
            EXPECT_EQ(left, pages_of(view->address(), view->size())) << row.what;
        }
        const std::size_t from = size - static_cast<std::size_t>(view->size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(view->address()), view->size()), bytes.substr(from))
            << row.what << ": the bytes read back";
    }
}

}  // namespace
