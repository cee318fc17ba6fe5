/*
 * Checks which byte ranges the whole-file and the paged reader serve, which pointers they hand out
 * and what is left after a release. The files are filled so that pattern_byte gives the expected
 * byte at any offset, which shows a read from the wrong place as well as a short one. read_data
 * returns true on failure, while the pointer calls answer null. A window from get_file_data_a or
 * get_file_data_b stays with its reader until release, and give_back_windows lets go of memory
 * pages at most, never of the window itself.
 */
#include "fileio/file_reader.h"
#include "fileio/paged_file.h"
#include "fileio/section_data_loader.h"
#include "fileio_test_util.h"
#include "platform/resident_pages_probe.h"
#include "platform/shared_memory.h"
#include "support/staging.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using ofs::PagedFileReader;
using ofs::RawFileReader;
using ofs_test::pattern_byte;
using ofs_test::patterned;
using ofs_test::ScopedEnv;

// The page size the paged requests are built around: offsets just below a multiple of it make a
// read cross into the next page.
const std::uint64_t kPage = 0x10000;

// Each test has a fixture of its own, so its files lie in a new directory and the variable is set
// before the test body opens a reader.
class FileReaderTest : public ::testing::Test {
protected:
    ofs_test::TempDir dir;
    ScopedEnv no_shm{"QZ_WX_OFS_USE_SHM", nullptr};
};

// A whole-file read may reach five bytes past the end and
// those bytes read as zero; anything further, or anything that wraps, fails.
TEST_F(FileReaderTest, WholeFileReadsStayInsideTheBuffer) {
    const std::uint64_t size = 100;
    const std::string path = dir.write_file("f.bin", patterned(size));
    RawFileReader reader(nullptr, ofs::archive_member_path{path, ""});
    ASSERT_FALSE(reader.is_bad());
    ASSERT_EQ(reader.get_file_size(), size);
    // The last byte index is offset + size - 1 in 64 bits. For {0, 0} it wraps to the highest
    // value and the read fails, while {50, 0} ends at 49 and passes. For {2, ~0} the sum wraps to
    // 0, which looks in range, so a check of the end index alone would let it through.
    const struct {
        std::uint64_t offset, size;
        bool fails;
    } rows[] = {
        {0, 100, false},
        {98, 4, false},  // last byte index = size + 1
        {96, 9, false},  // last byte index = size + 4
        {96, 10, true},  // last byte index = size + 5
        {0, 0, true},    // empty request at 0
        {50, 0, false},
        {104, 1, false},  // entirely in the slack
        {105, 1, true},
        {~std::uint64_t(0), 2, true},  // offset + size - 1 wraps to 0
        {2, ~std::uint64_t(0), true},
        {~std::uint64_t(0) - 3, 4, true},
    };
    for (const auto& row : rows) {
        // One byte more than the request, as a guard against writing too far. Requests of 4096
        // bytes or more are ones that must fail, so a single byte is enough for them, and size + 1
        // is not computed where it would wrap to 0.
        std::vector<unsigned char> out(row.size < 4096 ? row.size + 1 : 1, 0xCC);
        const bool failed = reader.read_data(row.offset, row.size, out.data());
        EXPECT_EQ(failed, row.fails) << row.offset << "+" << row.size;
        if (failed || row.size >= 4096) continue;
        for (std::uint64_t i = 0; i < row.size; ++i) {
            const std::uint64_t at = row.offset + i;
            // For {98, 4}, bytes 98 and 99 come from the file, and 100 and 101 must be zero.
            EXPECT_EQ(out[i], at < size ? pattern_byte(at) : 0) << row.offset << "+" << row.size << " byte " << i;
        }
        EXPECT_EQ(out[row.size], 0xCC) << "wrote past the request";
    }
}

// Both pointer calls of a whole-file reader point into its one buffer, so each result is the base
// plus the offset.
TEST_F(FileReaderTest, WholeFileReaderPointersAndRelease) {
    const std::string path = dir.write_file("f.bin", patterned(300));
    RawFileReader reader(nullptr, ofs::archive_member_path{path, ""});
    const unsigned char* base = reader.get_entire_data();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(std::memcmp(base, patterned(300).data(), 300), 0);
    EXPECT_EQ(reader.get_file_data_a(10, 5), base + 10);
    EXPECT_EQ(reader.get_file_data_b(20, 5), base + 20);
    EXPECT_EQ(reader.get_data_pointer(301), nullptr);
    // 296 + 4 is exactly the file size of 300. Pointers stop there, unlike read_data, which would
    // also serve the next request, as its last index is size + 1.
    EXPECT_EQ(reader.get_file_data_a(296, 4), base + 296);
    EXPECT_EQ(reader.get_file_data_a(298, 4), nullptr) << "two bytes past the buffer";
    // offset + size wraps to 1 here, so the refusal can't rest on that sum alone.
    EXPECT_EQ(reader.get_file_data_b(~std::uint64_t(0), 2), nullptr);
    // After this the reader is bad and reports size 0 and no data; base must not be used any more.
    reader.release();
    EXPECT_TRUE(reader.is_bad());
    EXPECT_EQ(reader.get_file_size(), 0u);
    EXPECT_EQ(reader.get_entire_data(), nullptr);
    reader.release();  // a second release finds nothing to free
    EXPECT_TRUE(reader.is_bad());
}

// A file that can't be opened gives a reader that is bad but can still be called: reads report
// failure and pointers are null.
TEST_F(FileReaderTest, MissingFileMakesBadReaders) {
    const std::string missing = dir.path() + "/missing.bin";
    RawFileReader raw(nullptr, ofs::archive_member_path{missing, ""});
    EXPECT_TRUE(raw.is_bad());
    PagedFileReader paged(nullptr, missing);
    EXPECT_TRUE(paged.is_bad());
    std::vector<unsigned char> out(4);
    EXPECT_TRUE(paged.read_data(0, 4, out.data()));
    EXPECT_EQ(paged.get_file_data_a(0, 4), nullptr);
}

TEST_F(FileReaderTest, PrivateBufferReader) {
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[3]{1, 2, 3});
    // The buffer is moved into the reader, so the test neither frees it nor looks at it again; the
    // two releases below must not free it twice.
    RawFileReader reader(nullptr, std::move(buffer), 3);
    ASSERT_FALSE(reader.is_bad());
    unsigned char out[3] = {};
    EXPECT_FALSE(reader.read_data(0, 3, out));
    EXPECT_EQ(out[2], 3);
    reader.release();
    reader.release();
    EXPECT_TRUE(reader.is_bad());
    // No buffer and a size of 0 make a reader that is bad from the start.
    RawFileReader empty(nullptr, nullptr, 0);
    EXPECT_TRUE(empty.is_bad());
}

// Paged reads are strict: the whole request lies inside the file.
TEST_F(FileReaderTest, PagedReadsAcrossPageBoundariesAndPastTheEnd) {
    // Three full pages and a short one of 100 bytes, so that the end of the file is not a page
    // boundary.
    const std::uint64_t size = 3 * kPage + 100;
    const std::string path = dir.write_file("big.bin", patterned(size));
    PagedFileReader reader(nullptr, path);
    ASSERT_FALSE(reader.is_bad());
    ASSERT_EQ(reader.get_file_size(), size);
    // {kPage - 10, 100} takes 10 bytes of page 0 and 90 of page 1. {kPage - 1, 2 * kPage + 2}
    // takes the last byte of page 0, all of pages 1 and 2, and the first byte of page 3. {size -
    // 4, 5} fails for a single byte, which a whole-file reader would have filled with zero.
    const struct {
        std::uint64_t offset, size;
        bool fails;
    } rows[] = {
        {0, 16, false},
        {kPage - 10, 100, false},           // two pages
        {kPage - 1, 2 * kPage + 2, false},  // four pages
        {size - 4, 4, false},
        {size - 4, 5, true},
        {size, 1, true},
        {0, size, false},
        {~std::uint64_t(0), 2, true},
        {1, ~std::uint64_t(0), true},
    };
    for (const auto& row : rows) {
        // Rows that must fail get a small fixed buffer, because their size may be ~0, where size +
        // 1 would wrap to 0.
        std::vector<unsigned char> out(row.fails ? 16 : row.size + 1, 0xCC);
        const bool failed = reader.read_data(row.offset, row.size, out.data());
        EXPECT_EQ(failed, row.fails) << row.offset << "+" << row.size;
        if (failed) continue;
        // ASSERT ends the test at the first wrong byte; the largest row would otherwise report up
        // to 196708 of them.
        for (std::uint64_t i = 0; i < row.size; ++i)
            ASSERT_EQ(out[i], pattern_byte(row.offset + i)) << row.offset << "+" << row.size << " byte " << i;
        EXPECT_EQ(out[row.size], 0xCC);
    }
}

// The first request fixes what a window covers, and later requests are served only from inside it.
// A caller that needs another range has to release first.
TEST_F(FileReaderTest, PagedWindowsKeepTheirFirstMappingUntilRelease) {
    const std::string path = dir.write_file("big.bin", patterned(2 * kPage));
    PagedFileReader reader(nullptr, path);
    ASSERT_FALSE(reader.is_bad());
    const unsigned char* first = reader.get_file_data_a(0, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[5], pattern_byte(5));
    EXPECT_EQ(reader.get_file_data_a(0, 16), first);
    // Bytes 4 to 11 lie inside the kept 16, so the answer is the same mapping moved by 4.
    EXPECT_EQ(reader.get_file_data_a(4, 8), first + 4);
    // Outside the kept mapping: no pointer rather than the wrong bytes, or
    // bytes past the end of the mapping.
    EXPECT_EQ(reader.get_file_data_a(4096, 16), nullptr);
    EXPECT_EQ(reader.get_file_data_a(0, 17), nullptr);
    // The b window is separate from the a window, so it can cover another page while a is still
    // held. Its offset need not be a multiple of the page size.
    const unsigned char* b = reader.get_file_data_b(kPage + 3, 8);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[0], pattern_byte(kPage + 3));
    reader.release();
    // The same request was refused before the release; with no window held it gets a new mapping.
    const unsigned char* again = reader.get_file_data_a(4096, 16);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[0], pattern_byte(4096));
    reader.release();
    reader.release();
    // No window is held at this point, so the refusal comes from the end of the file: the second
    // byte would be at 2 * kPage, one past the last.
    EXPECT_EQ(reader.get_file_data_a(2 * kPage - 1, 2), nullptr) << "a window past the end is refused";
}

// After a read the server lets the windows' pages go: a paged reader's
// windows of a segment or of the file are read again from there, with the
// same bytes, and stay where they were; bytes that exist only in this
// process (private copies, a whole-file buffer) are never given back.
TEST_F(FileReaderTest, WindowPagesGoBackAfterAReadAndComeBackWithTheirBytes) {
    // 16 pages of 64 KiB, so 1 MiB. The file holds three such windows and 7 bytes; a takes the
    // second window and b the rest, up to the last byte of the file.
    const std::uint64_t window = 16 * kPage;
    const struct {
        const char* what;
        const char* shm;  // QZ_WX_OFS_USE_SHM
        ofs_platform::segment_failure failure;
        bool paged, given_back;
    } rows[] = {
        {"paged, from shared memory", "1", ofs_platform::segment_failure::none, true, true},
        {"paged, from a mapping of the file", "0", ofs_platform::segment_failure::none, true, true},
        {"paged, from private copies", "1", ofs_platform::segment_failure::create, true, false},
        {"whole file", nullptr, ofs_platform::segment_failure::none, false, false},
    };
    for (const auto& row : rows) {
        const std::string path =
            dir.write_file("windows_" + std::to_string(&row - rows) + ".bin", patterned(3 * window + 7));
        ScopedEnv shm("QZ_WX_OFS_USE_SHM", row.shm);
        // The failure is in force only while the reader is constructed, when the paged file
        // settles where its bytes come from. It is cleared before the first ASSERT, which could
        // otherwise leave it set for later tests.
        ofs_platform::fail_segments_for_testing(row.failure);
        std::unique_ptr<ofs::FileReader> reader;
        if (row.paged)
            reader.reset(new PagedFileReader(nullptr, path));
        else
            reader.reset(new RawFileReader(nullptr, ofs::archive_member_path{path, ""}));
        ofs_platform::fail_segments_for_testing(ofs_platform::segment_failure::none);
        ASSERT_FALSE(reader->is_bad()) << row.what;
        if (row.paged) {
            // The cast to a reference throws if the paged file is of another type, which fails the
            // test. The whole-file row skips this block, and must, as its shm is null and can't
            // make a std::string.
            const auto& file = dynamic_cast<const ofs::Cofs_paged_file_impl&>(
                *static_cast<PagedFileReader&>(*reader).get_paged_file());
            const bool failed = row.failure != ofs_platform::segment_failure::none;
            EXPECT_EQ(file.uses_shared_memory(), std::string(row.shm) == "1" && !failed) << row.what;
            EXPECT_EQ(file.uses_private_copies(), failed) << row.what;
        }
        const unsigned char* a = reader->get_file_data_a(window, window);
        const unsigned char* b = reader->get_file_data_b(2 * window, window + 7);
        ASSERT_TRUE(a != nullptr && b != nullptr) << row.what;
        ofs_test::touch(a, window);
        ofs_test::touch(b, window + 7);
        // All pages have to be resident first; otherwise a count of 0 after giving back would
        // prove nothing.
        ASSERT_EQ(ofs_test::resident_pages(a, window), ofs_test::pages_of(a, window)) << row.what;
        ASSERT_EQ(ofs_test::resident_pages(b, window + 7), ofs_test::pages_of(b, window + 7)) << row.what;

        reader->give_back_windows();
        // Counted before any byte is looked at again, since reading a page makes it resident once
        // more.
        const long left_a = ofs_test::resident_pages(a, window), left_b = ofs_test::resident_pages(b, window + 7);
        if (row.given_back) {
            EXPECT_EQ(left_a, 0) << row.what;
            EXPECT_EQ(left_b, 0) << row.what;
        } else {
            EXPECT_EQ(left_a, ofs_test::pages_of(a, window)) << row.what;
            EXPECT_EQ(left_b, ofs_test::pages_of(b, window + 7)) << row.what;
        }
        // The request lies inside window a, so an answer of a + 5 shows that the mapping has not
        // moved.
        EXPECT_EQ(reader->get_file_data_a(window + 5, 16), a + 5) << row.what << ": the window is kept";
        std::size_t wrong = 0;
        // These reads bring the given back pages in again through the old pointers. Pages that
        // were dropped without a source to reload them from would show up here as wrong bytes.
        for (std::uint64_t i = 0; i < window; ++i) wrong += a[i] != pattern_byte(window + i);
        for (std::uint64_t i = 0; i < window + 7; ++i) wrong += b[i] != pattern_byte(2 * window + i);
        EXPECT_EQ(wrong, 0u) << row.what;
    }
}

}  // namespace
