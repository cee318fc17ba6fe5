/*
 * Checks when readers share the bytes of a file, when they must get new ones, and how the cache
 * budget is divided. Opening a reader looks the file up in Cofs_file_registry, which shares a
 * paged file or a whole-file buffer while a reader still holds it and the file on disk is
 * unchanged. Each opening also sets the cache limits of the live paged files anew. Tests that
 * compare pointers keep the older reader alive, so that two addresses mean two objects. The
 * registry is shared by the whole process, so entry counts are taken relative to a starting value.
 */
#include "fileio/file_reader.h"
#include "fileio/file_registry.h"
#include "fileio/paged_file.h"
#include "fileio_test_util.h"
#include "support/capture_logger.h"
#include "support/staging.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ofs;
using ofs_test::pattern_byte;
using ofs_test::patterned;
using ofs_test::ScopedEnv;

const std::uint64_t kPage = 0x10000;
const std::uint64_t kMiB = 0x100000;

// With the variable at "0" the paged files of these tests don't use shared memory. The budget test
// below needs neither files nor the variable and so does without this fixture.
class RegistryTest : public ::testing::Test {
protected:
    ScopedEnv no_shm{"QZ_WX_OFS_USE_SHM", "0"};
    ofs_test::TempDir dir;
};

TEST(RegistryBudgetTest, PercentFollowsTheBudget) {
    // The rows follow from a budget of 10 MiB: what the whole-file buffers leave of it, as a
    // percentage of the paged bytes, rounded down and kept between 5 and 100. 30 MiB paged with 8
    // MiB raw leaves 2 of 30, so 6. With 12 MiB raw nothing is left, and the floor of 5 applies. 4
    // MiB paged alone would give 250, cut to 100.
    const struct {
        std::uint64_t paged, raw, percent;
    } rows[] = {
        {30 * kMiB, 0, 33},     {30 * kMiB, 8 * kMiB, 6},  {30 * kMiB, 12 * kMiB, 5},
        {4 * kMiB, 0, 100},     {10 * kMiB, 0, 100},                             // exactly the budget
        {10 * kMiB + 1, 0, 99}, {6 * kMiB, 4 * kMiB, 100}, {1000 * kMiB, 0, 5},  // raised to the floor
        {1, 10 * kMiB, 5},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Cofs_file_registry::cache_percent_for(row.paged, row.raw), row.percent)
            << row.paged << " paged, " << row.raw << " raw";
}

TEST_F(RegistryTest, ReadersOfOneFileShareOnePagedFile) {
    const std::string path = dir.write_file("shared.bin", patterned(3 * kPage));
    const std::size_t before = Cofs_file_registry::get_num_entries();
    // Kept for comparing addresses inside the block only; once the three readers are gone it may
    // point to freed memory.
    const Cofs_paged_file* first = nullptr;
    {
        PagedFileReader a(nullptr, path);
        PagedFileReader b(nullptr, path);
        ASSERT_FALSE(a.is_bad());
        EXPECT_EQ(a.get_paged_file().get(), b.get_paged_file().get());
        first = a.get_paged_file().get();
        // The same file named differently is still the same file.
        PagedFileReader c(nullptr, dir.path() + "/./shared.bin");
        EXPECT_EQ(c.get_paged_file().get(), first);
        EXPECT_EQ(Cofs_file_registry::get_num_entries(), before + 1);
    }
    // All readers of the file are gone by now, so this opening makes a new paged file. Its address
    // is not compared with first, because the memory may have been used again.
    PagedFileReader d(nullptr, path);
    ASSERT_FALSE(d.is_bad());
    EXPECT_EQ(Cofs_file_registry::get_num_entries(), before + 1) << "the expired entry is replaced";
    // A weak pointer sees whether the paged file is still alive without keeping it alive itself.
    boost::weak_ptr<Cofs_paged_file> watch = d.get_paged_file();
    d.release();
    EXPECT_FALSE(watch.expired()) << "release only drops the windows";
}

TEST_F(RegistryTest, RewrittenFileGetsANewEntry) {
    const std::string path = dir.write_file("rewritten.bin", patterned(2 * kPage));
    const std::time_t then = boost::filesystem::last_write_time(path);
    PagedFileReader a(nullptr, path);
    ASSERT_FALSE(a.is_bad());
    const std::size_t entries = Cofs_file_registry::get_num_entries();
    // Only the write time changes, the bytes stay the same: that is enough for the next reader to
    // get a new entry.
    boost::filesystem::last_write_time(path, then + 10);
    PagedFileReader b(nullptr, path);
    ASSERT_FALSE(b.is_bad());
    EXPECT_NE(a.get_paged_file().get(), b.get_paged_file().get());
    // The old entry still counts, since reader a holds it.
    EXPECT_EQ(Cofs_file_registry::get_num_entries(), entries + 1);
    // Whole-file buffers follow the same rule.
    RawFileReader r1(nullptr, archive_member_path{path, ""});
    // A third write time, different from both earlier ones. r1 holds the buffer of the time
    // before, so r2 has to read the file again, and r3, opened with no change in between, shares
    // with r2.
    boost::filesystem::last_write_time(path, then + 20);
    RawFileReader r2(nullptr, archive_member_path{path, ""});
    RawFileReader r3(nullptr, archive_member_path{path, ""});
    EXPECT_NE(r1.get_entire_data(), r2.get_entire_data());
    EXPECT_EQ(r2.get_entire_data(), r3.get_entire_data());
}

TEST_F(RegistryTest, OpeningRebalancesEveryLivePagedFile) {
    const std::string big = dir.write_file("big.bin", patterned(30 * kMiB));
    PagedFileReader paged(nullptr, big);
    ASSERT_FALSE(paged.is_bad());
    // 480 pages. 33 percent of them is a limit of 158 pages; with the 8 MiB buffer open the share
    // falls to 6 percent, 28 pages.
    const std::uint64_t pages = 30 * kMiB / kPage;
    EXPECT_EQ(paged.get_paged_file()->get_cache_limit(), 33 * pages / 100);
    {
        RawFileReader raw(nullptr, archive_member_path{dir.write_file("eight.bin", std::string(8 * kMiB, 'e')), ""});
        ASSERT_FALSE(raw.is_bad());
        EXPECT_EQ(paged.get_paged_file()->get_cache_limit(), 6 * pages / 100);
    }
    // Closing does not rebalance; the next opening does.
    EXPECT_EQ(paged.get_paged_file()->get_cache_limit(), 6 * pages / 100);
    // This opens the same paged file a second time, and its bytes count once: 30 MiB gives 33
    // percent again, where 60 MiB would give 16.
    PagedFileReader again(nullptr, big);
    EXPECT_EQ(paged.get_paged_file()->get_cache_limit(), 33 * pages / 100);
    const std::string small = dir.write_file("small.bin", patterned(4 * kMiB));
    {
        PagedFileReader alone(nullptr, small);
        // 10 of 34 MiB is 29 percent, and the small file has 64 pages, so its limit is 18,
        // although alone it could keep them all.
        EXPECT_EQ(alone.get_paged_file()->get_cache_limit(), 29u * 64 / 100) << "34 MiB share the budget";
    }
}

TEST_F(RegistryTest, SmallPagedFileAloneKeepsAllItsPages) {
    // 4 MiB is 64 pages of 64 KiB and fits the budget, so the limit is 100 percent of them.
    PagedFileReader alone(nullptr, dir.write_file("small.bin", patterned(4 * kMiB)));
    ASSERT_FALSE(alone.is_bad());
    EXPECT_EQ(alone.get_paged_file()->get_cache_limit(), 64u);
}

TEST_F(RegistryTest, WholeFileReadsChunkByPage) {
    // The sizes lie on both sides of a page boundary, so the last chunk is a single byte, one
    // short of a page, a full page, and a few bytes after full pages.
    for (std::uint64_t size : {std::uint64_t(1), kPage - 1, kPage, kPage + 1, 5 * kPage + 3}) {
        const std::string contents = patterned(size);
        const std::string path = dir.write_file("whole" + std::to_string(size), contents);
        RawFileReader reader(nullptr, archive_member_path{path, ""});
        ASSERT_FALSE(reader.is_bad()) << size;
        ASSERT_EQ(reader.get_size(), size);
        EXPECT_EQ(std::memcmp(reader.get_entire_data(), contents.data(), contents.size()), 0) << size;
    }
}

TEST_F(RegistryTest, EmptyOrMissingFilesGiveNoBuffer) {
    // The logger has to be there before the reader is opened, as the message is written during the
    // opening. It is checked before the missing file is tried, so it can only come from the empty
    // one.
    ofs_test::CaptureLogger logger;
    RawFileReader empty(nullptr, archive_member_path{dir.write_file("empty.bin", ""), ""});
    EXPECT_TRUE(empty.is_bad());
    EXPECT_TRUE(logger.has_format("Get raw file: zero page size returned by internal library"));
    RawFileReader missing(nullptr, archive_member_path{dir.path() + "/nothing.bin", ""});
    EXPECT_TRUE(missing.is_bad());
    PagedFileReader paged(nullptr, dir.path() + "/nothing.bin");
    EXPECT_TRUE(paged.is_bad());
}

// Counts of whole-file buffers are 32-bit: a file of 4 GiB or more is
// refused before anything is allocated (a sparse file: nothing is written).
TEST_F(RegistryTest, FilesOf4GiBOrMoreAreNotReadWhole) {
    const std::string path = dir.write_file("huge.bin", "");
    // 2^32 bytes is the first size a 32-bit count can't hold; it would be cut to 0. Resizing only
    // moves the end of the file, and the bytes in between read as zero.
    boost::filesystem::resize_file(path, 0x100000000ull);
    RawFileReader reader(nullptr, archive_member_path{path, ""});
    EXPECT_TRUE(reader.is_bad());
    PagedFileReader paged(nullptr, path);
    ASSERT_FALSE(paged.is_bad()) << "the paged reader serves it";
    // Filled with ones, so that the zero found afterwards must have been written by the read.
    unsigned char last[4] = {1, 1, 1, 1};
    EXPECT_FALSE(paged.read_data(0x100000000ull - 4, 4, last));
    EXPECT_EQ(last[3], 0);
}

// Truncates and writes the file in place, so its inode stays the same. The stream is closed on
// return, which puts all bytes in the file before the caller sets the write time; a later flush
// would change that time again.
void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A failing stat gives a time of zero instead of an error.
struct timespec write_time_of(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return timespec{0, 0};
    return info.st_mtim;
}

// To the nanosecond, as a copy that keeps the times does.
bool set_write_time(const std::string& path, const struct timespec& when) {
    const struct timespec times[2] = {when, when};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// A file replaced by one of the same size whose write time is set back (a
// copy that keeps the times, a reproducible build), while a server holds
// the old one: the next server reads the new bytes, from a new paged file
// or buffer. In place, only the change time tells; renamed over, the inode.
TEST_F(RegistryTest, FileReplacedWithTheSameSizeAndWriteTimeIsReadAnew) {
    const std::uint64_t size = 3 * kPage;
    const std::string old_bytes(size, 'o');
    const std::string new_bytes(size, 'n');
    const struct {
        const char* how;
        bool by_rename, paged;
    } rows[] = {
        {"rewritten in place, whole", false, false},
        {"renamed over, whole", true, false},
        {"rewritten in place, paged", false, true},
        {"renamed over, paged", true, true},
    };
    for (const auto& row : rows) {
        const std::string path = dir.write_file("replaced.bin", old_bytes);
        const struct timespec then = write_time_of(path);
        // Both old readers stay open through the replacement. Their entries are therefore still
        // live, and the registry would share them if it took the new file for the old one.
        RawFileReader old_raw(nullptr, archive_member_path{path, ""});
        PagedFileReader old_paged(nullptr, path);
        ASSERT_FALSE(old_raw.is_bad()) << row.how;
        ASSERT_FALSE(old_paged.is_bad()) << row.how;
        // Change times have the clock's granularity, a few milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The replacement lies in the same directory, as rename works only within one file system.
        const std::string target = row.by_rename ? dir.path() + "/replacement.bin" : path;
        write_bytes(target, new_bytes);
        // Set after the bytes are written, since writing moves the time. The rename below keeps
        // the write time of the file it moves.
        ASSERT_TRUE(set_write_time(target, then)) << row.how;
        if (row.by_rename) {
            ASSERT_EQ(std::rename(target.c_str(), path.c_str()), 0) << row.how;
        }
        // Size and write time must equal the old ones down to the nanosecond; otherwise the new
        // file could be told apart by them and the row would test nothing new.
        ASSERT_EQ(boost::filesystem::file_size(path), size);
        ASSERT_EQ(write_time_of(path).tv_sec, then.tv_sec);
        ASSERT_EQ(write_time_of(path).tv_nsec, then.tv_nsec);
        std::string got(static_cast<std::size_t>(size), '?');
        if (row.paged) {
            PagedFileReader reader(nullptr, path);
            ASSERT_FALSE(reader.is_bad()) << row.how;
            EXPECT_NE(reader.get_paged_file().get(), old_paged.get_paged_file().get()) << row.how;
            EXPECT_FALSE(reader.read_data(0, size, &got[0])) << row.how;
        } else {
            RawFileReader reader(nullptr, archive_member_path{path, ""});
            ASSERT_FALSE(reader.is_bad()) << row.how;
            EXPECT_NE(reader.get_entire_data(), old_raw.get_entire_data()) << row.how;
            // Copied while the reader is alive, because its buffer may go when the block ends.
            got.assign(reinterpret_cast<const char*>(reader.get_entire_data()), static_cast<std::size_t>(size));
        }
        EXPECT_EQ(got, new_bytes) << row.how;
        // The old reader still has the old bytes even where the file was rewritten in place, so
        // its buffer is a copy and does not follow the file.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(old_raw.get_entire_data()), size), old_bytes)
            << row.how << ": the old buffer is the old file's";
    }
}

// The registry keeps the entries its readers hold, not one per file or
// version ever opened: 10 000 files opened and closed one after another,
// and one file rewritten 1 000 times, leave it the size of the files in use.
TEST_F(RegistryTest, EntriesNoReaderHoldsGo) {
    // The starting value; entries held elsewhere in the process don't disturb the counts that
    // follow.
    const std::size_t in_use = Cofs_file_registry::get_num_entries();
    const std::string kept_path = dir.write_file("kept.bin", patterned(100));
    RawFileReader kept(nullptr, archive_member_path{kept_path, ""});
    ASSERT_FALSE(kept.is_bad());
    std::size_t most = 0;
    for (int i = 0; i < 10000; ++i) {
        const std::string path = dir.write_file("f" + std::to_string(i), patterned(100 + i % 7));
        // Every tenth file goes through the paged reader, so entries of both kinds have to
        // disappear.
        if (i % 10 == 0) {
            PagedFileReader reader(nullptr, path);
            ASSERT_FALSE(reader.is_bad()) << i;
        } else {
            RawFileReader reader(nullptr, archive_member_path{path, ""});
            ASSERT_FALSE(reader.is_bad()) << i;
        }
        // Taken after the reader has closed, so the entry it leaves behind may still be stored.
        // This count of stored entries shows whether such leftovers pile up.
        most = std::max(most, Cofs_file_registry::get_num_stored_entries());
    }
    const std::string rewritten = dir.write_file("rewritten.bin", patterned(100));
    const std::time_t then = boost::filesystem::last_write_time(rewritten);
    for (int i = 0; i < 1000; ++i) {
        // A new write time in each round makes a new version of the file, so the same path asks
        // for one entry after another.
        boost::filesystem::last_write_time(rewritten, then + i);
        RawFileReader reader(nullptr, archive_member_path{rewritten, ""});
        ASSERT_FALSE(reader.is_bad()) << i;
        most = std::max(most, Cofs_file_registry::get_num_stored_entries());
    }
    // The two are the entry of kept and the one closed last. A registry that never cleared out
    // expired entries would come to about 11 000.
    EXPECT_LE(most, in_use + 2) << "entries kept at most, the held one and the one just closed among them";
    EXPECT_EQ(Cofs_file_registry::get_num_entries(), in_use + 1);
    RawFileReader again(nullptr, archive_member_path{kept_path, ""});
    EXPECT_EQ(again.get_entire_data(), kept.get_entire_data()) << "the held entry is still shared";
}

// Two servers on two threads read one file through one shared paged file,
// with a cache small enough that pages are evicted under their feet.
TEST_F(RegistryTest, TwoThreadsReadOneFileThroughTwoReaders) {
    // 41 pages, the last one short. At 5 percent the cache holds 2 of them, so random reads keep
    // pushing pages out.
    const std::uint64_t size = 40 * kPage + 123;
    const std::string path = dir.write_file("threads.bin", patterned(size));
    PagedFileReader first(nullptr, path);
    PagedFileReader second(nullptr, path);
    ASSERT_FALSE(first.is_bad());
    ASSERT_EQ(first.get_paged_file().get(), second.get_paged_file().get());
    first.get_paged_file()->set_cache_percent(5);  // two pages
    // Each thread has its own random sequence, buffer and error count, so the two share nothing
    // but the paged file. The seeds are fixed, which makes the offsets the same in every run.
    auto work = [size](PagedFileReader* reader, unsigned seed, int* errors) {
        std::mt19937 random(seed);
        std::vector<unsigned char> buffer(3 * kPage);
        for (int i = 0; i < 2000; ++i) {
            // One byte to two pages, so a read can touch three pages, more than the cache holds.
            // The offset is below size - length, which keeps each request inside the file: a
            // failing read is an error here, never an expected refusal.
            const std::uint64_t length = 1 + random() % (2 * kPage);
            const std::uint64_t offset = random() % (size - length);
            if (reader->read_data(offset, length, buffer.data())) {
                ++*errors;
                continue;
            }
            // The first and the last byte are enough to notice a page swapped for another at
            // either end, and keep the loop fast.
            if (buffer[0] != pattern_byte(offset) || buffer[length - 1] != pattern_byte(offset + length - 1)) ++*errors;
            if (i % 200 == 0) reader->get_paged_file()->set_cache_percent(5 + i % 20);
        }
    };
    int errors_a = 0, errors_b = 0;
    std::thread a(work, &first, 1u, &errors_a);
    std::thread b(work, &second, 2u, &errors_b);
    // Openings on a third thread rebalance while the two read.
    std::thread c([&] {
        for (int i = 0; i < 20; ++i) PagedFileReader other(nullptr, path);
    });
    // The counts are plain ints written by the threads, so they may be read only after the joins.
    // The readers live in this function and must outlast the threads too.
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(errors_a, 0);
    EXPECT_EQ(errors_b, 0);
}

}  // namespace
