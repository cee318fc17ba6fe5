// The file info with a host of its own, no server around it: everything it
// needs from outside comes through Cofs_file_info_host.
#include "support/null_reader.h"
#include "symdb/file_info_host.h"
#include "symdb/file_info_impl.h"
#include "symdb/location_pool.h"
#include "symdb/section_info_impl.h"
#include "symdb/symbol_manager.h"
#include "symdb/symbol_manager_host.h"

#include <ofs/location.h>

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Answers yes to one query number, 7, so a test can see whether a question reached the reader, and
// keeps the values it was given.
class AnsweringReader : public ofs_test::NullReader {
public:
    const char* get_version() override { return "answering"; }
    void set_value_a(std::uint64_t value) override { values_a.push_back(value); }
    bool get_reader_info_c(std::uint32_t what, void*) override { return what == 7; }
    std::vector<std::uint64_t> values_a;
};

// Records what the file info asks of it.
class TestHost : public ofs::Cofs_file_info_host {
public:
    ofs::Cofs_target_reader_interface* reader() override { return current_reader; }
    ofs::Cofs_globals* globals() override { return nullptr; }
    ofs::Cofs_location_pool* location_pool() override { return pool; }
    const Logging::ILoggerContext* logger_context() override { return nullptr; }
    // Writes size only when it returns true, so a section without a limit keeps its own size.
    bool section_size_limit(std::uint64_t section_number, std::uint64_t& size) override {
        // Sections are numbered from 1, so the default cut_number of 0 matches none of them.
        if (section_number != cut_number) return false;
        size = cut_size;
        return true;
    }
    ofs::TYPE_PKG* make_type_package(ofs::Cofs_file_info*, std::uint32_t, bool) override { return nullptr; }

    ofs::Cofs_target_reader_interface* current_reader = nullptr;
    // Borrowed: the test owns the pool and must keep it alive as long as a file info uses it.
    ofs::Cofs_location_pool* pool = nullptr;
    std::uint64_t cut_number = 0;
    std::uint64_t cut_size = 0;
};

// Returns a raw pointer from new; the tests pass it straight to add_section and do not delete it
// themselves.
ofs::Cofs_section_info* section_of_size(std::uint64_t size) {
    // The factory pointer is empty, so the section has a name and a size but no source for its
    // data.
    auto* section = new ofs::Cofs_section_info_impl(boost::shared_ptr<ofs::SectionDataLoaderFactory>());
    section->set_name(".s");
    section->set_size(size);
    return section;
}

// The limit works as a maximum: 0x10 cuts a section of 0x100 bytes, while 0x200 leaves it at
// 0x100. The host's numbers start at 1 and the indexes of add_section at 0, so cut number 2 hits
// index 1.
TEST(FileInfoHost, SectionsAreCutWhereTheHostSays) {
    const struct {
        const char* what;
        std::uint64_t cut_number, cut_size;
        std::vector<std::uint64_t> expected;  // sizes of sections of 0x100 bytes each
    } rows[] = {
        {"no cut", 0, 0, {0x100, 0x100, 0x100}},
        {"the second section", 2, 0x10, {0x100, 0x10, 0x100}},
        {"a cut above the size leaves it", 1, 0x200, {0x100, 0x100, 0x100}},
        {"a number past the sections", 9, 0x10, {0x100, 0x100, 0x100}},
    };
    for (const auto& row : rows) {
        auto host = std::make_unique<TestHost>();
        // The cut is set before the host moves into the file info and before the first section is
        // added, since that is when sizes are limited.
        host->cut_number = row.cut_number;
        host->cut_size = row.cut_size;
        ofs::Cofs_file_info_impl info(std::move(host));
        for (std::size_t i = 0; i < row.expected.size(); ++i)
            ASSERT_EQ(info.add_section(section_of_size(0x100)), int(i));
        for (std::size_t i = 0; i < row.expected.size(); ++i)
            EXPECT_EQ(info.get_section(static_cast<std::uint32_t>(i))->get_size(), row.expected[i])
                << row.what << ", section " << i;
    }
}

TEST(FileInfoHost, ReaderIsAskedOfTheHostEachTimeAndPoolTakenOnce) {
    auto host = std::make_unique<TestHost>();
    // Moving the unique_ptr hands over the pointer and not the object, so this reference stays
    // valid for as long as info lives.
    TestHost& h = *host;
    // Declared before info and so destroyed after it, because info keeps using the pool it was
    // given.
    ofs::Cofs_location_pool pool;
    h.pool = &pool;
    ofs::Cofs_file_info_impl info(std::move(host));
    ofs::Cofs_symbol_manager_host* manager_host = info.get_symbol_manager()->get_host();
    ASSERT_NE(manager_host, nullptr) << "the file info is its symbol manager's host";
    EXPECT_FALSE(info.get_reader_info_c(7, nullptr)) << "no reader yet";
    AnsweringReader reader;
    h.current_reader = &reader;
    EXPECT_TRUE(info.get_reader_info_c(7, nullptr));
    EXPECT_EQ(manager_host->reader(), &reader) << "the symbol manager's reader is the file info host's";
    info.set_value_a(5);
    EXPECT_EQ(reader.values_a, std::vector<std::uint64_t>{5});
    // The reader was declared after info and is destroyed first, so the host must stop pointing at
    // it.
    h.current_reader = nullptr;

    ofs::Cofs_location* location = info.create_address_location(0x10, 0, 0x100);
    ASSERT_NE(location, nullptr);
    info.release_location(location);
    EXPECT_EQ(pool.count, 1) << "a released location goes to the host's pool";
    h.pool = nullptr;  // taken at construction: the file info keeps using it
    EXPECT_EQ(info.create_address_location(0x20, 0, 0x100), location) << "and comes back from it";
    // The pool gave the object out again and no longer holds it, which leaves the deletion to the
    // test.
    delete location;
}

// A null host is allowed. Queries answer false or 0, set_value_a returns its argument, sections
// are added uncut and locations come from plain allocation.
TEST(FileInfoHost, WithoutAHostEverythingOutsideAnswersNeutrally) {
    ofs::Cofs_file_info_impl info(nullptr);
    EXPECT_FALSE(info.get_reader_info_c(7, nullptr));
    EXPECT_EQ(info.get_reader_number(), 0u);
    EXPECT_EQ(info.set_value_a(3), 3u);
    EXPECT_EQ(info.add_section(section_of_size(0x100)), 0);
    ofs::Cofs_location* location = info.create_address_location(0x10, 0, 0x100);
    ASSERT_NE(location, nullptr);
    info.release_location(location);  // no pool: left to its owner
    delete location;
    // The symbol manager has no host to hand its frame locations back to:
    // it deletes them itself (LeakSanitizer would report them otherwise).
    info.set_sym_frame_location(1, info.create_address_location(0x30, 0, 0x100));
    // The frame location is kept under the symbol's number although no symbol 1 was ever added.
    EXPECT_NE(info.get_sym_frame_location(1), nullptr);
}

}  // namespace
