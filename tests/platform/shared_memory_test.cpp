#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using ofs_platform::shared_segment;

std::string segment_name(const char* stem) { return std::string("OFS_test_") + stem + "_" + std::to_string(::getpid()); }

TEST(SharedSegmentTest, CreatedExclusivelyOwnerOnlyAndRemovedByName) {
    const std::string name = segment_name("exclusive");
    shared_segment::remove(name);
    {
        shared_segment segment(name);
        EXPECT_TRUE(shared_segment::exists(name));
        EXPECT_EQ(boost::filesystem::status("/dev/shm/" + name).permissions(),
                  boost::filesystem::owner_read | boost::filesystem::owner_write);
        EXPECT_THROW(shared_segment again(name), std::exception) << "a second segment of the same name";
        segment.resize(8192);
        segment.reserve(0, 8192);
        auto view = segment.map(4096, 4096, true);
        std::memset(view->address(), 'x', 4096);
        EXPECT_EQ(segment.map(4096, 4096, false)->address()[4095], 'x');
        shared_segment::remove(name);
    }
    EXPECT_FALSE(shared_segment::exists(name));
}

TEST(SharedSegmentTest, ViewsOutsideTheSegmentAreRefused) {
    const std::string name = segment_name("views");
    shared_segment::remove(name);
    shared_segment segment(name);
    segment.resize(100);
    EXPECT_THROW(segment.map(0, 101, false), std::runtime_error);
    EXPECT_THROW(segment.map(100, 1, false), std::runtime_error);
    EXPECT_THROW(segment.map(0, 0, false), std::runtime_error);
    EXPECT_THROW(segment.map(~std::uint64_t(0), 2, false), std::runtime_error);
    EXPECT_NO_THROW(segment.map(99, 1, false));
    shared_segment::remove(name);
}

// Sizing takes no memory; reserving more than the memory file system holds
// fails there, not later with a fault on first touch.
TEST(SharedSegmentTest, ReservingMoreThanTheFileSystemHoldsFails) {
    const boost::filesystem::space_info space = boost::filesystem::space("/dev/shm");
    const std::string name = segment_name("full");
    shared_segment::remove(name);
    shared_segment segment(name);
    const std::uint64_t size = space.capacity * 4 + (1ull << 30);
    EXPECT_NO_THROW(segment.resize(size));
    EXPECT_THROW(segment.reserve(0, size), std::runtime_error);
    shared_segment::remove(name);
}

}  // namespace
