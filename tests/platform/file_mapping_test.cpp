#include "platform/file_mapping.h"
#include "support/staging.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

namespace {

using ofs_platform::file_stamp;
using ofs_platform::read_only_file;
using ofs_platform::stamp_of;

class FileMappingTest : public ::testing::Test {
protected:
    ofs_test::TempDir dir;
};

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Sets the write time back to what it was (as a copy that keeps the times
// does).
void set_write_time(const std::string& path, const file_stamp& from) {
    struct timespec times[2];
    times[0].tv_sec = from.seconds;
    times[0].tv_nsec = from.nanoseconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A copy is private memory: the file shrinking to nothing under it leaves
// its bytes intact (a view of the file would fault when read).
TEST_F(FileMappingTest, CopiesSurviveTheFileShrinking) {
    const std::string path = dir.write_file("copied.bin", std::string(5000, 'a') + std::string(5000, 'b'));
    const read_only_file file(path);
    std::unique_ptr<ofs_platform::mapped_view> copy = file.copy(4990, 20);
    ASSERT_EQ(copy->size(), 20u);
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy->address()), 20),
              std::string(10, 'a') + std::string(10, 'b'));
    EXPECT_THROW(file.copy(0, 1), std::runtime_error) << "the file no longer holds the range";
    EXPECT_THROW(file.map(0, 1), std::runtime_error);
}

TEST_F(FileMappingTest, CopiesOfWhatTheFileDoesNotHoldAreRefused) {
    const read_only_file file(dir.write_file("short.bin", std::string(100, 'x')));
    EXPECT_THROW(file.copy(0, 0), std::runtime_error);
    EXPECT_THROW(file.copy(0, 101), std::runtime_error);
    EXPECT_THROW(file.copy(100, 1), std::runtime_error);
    EXPECT_EQ(file.copy(99, 1)->address()[0], 'x');
}

// A file replaced by one of the same size with its write time set back is
// another version, rewritten in place (its change time moved) or renamed
// over the old one (another inode).
TEST_F(FileMappingTest, StampsTellFilesOfTheSameSizeAndWriteTimeApart) {
    const struct {
        const char* how;
        bool by_rename;
    } rows[] = {{"rewritten in place", false}, {"renamed over", true}};
    for (const auto& row : rows) {
        const std::string path = dir.write_file("same.bin", std::string(4096, 'o'));
        const file_stamp old = stamp_of(path);
        // Change times have the clock's granularity, a few milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::string target = path;
        if (row.by_rename) target = dir.path() + "/same.new";
        write_bytes(target, std::string(4096, 'n'));
        set_write_time(target, old);
        if (row.by_rename) {
            ASSERT_EQ(std::rename(target.c_str(), path.c_str()), 0);
        }
        const file_stamp now = stamp_of(path);
        EXPECT_EQ(now.size, old.size) << row.how;
        EXPECT_EQ(now.seconds, old.seconds) << row.how;
        EXPECT_EQ(now.nanoseconds, old.nanoseconds) << row.how;
        EXPECT_NE(now, old) << row.how;
        EXPECT_EQ(now.inode != old.inode, row.by_rename) << row.how;
        EXPECT_EQ(read_only_file(path).stamp(), now) << row.how << ": the open file and the path agree";
    }
}

}  // namespace
