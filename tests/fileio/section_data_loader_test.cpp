/*
 * Runs section loaders over files of known pattern bytes and compares each answer with the byte
 * the pattern gives at that file offset. The parameterised fixture opens one file through a raw or
 * a paged reader, takes a loader from it and gives that loader a range, after which offsets count
 * from the start of the range. A null pointer or a length of 0 is the refusal the tests look for.
 * Later tests use one kind alone: the pages a paged loader asks for and keeps, and a raw loader
 * over bytes in memory.
 */
#include "fileio/file_reader.h"
#include "fileio/file_registry.h"
#include "fileio/paged_file.h"
#include "fileio/section_data_loader.h"
#include "fileio/string_pool.h"
#include "fileio_test_util.h"
#include "support/staging.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ofs;
using ofs_test::pattern_byte;
using ofs_test::patterned;
using ofs_test::ScopedEnv;

// Tests place ranges around multiples of this, so that a read falls inside one page or crosses
// into the next.
const std::uint64_t kPage = 0x10000;

// Both kinds of loader over the same file, so that every table runs twice.
class LoaderTest : public ::testing::TestWithParam<bool> {
protected:
    // Must run before loader(), which uses the reader made here. The ASSERT ends only this
    // function, not the test that called it.
    void open(const std::string& contents) {
        path = dir.write_file("sections.bin", contents);
        if (GetParam())
            reader.reset(new PagedFileReader(nullptr, path));
        else
            reader.reset(new RawFileReader(nullptr, archive_member_path{path, ""}));
        ASSERT_FALSE(reader->is_bad());
    }
    // Positions passed to the result count from offset, not from the start of the file: position
    // 90 of loader(kPage - 100, 1000) is file offset kPage - 10.
    boost::shared_ptr<SectionDataLoader> loader(std::uint64_t offset, std::uint64_t size) {
        boost::shared_ptr<SectionDataLoader> made;
        reader->create_data_loader(made, nullptr);
        made->set_range(offset, size);
        return made;
    }
    const char* kind() const { return GetParam() ? "paged" : "raw"; }

    // Members are destroyed in reverse order, so the reader goes first, then the directory its
    // file lies in, and this setting last.
    ScopedEnv no_shm{"QZ_WX_OFS_USE_SHM", "0"};
    ofs_test::TempDir dir;
    std::string path;
    boost::shared_ptr<FileReader> reader;
};

TEST_P(LoaderTest, RangedReadsStayInsideTheSection) {
    open(patterned(3 * kPage));
    auto l = loader(kPage - 100, 1000);  // straddles the first page boundary
    // The range holds positions 0 to 999. An empty read is answered inside it (500) but not at its
    // end (1000). In the last two rows at + length wraps round to 0, so a check of the plain sum
    // against the size would let them through.
    const struct {
        std::uint64_t at, length;
        bool answers;
    } rows[] = {
        {0, 10, true},
        {0, 1000, true},
        {90, 100, true},
        {999, 1, true},
        {500, 0, true},
        {1000, 0, false},
        {1000, 1, false},
        {999, 2, false},
        {0, 1001, false},
        {~std::uint64_t(0), 1, false},
        {1, ~std::uint64_t(0), false},
    };
    for (const auto& row : rows) {
        // One byte more than asked, so that a read of length 0 still passes a real pointer. The
        // row with the largest length gets one byte, since adding 1 to that length would wrap to
        // 0.
        std::vector<unsigned char> buffer(row.length < 2000 ? row.length + 1 : 1, 0xCC);
        const unsigned char* got = l->get_data_at(row.at, buffer.data(), row.length);
        EXPECT_EQ(got != nullptr, row.answers) << kind() << " " << row.at << "+" << row.length;
        if (got == nullptr) continue;
        // The bytes are checked through the returned pointer, not the buffer, because a loader may
        // answer without copying. Row {90, 100} takes 10 bytes before the page boundary and 90
        // after it.
        for (std::uint64_t i = 0; i < row.length; ++i)
            ASSERT_EQ(got[i], pattern_byte(kPage - 100 + row.at + i)) << kind() << " " << row.at << "+" << row.length;
    }
}

TEST_P(LoaderTest, SectionsPastTheEndOfTheFileGiveNoBytes) {
    open(patterned(2 * kPage));
    // The first range ends one byte past the file, and that is enough to refuse the whole of it.
    // In the last one offset + size wraps to 94, which would look like an end inside the file.
    const struct {
        std::uint64_t offset, size;
    } rows[] = {{2 * kPage - 10, 11}, {2 * kPage, 1}, {5 * kPage, 100}, {~std::uint64_t(0) - 5, 100}};
    for (const auto& row : rows) {
        auto l = loader(row.offset, row.size);
        EXPECT_EQ(l->get_data(), nullptr) << kind() << " " << row.offset << "+" << row.size;
        unsigned char buffer[200];
        // The last position of the range lies past the end of the file in the first three rows; in
        // the first row the ten positions before it do exist in the file.
        EXPECT_EQ(l->get_data_at(row.size - 1, buffer, 1), nullptr) << kind() << " " << row.offset;
        EXPECT_EQ(l->get_string_length_at(row.size - 1), 0u) << kind() << " " << row.offset;
        char text[8];
        EXPECT_EQ(l->copy_string_at(row.size - 1, sizeof text, text), 0u);
    }
}

TEST_P(LoaderTest, SectionAtFileOffsetZeroHasNoWholeRange) {
    open(patterned(1000));
    auto l = loader(0, 100);
    EXPECT_EQ(l->get_data(), nullptr);
    // Only the paged kind is held to null for an empty range; nothing is checked here for the raw
    // kind.
    if (GetParam()) {
        auto empty = loader(10, 0);
        EXPECT_EQ(empty->get_data(), nullptr) << "a paged range of no bytes";
    }
    // The same size at a nonzero offset does give a whole range, so it is the offset 0 that made
    // the first one null.
    auto fine = loader(10, 100);
    ASSERT_NE(fine->get_data(), nullptr);
    EXPECT_EQ(fine->get_data()[0], pattern_byte(10));
}

TEST_P(LoaderTest, TextsWithAndWithoutTerminator) {
    // "abc\0" at 16; "tail" runs to the end of the range without a NUL.
    std::string file = patterned(2 * kPage);
    // The range will begin at file offset 200, so this text is at position 16. Four bytes are
    // copied to include the NUL.
    std::memcpy(&file[16 + 200], "abc", 4);
    // "cr" ends page 0 and "ossing" with its NUL begins page 1.
    const std::uint64_t cross = kPage - 2;  // a text across the page boundary
    std::memcpy(&file[cross], "crossing", 9);
    std::memcpy(&file[2 * kPage - 200 - 4], "tail", 4);
    open(file);
    // The file goes on for 200 bytes after "tail", so a loader that ignored the end of its range
    // would read on into them.
    auto l = loader(200, 2 * kPage - 400);  // ends exactly after "tail"
    const std::uint64_t size = 2 * kPage - 400;
    Cofs_string_pool_impl pool;
    // Lengths count the terminator: "abc" is 4, the lone NUL at 19 is 1, and a text cut by the
    // range counts the NUL that the copy adds, so "tail" is 5. A length of 0 therefore means no
    // text at all, as at position size.
    const struct {
        std::uint64_t at;
        std::uint64_t length;
        const char* text;
    } rows[] = {
        {16, 4, "abc"},        {18, 2, "c"},       {19, 1, ""}, {cross - 200, 9, "crossing"},
        {size - 4, 5, "tail"},  // cut by the end of the range: one more than its bytes
        {size - 1, 2, "l"},    {size, 0, nullptr},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(l->get_string_length_at(row.at), row.length) << kind() << " at " << row.at;
        char buffer[16];
        // Filled with a visible byte, so that the string comparison fails if the copy leaves out
        // the terminator.
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(l->copy_string_at(row.at, sizeof buffer, buffer), row.length) << kind() << " at " << row.at;
        if (row.text) {
            EXPECT_STREQ(buffer, row.text) << kind() << " at " << row.at;
        }
        Cofs_string handle(reinterpret_cast<const char*>(1));
        EXPECT_EQ(l->intern_string_at(&pool, row.at, handle), row.length) << kind() << " at " << row.at;
        // For an empty text and for no text only the returned length is checked, not what became
        // of the handle.
        if (row.text && *row.text) {
            ASSERT_TRUE(handle) << kind() << " at " << row.at;
            EXPECT_STREQ(handle.c_str(), row.text);
        }
    }
    // "abc" needs 4 bytes. The call still answers 4, so a caller must compare the result with its
    // buffer size before using the buffer.
    char small[3] = {'X', 'X', 'X'};
    EXPECT_EQ(l->copy_string_at(16, 3, small), 4u);
    EXPECT_EQ(small[0], 'X') << "too small a buffer gets nothing";
    // Any recognisable address will do as the handle's old value: without a pool the call answers
    // 0 and must leave it as it was.
    Cofs_string untouched(reinterpret_cast<const char*>(&small));
    EXPECT_EQ(l->intern_string_at(nullptr, 16, untouched), 0u);
    EXPECT_EQ(untouched.c_str(), reinterpret_cast<const char*>(&small));
}

TEST_P(LoaderTest, LongTextAcrossPagesIsGatheredOnTheHeap) {
    std::string file = patterned(3 * kPage);
    // 300 of the 1000 characters lie in page 0; the other 700 and the NUL lie in page 1, which
    // makes the expected 1001.
    const std::uint64_t start = kPage - 300;
    std::string text(1000, 'q');
    std::memcpy(&file[start], text.c_str(), text.size() + 1);
    open(file);
    auto l = loader(100, 3 * kPage - 200);
    Cofs_string_pool_impl pool;
    Cofs_string handle;
    EXPECT_EQ(l->intern_string_at(&pool, start - 100, handle), 1001u);
    ASSERT_TRUE(handle);
    EXPECT_EQ(std::string(handle.c_str()), text);
}

TEST_P(LoaderTest, WritableCopyIsSharedByLaterClones) {
    open(patterned(2 * kPage));
    // Eight bytes on each side of the page boundary, so the copy has to be put together from two
    // pages.
    auto l = loader(kPage - 8, 16);
    auto* base = dynamic_cast<SectionDataLoaderBase*>(l.get());
    ASSERT_NE(base, nullptr);
    // Cloned before there is a copy, to compare with the clone made afterwards. clone() hands over
    // ownership, hence the unique_ptr.
    std::unique_ptr<SectionDataLoaderBase> before(base->clone());
    unsigned char* copy = l->get_writable_data();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[0], pattern_byte(kPage - 8));
    EXPECT_EQ(copy[15], pattern_byte(kPage + 7));
    copy[3] = 'Z';
    // From here on every kind of read answers from this one copy: asking again makes no second
    // one, and get_data() gives the same address.
    EXPECT_EQ(l->get_writable_data(), copy);
    EXPECT_EQ(l->get_data(), copy);
    unsigned char buffer[4];
    EXPECT_EQ(l->get_data_at(3, buffer, 1)[0], 'Z');
    std::unique_ptr<SectionDataLoaderBase> after(base->clone());
    // The later clone points at the very same bytes, so a write through either loader would be
    // seen by both.
    EXPECT_EQ(after->get_data(), copy);
    EXPECT_NE(before->get_data_at(3, buffer, 1), nullptr);
    EXPECT_EQ(before->get_data_at(3, buffer, 1)[0], pattern_byte(kPage - 5)) << "a clone made earlier reads the file";
}

// Resizing the range after a copy exists makes a copy of the new size that
// keeps what was written: no shadow of the old size is left to overrun.
TEST_P(LoaderTest, NewRangeAfterACopyKeepsTheCopyTheRightSize) {
    open(patterned(2 * kPage));
    auto l = loader(100, 16);
    unsigned char* copy = l->get_writable_data();
    ASSERT_NE(copy, nullptr);
    copy[0] = 'W';
    // The offset stays and the size grows from 16 to 64. The old pointer is not used after this;
    // the copy has to be asked for again.
    l->set_range(100, 64);
    unsigned char* bigger = l->get_writable_data();
    ASSERT_NE(bigger, nullptr);
    // The written byte is carried over, and the part that is new comes from the file: position 63
    // is file offset 163.
    EXPECT_EQ(bigger[0], 'W');
    EXPECT_EQ(bigger[63], pattern_byte(163));
    bigger[63] = 'E';  // inside the new size: ASan would catch an old-size copy
    unsigned char buffer[2];
    EXPECT_EQ(l->get_data_at(63, buffer, 1)[0], 'E');
    // Shrinking to 8 makes position 8 the first one outside, even though the larger copy had a
    // byte there.
    l->set_range(100, 8);
    EXPECT_EQ(l->get_data_at(8, buffer, 1), nullptr);
    EXPECT_EQ(l->get_writable_data()[0], 'W');
}

TEST_P(LoaderTest, NewRangeDropsPointersIntoTheOldOne) {
    open(patterned(2 * kPage));
    auto l = loader(100, 16);
    ASSERT_NE(l->get_data(), nullptr);
    EXPECT_EQ(l->get_data()[0], pattern_byte(100));
    // No writable copy exists here, so nothing is carried over: the next get_data() must look at
    // file offset 5000. The third range starts past the two pages of the file and gives null.
    l->set_range(5000, 16);
    ASSERT_NE(l->get_data(), nullptr);
    EXPECT_EQ(l->get_data()[0], pattern_byte(5000));
    l->set_range(4 * kPage, 16);
    EXPECT_EQ(l->get_data(), nullptr);
}

// The globals release the reader before the sections go; a section read in
// between still finds its bytes.
TEST_P(LoaderTest, LoadersKeepTheirBytesAfterTheReaderIsReleased) {
    open(patterned(2 * kPage));
    auto l = loader(kPage - 4, 8);
    // Nothing has been read through the loader yet, so it must itself hold on to what it needs to
    // reach the file. The 8 bytes cross a page boundary, which takes two pages in the paged kind.
    reader->release();
    reader.reset();
    unsigned char buffer[8];
    const unsigned char* bytes = l->get_data_at(0, buffer, 8);
    ASSERT_NE(bytes, nullptr) << kind();
    EXPECT_EQ(bytes[7], pattern_byte(kPage + 3)) << kind();
}

// The size is the plug-in's: a copy that no memory can hold is refused with
// null, and a copy that would have to grow that large is dropped, so that
// reads go to the file again.
TEST_P(LoaderTest, WritableCopyOfAnImpossibleSizeIsRefused) {
    open(patterned(2 * kPage));
    // These sizes are all above PTRDIFF_MAX, the limit for the size of an array.
    std::vector<std::uint64_t> sizes = {~std::uint64_t(0), std::uint64_t(1) << 63, std::uint64_t(PTRDIFF_MAX) + 1};
#if !defined(__SANITIZE_ADDRESS__)
    // An array may have this size, but no memory holds it; the sanitizer's
    // allocator would stop the program rather than answer null.
    sizes.push_back(0xFFFFFFFFFFFF);
#endif
    for (std::uint64_t size : sizes) {
        auto l = loader(100, size);
        EXPECT_EQ(l->get_writable_data(), nullptr) << kind() << " " << size;
        // A refusal must leave nothing behind that a second call could take for a finished copy.
        EXPECT_EQ(l->get_writable_data(), nullptr) << kind() << " " << size << ", asked again";

        auto grown = loader(100, 16);
        unsigned char* copy = grown->get_writable_data();
        ASSERT_NE(copy, nullptr) << kind();
        copy[0] = 'W';
        // The existing 16-byte copy would have to grow to the impossible size. When that fails the
        // copy is dropped, and going back to 16 bytes does not bring the 'W' back.
        grown->set_range(100, size);
        EXPECT_EQ(grown->get_writable_data(), nullptr) << kind() << " " << size;
        grown->set_range(100, 16);
        unsigned char buffer[1];
        const unsigned char* byte = grown->get_data_at(0, buffer, 1);
        ASSERT_NE(byte, nullptr) << kind() << " " << size;
        EXPECT_EQ(byte[0], pattern_byte(100)) << kind() << " " << size << ": the file's byte, not the dropped copy";
    }
}

// false gives the raw reader and true the paged one; the lambda puts that word at the end of each
// test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, LoaderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Paged" : "Raw"; });

TEST(PagedLoaderTest, RangedReadWithinOnePageIsNotCopied) {
    ScopedEnv no_shm("QZ_WX_OFS_USE_SHM", "0");
    ofs_test::TempDir dir;
    PagedFileReader reader(nullptr, dir.write_file("f.bin", patterned(3 * kPage)));
    boost::shared_ptr<SectionDataLoader> l;
    reader.create_data_loader(l, nullptr);
    // Starting at 1 keeps loader positions and file offsets apart by one, which is why the
    // positions below subtract 1.
    l->set_range(1, 3 * kPage - 1);
    unsigned char buffer[100];
    std::memset(buffer, 0xCC, sizeof buffer);
    // File offset kPage - 10: no single page holds all 100 bytes, so they are joined in the
    // caller's buffer.
    const unsigned char* across = l->get_data_at(kPage - 10 - 1, buffer, 100);
    EXPECT_EQ(across, buffer) << "10 bytes from one page, 90 from the next";
    EXPECT_EQ(buffer[9], pattern_byte(kPage - 1));
    EXPECT_EQ(buffer[10], pattern_byte(kPage));
    std::memset(buffer, 0xCC, sizeof buffer);
    // File offset 2 * kPage + 1 with all 100 bytes in page 2: the answer points into the page, and
    // the caller must not expect its buffer to be filled.
    const unsigned char* inside = l->get_data_at(2 * kPage, buffer, 100);
    ASSERT_NE(inside, nullptr);
    EXPECT_NE(inside, buffer);
    EXPECT_EQ(inside[0], pattern_byte(2 * kPage + 1));
    EXPECT_EQ(buffer[0], 0xCC) << "the buffer is left untouched";
    EXPECT_EQ(l->get_data_at(kPage, nullptr, kPage + 5), nullptr) << "no buffer, more than one page";
}

// A real paged file that records the pages asked of it.
class CountingPagedFile final : public Cofs_paged_file {
public:
    explicit CountingPagedFile(const std::string& path) : file(nullptr, path, false) {}
    const std::string& get_file_name() const override { return file.get_file_name(); }
    std::uint64_t get_file_size() const override { return file.get_file_size(); }
    void map_region(boost::shared_ptr<Cofs_mapped_region>& out, std::uint64_t offset, std::uint64_t size) override {
        file.map_region(out, offset, size);
    }
    bool is_open() const override { return file.is_open(); }
    std::uint64_t get_page_size(std::uint64_t n) const override { return file.get_page_size(n); }
    std::uint64_t get_cache_limit() const override { return file.get_cache_limit(); }
    std::uint64_t get_num_cached_pages() const override { return file.get_num_cached_pages(); }
    // The one call that does more than forward. Requests through map_region are not recorded.
    void get_page(boost::shared_ptr<Cofs_mapped_region>& out, std::uint64_t n) override {
        asked.push_back(n);
        file.get_page(out, n);
    }
    void set_cache_percent(std::uint64_t percent) override { file.set_cache_percent(percent); }

    // Page numbers in the order asked, repeats included, so a page served from what the loader
    // already holds shows up as no new entry.
    std::vector<std::uint64_t> asked;

private:
    Cofs_paged_file_impl file;
};

// A read that spans pages keeps the page it started in: only a read that
// starts outside that page replaces it.
TEST(PagedLoaderTest, ReadAcrossPagesKeepsTheWindowItStartedIn) {
    ofs_test::TempDir dir;
    boost::shared_ptr<CountingPagedFile> file(new CountingPagedFile(dir.write_file("f.bin", patterned(3 * kPage))));
    ASSERT_TRUE(file->is_open());
    PagedFileSectionDataLoader l(file);
    l.set_range(1, 3 * kPage - 1);
    // From file offset kPage - 10 this takes 10 bytes of page 0, all 65536 of page 1 and 90 of
    // page 2.
    std::vector<unsigned char> buffer(kPage + 100);
    ASSERT_EQ(l.get_data_at(kPage - 10 - 1, buffer.data(), buffer.size()), buffer.data())
        << "from page 0 through page 2";
    EXPECT_EQ(buffer[kPage + 99], pattern_byte(2 * kPage + 89));
    EXPECT_EQ(file->asked, (std::vector<std::uint64_t>{0, 1, 2}));
    // No buffer is given, so the 4 bytes can only come from a page the loader holds, and page 0 is
    // still that page.
    const unsigned char* back = l.get_data_at(kPage - 100 - 1, nullptr, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back[0], pattern_byte(kPage - 100));
    EXPECT_EQ(file->asked, (std::vector<std::uint64_t>{0, 1, 2})) << "page 0 is still the window";
    // Page 2 was used by the long read but not kept, so it is asked for a second time.
    const unsigned char* later = l.get_data_at(2 * kPage + 10 - 1, nullptr, 4);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later[0], pattern_byte(2 * kPage + 10));
    EXPECT_EQ(file->asked, (std::vector<std::uint64_t>{0, 1, 2, 2})) << "a read outside the window replaces it";
}

TEST(PagedLoaderTest, WholeMappingIsKeptUntilReleased) {
    ScopedEnv no_shm("QZ_WX_OFS_USE_SHM", "0");
    ofs_test::TempDir dir;
    PagedFileReader reader(nullptr, dir.write_file("f.bin", patterned(3 * kPage)));
    boost::shared_ptr<SectionDataLoader> l;
    reader.create_data_loader(l, nullptr);
    // Two pages of bytes from offset 10 touch three pages of the file, so no single page could
    // serve get_data().
    l->set_range(10, 2 * kPage);
    const unsigned char* whole = l->get_data();
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole[2 * kPage - 1], pattern_byte(2 * kPage + 9));
    EXPECT_EQ(l->get_data(), whole);
    // These bytes cross a page boundary and there is no buffer, so a loader working page by page
    // would have to refuse.
    EXPECT_EQ(l->get_data_at(kPage, nullptr, kPage), whole + kPage) << "answers from the whole mapping";
    // After this the pointer in whole must not be used. The next read needs 4 bytes of one page
    // and so works without a buffer.
    l->release_data();
    EXPECT_EQ(l->get_data_at(kPage, nullptr, 4)[0], pattern_byte(kPage + 10));
}

TEST(RawLoaderTest, InstalledBytesStayWhateverTheRange) {
    const unsigned char bytes[8] = {'h', 'i', 0, 'x', 'y', 'z', 0, 0};
    // The bytes are given directly and there is no file. They stand for the start of the range
    // whatever offset is set, so 1234 moves nothing.
    RawPointerDataLoader l(bytes, nullptr, 0);
    l.set_range(0, 8);
    EXPECT_EQ(l.get_data(), bytes);
    // 'x', 'y', 'z' and the NUL after them.
    EXPECT_EQ(l.get_string_length_at(3), 4u);
    l.set_range(1234, 8);
    EXPECT_EQ(l.get_data(), bytes);
    RawPointerDataLoader without(nullptr, nullptr, 0);
    without.set_range(16, 8);
    EXPECT_EQ(without.get_data(), nullptr);
    // With neither bytes nor a file, get_data() stays null until this call makes a zeroed copy of
    // the range's 8 bytes.
    unsigned char* copy = without.get_writable_data();
    ASSERT_NE(copy, nullptr) << "a section without file data gets a copy of zeros";
    EXPECT_EQ(copy[7], 0);
}

}  // namespace
