#include "symdb/section_info_impl.h"

#include "fileio/file_reader.h"
#include "fileio/section_data_loader.h"
#include "support/vtable_slot.h"

#include <ofs/object_file_server.h>
#include <ofs/relocation_entry.h>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using ofs::Cofs_section_info;
using ofs::Cofs_section_info_impl;

// The bytes of a made-up object file; it makes loaders over them the way the
// whole-file reader does, and counts how often it is asked.
class FileBytes : public ofs::SectionDataLoaderFactory {
public:
    explicit FileBytes(std::size_t size, bool gives_loaders = true) : bytes(size), gives_loaders(gives_loaders) {
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i);
    }
    void create_data_loader(boost::shared_ptr<ofs::SectionDataLoader>& out, Cofs_section_info*) override {
        ++loaders_made;
        if (gives_loaders) out.reset(new ofs::RawPointerDataLoader(nullptr, bytes.data(), bytes.size()));
    }
    std::vector<unsigned char> bytes;
    bool gives_loaders;
    int loaders_made = 0;
};

struct SectionFixture {
    explicit SectionFixture(std::size_t file_size = 256, bool gives_loaders = true)
        : file(boost::make_shared<FileBytes>(file_size, gives_loaders)), section(file) {}
    // Must stay declared before the section, since members are built in declaration order and the
    // section is built from this pointer.
    boost::shared_ptr<FileBytes> file;
    Cofs_section_info_impl section;
};

// Null when the section has no bytes, so it can be compared directly with an expected address or
// with none.
const unsigned char* bytes_of(Cofs_section_info& section) {
    return static_cast<const unsigned char*>(section.get_data());
}

// ---- a new section ---------------------------------------------------------------

TEST(SectionInfoTest, NewSectionAnswersNeutrally) {
    // The braces matter: with parentheses around the empty shared_ptr the line would declare a
    // function instead of a section. There is no factory here, so no bytes can come from a file.
    Cofs_section_info_impl section{boost::shared_ptr<ofs::SectionDataLoaderFactory>()};
    EXPECT_STREQ(section.get_name(), "");
    EXPECT_TRUE(section.is_data_shared());
    EXPECT_FALSE(section.has_data());
    EXPECT_EQ(section.get_data(), nullptr);
    EXPECT_EQ(section.get_data_loader(), nullptr);
    EXPECT_TRUE(section.is_loaded()) << "bit 0x10 is clear";
    EXPECT_FALSE(section.is_code());
    // The default depends on the kind: a section that is not code counts as data memory until told
    // otherwise.
    EXPECT_TRUE(section.is_data_memory());
    EXPECT_FALSE(section.is_data());
    EXPECT_FALSE(section.is_loadable());
    EXPECT_EQ(section.get_range_base(), 0u);
    EXPECT_FALSE(section.has_properties());
    EXPECT_EQ(section.get_initial_run_address(), 0u);
    EXPECT_EQ(section.get_num_relocs(), 0u);
    EXPECT_EQ(section.get_linked_section(), nullptr);
    section.set_name("x");
    // A null name clears the earlier one and reads back as an empty string, not as null.
    section.set_name(nullptr);
    EXPECT_STREQ(section.get_name(), "");
}

// ---- kinds of sections and their predicates ------------------------------------------

struct KindRow {
    const char* name;
    std::uint64_t flags;
    std::uint64_t file_offset;
    std::uint64_t size;
    bool install_bytes;
    // Three states are needed because an override replaces what the flag 0x10 says, while leaving
    // it unset lets the flag decide.
    int loaded;  // -1: not set, else the value given to set_loaded
    int memory_page;
    std::uint32_t attr_0;
    // Leaving it untouched shows the default, which is false for the code rows and true for the
    // others.
    int data_memory;  // 0 untouched, 1 clear_data_memory, 2 set_data_memory
    const char* section_name;
    bool code, data, is_loaded, loadable, padding, data_memory_answer;
};

const KindRow kind_rows[] = {
    {"code", ofs::OFS_SECTION_CODE, 0x40, 16, false, -1, 0, 0, 0, ".text", true, false, true, true, false, false},
    {"data from the file", 0, 0x40, 16, false, -1, 0, 0, 0, ".data", false, true, true, true, false, true},
    {"data flag without bytes", ofs::OFS_SECTION_DATA, 0, 16, false, -1, 0, 0, 0, ".bss", false, true, true, false,
     false, true},
    {"not loaded by flag", ofs::OFS_SECTION_NOT_LOADED, 0x40, 16, false, -1, 0, 0, 0, ".debug", false, false, false,
     false, false, true},
    {"loaded override beats the flag", ofs::OFS_SECTION_NOT_LOADED, 0x40, 16, false, 1, 0, 0, 0, ".x", false, true,
     true, true, false, true},
    {"not loaded by override", 0, 0x40, 16, false, 0, 0, 0, 0, ".x", false, false, false, false, false, true},
    {"excluded from loading by attribute 0", 0, 0x40, 16, false, -1, 0, 1, 0, ".x", false, true, true, false, false,
     true},
    {"excluded from loading by page", 0, 0x40, 16, false, -1, -1, 0, 0, ".x", false, true, true, false, false, true},
    {"empty", 0, 0x40, 0, false, -1, 0, 0, 0, ".x", false, false, true, false, false, true},
    {"no file offset, no bytes", 0, 0, 16, false, -1, 0, 0, 0, ".x", false, false, true, false, false, true},
    {"padding", 0, 0, 16, true, -1, 0, 0, 0, "padding", false, true, true, true, true, true},
    {"padding needs file offset 0", 0, 4, 16, true, -1, 0, 0, 0, "padding", false, true, true, true, false, true},
    {"code is never padding", ofs::OFS_SECTION_CODE, 0, 16, true, -1, 0, 0, 0, "padding", true, false, true, true,
     false, false},
    {"code marked as data memory", ofs::OFS_SECTION_CODE, 0x40, 16, false, -1, 0, 0, 2, ".text", true, false, true,
     true, false, true},
    {"data marked as not data memory", 0, 0x40, 16, false, -1, 0, 0, 1, ".data", false, true, true, true, false, false},
};

TEST(SectionInfoTest, PredicatesFollowFlagsOverridesAndData) {
    static unsigned char installed[16];
    for (const KindRow& row : kind_rows) {
        SectionFixture f;
        Cofs_section_info_impl& s = f.section;
        s.set_name(row.section_name);
        s.set_flags(row.flags);
        s.set_file_offset(row.file_offset);
        s.set_size(row.size);
        if (row.install_bytes) s.set_data(installed, true);
        if (row.loaded >= 0) s.set_loaded(row.loaded != 0);
        s.set_memory_page(row.memory_page);
        s.set_attr_0(row.attr_0);
        if (row.data_memory == 1)
            s.clear_data_memory();
        else if (row.data_memory == 2)
            s.set_data_memory();
        EXPECT_EQ(s.is_code(), row.code) << row.name;
        EXPECT_EQ(s.is_data(), row.data) << row.name;
        EXPECT_EQ(s.is_loaded(), row.is_loaded) << row.name;
        EXPECT_EQ(s.is_loadable(), row.loadable) << row.name;
        EXPECT_EQ(s.is_padding(), row.padding) << row.name;
        EXPECT_EQ(s.is_data_memory(), row.data_memory_answer) << row.name;
    }
}

// A section starts out included, and the flag is kept as given; nothing else about the section has
// to be set up for it.
TEST(SectionInfoTest, ExcludedStateIsTheFileInfosToSet) {
    SectionFixture f;
    EXPECT_FALSE(f.section.is_excluded());
    f.section.set_excluded(true);
    EXPECT_TRUE(f.section.is_excluded());
}

// ---- data binding -------------------------------------------------------------------

struct BindingRow {
    const char* name;
    bool factory;
    bool factory_gives_loaders;
    std::uint64_t offset;  // set first
    std::uint64_t size;    // set second
    bool install;          // set_data after both
    bool has_data;
    // A loader once given is kept, so setting offset and size costs one question. A factory that
    // gives none is asked again, which makes 2.
    int loaders_made;
    // A function and not an address, because the file of a row does not exist until the test runs;
    // it is called with that file's bytes.
    const unsigned char* (*expected)(const std::vector<unsigned char>& file, const unsigned char* installed);
};

const unsigned char* none(const std::vector<unsigned char>&, const unsigned char*) { return nullptr; }
const unsigned char* at_0x20(const std::vector<unsigned char>& file, const unsigned char*) {
    return file.data() + 0x20;
}
const unsigned char* installed_bytes(const std::vector<unsigned char>&, const unsigned char* b) { return b; }

// From the file, both an offset and a size other than 0 are needed. Installed bytes are not tied
// to the offset and replace what the file gave, though the loader asked for before them still
// counts as made.
const BindingRow binding_rows[] = {
    {"file bytes at an offset", true, true, 0x20, 16, false, true, 1, at_0x20},
    {"offset 0 gives no bytes", true, true, 0, 16, false, false, 1, none},
    {"size 0 gives no bytes", true, true, 0x20, 0, false, false, 1, none},
    {"no factory, no loader", false, true, 0x20, 16, false, false, 0, none},
    {"a factory without loaders", true, false, 0x20, 16, false, false, 2, none},
    {"installed bytes win over the file", true, true, 0x20, 16, true, true, 1, installed_bytes},
    {"installed bytes need no factory", false, true, 0, 16, true, true, 0, installed_bytes},
    {"installed bytes with offset 0", true, true, 0, 16, true, true, 1, installed_bytes},
};

TEST(SectionInfoTest, DataBindingTable) {
    static unsigned char installed[16] = {0xAA};
    for (const BindingRow& row : binding_rows) {
        auto file = boost::make_shared<FileBytes>(256, row.factory_gives_loaders);
        Cofs_section_info_impl section(row.factory ? boost::shared_ptr<ofs::SectionDataLoaderFactory>(file)
                                                   : boost::shared_ptr<ofs::SectionDataLoaderFactory>());
        section.set_file_offset(row.offset);
        section.set_size(row.size);
        if (row.install) section.set_data(installed, false);
        EXPECT_EQ(section.has_data(), row.has_data) << row.name;
        EXPECT_EQ(bytes_of(section), row.expected(file->bytes, installed)) << row.name;
        EXPECT_EQ(file->loaders_made, row.loaders_made) << row.name;
        EXPECT_EQ(section.is_data_shared(), !row.install) << row.name;
    }
}

// The reverse order of the table above: bytes first, then the size. Until the size is known they
// are not offered; then they are bound at their own address without a copy, and the file is never
// asked.
TEST(SectionInfoTest, SizeSetAfterInstallingBytesRebindsWithoutAskingTheFactory) {
    SectionFixture f;
    unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    f.section.set_data(bytes, true);
    EXPECT_FALSE(f.section.has_data()) << "no size yet";
    f.section.set_size(8);
    EXPECT_EQ(f.file->loaders_made, 0);
    ASSERT_TRUE(f.section.has_data());
    EXPECT_EQ(bytes_of(f.section), bytes);
    // Two bytes from offset 6 are the last that fit, and the second of them is 8. From offset 7
    // the request would end at 9, past the size of 8, so it answers null and not a shortened
    // piece.
    EXPECT_EQ(f.section.get_data_loader()->get_data_at(6, nullptr, 2)[1], 8);
    EXPECT_EQ(f.section.get_data_loader()->get_data_at(7, nullptr, 2), nullptr);
}

// The receiver ends up with the very same loader, not a copy, but keeps its own size of 4 although
// the source has 16.
TEST(SectionInfoTest, SharingTakesBytesAndOffsetButNotSize) {
    SectionFixture f;
    f.section.set_file_offset(0x20);
    f.section.set_size(16);
    Cofs_section_info_impl other{boost::shared_ptr<ofs::SectionDataLoaderFactory>()};
    other.set_size(4);
    other.share_data_from(&f.section);
    EXPECT_EQ(other.get_size(), 4u);
    EXPECT_EQ(other.get_file_offset(), 0x20u);
    EXPECT_TRUE(other.is_data_shared());
    EXPECT_EQ(other.get_data_loader(), f.section.get_data_loader());
    EXPECT_EQ(bytes_of(other), f.file->bytes.data() + 0x20);

    // Sharing with itself or with null must leave the present loader in place; dropping the old
    // one first would lose it.
    other.share_data_from(&other);
    other.share_data_from(nullptr);
    EXPECT_EQ(other.get_data_loader(), f.section.get_data_loader());
}

// ---- run addresses ---------------------------------------------------------------------

TEST(SectionInfoTest, MovingTheSectionMovesItsCodeStates) {
    // The first address set becomes the initial one and later deltas are measured from it. Code
    // states move by the latest step: 0x120 goes up by 0x80 to 0x1A0, then down by 0x140 to 0x60.
    SectionFixture f;
    f.section.set_run_address(0x100);
    f.section.get_code_states().push_back({0x120, 3});
    f.section.set_run_address(0x180);
    EXPECT_EQ(f.section.get_code_states()[0].start, 0x1A0u);
    EXPECT_EQ(f.section.get_run_address_delta(), 0x80u);
    EXPECT_EQ(f.section.get_address_delta(), 0x80u);
    EXPECT_EQ(f.section.get_initial_run_address(), 0x100u);
    f.section.set_run_address(0x40);  // backwards, below the first address
    EXPECT_EQ(f.section.get_code_states()[0].start, 0x60u);
    // 0x40 - 0x100 is negative, so the unsigned delta wraps round; adding it to the initial
    // address still gives the right one.
    EXPECT_EQ(f.section.get_run_address_delta(), static_cast<std::uint64_t>(-0xC0));
}

TEST(SectionInfoTest, ContainsAddressWithoutOverflow) {
    SectionFixture f;
    f.section.set_size(0x10);
    const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::uint64_t base, address;
        bool inside;
    } rows[] = {
        {0x1000, 0x0FFF, false}, {0x1000, 0x1000, true}, {0x1000, 0x100F, true},
        {0x1000, 0x1010, false}, {top - 4, top, true},   {top - 4, 2, false},
    };
    for (const auto& row : rows) {
        f.section.set_range_base(row.base);
        EXPECT_EQ(f.section.contains_address(row.address), row.inside) << std::hex << row.base << " " << row.address;
    }
}

TEST(SectionInfoTest, PropertiesNeedBothValues) {
    SectionFixture f;
    f.section.set_u32_property(7);
    EXPECT_FALSE(f.section.has_properties());
    // Zero is a valid base. What counts is that both values were set, not what they are.
    f.section.set_range_base(0);
    EXPECT_TRUE(f.section.has_properties());
    EXPECT_EQ(f.section.get_u32_property(), 7u);
}

// ---- attribute pairs --------------------------------------------------------------------

TEST(SectionInfoTest, AttributePairsIgnoreIndexesOutside) {
    // Writes beyond the last pair are dropped and reads there give 0, also for the largest
    // possible index.
    SectionFixture f;
    Cofs_section_info& s = f.section;
    s.resize_attr_pairs(2);
    s.set_attr_pair_first(1, 5);
    s.set_attr_pair_second(1, 0x123456789ull);
    s.set_attr_pair_first(2, 9);
    s.set_attr_pair_second(0xFFFFFFFF, 9);
    EXPECT_EQ(s.get_num_attr_pairs(), 2u);
    EXPECT_EQ(s.get_attr_pair_first(1), 5u);
    EXPECT_EQ(s.get_attr_pair_second(1), 0x123456789ull);
    EXPECT_EQ(s.get_attr_pair_first(2), 0u);
    EXPECT_EQ(s.get_attr_pair_second(0xFFFFFFFF), 0u);
    // The new third pair starts at zero, which shows that the earlier write to index 2 was not
    // kept anywhere. Shrinking afterwards discards the second pair for good.
    s.resize_attr_pairs(3);
    EXPECT_EQ(s.get_attr_pair_first(2), 0u);
    EXPECT_EQ(s.get_attr_pair_second(2), 0u);
    s.resize_attr_pairs(1);
    EXPECT_EQ(s.get_num_attr_pairs(), 1u);
    EXPECT_EQ(s.get_attr_pair_first(1), 0u);
}

// ---- relocations -------------------------------------------------------------------------

TEST(SectionInfoTest, RelocationsWithDuplicateAddresses) {
    // The server and the entries are declared before the section, so they outlive the pointers it
    // holds to them. Entries are handed back by the same address they were added with.
    ofs::Cobject_file_server server;
    ofs::Cofs_relocation_entry a(0x10, 0, 1, ofs::OFS_RELOC_KIND_NONE, 0, 3, &server);
    ofs::Cofs_relocation_entry b(0x20, 1, 1, ofs::OFS_RELOC_KIND_NONE, 0, 4, &server);
    ofs::Cofs_relocation_entry c(0x10, 2, 1, ofs::OFS_RELOC_KIND_NONE, 0, 5, &server);
    SectionFixture f;
    Cofs_section_info& s = f.section;
    EXPECT_EQ(s.add_reloc(&a), 0u);
    EXPECT_EQ(s.add_reloc(&b), 1u);
    EXPECT_EQ(s.add_reloc(&c), 2u);
    // A null entry is refused with an index no list reaches, and the count stays at 3.
    EXPECT_EQ(s.add_reloc(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(s.get_num_relocs(), 3u);
    EXPECT_EQ(s.get_reloc(0), &a) << "both entries of one address are kept";
    EXPECT_EQ(s.get_reloc(2), &c);
    EXPECT_EQ(s.get_reloc(3), nullptr);
    EXPECT_EQ(s.find_reloc(0x10), &c) << "the later entry wins the look-up";
    EXPECT_EQ(s.find_reloc(0x20), &b);
    EXPECT_EQ(s.find_reloc(0x18), nullptr);

    // The look-up keys on the address at the time of adding.
    b.adjust_virtual_address(0x30);
    EXPECT_EQ(s.find_reloc(0x20), &b);
    EXPECT_EQ(s.find_reloc(0x30), nullptr);

    // Has to empty the list and the look-up by address together; otherwise find_reloc would still
    // hand out entries the list no longer has.
    s.clear_relocs();
    EXPECT_EQ(s.get_num_relocs(), 0u);
    EXPECT_EQ(s.find_reloc(0x10), nullptr);
    EXPECT_EQ(s.find_reloc(0x20), nullptr);
    EXPECT_EQ(s.get_reloc(0), nullptr);
}

// ---- writing and filling -------------------------------------------------------------------

struct WriteRow {
    const char* name;
    std::uint64_t offset;
    std::uint64_t length;
    bool accepted;
};

// For a section of 10 bytes the offset must be below 10 and the length at most what remains behind
// it. So an empty write is accepted at 3 but refused at 10. In the last two rows offset plus
// length wraps to 2 and to 1, which a check of the sum alone would let through.
const WriteRow write_rows[] = {
    {"inside", 2, 3, true},
    {"up to the end", 6, 4, true},
    {"one past the end", 8, 4, false},
    {"at the end", 10, 0, false},
    {"empty inside", 3, 0, true},
    {"length that wraps", 4, std::numeric_limits<std::uint64_t>::max() - 1, false},
    {"offset that wraps", std::numeric_limits<std::uint64_t>::max(), 2, false},
};

TEST(SectionInfoTest, WritesStayInsideTheSection) {
    // Sixteen bytes are enough for the accepted rows; the wrapping length must be refused before
    // anything is read from here.
    const unsigned char source[16] = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7};
    for (const WriteRow& row : write_rows) {
        SectionFixture f;
        f.section.set_file_offset(0x40);
        f.section.set_size(10);
        EXPECT_EQ(f.section.write_data(row.offset, row.length, source), row.accepted) << row.name;
        const unsigned char* bytes = bytes_of(f.section);
        for (std::uint64_t i = 0; i < 10; ++i) {
            // Subtracting the offset after the first test avoids the sum that could wrap. For
            // offset 2 and length 3 the bytes 2 to 4 come from source[0] to source[2], and the
            // others still hold the file's value.
            const bool written = row.accepted && i >= row.offset && i - row.offset < row.length;
            const unsigned char expected = written ? source[i - row.offset] : f.file->bytes[0x40 + i];
            EXPECT_EQ(bytes[i], expected) << row.name << ", byte " << i;
        }
        EXPECT_EQ(f.file->bytes[0x42], 0x42) << "the file itself is never written";
    }
}

// Two separate reasons to refuse: a section that has no bytes to write to, and one that has bytes
// but is given no source.
TEST(SectionInfoTest, WriteWithoutDataIsRefused) {
    SectionFixture f;
    f.section.set_size(10);  // file offset 0: no bytes
    const unsigned char byte = 1;
    EXPECT_FALSE(f.section.write_data(0, 1, &byte));
    SectionFixture g;
    g.section.set_file_offset(0x40);
    g.section.set_size(10);
    EXPECT_FALSE(g.section.write_data(0, 1, nullptr));
}

// The limit is the loader's range and not just the section's size: offset 8 with length 4 lies
// within the 16 bytes of the wider section, but beyond the 4 that were shared.
TEST(SectionInfoTest, WriteThroughASharedLoaderStaysInsideItsRange) {
    SectionFixture f;
    f.section.set_file_offset(0x40);
    f.section.set_size(4);
    Cofs_section_info_impl wider{boost::shared_ptr<ofs::SectionDataLoaderFactory>()};
    wider.set_size(16);
    wider.share_data_from(&f.section);
    const unsigned char bytes[4] = {9, 9, 9, 9};
    EXPECT_FALSE(wider.write_data(8, 4, bytes)) << "the shared loader covers only 4 bytes";
    EXPECT_TRUE(wider.write_data(0, 4, bytes));
    EXPECT_EQ(bytes_of(f.section)[3], 9) << "both sections see the write";
}

// A section of 10 bytes over file bytes 0x40..0x49, written and then filled.
struct FillRow {
    const char* name;
    // Listed in the order the calls are made, not by offset, since filling must find the gaps
    // whatever order the writes came in.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> writes;  // (offset, length)
    // Says which end of the value is stored first. The value starts anew in each gap, and a rest
    // shorter than four bytes takes its low-order bytes: a gap of two is 44 33, or 33 44 when
    // swapped, and a gap of five swapped is 11 22 33 44 44.
    bool swap;
    const char* expected;  // 'w' a written byte, otherwise the hex digit pairs of the fill
};

// Fill value 0x11223344: stored 44 33 22 11, swapped 11 22 33 44.
const FillRow fill_rows[] = {
    {"one write in the middle", {{2, 3}}, false, "4433www4433221144"},
    {"one write in the middle, swapped", {{2, 3}}, true, "3344www1122334444"},
    {"nothing written", {}, false, "44332211443322114433"},
    {"everything written", {{0, 10}}, false, "wwwwwwwwww"},
    {"writes out of order", {{6, 2}, {0, 2}}, false, "ww44332211ww4433"},
    {"overlapping writes", {{2, 4}, {4, 4}}, false, "4433wwwwww4433"},
    {"a write inside an earlier one", {{1, 6}, {2, 2}}, false, "44wwwwww443322"},
    {"an earlier write after a later one", {{5, 5}, {1, 3}}, false, "44www44wwwww"},
    {"a later write that starts earlier and overlaps", {{4, 4}, {0, 6}}, false, "wwwwwwww4433"},
};

// Turns a pattern into one number per byte. "44ww" becomes 0x44, -1, -1: a w takes one character,
// a fill byte two hex digits. As w is not a hex digit, the two cannot be confused.
std::vector<int> expected_bytes(const char* pattern) {
    std::vector<int> out;  // -1 for a written byte
    for (const char* p = pattern; *p;) {
        if (*p == 'w') {
            out.push_back(-1);
            ++p;
        } else {
            out.push_back(std::stoi(std::string(p, 2), nullptr, 16));
            p += 2;
        }
    }
    return out;
}

// The gaps must come from the union of the writes. With writes 1 to 6 and then 2 to 3, a fill that
// resumed after the most recent write would overwrite the bytes 4 to 6.
TEST(SectionInfoTest, FillCoversOnlyBytesNoWriteCovered) {
    const unsigned char source[10] = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9};
    for (const FillRow& row : fill_rows) {
        SectionFixture f;
        f.section.set_file_offset(0x40);
        f.section.set_size(10);
        f.section.set_fill_value(0x11223344);
        // Each write takes its bytes from source at its own offset, so byte i holds source[i]
        // whichever of two overlapping writes came last.
        for (const auto& write : row.writes)
            ASSERT_TRUE(f.section.write_data(write.first, write.second, source + write.first)) << row.name;
        f.section.fill_gaps(row.swap);
        const std::vector<int> expected = expected_bytes(row.expected);
        // Guards the loop below, which indexes ten entries, against a pattern of the wrong length.
        ASSERT_EQ(expected.size(), 10u) << row.name;
        const unsigned char* bytes = bytes_of(f.section);
        for (std::size_t i = 0; i < 10; ++i) {
            const int want = expected[i] < 0 ? source[i] : expected[i];
            EXPECT_EQ(bytes[i], want) << row.name << ", byte " << i;
        }
    }
}

// File offset 0 leaves the section without bytes. Filling must then neither create any nor touch
// the start of the file.
TEST(SectionInfoTest, FillWithoutDataDoesNothing) {
    SectionFixture f;
    f.section.set_size(10);
    f.section.fill_gaps(false);
    EXPECT_EQ(f.section.get_data(), nullptr);
    EXPECT_EQ(f.file->bytes[0], 0);
}

// ---- binary contract ---------------------------------------------------------

// Plug-ins built separately call sections by slot: the destructor takes the
// first two, then every operation in this order.
TEST(SectionInfoContractTest, OperationsKeepTheirSlots) {
#define SLOT(op) OFS_SLOT_IN_ORDER(Cofs_section_info, op)
    const ofs_test::OrderRow rows[] = {
        SLOT(get_name),
        SLOT(set_name),
        SLOT(get_size),
        SLOT(set_size),
        SLOT(has_data),
        SLOT(get_data),
        SLOT(release_data),
        SLOT(get_data_loader),
        SLOT(set_data),
        SLOT(is_data_shared),
        SLOT(set_file_offset),
        SLOT(get_file_offset),
        SLOT(share_data_from),
        SLOT(get_run_address),
        SLOT(set_run_address),
        SLOT(get_load_address),
        SLOT(set_load_address),
        SLOT(get_memory_page),
        SLOT(set_memory_page),
        SLOT(get_attr_4),
        SLOT(set_attr_4),
        SLOT(get_attr_1),
        SLOT(set_attr_1),
        SLOT(get_attr_2),
        SLOT(set_attr_2),
        SLOT(get_attr_flag),
        SLOT(set_attr_flag),
        SLOT(get_num_attr_pairs),
        SLOT(resize_attr_pairs),
        SLOT(get_attr_pair_first),
        SLOT(set_attr_pair_first),
        SLOT(get_attr_pair_second),
        SLOT(set_attr_pair_second),
        SLOT(get_num_relocs),
        SLOT(get_reloc),
        SLOT(find_reloc),
        SLOT(add_reloc),
        SLOT(get_fill_value),
        SLOT(get_linked_section),
        SLOT(set_linked_section),
        SLOT(set_fill_value),
        SLOT(fill_gaps),
        SLOT(is_data_memory),
        SLOT(is_loaded),
        SLOT(is_code),
        SLOT(is_data),
        SLOT(get_flags),
        SLOT(set_flags),
        SLOT(get_aux_flag),
        SLOT(set_aux_flag),
        SLOT(set_aux_word),
        SLOT(get_aux_word),
        SLOT(set_aux_word_2),
        SLOT(get_aux_word_2),
        SLOT(set_range_base),
        SLOT(get_range_base),
        SLOT(set_u32_property),
        SLOT(get_u32_property),
        SLOT(has_properties),
        SLOT(set_aux_byte),
        SLOT(get_aux_byte),
        SLOT(clear_relocs),
        SLOT(get_aux_value),
        SLOT(set_aux_value),
        SLOT(get_index),
        SLOT(set_index),
        SLOT(write_data),
        SLOT(get_attr_0),
        SLOT(set_attr_0),
        SLOT(get_initial_run_address),
        SLOT(get_run_address_delta),
        SLOT(clear_data_memory),
        SLOT(set_loaded),
        SLOT(is_loadable),
        SLOT(is_excluded),
        SLOT(is_padding),
        SLOT(get_address_delta),
        SLOT(contains_address),
        SLOT(set_data_memory),
    };
#undef SLOT
    ofs_test::expect_consecutive_slots(rows, 2);
}

TEST(SectionInfoContractTest, DataLoaderOperationsKeepTheirSlots) {
    using L = Cofs_section_info::DataLoader;
    const ofs_test::OrderRow rows[] = {
        OFS_SLOT_IN_ORDER(L, get_data),         OFS_SLOT_IN_ORDER(L, release_data),
        OFS_SLOT_IN_ORDER(L, get_data_at),      OFS_SLOT_IN_ORDER(L, copy_string_at),
        OFS_SLOT_IN_ORDER(L, intern_string_at), OFS_SLOT_IN_ORDER(L, get_string_length_at),
    };
    ofs_test::expect_consecutive_slots(rows, 2);
}

}  // namespace
