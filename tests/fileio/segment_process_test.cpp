// Shared-memory segments seen from more than one process: two processes
// reading files of one base name, a process killed while it holds a
// segment, and a memory file system too small for the file.
#include "fileio/paged_file.h"
#include "fileio_test_util.h"
#include "platform/shared_memory.h"
#include "support/capture_logger.h"
#include "support/staging.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <csignal>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ofs::Cofs_mapped_region;
using ofs::Cofs_paged_file_impl;
using ofs_platform::shared_segment;
using ofs_test::pattern_byte;
using ofs_test::patterned;
using ofs_test::ScopedEnv;
using Region = boost::shared_ptr<Cofs_mapped_region>;

const std::uint64_t kPage = 0x10000;

// A pipe whose ends the parent and the child each keep one of.
struct Pipe {
    Pipe() { EXPECT_EQ(::pipe(ends), 0); }
    ~Pipe() {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    void send(const std::string& text) const {
        const std::string line = text + "\n";
        EXPECT_EQ(::write(ends[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
    std::string receive() const {
        std::string text;
        char c;
        while (::read(ends[0], &c, 1) == 1 && c != '\n') text += c;
        return text;
    }
    int ends[2] = {-1, -1};
};

// Runs body in a child process and answers its exit status (-1 when it did
// not exit, for example when it was killed).
template <class Body>
int in_child(Body body) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool page_holds(const Region& page, std::uint64_t offset, unsigned char (*expected)(std::uint64_t)) {
    if (!page) return false;
    for (std::uint64_t i = 0; i < page->size; ++i)
        if (page->address[i] != expected(offset + i)) return false;
    return true;
}

unsigned char constant_byte(std::uint64_t) { return 0x5A; }

class SegmentProcessTest : public ::testing::Test {
protected:
    // Both processes' files carry this base name.
    const std::string base = "prog-" + std::to_string(::getpid()) + ".out";
    ofs_test::TempDir dir;
    ScopedEnv shm{"QZ_WX_OFS_USE_SHM", "1"};
};

TEST_F(SegmentProcessTest, TwoProcessesOpeningFilesOfOneBaseNameKeepTheirOwnSegments) {
    boost::filesystem::create_directories(dir.path() + "/a");
    boost::filesystem::create_directories(dir.path() + "/b");
    const std::string mine = dir.write_file("a/" + base, std::string(2 * kPage, '\x5A'));
    const std::string theirs = dir.write_file("b/" + base, patterned(2 * kPage));
    Pipe to_child, from_child;
    const pid_t child = ::fork();
    if (child == 0) {
        int result = 0;
        {
            Cofs_paged_file_impl file(nullptr, theirs, true);
            from_child.send(file.get_segment_name());
            to_child.receive();  // the parent has opened and closed its file
            Region page;
            file.get_page(page, 1);
            if (!page_holds(page, kPage, pattern_byte)) result = 1;
            if (!shared_segment::exists(file.get_segment_name())) result = 2;
        }
        ::_exit(result);
    }
    const std::string child_name = from_child.receive();
    ASSERT_FALSE(child_name.empty());
    std::string my_name;
    {
        Cofs_paged_file_impl file(nullptr, mine, true);
        my_name = file.get_segment_name();
        EXPECT_NE(my_name, child_name);
        EXPECT_TRUE(shared_segment::exists(child_name)) << "opening removed the other process's segment";
        Region page;
        file.get_page(page, 1);
        EXPECT_TRUE(page_holds(page, kPage, constant_byte));
    }
    EXPECT_FALSE(shared_segment::exists(my_name));
    EXPECT_TRUE(shared_segment::exists(child_name)) << "closing removed the other process's segment";
    to_child.send("go");
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the child read wrong bytes; 2: its segment was gone";
    EXPECT_FALSE(shared_segment::exists(child_name));
}

TEST_F(SegmentProcessTest, SegmentOfAKilledProcessIsRemovedAtTheNextOpening) {
    const std::string path = dir.write_file(base, patterned(3 * kPage));
    Pipe from_child;
    const int status = in_child([&] {
        Cofs_paged_file_impl file(nullptr, path, true);
        from_child.send(file.get_segment_name());
        ::raise(SIGKILL);
        return 0;
    });
    EXPECT_EQ(status, -1);
    // The child made its segment (it had a name) and could not remove it.
    // Any process opening a file may be the one that cleans it (test
    // programs run side by side), so only its absence afterwards is checked.
    const std::string left = from_child.receive();
    ASSERT_FALSE(left.empty());
    Cofs_paged_file_impl other(nullptr, dir.write_file("other.out", patterned(10)), true);
    EXPECT_FALSE(shared_segment::exists(left));
}

const int kSkipped = 77;

// Runs body in a child process that has a /dev/shm of its own, of that size
// (a memory file system mounted in a private mount namespace, which needs
// root or a user namespace that allows it); kSkipped where that cannot be.
template <class Body>
int with_private_shm(const char* size, Body body) {
    return in_child([&] {
        if (::unshare(CLONE_NEWNS) != 0) return kSkipped;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kSkipped;
        if (::mount("tmpfs", "/dev/shm", "tmpfs", 0, size) != 0) return kSkipped;
        return body();
    });
}

const char kNoNamespace[] = "no private mount namespace here: cannot give one process a /dev/shm of its own";

// With /dev/shm to itself, the opening process is the only one that can
// clean: it removes the segment of a process that is gone, and says so,
// and leaves one of its own and one of another naming alone.
TEST_F(SegmentProcessTest, OpeningRemovesExactlyTheSegmentsOfProcessesThatAreGone) {
    enum { ok = 0, dead_left, live_removed, foreign_removed, not_logged };
    const std::string path = dir.write_file(base, patterned(100));
    const int status = with_private_shm("size=1m", [&] {
        const pid_t gone = ::fork();
        if (gone == 0) ::_exit(0);
        ::waitpid(gone, nullptr, 0);
        const std::string dead = "OFS_x_" + std::to_string(static_cast<long long>(gone) * 1000000 + 7);
        const std::string live = "OFS_x_" + std::to_string(static_cast<long long>(::getpid()) * 1000000 + 999999);
        const std::string foreign = "OFS_x_7";
        for (const std::string& name : {dead, live, foreign}) shared_segment(name).resize(1);
        ofs_test::CaptureLogger logger;
        Cofs_paged_file_impl file(nullptr, path, true);
        if (shared_segment::exists(dead)) return int(dead_left);
        if (!shared_segment::exists(live)) return int(live_removed);
        if (!shared_segment::exists(foreign)) return int(foreign_removed);
        if (!logger.has_text("Paged file: removed shm " + dead + " left by process " + std::to_string(gone)))
            return int(not_logged);
        return int(ok);
    });
    if (status == kSkipped) GTEST_SKIP() << kNoNamespace;
    EXPECT_EQ(status, ok) << "1: the dead one stayed, 2: the live one went, 3: the foreign one went, 4: not logged";
}

TEST_F(SegmentProcessTest, FullSharedMemoryServesThePagesFromTheFile) {
    enum { ok = 0, not_open, wrong_bytes, held_page_changed, not_logged, still_shared, lost_to_truncation };
    const std::uint64_t size = 6 * Cofs_paged_file_impl::k_pages_per_view * kPage + 123;
    const std::string path = dir.write_file(base, patterned(size));
    const int status = with_private_shm("size=2m", [&] {
        ofs_test::CaptureLogger logger;
        Cofs_paged_file_impl file(nullptr, path, true);
        if (!file.is_open() || !file.uses_shared_memory()) return int(not_open);
        Region first;
        file.get_page(first, 0);
        if (!page_holds(first, 0, pattern_byte)) return int(wrong_bytes);
        for (std::uint64_t n = 0; n * kPage < size; ++n) {
            Region page;
            file.get_page(page, n);
            if (!page_holds(page, n * kPage, pattern_byte)) return int(wrong_bytes);
        }
        Region whole;
        file.map_region(whole, 0, size);
        if (!page_holds(whole, 0, pattern_byte)) return int(wrong_bytes);
        if (!page_holds(first, 0, pattern_byte)) return int(held_page_changed);
        if (!logger.has_format("Paged file: cannot reserve shm %s what=%s => pages come from the file"))
            return int(not_logged);
        if (file.uses_shared_memory()) return int(still_shared);
        // The pages come from copies, not from a mapping of the file: the
        // bytes held survive the file being truncated (a mapping faults).
        if (::truncate(path.c_str(), 0) != 0) return int(lost_to_truncation);
        if (!page_holds(whole, 0, pattern_byte) || !page_holds(first, 0, pattern_byte)) return int(lost_to_truncation);
        return int(ok);
    });
    if (status == kSkipped) GTEST_SKIP() << kNoNamespace;
    EXPECT_EQ(status, ok) << "2: not open, 3: wrong bytes, 4: a held page changed, 5: not logged, 6: still shared, "
                             "7: held bytes lost to a truncation";
}

}  // namespace
