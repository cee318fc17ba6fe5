/*
 * Exercises named shared memory segments against the real system: exclusive creation, sizing,
 * filling from a file, viewing a range and removal by name. Names outlive the objects that made
 * them, so the tests remove a name before creating it and again when done. A segment is created,
 * resized, then filled or mapped, and the last test makes these steps fail one at a time in that
 * order.
 */
#include "platform/shared_memory.h"
#include "support/staging.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using ofs_platform::shared_segment;

class SharedSegmentTest : public ::testing::Test {
protected:
    ofs_test::TempDir dir;
};

std::string segment_name(const char* stem) {
    // The process id keeps test processes running at the same time off each other's segments.
    return std::string("OFS_test_") + stem + "_" + std::to_string(::getpid());
}

TEST_F(SharedSegmentTest, CreatedExclusivelyOwnerOnlyAndRemovedByName) {
    const std::string name = segment_name("exclusive");
    // Creation refuses a name that exists, so a segment left by a run that ended early would make
    // the constructor throw.
    shared_segment::remove(name);
    {
        shared_segment segment(name);
        EXPECT_TRUE(shared_segment::exists(name));
        // Linux shows shared memory objects as files here; comparing for equality also rules out
        // any group or other bits.
        EXPECT_EQ(boost::filesystem::status("/dev/shm/" + name).permissions(),
                  boost::filesystem::owner_read | boost::filesystem::owner_write);
        EXPECT_THROW(shared_segment again(name), std::exception) << "a second segment of the same name";
        segment.resize(8192);
        // The same range of the file is copied: its second half.
        const std::string file = dir.write_file("source.bin", std::string(4096, 'a') + std::string(4096, 'x'));
        EXPECT_TRUE(segment.fill(4096, 4096, ofs_platform::read_only_file(file)));
        // Byte 4095 of this view is byte 8191 of the file, an 'x'; a copy taken from the start of
        // the file would give 'a'.
        EXPECT_EQ(segment.map(4096, 4096)->address()[4095], 'x');
        // The half that was not filled still reads as the zeros resize gave it.
        EXPECT_EQ(segment.map(0, 4096)->address()[4095], 0);
        // The name is removed while the segment object is still alive, and must stay gone after
        // its destruction.
        shared_segment::remove(name);
    }
    EXPECT_FALSE(shared_segment::exists(name));
}

TEST_F(SharedSegmentTest, ViewsOutsideTheSegmentAreRefused) {
    const std::string name = segment_name("views");
    shared_segment::remove(name);
    shared_segment segment(name);
    segment.resize(100);
    EXPECT_THROW(segment.map(0, 101), std::runtime_error);
    EXPECT_THROW(segment.map(100, 1), std::runtime_error);
    EXPECT_THROW(segment.map(0, 0), std::runtime_error);
    // Offset plus size wraps around to 1 here, so a bounds check on the plain sum would let this
    // range through.
    EXPECT_THROW(segment.map(~std::uint64_t(0), 2), std::runtime_error);
    EXPECT_NO_THROW(segment.map(99, 1));
    shared_segment::remove(name);
}

// A copy from a file that ends early says so; a range outside the segment
// is refused before anything is copied.
TEST_F(SharedSegmentTest, FillFromAFileThatEndsEarlyFails) {
    const std::string name = segment_name("fill");
    shared_segment::remove(name);
    shared_segment segment(name);
    segment.resize(3 * 4096);
    const ofs_platform::read_only_file file(dir.write_file("short.bin", std::string(5000, 'y')));
    EXPECT_TRUE(segment.fill(0, 5000, file));
    // The range ends at 12288, exactly the segment's size, so it is the file that falls short and
    // the answer is false, not an exception.
    EXPECT_FALSE(segment.fill(4096, 2 * 4096, file)) << "the file holds 904 bytes of this range";
    // One byte past the segment: 8192 + 4097 is 12289.
    EXPECT_THROW(segment.fill(2 * 4096, 4097, file), std::runtime_error);
    EXPECT_EQ(segment.map(4999, 1)->address()[0], 'y');
    shared_segment::remove(name);
}

// The tests' way of making shared memory fail: each step fails alone, as the
// system would report it, and none makes segments work again.
TEST_F(SharedSegmentTest, TestFailuresFailTheStepAskedFor) {
    using ofs_platform::segment_failure;
    const std::string file_path = dir.write_file("source.bin", std::string(4096, 's'));
    const ofs_platform::read_only_file file(file_path);
    // How many steps succeed before the one that fails: create, resize, fill,
    // map.
    const struct {
        segment_failure step;
        int succeeding;
    } rows[] = {{segment_failure::create, 0},
                {segment_failure::resize, 1},
                {segment_failure::fill, 2},
                {segment_failure::map, 3},
                {segment_failure::none, 4}};
    for (const auto& row : rows) {
        const segment_failure step = row.step;
        const std::string name = segment_name("failing");
        shared_segment::remove(name);
        ofs_platform::fail_segments_for_testing(step);
        // Answers how many steps succeeded, which is also the index of the one that threw.
        const int failed_at = [&] {
            std::unique_ptr<shared_segment> segment;
            try {
                segment.reset(new shared_segment(name));
            } catch (const std::exception&) {
                return 0;
            }
            // Creation has succeeded. Each increment is reached only if the step before it did not
            // throw, so a failing resize leaves 1 and a full run ends at 4.
            int at = 1;
            try {
                segment->resize(4096);
                ++at;
                // The result is not looked at, so a failing fill has to throw for the count to
                // stop at 2.
                segment->fill(0, 4096, file);
                ++at;
                EXPECT_EQ(segment->map(0, 4096)->address()[4095], 's');
                ++at;
            } catch (const std::exception&) {
            }
            shared_segment::remove(name);
            return at;
        }();
        // Set back before the checks, so that later tests in this process get working segments.
        ofs_platform::fail_segments_for_testing(segment_failure::none);
        EXPECT_EQ(failed_at, row.succeeding) << "step " << static_cast<int>(step);
        EXPECT_FALSE(shared_segment::exists(name));
    }
}

}  // namespace
