// Eight host threads open, share, evict and give back objects of a few files
// at once (run under ThreadSanitizer in CI). Here a thread takes its own
// reference of a cached object, and gives it back, while holding a host lock
// for that file, as a cautious host may; extra references, queries and
// evictions run unlocked. Hosts without any lock: shared_objects_test.cpp.
#include "staged_library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using ofs_external::IObjectFile;
using ofs_test::StagedLibrary;

constexpr int k_threads = 8;
constexpr int k_rounds = 150;

struct SharedFile {
    std::string path;
    std::size_t sections;
    std::mutex sharing;
};

// The answers a thread checks on an object it holds; false on a wrong one.
bool blocks_are_right(IObjectFile* object, std::size_t sections) {
    ofs_external::ISymbolFileDataBlocks* blocks = object->get_section_blocks();
    if (blocks->get_num_blocks() != sections || object->get_load_section_blocks()->get_num_blocks() != 0) return false;
    for (std::size_t i = 0; i < sections; ++i) {
        ofs_external::ISymbolFileDataBlock* block = blocks->get_block(i);
        if (block == nullptr || block->get_index() != i || block->get_name() != "s" + std::to_string(i)) return false;
    }
    return true;
}

TEST(ObjectFileThreadsTest, OpeningSharingEvictingAndReleasingOnEightThreads) {
    StagedLibrary& lib = StagedLibrary::get();
    SharedFile files[3];
    for (std::size_t k = 0; k < 3; ++k) {
        std::string text = "OFS-TALLY\n";
        for (std::size_t i = 0; i <= k; ++i) text += "s" + std::to_string(i) + "\n";
        files[k].path = lib.write_file("shared.o", text);
        files[k].sections = k + 1;
    }

    std::atomic<int> wrong{0};
    std::atomic<int> evictions{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < k_rounds; ++round) {
                SharedFile& file = files[(t + round) % 3];
                IObjectFile* object;
                {
                    std::lock_guard<std::mutex> lock(file.sharing);
                    object = lib.open(file.path);
                    if (object == nullptr) {
                        ++wrong;
                        continue;
                    }
                    object->add_ref();
                }
                // References of its own come and go unlocked.
                object->add_ref();
                if (!blocks_are_right(object, file.sections)) ++wrong;
                object->release();
                if ((round + t) % 5 == 0 && object->evict_from_cache()) ++evictions;
                if (round % 7 == 0) {
                    IObjectFile* own = lib.open(file.path, true);
                    if (own == nullptr) {
                        ++wrong;
                    } else {
                        own->add_ref();
                        if (!blocks_are_right(own, file.sections)) ++wrong;
                        own->release();
                    }
                }
                std::lock_guard<std::mutex> lock(file.sharing);
                object->release();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(evictions.load(), 0);

    // Every object is gone, and with it every entry: each file is read anew,
    // once.
    for (SharedFile& file : files) {
        const unsigned long before = lib.reads();
        IObjectFile* object = lib.open(file.path);
        ASSERT_NE(object, nullptr);
        object->add_ref();
        EXPECT_EQ(lib.open(file.path), object);
        EXPECT_EQ(lib.reads() - before, 1u) << file.path;
        EXPECT_TRUE(blocks_are_right(object, file.sections));
        object->release();
    }
}

}  // namespace
