// The process-wide cache through the exported functions of a staged library,
// with real reader plug-ins; reads are counted by the tally reader.
#include "staged_library.h"

#include "support/native_build.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using ofs_external::IObjectFile;
using ofs_test::Held;
using ofs_test::StagedLibrary;

// Two sections; the tests that expect 2 blocks, or .data at index 1, count on these lines.
const char k_tally_file[] = "OFS-TALLY\n.text\n.data\n";

// An ar archive with the members x.o and y.o, made by the archiver.
std::string make_archive(const StagedLibrary& lib) {
    const std::string x = lib.write_file("x.o", k_tally_file);
    const std::string y = lib.write_file("y.o", k_tally_file);
    const std::string archive = lib.dir() + "/members.a";
    if (!fs::exists(archive)) {
        const std::string command =
            "cd '" + lib.dir() + "' && cp '" + x + "' x.o && cp '" + y + "' y.o && ar rc members.a x.o y.o";
        EXPECT_TRUE(ofs_test::run_command(command)) << command;
    }
    return archive;
}

std::string relative_to_current(const std::string& path) {
    return fs::path(path).lexically_relative(fs::current_path()).string();
}

// Two opens in a row and what they must share. reads counts the tally reads of both together: two
// private opens of one file give 2, a cached open of a held file followed by a private one gives
// 1.
struct PairRow {
    const char* what;
    std::string first;
    bool first_private;
    std::string second;
    bool second_private;
    bool same_object;
    unsigned long reads;
};

TEST(ObjectFileCacheTest, OpeningTwiceSharesOnlyWhatTheCacheMayShare) {
    StagedLibrary& lib = StagedLibrary::get();
    const std::string fresh = lib.write_file("fresh.o", k_tally_file);
    const std::string file = lib.write_file("unit.o", k_tally_file);
    const std::string other = lib.write_file("other.o", k_tally_file);
    const fs::path directory = fs::path(file).parent_path();
    // For a file /a/b/7_unit.o this gives /a/b/./../b/7_unit.o, the same file under another
    // spelling.
    const std::string dotted = (directory / "." / ".." / directory.filename() / fs::path(file).filename()).string();
    const std::string stamped_zero = lib.write_file("epoch.o", k_tally_file);
    // Write time 0 must keep the object from being shared: its row expects two objects and two
    // reads, though the path is the same.
    fs::last_write_time(stamped_zero, 0);
    const std::string archive = make_archive(lib);
    const std::string missing = lib.dir() + "/no_such_file.o";

    const PairRow rows[] = {
        {"the same file twice", fresh, false, fresh, false, true, 1},
        {"a held file twice", file, false, file, false, true, 0},
        {"a relative and a dotted path of one file", relative_to_current(file), false, dotted, false, true, 0},
        {"two files", file, false, other, false, false, 1},
        {"private, then private", file, true, file, true, false, 2},
        {"cached, then private", file, false, file, true, false, 1},
        {"a missing path twice", missing, false, missing, false, false, 0},
        {"a file written at time 0, twice", stamped_zero, false, stamped_zero, false, false, 2},
        {"a held member and another member", archive + "!x.o", false, archive + "!y.o", false, false, 1},
        {"one member twice", archive + "!x.o", false, archive + "!x.o", false, true, 0},
    };
    // Held throughout: the rows that open them again find them cached.
    Held keep_file(lib.open(file));
    Held keep_member(lib.open(archive + "!x.o"));
    for (const PairRow& row : rows) {
        const unsigned long before = lib.reads();
        IObjectFile* a = lib.open(row.first, row.first_private);
        // Both objects are held until the row ends. Giving them back there drops their entries, so
        // a later row starts with nothing cached but the two kept objects. Held accepts null, so
        // the null checks can follow.
        Held hold_a(a);
        IObjectFile* b = lib.open(row.second, row.second_private);
        Held hold_b(b);
        ASSERT_NE(a, nullptr) << row.what;
        ASSERT_NE(b, nullptr) << row.what;
        EXPECT_EQ(a == b, row.same_object) << row.what;
        EXPECT_EQ(lib.reads() - before, row.reads) << row.what;
    }
}

TEST(ObjectFileCacheTest, PrivateAndMissingOpensLeaveTheCachedObjectInPlace) {
    StagedLibrary& lib = StagedLibrary::get();
    const std::string file = lib.write_file("kept.o", k_tally_file);
    IObjectFile* cached = lib.open(file);
    Held hold(cached);
    {
        // These are given back at the closing brace, which must not take away the entry of the
        // object held outside.
        Held p(lib.open(file, true));
        Held r(lib.open_reserved(file));
        Held m(lib.open(lib.dir() + "/missing.o"));
    }
    const unsigned long before = lib.reads();
    EXPECT_EQ(lib.open(file), cached);
    EXPECT_EQ(lib.reads(), before);
}

TEST(ObjectFileCacheTest, EvictionSucceedsOnlyForTheOnlyHolder) {
    StagedLibrary& lib = StagedLibrary::get();
    const struct {
        int references;
        bool evicted;
    } rows[] = {{2, false}, {1, true}};
    // open hands out an object whose count is 0, so row.references is the whole count. With 2 the
    // eviction is refused, and the next open finds the same object without a read; with 1 it
    // succeeds, and the next open reads the file into a new object.
    for (const auto& row : rows) {
        const std::string file = lib.write_file("evict.o", k_tally_file);
        IObjectFile* object = lib.open(file);
        ASSERT_NE(object, nullptr);
        for (int i = 0; i < row.references; ++i) object->add_ref();
        EXPECT_EQ(object->evict_from_cache(), row.evicted) << row.references;
        const unsigned long before = lib.reads();
        IObjectFile* again = lib.open(file);
        Held hold_again(again);
        EXPECT_EQ(again == object, !row.evicted) << row.references;
        EXPECT_EQ(lib.reads() - before, row.evicted ? 1u : 0u) << row.references;
        // The evicted object stays usable for its holders.
        EXPECT_EQ(object->get_section_blocks()->get_num_blocks(), 2u) << row.references;
        // After a refused eviction hold_again holds the same object, so this loop takes the count
        // from 3 to 1; after a successful one it deletes the old object.
        for (int i = 0; i < row.references; ++i) object->release();
    }
}

TEST(ObjectFileCacheTest, ReleasingTheLastReferenceDropsTheEntry) {
    StagedLibrary& lib = StagedLibrary::get();
    const std::string file = lib.write_file("released.o", k_tally_file);
    // open adds no reference: the count goes from 0 to 1 here and back to 0 on the next line,
    // which removes the entry. The last open must then read the file again.
    lib.open(file)->add_ref();
    lib.open(file)->release();  // the same object: its count goes back to 0
    const unsigned long before = lib.reads();
    Held hold(lib.open(file));
    EXPECT_EQ(lib.reads() - before, 1u);
}

TEST(ObjectFileCacheTest, AnEvictedObjectsDestructionKeepsItsSuccessorCached) {
    StagedLibrary& lib = StagedLibrary::get();
    const std::string file = lib.write_file("successor.o", k_tally_file);
    IObjectFile* old_object = lib.open(file);
    old_object->add_ref();
    // Eviction frees the path while old_object lives on with its one reference, so the next open
    // makes a second object for the same file.
    ASSERT_TRUE(old_object->evict_from_cache());
    IObjectFile* successor = lib.open(file);
    Held hold(successor);
    ASSERT_NE(successor, old_object);
    // A second eviction of the old object must not drop its successor either.
    EXPECT_TRUE(old_object->evict_from_cache());
    // The old object dies here. Its destruction may remove an entry only if that entry is its own;
    // dropping by path alone would lose the successor and cost another read below.
    old_object->release();
    const unsigned long before = lib.reads();
    EXPECT_EQ(lib.open(file), successor);
    EXPECT_EQ(lib.reads(), before);
}

TEST(ObjectFileCacheTest, ARewrittenFileGetsANewObjectAndTheOldOneStaysValid) {
    StagedLibrary& lib = StagedLibrary::get();
    const std::string file = lib.write_file("rewritten.o", k_tally_file);
    const std::time_t written = fs::last_write_time(file);
    IObjectFile* old_object = lib.open(file);
    Held hold_old(old_object);
    {
        std::FILE* out = std::fopen(file.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs("OFS-TALLY\n.text\n.data\n.bss\n", out);
        std::fclose(out);
    }
    // Write times count whole seconds here, so a rewrite right after the first write could keep
    // the same one; ten seconds more makes the change visible. The time is set after fclose, whose
    // flush could change it again.
    fs::last_write_time(file, written + 10);
    const unsigned long before = lib.reads();
    IObjectFile* new_object = lib.open(file);
    Held hold_new(new_object);
    EXPECT_NE(new_object, old_object);
    EXPECT_EQ(lib.reads() - before, 1u);
    EXPECT_EQ(new_object->get_section_blocks()->get_num_blocks(), 3u);
    EXPECT_EQ(old_object->get_section_blocks()->get_num_blocks(), 2u);
    EXPECT_STREQ(old_object->get_section_blocks()->get_block(1)->get_name(), ".data");
}

class CountingListener final : public ofs::Cofs_loading_status_listener {
public:
    bool report_progress(std::uint32_t) override { return ++progress, true; }
    bool report_status(const char*) override { return true; }
    bool report_from_reader(std::uint32_t, const char*) override { return true; }
    int progress = 0;
};

TEST(ObjectFileCacheTest, TheListenerHearsOnlyItsOwnRead) {
    StagedLibrary& lib = StagedLibrary::get();
    const std::string file = lib.write_file("listened.o", k_tally_file);
    const struct {
        const char* what;
        bool private_object;
    } rows[] = {{"cached", false}, {"private", true}};
    for (const auto& row : rows) {
        CountingListener listener;
        // Nothing holds the file when a row starts, so the cached open reads as well and is
        // reported once. The second open is private so that it reads for certain, and a listener
        // left in place would be counted.
        Held first(lib.open(file, row.private_object, &listener));
        EXPECT_EQ(listener.progress, 1) << row.what;
        // The listener was taken out again: a later read does not reach it.
        Held second(lib.open(file, true));
        EXPECT_EQ(listener.progress, 1) << row.what;
    }
}

// A listener that opens files itself while the read it hears of holds the
// cache's lock, on the same thread.
class OpeningListener final : public ofs::Cofs_loading_status_listener {
public:
    explicit OpeningListener(std::string path) : m_path(std::move(path)) {}
    bool report_progress(std::uint32_t) override {
        opened = StagedLibrary::get().open(m_path);
        // open leaves the count alone, so a reference is taken here for the test, which gives it
        // back after its checks.
        if (opened) opened->add_ref();
        return true;
    }
    bool report_status(const char*) override { return true; }
    bool report_from_reader(std::uint32_t, const char*) override { return true; }
    IObjectFile* opened = nullptr;

private:
    std::string m_path;
};

TEST(ObjectFileCacheTest, AListenerMayOpenFilesDuringTheRead) {
    StagedLibrary& lib = StagedLibrary::get();
    const std::string file = lib.write_file("outer.o", k_tally_file);
    const std::string other = lib.write_file("inner.o", k_tally_file);
    const struct {
        const char* what;
        std::string opened_by_listener;
    } rows[] = {{"another file", other}, {"the file being read", file}};
    // Each row needs outer.o uncached at its start, or there would be no read for the listener to
    // hear; the releases in the row before see to that.
    for (const auto& row : rows) {
        OpeningListener listener(row.opened_by_listener);
        IObjectFile* outer = lib.open(file, false, &listener);
        ASSERT_NE(outer, nullptr) << row.what;
        ASSERT_NE(listener.opened, nullptr) << row.what;
        outer->add_ref();
        // What the listener opened holds the entry of its file; the outer
        // object is answered either way, and its release leaves that entry.
        outer->release();
        const unsigned long before = lib.reads();
        // The entry must be the listener's object even when it opened outer.o itself: the outer
        // read, which ends later, may not replace it.
        EXPECT_EQ(lib.open(row.opened_by_listener), listener.opened) << row.what;
        EXPECT_EQ(lib.reads(), before) << row.what;
        listener.opened->release();
    }
}

TEST(ObjectFileCacheTest, VersionIsOne) { EXPECT_EQ(StagedLibrary::get().version(), 1); }

}  // namespace
