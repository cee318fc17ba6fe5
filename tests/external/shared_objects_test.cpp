// One cached object shared by host threads that follow nothing but the
// reference rules of the interface: every thread opens the file itself,
// takes its own reference, asks what it likes and gives the reference back,
// with no lock of the host's around any of it (run under ThreadSanitizer in
// CI as well as in the normal test run).
#include "staged_library.h"
#include "subject_program.h"

#include "support/native_build.h"

#include <gtest/gtest.h>

#include <utime.h>

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using ofs_external::IObjectFile;
using ofs_external::ISubProgram;
using ofs_external::ISubPrograms;
using ofs_external::ISymbolFileDataBlock;
using ofs_test::Held;
using ofs_test::StagedLibrary;

constexpr int k_threads = 8;

// Lets every thread start at the same moment.
class StartLine {
public:
    explicit StartLine(int count) : m_waiting(count) {}
    void arrive_and_wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (--m_waiting == 0) m_all_there.notify_all();
        m_all_there.wait(lock, [this] { return m_waiting == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_all_there;
    int m_waiting;
};

// A one-shot signal between two threads.
class Signal {
public:
    void raise() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_raised = true;
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_raised; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_raised = false;
};

// Functions f0, f1, ... of 0x20 bytes each from 0x1000 in section 1 (.text);
// every third has a source file "f<i>.c". A gap of 0x10 bytes follows each.
constexpr int k_functions = 600;
constexpr std::uint64_t k_first = 0x1000;
constexpr std::uint64_t k_stride = 0x30;

std::uint64_t function_address(int i) { return k_first + k_stride * static_cast<std::uint64_t>(i); }
std::string function_name(int i) { return "f" + std::to_string(i); }
std::string function_file(int i) { return i % 3 == 0 ? "f" + std::to_string(i) + ".c" : ""; }

std::string many_functions_script() {
    char line[256];
    std::snprintf(line, sizeof line, "section .text size=0x%llx offset=1 flags=0x20\n",
                  static_cast<unsigned long long>(k_stride * k_functions + k_first));
    std::string script = std::string("OFS-SCRIPT\npage_string1 3 page-three\n") + line +
                         "section .data size=0x100 offset=1 flags=0x40\n"
                         "load_section seg size=0x100 offset=1 load=0x1000\n";
    for (int i = 0; i < k_functions; ++i) {
        const unsigned long long low = function_address(i);
        std::snprintf(line, sizeof line, "symbol %d %s class=4 section=1 low=0x%llx high=0x%llx loc=address:0x%llx\n",
                      i + 1, function_name(i).c_str(), low, low + 0x20, low);
        script += line;
        if (!function_file(i).empty()) script += "source_file " + function_file(i) + "\n";
        script += "end\n";
    }
    return script;
}

// The subprogram an address answers, as "name|file"; "null" for none.
std::string sub_program_at(ISubPrograms* programs, std::uint64_t address, int section) {
    ISubProgram* found =
        section == -2 ? programs->find_sub_program(address) : programs->find_sub_program_in_section(address, section);
    if (found == nullptr) return "null";
    found->add_ref();
    std::string answer = std::string(found->get_name()) + "|" + found->get_file_name();
    found->release();
    return answer;
}

struct ReadRow {
    const char* what;
    const char* mem_max_size;  // QZ_WX_OFS_USE_MEM_MAX_SIZE; null: unset
};

// Test names show the row, never its pointers.
void PrintTo(const ReadRow& row, std::ostream* out) { *out << row.what; }

class SharedObjectFileReadTest : public ::testing::TestWithParam<ReadRow> {};

// Set for the test, before its threads start: the read takes it from the
// environment.
class ScopedMemMaxSize {
public:
    explicit ScopedMemMaxSize(const char* value) {
        if (value != nullptr) setenv("QZ_WX_OFS_USE_MEM_MAX_SIZE", value, 1);
    }
    ~ScopedMemMaxSize() { unsetenv("QZ_WX_OFS_USE_MEM_MAX_SIZE"); }
};

TEST_P(SharedObjectFileReadTest, EightThreadsAskAFreshObjectForEveryFunctionAtOnce) {
    StagedLibrary& lib = StagedLibrary::get();
    const std::string script = many_functions_script();
    const std::string file = lib.write_file("functions.o", script);
    ScopedMemMaxSize read_as(GetParam().mem_max_size);
    StartLine start(k_threads);
    std::atomic<int> wrong{0};
    std::vector<std::string> first_wrong(k_threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            // The first of the eight to get here reads the file; the others
            // are handed the object it made, whose tables nobody built yet.
            IObjectFile* object = lib.open(file);
            if (object == nullptr) {
                ++wrong;
                return;
            }
            Held hold(object);
            ISubPrograms* programs = object->get_symbol_package()->get_sub_programs();
            auto check = [&](const std::string& got, const std::string& expected) {
                if (got == expected) return;
                ++wrong;
                if (first_wrong[t].empty()) first_wrong[t] = got + " for " + expected;
            };
            // Each thread starts at another function and walks all of them.
            for (int k = 0; k < k_functions; ++k) {
                const int i = (k + t * k_functions / k_threads) % k_functions;
                const std::string expected = function_name(i) + "|" + function_file(i);
                const std::uint64_t address = function_address(i);
                check(sub_program_at(programs, address + (k % 0x20), -2), expected);
                check(sub_program_at(programs, address + 0x1f, k % 2 == 0 ? 1 : -1), expected);
                check(sub_program_at(programs, address + 0x20, -2), "|");  // the gap after it
                if (k % 16 == 0) {
                    ISymbolFileDataBlock* segment = object->find_load_section_block_by_address(k_first);
                    check(segment ? segment->get_name() : "null", "seg");
                    ISymbolFileDataBlock* data = object->find_section_block_by_name(".data");
                    check(data ? std::string(data->get_name()) + "/" + std::to_string(data->get_size()) : "null",
                          ".data/256");
                    // Mapped on first use by whichever thread comes first;
                    // nobody lets the mapping go while others read it.
                    const void* bytes = data ? data->get_data() : nullptr;
                    check(bytes ? std::string(static_cast<const char*>(bytes), 0x100) : "null",
                          script.substr(1, 0x100));
                    const char* page = object->get_memory_page_string_1(3);
                    check(page ? page : "null", "page-three");
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int t = 0; t < k_threads; ++t) EXPECT_EQ(first_wrong[t], "") << "thread " << t;
}

// A small file is read whole; with a limit of one byte its pages are mapped
// as the threads ask for them.
INSTANTIATE_TEST_SUITE_P(Reads, SharedObjectFileReadTest,
                         ::testing::Values(ReadRow{"read whole", nullptr}, ReadRow{"paged", "1"}));

std::string tally_text(std::size_t sections) {
    std::string text = "OFS-TALLY\n";
    for (std::size_t i = 0; i < sections; ++i) text += "s" + std::to_string(i) + "\n";
    return text;
}

bool blocks_are_right(IObjectFile* object, std::size_t sections) {
    ofs_external::ISymbolFileDataBlocks* blocks = object->get_section_blocks();
    if (blocks->get_num_blocks() != sections) return false;
    for (std::size_t i = 0; i < sections; ++i) {
        ISymbolFileDataBlock* block = blocks->get_block(i);
        if (block == nullptr || block->get_name() != "s" + std::to_string(i)) return false;
    }
    return true;
}

// A failed read gives an object without sections whose server has the error.
bool read_failed(IObjectFile* object) {
    const char* text = nullptr;
    return object->get_section_blocks()->get_num_blocks() == 0 &&
           object->get_object_file_server()->get_ofs_error_msg(text) != 0;
}

bool set_write_time(const std::string& path, std::time_t time) {
    utimbuf times;
    times.actime = time;
    times.modtime = time;
    return utime(path.c_str(), &times) == 0;
}

TEST(SharedObjectFileTest, OpensRaceChangesOfTheFilesWriteTime) {
    StagedLibrary& lib = StagedLibrary::get();
    constexpr std::size_t sections = 3;
    const std::string file = lib.write_file("rebuilt.o", tally_text(sections));
    const std::time_t base = std::time(nullptr) - 1000;
    ASSERT_TRUE(set_write_time(file, base));

    constexpr int openers = k_threads - 1;
    constexpr int rounds = 300;
    std::atomic<int> wrong{0};
    std::atomic<int> right{0};
    std::atomic<int> finished{0};
    std::atomic<int> opens{0};
    std::atomic<int> touches{0};
    StartLine start(k_threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < openers; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            // However the threads are scheduled, the opens go on until the
            // write time has moved often enough for the race to be had.
            for (int round = 0; round < rounds || touches.load() <= 20; ++round) {
                IObjectFile* object = lib.open(file);
                if (object == nullptr) {
                    ++wrong;
                    continue;
                }
                object->add_ref();
                // A read that a touch overtook fails, and says so; no object
                // answers wrong sections.
                if (blocks_are_right(object, sections))
                    ++right;
                else if (!read_failed(object))
                    ++wrong;
                if ((round + t) % 11 == 0) (void)object->evict_from_cache();
                object->release();
                ++opens;
            }
            ++finished;
        });
    }
    // A rebuild, again and again: the write time moves on among a few values,
    // so that keys come back after their objects went. Between two touches
    // the openers finish twice as many opens as there are openers, so that
    // reads begun after a touch mostly end before the next one.
    threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int k = 1; finished.load() < openers; ++k) {
            const int seen = opens.load();
            if (!set_write_time(file, base + k % 4)) ++wrong;
            ++touches;
            while (opens.load() < seen + 2 * openers && finished.load() < openers) std::this_thread::yield();
        }
    });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(right.load(), 0);
    EXPECT_GT(touches.load(), 20);

    // Nothing is left over: the file is read anew, once, and shared again.
    const unsigned long before = lib.reads();
    IObjectFile* object = lib.open(file);
    ASSERT_NE(object, nullptr);
    Held hold(object);
    EXPECT_EQ(lib.open(file), object);
    EXPECT_EQ(lib.reads() - before, 1u);
    EXPECT_TRUE(blocks_are_right(object, sections));
}

// A thread has been handed the cached object but has not yet taken its
// reference when the only holder on another thread lets it go.
TEST(SharedObjectFileTest, AnObjectBeingHandedToAThreadOutlivesAnotherThreadsLastRelease) {
    StagedLibrary& lib = StagedLibrary::get();
    const std::string file = lib.write_file("handed.o", tally_text(2));
    IObjectFile* holders = lib.open(file);
    ASSERT_NE(holders, nullptr);
    holders->add_ref();

    Signal opened, released;
    IObjectFile* handed = nullptr;
    bool right = false;
    std::thread taker([&] {
        handed = lib.open(file);
        opened.raise();
        released.wait();
        if (handed == nullptr) return;
        handed->add_ref();
        right = blocks_are_right(handed, 2);
        handed->release();
    });
    opened.wait();
    EXPECT_EQ(handed, holders);
    // The other thread is about to take a reference: this one is not the
    // only holder.
    EXPECT_FALSE(holders->evict_from_cache());
    holders->release();
    released.raise();
    taker.join();
    EXPECT_TRUE(right);

    // The taker's release was the last one: the object and its entry went.
    const unsigned long before = lib.reads();
    Held hold(lib.open(file));
    EXPECT_EQ(lib.reads() - before, 1u);
}

// The hand-out of a thread that opened an object is its own: it does not
// make the thread a second holder, its release gives the hand-out back with
// the reference, and a thread that ends without taking a reference leaves
// nothing behind.
TEST(SharedObjectFileTest, AThreadsOwnOpensCountAsNoHolderAndEndWithTheThread) {
    StagedLibrary& lib = StagedLibrary::get();
    const std::string reopened = lib.write_file("reopened.o", tally_text(2));
    const std::string evicted = lib.write_file("evicted.o", tally_text(2));
    std::thread([&] {
        for (const std::string& file : {reopened, evicted}) {
            IObjectFile* object = lib.open(file);
            if (object == nullptr) return;
            object->add_ref();
            EXPECT_EQ(lib.open(file), object) << file;
            if (file == evicted) {
                EXPECT_TRUE(object->evict_from_cache());
            }
            object->release();
        }
    }).join();
    const std::string abandoned = lib.write_file("abandoned.o", tally_text(2));
    IObjectFile* opened = nullptr;
    std::thread([&] { opened = lib.open(abandoned); }).join();
    EXPECT_NE(opened, nullptr);

    // The objects went with their last reference: each file is read anew.
    for (const std::string& file : {reopened, evicted, abandoned}) {
        const unsigned long before = lib.reads();
        Held hold(lib.open(file));
        EXPECT_EQ(lib.reads() - before, 1u) << file;
    }
}

// A program built here, read by the ELF reader: half of the threads share
// the cached object, the others read private objects of the same file at
// the same time, and all of them look up every function.
TEST(SharedObjectFileTest, ThreadsOnACompiledProgramSharedAndPrivateAtOnce) {
    StagedLibrary& lib = StagedLibrary::elf_only();
    ofs_test::TempDir dir;
    const std::string program = dir.path() + "/subject";
    ASSERT_TRUE(ofs_test::compile_source(ofs_test::k_subject_program, program, "-O1 -fno-inline"));
    const std::vector<ofs_test::NmSymbol> functions = ofs_test::nm_text_symbols(program);
    ASSERT_GE(functions.size(), 5u);
    StartLine start(k_threads);
    std::atomic<int> wrong{0};
    std::vector<std::string> first_wrong(k_threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            IObjectFile* object = lib.open(program, t % 2 == 1);
            if (object == nullptr) {
                ++wrong;
                return;
            }
            Held hold(object);
            ISubPrograms* programs = object->get_symbol_package()->get_sub_programs();
            for (int round = 0; round < 20; ++round) {
                for (const ofs_test::NmSymbol& f : functions) {
                    const std::string got = sub_program_at(programs, f.address, -2);
                    if (got.substr(0, got.find('|')) == f.name) continue;
                    ++wrong;
                    if (first_wrong[t].empty()) first_wrong[t] = got + " for " + f.name;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int t = 0; t < k_threads; ++t) EXPECT_EQ(first_wrong[t], "") << "thread " << t;
}

}  // namespace
