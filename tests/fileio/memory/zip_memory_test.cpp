// The memory a ZIP member costs follows the bytes really in the archive, not
// the size its headers claim. Every allocation through operator new is
// counted here (the whole-file buffers are made that way).
#include "fileio/file_registry.h"
#include "fileio_test_util.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Live bytes and their peak; each block carries its size in front.
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
const std::size_t kHeader = alignof(std::max_align_t);

void* counted_allocate(std::size_t size) noexcept {
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) return nullptr;
    *static_cast<std::size_t*>(block) = size;
    const std::size_t live = g_live += size;
    std::size_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void counted_free(void* pointer) noexcept {
    if (pointer == nullptr) return;
    void* block = static_cast<char*>(pointer) - kHeader;
    g_live -= *static_cast<std::size_t*>(block);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = counted_allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = counted_allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_allocate(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }

namespace {

using ZipMemoryTest = ofs_test::ZipFixtureTest;

TEST_F(ZipMemoryTest, PeakMemoryFollowsTheRealDataNotTheClaimedSize) {
    // The claim of liar.zip lies above the default bound of a member; with
    // the bound at its highest the claim is believed and the bytes decide.
    ofs_test::ScopedEnv bound{"QZ_WX_OFS_ZIP_MAX_SIZE", "4294967295"};
    const std::uint64_t real = 2u << 20;
    const struct {
        const char* archive;
        bool read;
    } rows[] = {
        {"big.zip", true},    // honest: the member is read
        {"liar.zip", false},  // claims 0xFFFF0000 bytes: falls short and is refused
    };
    for (const auto& row : rows) {
        const std::size_t before = g_live.load();
        g_peak.store(before);
        boost::shared_ptr<ofs::Cofs_raw_file> raw;
        ofs::Cofs_file_registry::get_raw_file(raw, nullptr, ofs::archive_member_path{at(row.archive), "big.o"});
        EXPECT_EQ(raw != nullptr, row.read) << row.archive;
        if (raw) {
            EXPECT_EQ(raw->size, real) << row.archive;
        }
        const std::size_t peak = g_peak.load() - before;
        EXPECT_LE(peak, 3 * real) << row.archive << ": " << peak << " bytes at the peak";
        EXPECT_GE(peak, real) << row.archive << ": the counting saw no buffer";
    }
}

// A member refused for its size costs nothing; one that inflates too far for
// its compressed bytes, or past the size its headers claim, is stopped after
// a few MiB of its 16 MiB.
TEST_F(ZipMemoryTest, RefusedMembersAreStoppedBeforeTheirMemoryIsSpent) {
    const std::size_t kMiB = 1u << 20;
    const struct {
        const char* archive;
        const char* member;
        const char* bound;
        std::size_t most;
    } rows[] = {
        {"liar.zip", "big.o", nullptr, 64 * 1024},  // claims 0xFFFF0000, above the default bound
        {"bombs.zip", "deflate.o", "8388608", 64 * 1024},
        {"bombs.zip", "bzip2.o", nullptr, 4 * kMiB},
        {"bombs.zip", "lzma.o", nullptr, 4 * kMiB},
        {"bombs.zip", "small.o", nullptr, 64 * 1024},  // claims 1000 bytes
    };
    for (const auto& row : rows) {
        ofs_test::ScopedEnv bound{"QZ_WX_OFS_ZIP_MAX_SIZE", row.bound};
        const std::size_t before = g_live.load();
        g_peak.store(before);
        boost::shared_ptr<ofs::Cofs_raw_file> raw;
        ofs::Cofs_file_registry::get_raw_file(raw, nullptr, ofs::archive_member_path{at(row.archive), row.member});
        EXPECT_FALSE(raw) << row.archive << "!" << row.member;
        const std::size_t peak = g_peak.load() - before;
        EXPECT_LE(peak, row.most) << row.archive << "!" << row.member << ": " << peak << " bytes at the peak";
    }
}

}  // namespace
