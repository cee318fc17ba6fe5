// Files that change while servers read them: rewritten within one second,
// and truncated and rewritten over and over while they are opened and read.
#include "fileio/file_reader.h"
#include "fileio/file_registry.h"
#include "fileio_test_util.h"
#include "platform/shared_memory.h"
#include "support/staging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace ofs;
using ofs_test::ScopedEnv;

const std::uint64_t kPage = 0x10000;

void set_write_time(const std::string& path, long seconds, long nanoseconds) {
    struct timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = nanoseconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A later server must see the new contents even when the rewrite keeps the
// whole seconds of the write time (or all of it, but not the size).
TEST(ChangingFileTest, RewriteWithinOneSecondIsReadAnew) {
    ScopedEnv no_shm{"QZ_WX_OFS_USE_SHM", nullptr};
    const struct {
        const char* change;
        std::size_t new_size;
        long new_nanoseconds;
    } rows[] = {
        {"same size, later nanoseconds", 3 * kPage, 500000000},
        {"same write time, other size", 3 * kPage + 1, 100},
    };
    for (const auto& row : rows) {
        ofs_test::TempDir dir;
        const std::string path = dir.write_file("same.bin", std::string(3 * kPage, 'a'));
        set_write_time(path, 1700000000, 100);
        RawFileReader first(nullptr, archive_member_path{path, ""});
        PagedFileReader first_paged(nullptr, path);
        ASSERT_FALSE(first.is_bad()) << row.change;
        dir.write_file("same.bin", std::string(row.new_size, 'b'));
        set_write_time(path, 1700000000, row.new_nanoseconds);
        RawFileReader later(nullptr, archive_member_path{path, ""});
        ASSERT_FALSE(later.is_bad()) << row.change;
        EXPECT_EQ(later.get_size(), row.new_size) << row.change;
        EXPECT_EQ(later.get_entire_data()[0], 'b') << row.change;
        PagedFileReader later_paged(nullptr, path);
        unsigned char byte = 0;
        EXPECT_FALSE(later_paged.read_data(kPage, 1, &byte)) << row.change;
        EXPECT_EQ(byte, 'b') << row.change;
        EXPECT_NE(later_paged.get_paged_file().get(), first_paged.get_paged_file().get()) << row.change;
    }
}

// One thread truncates the file and writes it anew, version after version,
// while another opens it through the registry and reads all of it, whole and
// paged (pages in shared memory and mapped from the file). No read faults;
// a read either fails or gives bytes of some version. The writer runs a fixed
// number of versions; the reader goes on until it is done, and once more
// over the file at rest.
TEST(ChangingFileTest, FilesTruncatedWhileReadNeverFault) {
    using ofs_platform::segment_failure;
    const struct {
        const char* kind;
        const char* shm;
        bool paged;
        segment_failure failure;
    } rows[] = {
        {"whole", nullptr, false, segment_failure::none},
        {"paged in shared memory", "1", true, segment_failure::none},
        {"paged, shared memory failing", "1", true, segment_failure::fill},
    };
    for (const auto& row : rows) {
        ScopedEnv shm{"QZ_WX_OFS_USE_SHM", row.shm};
        ofs_test::FailingSegments failing(row.failure);
        ofs_test::TempDir dir;
        const std::size_t size = 40 * kPage;
        const std::string path = dir.write_file("moving.bin", std::string(size, '\x01'));
        std::atomic<bool> done{false};
        std::thread writer([&] {
            std::vector<char> chunk(kPage);
            for (int version = 2; version < 200; ++version) {
                std::memset(chunk.data(), version, chunk.size());
                const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
                if (fd < 0) break;
                for (std::size_t at = 0; at < size; at += chunk.size())
                    if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) break;
                ::close(fd);
            }
            done = true;
        });
        std::size_t reads = 0, bad_bytes = 0;
        std::vector<unsigned char> buffer(size);
        for (bool last = false; !last;) {
            last = done;
            std::uint64_t got = 0;
            if (row.paged) {
                PagedFileReader reader(nullptr, path);
                if (reader.is_bad()) continue;
                got = reader.get_size();
                if (got > size || reader.read_data(0, got, buffer.data())) continue;
            } else {
                RawFileReader reader(nullptr, archive_member_path{path, ""});
                if (reader.is_bad()) continue;
                got = reader.get_size();
                if (got > size) continue;
                std::memcpy(buffer.data(), reader.get_entire_data(), got);
            }
            ++reads;
            for (std::uint64_t i = 0; i < got; ++i) bad_bytes += buffer[i] == 0 ? 1 : 0;
        }
        writer.join();
        EXPECT_GT(reads, 0u) << row.kind;
        EXPECT_EQ(bad_bytes, 0u) << row.kind << ": bytes of no version";
    }
}

// The bytes a server holds of a file whose shared memory fails (a full
// /dev/shm) are a copy: the file truncated under it leaves them intact, where
// a mapping of the file would end the host with a bus error.
TEST(ChangingFileTest, HeldBytesOfAFileWhoseSharedMemoryFailsSurviveATruncation) {
    using ofs_platform::segment_failure;
    ScopedEnv shm{"QZ_WX_OFS_USE_SHM", nullptr};
    for (segment_failure failure : {segment_failure::create, segment_failure::fill, segment_failure::map}) {
        const std::string label = "step " + std::to_string(static_cast<int>(failure));
        ofs_test::TempDir dir;
        const std::uint64_t size = 40 * kPage + 7;
        const std::string path = dir.write_file("held.bin", ofs_test::patterned(size));
        ofs_test::FailingSegments failing(failure);
        PagedFileReader reader(nullptr, path);
        ASSERT_FALSE(reader.is_bad()) << label;
        const std::uint64_t offset = 3 * kPage + 5, length = 20 * kPage;
        const unsigned char* section = reader.get_file_data_a(offset, length);
        ASSERT_NE(section, nullptr) << label;
        ASSERT_EQ(::truncate(path.c_str(), 0), 0);
        std::size_t wrong = 0;
        for (std::uint64_t i = 0; i < length; ++i) wrong += section[i] != ofs_test::pattern_byte(offset + i) ? 1 : 0;
        EXPECT_EQ(wrong, 0u) << label;
        unsigned char byte = 0;
        EXPECT_TRUE(reader.read_data(30 * kPage, 1, &byte)) << label << ": bytes the file no longer holds";
    }
}

}  // namespace
