#include "fileio/paged_file.h"
#include "fileio_test_util.h"
#include "platform/shared_memory.h"
#include "support/capture_logger.h"
#include "support/staging.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using ofs::Cofs_mapped_region;
using ofs::Cofs_paged_file_impl;
using ofs_test::pattern_byte;
using ofs_test::patterned;
using ofs_test::ScopedEnv;
using Region = boost::shared_ptr<Cofs_mapped_region>;

// 65536 bytes. It has to equal the page size the class uses, since the tests derive every expected
// page number, offset and limit from it.
const std::uint64_t kPage = 0x10000;

// Segment names come from the file's base name, and /dev/shm is shared by
// every test program running at the same time: each process gets its own.
std::string unique_name(const std::string& stem) { return stem + "-" + std::to_string(::getpid()) + ".out"; }

// Both variables start out unset, so a value in the shell that runs the tests cannot change the
// storage mode or add trace lines. A test that needs a value puts its own ScopedEnv on top.
class PagedFileTest : public ::testing::Test {
protected:
    std::string make(const std::string& name, std::uint64_t size) { return dir.write_file(name, patterned(size)); }
    ofs_test::TempDir dir;
    ScopedEnv shm{"QZ_WX_OFS_USE_SHM", nullptr};
    ScopedEnv trace{"QZ_WX_OFS_TRACE", nullptr};
};

// A size of kPage + 1 gives two pages, the last holding 1 byte, while an exact multiple such as 3
// * kPage gets no empty page at its end.
TEST_F(PagedFileTest, PageCountsAndSizes) {
    const struct {
        std::uint64_t size, pages, last;
    } rows[] = {{kPage, 1, kPage}, {kPage + 1, 2, 1}, {3 * kPage, 3, kPage}, {10, 1, 10}};
    for (const auto& row : rows) {
        Cofs_paged_file_impl file(nullptr, make("f.bin", row.size), false);
        ASSERT_TRUE(file.is_open()) << row.size;
        EXPECT_EQ(file.get_page_size(row.pages - 1), row.last) << row.size;
        if (row.pages > 1) {
            EXPECT_EQ(file.get_page_size(0), kPage) << row.size;
        }
        Region page;
        file.get_page(page, row.pages - 1);
        ASSERT_TRUE(page) << row.size;
        EXPECT_EQ(page->offset, (row.pages - 1) * kPage);
        EXPECT_EQ(page->size, row.last);
        EXPECT_EQ(page->address[row.last - 1], pattern_byte(row.size - 1)) << row.size;
        // The handle still holds the last page here, so this also shows that a failed request
        // clears it instead of leaving the old page in place.
        file.get_page(page, row.pages);
        EXPECT_FALSE(page) << "no page past the end, size " << row.size;
    }
    Cofs_paged_file_impl empty(nullptr, dir.write_file("empty.bin", ""), false);
    EXPECT_EQ(empty.get_page_size(0), 0u);
    Region page;
    empty.get_page(page, 0);
    EXPECT_FALSE(page);
}

// The cached numbers are listed from the most to the least recently used.
TEST_F(PagedFileTest, LeastRecentlyUsedPagesAreEvictedFirst) {
    Cofs_paged_file_impl file(nullptr, make("f.bin", 20 * kPage), false);
    ASSERT_TRUE(file.is_open());
    EXPECT_EQ(file.get_cache_limit(), 10u);
    Region page;
    // Eleven pages go through a cache of ten, so page 0, the oldest, drops out.
    for (std::uint64_t n = 0; n <= 10; ++n) file.get_page(page, n);
    EXPECT_EQ(file.get_num_cached_pages(), 10u);
    EXPECT_EQ(file.get_cached_page_numbers(), (std::vector<std::uint64_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    // A hit counts as use: page 1 moves from the tail to the front, which leaves page 2 as the
    // oldest, and loading page 11 then evicts 2 instead of 1.
    file.get_page(page, 1);
    file.get_page(page, 11);
    EXPECT_EQ(file.get_cached_page_numbers(), (std::vector<std::uint64_t>{11, 1, 10, 9, 8, 7, 6, 5, 4, 3}));
    // Touching the oldest and the newest keeps the list whole.
    file.get_page(page, 3);
    file.get_page(page, 3);
    EXPECT_EQ(file.get_cached_page_numbers(), (std::vector<std::uint64_t>{3, 11, 1, 10, 9, 8, 7, 6, 5, 4}));
}

TEST_F(PagedFileTest, CachePercentSetsTheLimitAndEvicts) {
    const struct {
        std::uint64_t pages, percent, limit, cached_after;
    } rows[] = {
        {19, 5, 0, 0},      // 5 % of 19 pages is no page
        {30, 100, 30, 10},  // nothing evicted
        {30, 10, 3, 3},
        {20, 50, 10, 10},
    };
    for (const auto& row : rows) {
        Cofs_paged_file_impl file(nullptr, make("f.bin", row.pages * kPage), false);
        Region page;
        for (std::uint64_t n = 0; n < 10; ++n) file.get_page(page, n);
        file.set_cache_percent(row.percent);
        EXPECT_EQ(file.get_cache_limit(), row.limit) << row.pages << " pages at " << row.percent << "%";
        EXPECT_EQ(file.get_num_cached_pages(), row.cached_after) << row.pages << " pages at " << row.percent << "%";
        if (row.cached_after > 0) {
            EXPECT_EQ(file.get_cached_page_numbers().front(), 9u);
        }
    }
}

// With nothing allowed to stay in the cache, a page still reaches the caller, whose handle is then
// what keeps it alive.
TEST_F(PagedFileTest, ALimitOfZeroStillAnswersPages) {
    Cofs_paged_file_impl file(nullptr, make("f.bin", 19 * kPage), false);
    file.set_cache_percent(5);
    Region page;
    file.get_page(page, 4);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->address[0], pattern_byte(4 * kPage));
    EXPECT_EQ(file.get_num_cached_pages(), 0u);
}

TEST_F(PagedFileTest, EvictedPagesStayValidWhileHeld) {
    Cofs_paged_file_impl file(nullptr, make("f.bin", 4 * kPage), false);
    Region held;
    file.get_page(held, 2);
    // Empties the cache while the test still holds page 2. The shared pointer must keep the
    // mapping readable, otherwise the access below would touch unmapped memory.
    file.set_cache_percent(0);
    EXPECT_EQ(file.get_num_cached_pages(), 0u);
    EXPECT_EQ(held->address[7], pattern_byte(2 * kPage + 7));
}

// Offset 100 is not on a page boundary, so address must point at the requested byte itself and not
// at the start of an aligned mapping around it.
TEST_F(PagedFileTest, EqualRangesShareOneLiveMapping) {
    Cofs_paged_file_impl file(nullptr, make("f.bin", 4 * kPage), false);
    Region a, b, c;
    file.map_region(a, 100, 3 * kPage);
    file.map_region(b, 100, 3 * kPage);
    ASSERT_TRUE(a && a->address);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->address[0], pattern_byte(100));
    EXPECT_EQ(a->end, 100 + 3 * kPage);
    EXPECT_EQ(a->data_end, a->end);
    // Once both holders are gone, nothing may hand out the old mapping again; the third request
    // has to yield a usable one.
    a.reset();
    b.reset();
    file.map_region(c, 100, 3 * kPage);
    ASSERT_TRUE(c && c->address);
    EXPECT_EQ(c->address[1], pattern_byte(101));
}

TEST_F(PagedFileTest, RangesPastTheEndAreRefusedBeforeTheyAreTouched) {
    ofs_test::CaptureLogger logger;
    Cofs_paged_file_impl file(nullptr, make("f.bin", kPage + 10), false);
    // The file has 65546 bytes. The first row ends one byte past that, the second starts right at
    // the end, and the third is empty. In the last two, offset plus size wraps around 64 bits, to
    // 1 and to 4, so a check of the sum alone would let them pass.
    const struct {
        std::uint64_t offset, size;
    } rows[] = {{kPage, 11}, {kPage + 10, 1}, {0, 0}, {~std::uint64_t(0), 2}, {5, ~std::uint64_t(0)}};
    for (const auto& row : rows) {
        Region region;
        file.map_region(region, row.offset, row.size);
        // A refused range still yields a region object, with a null address and no size. Callers
        // of map_region must therefore test address, whereas get_page reports failure with an
        // empty pointer.
        ASSERT_TRUE(region) << row.offset << "+" << row.size;
        EXPECT_EQ(region->address, nullptr) << row.offset << "+" << row.size;
        EXPECT_EQ(region->size, 0u);
        EXPECT_EQ(region->offset, row.offset);
        EXPECT_EQ(region->end, row.offset);
    }
    EXPECT_EQ(logger.count_format("Paged file: failed to map region  file=%s offset=%lu size=%lu  what=%s"),
              sizeof rows / sizeof rows[0]);
}

TEST_F(PagedFileTest, AFileThatShrankIsNotMappedPastItsEnd) {
    const std::string path = make("f.bin", 3 * kPage);
    Cofs_paged_file_impl file(nullptr, path, false);
    ASSERT_TRUE(file.is_open());
    // Page 2 was inside the file when it was opened, so the size noted at that time is not enough
    // to decide whether it can be mapped.
    boost::filesystem::resize_file(path, kPage);
    Region page;
    file.get_page(page, 2);  // would raise SIGBUS if mapped and touched
    EXPECT_FALSE(page);
    file.get_page(page, 0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->address[kPage - 1], pattern_byte(kPage - 1));
}

// Whether the pages live in shared memory: the variable, when set, decides
// for files whose opener allows it; an opener that does not allow it always
// maps the file.
TEST_F(PagedFileTest, SharedMemoryFollowsTheSwitchAndTheOpener) {
    const struct {
        const char* env;
        bool allowed, shm;
    } rows[] = {
        {nullptr, true, true}, {nullptr, false, false}, {"0", true, false}, {"0", false, false},
        {"1", true, true},     {"1", false, false},     {"7", true, true},
    };
    const std::string base = unique_name("prog");
    const std::string path = make(base, 2 * kPage + 5);
    for (const auto& row : rows) {
        ScopedEnv env("QZ_WX_OFS_USE_SHM", row.env);
        std::string name;
        {
            Cofs_paged_file_impl file(nullptr, path, row.allowed);
            ASSERT_TRUE(file.is_open());
            EXPECT_EQ(file.uses_shared_memory(), row.shm) << (row.env ? row.env : "unset") << " " << row.allowed;
            // Kept out of shared memory by choice, the file is mapped, not
            // copied.
            EXPECT_FALSE(file.uses_private_copies()) << (row.env ? row.env : "unset") << " " << row.allowed;
            name = file.get_segment_name();
            EXPECT_EQ(!name.empty(), row.shm);
            if (row.shm) {
                EXPECT_EQ(name.rfind("OFS_" + base + "_", 0), 0u) << name;
                EXPECT_TRUE(boost::filesystem::exists("/dev/shm/" + name)) << name;
                EXPECT_EQ(boost::filesystem::status("/dev/shm/" + name).permissions(),
                          boost::filesystem::owner_read | boost::filesystem::owner_write);
            }
            Region page;
            file.get_page(page, 2);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->size, 5u);
            EXPECT_EQ(page->address[4], pattern_byte(2 * kPage + 4));
        }
        if (!name.empty()) {
            EXPECT_FALSE(boost::filesystem::exists("/dev/shm/" + name)) << "segment left behind: " << name;
        }
    }
}

// The number in a segment's name carries the id of the process that made it.
long creator_of(const std::string& name) { return std::stol(name.substr(name.rfind('_') + 1)) / 1000000; }

TEST_F(PagedFileTest, SegmentNamesCarryTheProcessAndNeverTakeOverAName) {
    ScopedEnv env("QZ_WX_OFS_USE_SHM", "1");
    ofs_test::CaptureLogger logger;
    const std::string base = unique_name("left");
    const std::string path = make(base, 100);
    std::string first_name;
    {
        Cofs_paged_file_impl file(nullptr, path, true);
        first_name = file.get_segment_name();
        EXPECT_EQ(first_name.rfind("OFS_" + base + "_", 0), 0u) << first_name;
        // The division drops the last six digits: a name ending in _4321000007 gives 4321.
        EXPECT_EQ(creator_of(first_name), static_cast<long>(::getpid())) << first_name;
        EXPECT_TRUE(logger.has_text("Paged file: Create shm " + first_name + " in 1 attempt"));
    }
    // The name this process would use next is taken (as by a process that
    // died with this id): it is left alone and the number after it is used.
    const long number = std::stol(first_name.substr(first_name.rfind('_') + 1));
    // The first file object is gone by now, yet its number is not used again: the count runs on
    // across objects in this process.
    const std::string taken = "OFS_" + base + "_" + std::to_string(number + 1);
    {
        ofs_platform::shared_segment stale(taken);
        // Ten bytes are fewer than the file's 100, so taking this segment over would also show in
        // the page checks below.
        stale.resize(10);
        {
            Cofs_paged_file_impl file(nullptr, path, true);
            // The failed attempt uses up number + 1, and the next attempt moves on to number + 2.
            EXPECT_EQ(file.get_segment_name(), "OFS_" + base + "_" + std::to_string(number + 2));
            EXPECT_TRUE(logger.has_format("Paged file: failed to create shm %s what=%s"));
            Region page;
            file.get_page(page, 0);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->size, 100u);
            EXPECT_EQ(page->address[99], pattern_byte(99));
        }
        EXPECT_TRUE(ofs_platform::shared_segment::exists(taken)) << "a segment this file did not make was removed";
        ofs_platform::shared_segment::remove(taken);
    }
}

// A file larger than the memory file system: nothing is copied when it is
// opened, and its pages are filled as they are used.
TEST_F(PagedFileTest, AFileLargerThanSharedMemoryOpensAndServesItsPages) {
    // Four times the capacity, cut to whole pages, plus one page and one byte. With a capacity of
    // 64 MiB that is 4097 pages and 1 byte, so the last page is number 4097 and holds a single
    // byte.
    const std::uint64_t size = (boost::filesystem::space("/dev/shm").capacity * 4 / kPage + 1) * kPage + 1;
    const std::string path = make(unique_name("huge"), 0);
    boost::filesystem::resize_file(path, size);  // sparse: nothing is written
    std::string name;
    {
        Cofs_paged_file_impl file(nullptr, path, true);
        ASSERT_TRUE(file.is_open());
        name = file.get_segment_name();
        ASSERT_FALSE(name.empty());
        Region page;
        file.get_page(page, (size - 1) / kPage);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->size, 1u);
        // The file is one large hole, which reads as zeros.
        EXPECT_EQ(page->address[0], 0);
    }
    EXPECT_FALSE(ofs_platform::shared_segment::exists(name));
}

// A segment takes in only the groups of pages that a page or a range was
// asked of, each once, whatever the file's size: a file of gigabytes costs
// what is read of it.
TEST_F(PagedFileTest, ASegmentHoldsOnlyTheGroupsOfPagesAskedFor) {
    const std::uint64_t group = Cofs_paged_file_impl::k_pages_per_view * kPage;
    const std::uint64_t size = 64 * group + 5;
    const std::string path = make(unique_name("groups"), 0);
    boost::filesystem::resize_file(path, size);
    {
        std::FILE* out = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fseek(out, static_cast<long>(40 * group + 10), SEEK_SET), 0);
        ASSERT_GE(std::fputs("marker", out), 0);
        ASSERT_EQ(std::fclose(out), 0);
    }
    Cofs_paged_file_impl file(nullptr, path, true);
    ASSERT_TRUE(file.is_open());
    ASSERT_TRUE(file.uses_shared_memory());
    EXPECT_EQ(file.get_filled_bytes(), 0u) << "nothing is copied when the file is opened";

    Region held;
    const struct {
        const char* what;
        std::function<bool()> ask;  // true when the bytes came
        std::uint64_t filled;
    } steps[] = {
        {"a range deep inside the file",
         [&] {
             file.map_region(held, 40 * group + 10, 6);
             return held->address != nullptr && std::memcmp(held->address, "marker", 6) == 0;
         },
         group},
        {"a page of the same group",
         [&] {
             Region page;
             file.get_page(page, 40 * Cofs_paged_file_impl::k_pages_per_view + 3);
             return page && page->address[0] == 0;
         },
         group},
        {"the first page",
         [&] {
             Region page;
             file.get_page(page, 0);
             return bool(page);
         },
         2 * group},
        {"a range across two groups not yet filled",
         [&] {
             Region range;
             file.map_region(range, 3 * group - 10, 20);
             return range->address != nullptr;
         },
         4 * group},
        {"the short last page, a group of its own",
         [&] {
             Region page;
             file.get_page(page, (size - 1) / kPage);
             return page && page->size == 5;
         },
         4 * group + 5},
        {"the first range again",
         [&] {
             Region again;
             file.map_region(again, 40 * group + 10, 6);
             return again == held;
         },
         4 * group + 5},
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(step.ask()) << step.what;
        EXPECT_EQ(file.get_filled_bytes(), step.filled) << step.what;
    }
}

// Pages are filled from the file when first used. A file that shrank or was
// rewritten since it was opened does not fault and is not mixed into the
// copy: pages already filled stay, the others fail.
TEST_F(PagedFileTest, SegmentPagesOfAFileChangedSinceOpeningFailInsteadOfFaulting) {
    ScopedEnv env("QZ_WX_OFS_USE_SHM", "1");
    // Pages are filled a whole view at a time, so the request for page 0 below also fills page 1,
    // while page group + 1 belongs to the next view and is still unfilled when the file changes.
    const std::uint64_t group = Cofs_paged_file_impl::k_pages_per_view;
    const struct {
        const char* change;
        std::uint64_t new_size;
    } rows[] = {{"truncated", kPage}, {"truncated to nothing", 0}, {"rewritten larger", 3 * group * kPage}};
    for (const auto& row : rows) {
        ofs_test::CaptureLogger logger;
        const std::string path = make(unique_name("shrink"), 2 * group * kPage + 10);
        Cofs_paged_file_impl file(nullptr, path, true);
        ASSERT_TRUE(file.is_open()) << row.change;
        ASSERT_TRUE(file.uses_shared_memory()) << row.change;
        Region before;
        file.get_page(before, 0);
        ASSERT_TRUE(before) << row.change;
        // Has to come after page 0 was read, or no view would be filled yet and page 1 would fail
        // as well.
        boost::filesystem::resize_file(path, row.new_size);
        Region page;
        file.get_page(page, 1);
        ASSERT_TRUE(page) << row.change << ": a page filled before the change";
        EXPECT_EQ(page->address[kPage - 1], pattern_byte(2 * kPage - 1)) << row.change;
        file.get_page(page, group + 1);
        EXPECT_FALSE(page) << row.change << ": a page of the changed file";
        // In the row that grows the file, this range lies inside the new size and is still
        // refused: the change itself counts, not just the bounds.
        file.map_region(page, (2 * group) * kPage, 10);
        EXPECT_EQ(page->address, nullptr) << row.change;
        EXPECT_TRUE(logger.has_format("Paged file: failed to get page  file=%s page num=%u  what=%s")) << row.change;
    }
}

bool holds_pattern(const Region& region, std::uint64_t offset, std::uint64_t size) {
    if (!region || region->address == nullptr || region->offset != offset || region->size != size) return false;
    for (std::uint64_t i = 0; i < size; ++i)
        if (region->address[i] != pattern_byte(offset + i)) return false;
    return true;
}

// Shared memory allowed but not to be had, at whichever step: the pages are
// read into private memory, not mapped from the file, so the file truncated
// while a caller holds its bytes leaves them intact (a mapping of the file
// would fault on the first read), and what is asked for afterwards fails
// instead of faulting.
TEST_F(PagedFileTest, PagesOfAFileWhoseSharedMemoryFailsSurviveATruncation) {
    using ofs_platform::segment_failure;
    const char* const given_up = "Paged file: cannot reserve shm %s what=%s => pages come from the file";
    const struct {
        segment_failure step;
        const char* logged;
    } rows[] = {
        {segment_failure::create, "Paged file: too many failures in creating shm => give up using shm"},
        {segment_failure::resize, given_up},
        {segment_failure::fill, given_up},
        {segment_failure::map, given_up},
    };
    const std::uint64_t group = Cofs_paged_file_impl::k_pages_per_view;
    const std::uint64_t size = 3 * group * kPage + 10;
    for (const auto& row : rows) {
        const std::string label = "step " + std::to_string(static_cast<int>(row.step));
        ofs_test::CaptureLogger logger;
        const std::string base = unique_name("noshm");
        const std::string path = make(base, size);
        ofs_test::FailingSegments failing(row.step);
        Cofs_paged_file_impl file(nullptr, path, true);
        ASSERT_TRUE(file.is_open()) << label;
        Region page, section, last;
        file.get_page(page, 1);
        file.map_region(section, group * kPage - 100, 2 * kPage);  // across two groups
        file.get_page(last, 3 * group);
        ASSERT_TRUE(holds_pattern(page, kPage, kPage)) << label;
        ASSERT_TRUE(holds_pattern(section, group * kPage - 100, 2 * kPage)) << label;
        ASSERT_TRUE(holds_pattern(last, 3 * group * kPage, 10)) << label;
        EXPECT_FALSE(file.uses_shared_memory()) << label;
        EXPECT_TRUE(file.uses_private_copies()) << label;
        EXPECT_EQ(file.get_segment_name(), "") << label;
        EXPECT_TRUE(logger.has_format(row.logged)) << label;
        EXPECT_TRUE(ofs_platform::shared_segment::names_starting_with("OFS_" + base + "_").empty())
            << label << ": a segment given up stays behind";

        boost::filesystem::resize_file(path, 0);
        EXPECT_TRUE(holds_pattern(page, kPage, kPage)) << label;
        EXPECT_TRUE(holds_pattern(section, group * kPage - 100, 2 * kPage)) << label;
        EXPECT_TRUE(holds_pattern(last, 3 * group * kPage, 10)) << label;
        Region again;
        file.get_page(again, 1);  // still cached
        EXPECT_TRUE(holds_pattern(again, kPage, kPage)) << label;
        file.get_page(again, 2 * group);
        EXPECT_FALSE(again) << label << ": a page the truncated file no longer holds";
        file.map_region(again, 10, 20);
        ASSERT_TRUE(again) << label;
        EXPECT_EQ(again->address, nullptr) << label;
        EXPECT_TRUE(logger.has_format("Paged file: failed to get page  file=%s page num=%u  what=%s")) << label;
    }
}

// A file whose segment works keeps it: the failure of one file's shared
// memory is no switch for the others.
TEST_F(PagedFileTest, SharedMemoryIsUsedAgainOnceItCanBeHad) {
    const std::string path = make(unique_name("again"), 2 * kPage);
    {
        ofs_test::FailingSegments failing(ofs_platform::segment_failure::fill);
        Cofs_paged_file_impl file(nullptr, path, true);
        Region page;
        file.get_page(page, 0);
        EXPECT_TRUE(holds_pattern(page, 0, kPage));
        EXPECT_TRUE(file.uses_private_copies());
    }
    Cofs_paged_file_impl file(nullptr, path, true);
    Region page;
    file.get_page(page, 1);
    EXPECT_TRUE(holds_pattern(page, kPage, kPage));
    EXPECT_TRUE(file.uses_shared_memory());
    EXPECT_FALSE(file.uses_private_copies());
}

// What moves a file's change time without touching its bytes (a linker
// renaming its new output over it, a hard link, other permissions) leaves
// the pages of a paged file open on it readable, from a segment or from
// private copies alike.
TEST_F(PagedFileTest, RenamingOrLinkingTheFileLeavesItsPagesReadable) {
    const std::uint64_t group = Cofs_paged_file_impl::k_pages_per_view;
    const std::uint64_t size = 2 * group * kPage + 10;
    const struct {
        const char* change;
        ofs_platform::segment_failure failure;
    } rows[] = {
        {"replaced by rename", ofs_platform::segment_failure::none},
        {"linked", ofs_platform::segment_failure::none},
        {"made read-only", ofs_platform::segment_failure::none},
        {"replaced by rename", ofs_platform::segment_failure::create},
        {"linked", ofs_platform::segment_failure::create},
    };
    for (const auto& row : rows) {
        const std::string label =
            std::string(row.change) +
            (row.failure == ofs_platform::segment_failure::none ? ", shared memory" : ", private copies");
        const std::string path = make(unique_name("moved"), size);
        ofs_test::FailingSegments failing(row.failure);
        Cofs_paged_file_impl file(nullptr, path, true);
        ASSERT_TRUE(file.is_open()) << label;
        Region first;
        file.get_page(first, 0);
        ASSERT_TRUE(holds_pattern(first, 0, kPage)) << label;
        // Change times have the clock's granularity, a few milliseconds.
        ::usleep(20000);
        const std::string other = path + ".link";
        if (std::string(row.change) == "replaced by rename") {
            const std::string fresh = dir.write_file("fresh.out", "a new output");
            ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0) << label;
        } else if (std::string(row.change) == "linked") {
            ASSERT_EQ(::link(path.c_str(), other.c_str()), 0) << label;
        } else {
            ASSERT_EQ(::chmod(path.c_str(), 0400), 0) << label;
        }
        Region page;
        file.get_page(page, group + 1);
        EXPECT_TRUE(holds_pattern(page, (group + 1) * kPage, kPage)) << label;
        file.map_region(page, 2 * group * kPage, 10);
        EXPECT_TRUE(holds_pattern(page, 2 * group * kPage, 10)) << label;
        ::unlink(other.c_str());
    }
}

TEST_F(PagedFileTest, TraceLineWhenAsked) {
    ScopedEnv env("QZ_WX_OFS_TRACE", "1");
    ofs_test::CaptureLogger logger;
    Cofs_paged_file_impl file(nullptr, make(unique_name("trace"), 3 * kPage), true);
    // The switch is unset and the opener allows shared memory, which is why the line ends in "on".
    EXPECT_TRUE(logger.has_text("Paged file: init T:c=3:10 Shm on"));
    const ofs_test::LogLine* line = logger.find_format("Paged file: init T:c=%u:%u Shm %s");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->level, 1u);
    EXPECT_EQ(line->code_a, 24u);
}

// Opening a missing file does not throw. The object stays usable and answers each request with
// that method's own form of failure.
TEST_F(PagedFileTest, MissingFileDoesNotOpen) {
    Cofs_paged_file_impl file(nullptr, dir.path() + "/missing.bin", true);
    EXPECT_FALSE(file.is_open());
    Region region;
    file.get_page(region, 0);
    EXPECT_FALSE(region);
    file.map_region(region, 0, 1);
    ASSERT_TRUE(region);
    EXPECT_EQ(region->address, nullptr);
}

}  // namespace
