// The ".cinit" initialisation table: decoding for each target layout,
// relocation lists, truncated and hostile tables, and the ".idata" sections
// made from the decoded blocks.
#include "symdb/cinit.h"

#include "support/capture_logger.h"
#include "symdb/table_bytes.h"

#include <ofs/object_file_server.h>
#include <ofs/type_pkg.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The decoding tables below are laid out by hand, a row a case.
// clang-format off

using ofs::Cinit_bss;
using ofs::Cinit_target;
using ofs::Idata_model;
using ofs_test::TableBytes;
using Bytes = std::vector<unsigned char>;

// The magic number selects the record layout and the width is the size in bytes of a plain length
// or address field. The defaults describe a little-endian file with flag 3 clear, so a row spells
// out only what departs from that.
Cinit_target target(std::uint32_t magic, unsigned width, bool big_endian = false, bool flag3 = false) {
    Cinit_target t;
    t.magic = magic;
    t.int_width = width;
    t.big_endian = big_endian;
    t.file_flag3 = flag3;
    return t;
}

// The run address is the amount a relocation adds to a word, so rows without relocation lists pass
// 0. Presence of .ebss is off by default even for the 157 rows that expect the .ebss model: the
// model of a block comes from the table, not from which sections exist.
Cinit_bss bss_at(Debugger::Address run, bool has_bss = true, bool has_ebss = false) {
    Cinit_bss b;
    b.has_bss = has_bss;
    b.has_ebss = has_ebss;
    b.bss_run_address = run;
    return b;
}

struct Block {
    std::uint64_t address;
    Bytes bytes;
    Idata_model model;
};

// One table with its whole expected outcome. Blocks are listed in the order the decoder must
// return them, and the last field counts list entries that could not be applied, not failed
// records.
struct DecodeRow {
    const char* name;
    Cinit_target target;
    Cinit_bss bss;
    Bytes table;
    std::vector<Block> blocks;
    std::uint32_t bad_relocations;
};

void expect_decoding(const DecodeRow& row) {
    // An empty row is passed as a null pointer with size 0, so the decoder is also tried without
    // any storage behind the table.
    const ofs::Section_bytes table(row.table.empty() ? nullptr : row.table.data(), row.table.size());
    const ofs::Cinit_decoding got = ofs::decode_cinit(table, row.target, row.bss);
    EXPECT_EQ(got.bad_relocations, row.bad_relocations) << row.name;
    // A size mismatch must stop here, because the loop below indexes both vectors. The assertion
    // returns from this helper only, so the caller's loop still goes on to the remaining rows.
    ASSERT_EQ(got.blocks.size(), row.blocks.size()) << row.name;
    for (std::size_t i = 0; i < row.blocks.size(); ++i) {
        EXPECT_EQ(got.blocks[i].address, row.blocks[i].address) << row.name << " block " << i;
        EXPECT_EQ(got.blocks[i].bytes, row.blocks[i].bytes) << row.name << " block " << i;
        EXPECT_EQ(got.blocks[i].model, row.blocks[i].model) << row.name << " block " << i;
    }
}

// Magic 151, W = 4: 8 bytes at 0x1000, 4 more right after them, 4 at 0x2000.
Bytes example_table(bool big_endian = false) {
    // Each record is a 4-byte length, a 4-byte address and the data. The records begin at offsets
    // 0, 16 and 28, the closing zero length is at 40, and the table is 44 bytes long; the
    // truncation test relies on these offsets. All lengths are multiples of 4, so no fill is
    // needed.
    return TableBytes(big_endian)
        .u32(8).u32(0x1000).bytes({1, 2, 3, 4, 5, 6, 7, 8})
        .u32(4).u32(0x1008).bytes({9, 10, 11, 12})
        .u32(4).u32(0x2000).bytes({0xA1, 0xA2, 0xA3, 0xA4})
        .u32(0)
        .get();
}

// The first record ends at 0x1000 + 8 = 0x1008, exactly where the second begins, so the two become
// one block of 12 bytes. The third leaves a gap and stays separate.
const Bytes k_example_first = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const Bytes k_example_second = {0xA1, 0xA2, 0xA3, 0xA4};

TEST(CinitDecoding, RecordsBecomeBlocksByTargetLayout) {
    const Idata_model bss = Idata_model::bss;
    const Idata_model ebss = Idata_model::ebss;
    // Word-addressed targets scale both fields: for 152, length 3 and address 0x800 mean 6 bytes
    // at 0x1000. For 157, 0xFFFE is -2 in 16 bits, which marks a far record of 2 words with a
    // 4-byte address, so 0x12000 becomes 0x24000. The 157 model follows what ends a block, not the
    // record that opened it: another far record or the end of the table after a far one gives
    // .ebss, a near record or a zero length gives .bss.
    const DecodeRow rows[] = {
        {"151: adjacent records join, a gap starts a block", target(ofs::OFS_TARGET_151, 4), bss_at(0), example_table(),
         {{0x1000, k_example_first, bss}, {0x2000, k_example_second, bss}}, 0},
        {"151 big-endian fields", target(ofs::OFS_TARGET_151, 4, true), bss_at(0), example_table(true),
         {{0x1000, k_example_first, bss}, {0x2000, k_example_second, bss}}, 0},
        {"151 skips the fill up to 4",
         target(ofs::OFS_TARGET_151, 4), bss_at(0),
         TableBytes().u32(1).u32(0x1000).bytes({0x55}).repeat(0xEE, 3)
             .u32(2).u32(0x1001).bytes({0x66, 0x77}).repeat(0xEE, 2).u32(0).get(),
         {{0x1000, {0x55, 0x66, 0x77}, bss}}, 0},
        {"153 skips the fill up to 8",
         target(ofs::OFS_TARGET_153, 4), bss_at(0),
         TableBytes().u32(1).u32(0x40).bytes({0x55}).repeat(0xEE, 7)
             .u32(1).u32(0x41).bytes({0x66}).repeat(0xEE, 7).u32(0).get(),
         {{0x40, {0x55, 0x66}, bss}}, 0},
        {"400 has no alignment", target(ofs::OFS_TARGET_400, 4), bss_at(0),
         TableBytes().u32(1).u32(0x40).bytes({0x55}).u32(1).u32(0x41).bytes({0x66}).u32(0).get(),
         {{0x40, {0x55, 0x66}, bss}}, 0},
        {"152 counts words and is little-endian on a big-endian target", target(ofs::OFS_TARGET_152, 2, true),
         bss_at(0),
         TableBytes().u16(3).u16(0x800).bytes({1, 2, 3, 4, 5, 6}).u16(0).get(),
         {{0x1000, {1, 2, 3, 4, 5, 6}, bss}}, 0},
        {"157 far record running to the end takes .ebss", target(ofs::OFS_TARGET_157, 2), bss_at(0),
         TableBytes().u16(0xFFFE).u32(0x12000).bytes({1, 2, 3, 4}).get(),
         {{0x24000, {1, 2, 3, 4}, ebss}}, 0},
        {"157 far record ended by a length of 0 takes .bss", target(ofs::OFS_TARGET_157, 2), bss_at(0),
         TableBytes().u16(0xFFFE).u32(0x12000).bytes({1, 2, 3, 4}).u16(0).get(),
         {{0x24000, {1, 2, 3, 4}, bss}}, 0},
        {"157 block ended by a far record takes .ebss", target(ofs::OFS_TARGET_157, 2), bss_at(0),
         TableBytes().u16(1).u16(0x100).bytes({1, 2}).u16(0xFFFF).u32(0x5000).bytes({3, 4}).u16(0).get(),
         {{0x200, {1, 2}, ebss}, {0xA000, {3, 4}, bss}}, 0},
        {"157 far block ended by a near record takes .bss", target(ofs::OFS_TARGET_157, 2), bss_at(0),
         TableBytes().u16(0xFFFF).u32(0x5000).bytes({3, 4}).u16(1).u16(0x100).bytes({1, 2}).u16(0).get(),
         {{0xA000, {3, 4}, bss}, {0x200, {1, 2}, bss}}, 0},
        {"156: 3-byte word address and the extra byte", target(ofs::OFS_TARGET_156, 2), bss_at(0),
         TableBytes().u16(2).field(0x400, 3).u8(0xEE).bytes({1, 2, 3, 4}).u16(0).get(),
         {{0x800, {1, 2, 3, 4}, bss}}, 0},
        {"161 without file flag 3 is word-addressed", target(ofs::OFS_TARGET_161, 2), bss_at(0),
         TableBytes().u16(2).field(0x400, 3).u8(0xEE).bytes({1, 2, 3, 4}).u16(0).get(),
         {{0x800, {1, 2, 3, 4}, bss}}, 0},
        {"161 with file flag 3 is byte-addressed", target(ofs::OFS_TARGET_161, 2, false, true), bss_at(0),
         TableBytes().u16(2).field(0x400, 3).u8(0xEE).bytes({1, 2}).u16(0).get(),
         {{0x400, {1, 2}, bss}}, 0},
        {"146 doubles lengths; word addresses continue the block", target(ofs::OFS_TARGET_146, 2), bss_at(0),
         TableBytes().u16(1).u16(0x100).bytes({1, 2}).u16(1).u16(0x101).bytes({3, 4}).u16(0).get(),
         {{0x100, {1, 2, 3, 4}, bss}}, 0},
        {"397 doubles lengths; a word gap starts a block", target(ofs::OFS_TARGET_397, 2), bss_at(0),
         TableBytes().u16(1).u16(0x100).bytes({1, 2}).u16(1).u16(0x102).bytes({3, 4}).u16(0).get(),
         {{0x100, {1, 2}, bss}, {0x102, {3, 4}, bss}}, 0},
        {"no block continues across the top of the address space", target(ofs::OFS_TARGET_151, 8), bss_at(0),
         TableBytes().field(8, 8).field(0xFFFFFFFFFFFFFFF8ull, 8).repeat(1, 8)
             .field(8, 8).field(0, 8).repeat(2, 8).field(0, 8).get(),
         {{0xFFFFFFFFFFFFFFF8ull, Bytes(8, 1), bss}, {0, Bytes(8, 2), bss}}, 0},
    };
    for (const DecodeRow& row : rows) expect_decoding(row);
}

// A negative length introduces a list of addresses instead of data. Each address names a word of
// the block before it, and that word grows by the .bss run address, provided all its bytes lie
// inside the block; otherwise the entry is counted as bad and the bytes stay as they were.
TEST(CinitDecoding, RelocationListsAddTheBssRunAddressInsideTheData) {
    const Idata_model bss = Idata_model::bss;
    // 8 bytes at 0x1000 holding the words 0x10 and 0x20, then a list.
    auto with_list = [](bool big, std::initializer_list<std::uint64_t> addresses) {
        TableBytes t(big);
        t.u32(8).u32(0x1000).u32(0x10).u32(0x20);
        // The length is the negated byte size of the list: one address gives 0xFFFFFFFC, which is
        // -4 in 32 bits, and two give 0xFFFFFFF8. The sum is done in 64 bits and the field keeps
        // the low 32.
        t.u32(0x100000000ull - 4 * addresses.size());
        for (std::uint64_t a : addresses) t.u32(a);
        return t.u32(0).get();
    };
    // The words 0x10 and 0x20 in little-endian order, for rows whose list must change nothing.
    const Bytes untouched = {0x10, 0, 0, 0, 0x20, 0, 0, 0};
    // With run address 0x8000, the word 0x20 at 0x1004 becomes 0x8020, stored as 20 80 00 00. The
    // block ends at 0x1008, so a word at 0x1005 would need a byte past it. For 152, 0xFFFF doubles
    // to -2, a list of one 16-bit address; word address 0x801 is byte 0x1002, where 0x22 + 0x100
    // gives 0x122. A length of -1 covers less than one address and so lists none.
    const DecodeRow rows[] = {
        {"inside", target(ofs::OFS_TARGET_151, 4), bss_at(0x8000), with_list(false, {0x1004}),
         {{0x1000, {0x10, 0, 0, 0, 0x20, 0x80, 0, 0}, bss}}, 0},
        {"inside, big-endian", target(ofs::OFS_TARGET_151, 4, true), bss_at(0x8000), with_list(true, {0x1000}),
         {{0x1000, {0, 0, 0x80, 0x10, 0, 0, 0, 0x20}, bss}}, 0},
        {"just past the end", target(ofs::OFS_TARGET_151, 4), bss_at(0x8000), with_list(false, {0x1008}),
         {{0x1000, untouched, bss}}, 1},
        {"running over the end", target(ofs::OFS_TARGET_151, 4), bss_at(0x8000), with_list(false, {0x1005}),
         {{0x1000, untouched, bss}}, 1},
        {"below the start", target(ofs::OFS_TARGET_151, 4), bss_at(0x8000), with_list(false, {0xFFC}),
         {{0x1000, untouched, bss}}, 1},
        {"far below the start", target(ofs::OFS_TARGET_151, 4), bss_at(0x8000), with_list(false, {0}),
         {{0x1000, untouched, bss}}, 1},
        {"one good, one bad", target(ofs::OFS_TARGET_151, 4), bss_at(0x8000), with_list(false, {0x3000, 0x1000}),
         {{0x1000, {0x10, 0x80, 0, 0, 0x20, 0, 0, 0}, bss}}, 1},
        {"without .bss and .ebss nothing is relocated or logged", target(ofs::OFS_TARGET_151, 4),
         bss_at(0x8000, false, false),
         with_list(false, {0x1004, 0x3000}), {{0x1000, untouched, bss}}, 0},
        {"with only .ebss the word is written back as it was", target(ofs::OFS_TARGET_151, 4), bss_at(0, false, true),
         with_list(false, {0x1004, 0x3000}), {{0x1000, untouched, bss}}, 1},
        {"a length of -1 lists no address", target(ofs::OFS_TARGET_151, 4), bss_at(0x8000),
         TableBytes().u32(4).u32(0x1000).u32(0x10).u32(0xFFFFFFFF).u32(0).get(), {{0x1000, {0x10, 0, 0, 0}, bss}},
         0},
        {"before any data", target(ofs::OFS_TARGET_151, 4), bss_at(0x8000),
         TableBytes().u32(0xFFFFFFFC).u32(0x1000).u32(4).u32(0x1000).u32(0x10).u32(0).get(),
         {{0x1000, {0x10, 0, 0, 0}, bss}}, 1},
        {"152: doubled length, word addresses", target(ofs::OFS_TARGET_152, 2), bss_at(0x100),
         TableBytes().u16(2).u16(0x800).u16(0x11).u16(0x22).u16(0xFFFF).u16(0x801).u16(0).get(),
         {{0x1000, {0x11, 0, 0x22, 0x01}, bss}}, 0},
    };
    for (const DecodeRow& row : rows) expect_decoding(row);
}

// A block stays open until a zero length, a record that does not continue it, or a clean end of
// the table closes it. Data that runs out inside a field while the block is still open discards
// it, but blocks closed earlier are kept.
TEST(CinitDecoding, TruncatedTablesKeepOnlyFinishedBlocks) {
    // The example cut at every kind of place: inside a length, an address,
    // the data, at record boundaries and inside the final length.
    struct Cut {
        std::size_t size;
        std::vector<std::size_t> block_sizes;
    };
    // Cut at 28, the table ends on a record boundary and the 12-byte block counts; at 30, half a
    // length follows and the block is lost. At 36, the address 0x2000 has been read and has
    // already closed the first block, so it survives although the new record has no data.
    const Cut cuts[] = {{0, {}},  {2, {}},      {4, {}},  {6, {}},      {8, {}},     {12, {}},    {16, {8}},
                        {20, {}}, {28, {12}},   {30, {}}, {36, {12}},   {38, {12}},  {40, {12, 4}}, {42, {12}},
                        {44, {12, 4}}};
    for (const Cut& cut : cuts) {
        Bytes table = example_table();
        // Every cut is at most the 44 bytes of the full table, so this only shortens it and adds
        // no zero bytes that could pass for a closing length.
        table.resize(cut.size);
        const ofs::Cinit_decoding got =
            ofs::decode_cinit(ofs::Section_bytes(table.data(), table.size()), target(ofs::OFS_TARGET_151, 4),
                              bss_at(0));
        ASSERT_EQ(got.blocks.size(), cut.block_sizes.size()) << "cut at " << cut.size;
        for (std::size_t i = 0; i < cut.block_sizes.size(); ++i)
            EXPECT_EQ(got.blocks[i].bytes.size(), cut.block_sizes[i]) << "cut at " << cut.size;
    }
}

// A field that cannot be honoured stops the decoding and drops the open block. No row counts a bad
// relocation, since that count is for well-formed lists with addresses outside the block.
TEST(CinitDecoding, HostileFieldsEndTheDecodingWithoutReadingOutside) {
    const Idata_model bss = Idata_model::bss;
    const Bytes one_word = {0x10, 0, 0, 0};
    // The length 0x80000000 is its own negation in 32 bits, so it asks for a list of 2 GiB. In the
    // 64-bit rows, doubling 0x8000000000000001 would wrap to 2 and doubling the address to 0; both
    // would look plausible with the data that follows, so the overflow itself has to end the
    // decoding. The row with a surviving block differs from the first in that a record at 0x3000,
    // not adjacent to 0x1004, closed it beforehand.
    const DecodeRow rows[] = {
        {"length 0x7FFFFFFF", target(ofs::OFS_TARGET_151, 4), bss_at(0),
         TableBytes().u32(4).u32(0x1000).u32(0x10).u32(0x7FFFFFFF).u32(0x1004).u32(0).get(), {}, 0},
        {"length 0x80000000: a list longer than the table", target(ofs::OFS_TARGET_151, 4), bss_at(0),
         TableBytes().u32(4).u32(0x1000).u32(0x10).u32(0x80000000).u32(0x1000).u32(0).get(), {}, 0},
        {"a block finished before a hostile length stays", target(ofs::OFS_TARGET_151, 4), bss_at(0),
         TableBytes().u32(4).u32(0x1000).u32(0x10).u32(4).u32(0x3000).u32(0x7FFFFFFF).u32(0x7FFFFFFF).get(),
         {{0x1000, one_word, bss}}, 0},
        {"list cut short", target(ofs::OFS_TARGET_151, 4), bss_at(0),
         TableBytes().u32(4).u32(0x1000).u32(0x10).u32(0xFFFFFFF8).u32(0x1000).get(), {}, 0},
        {"156 extra byte missing", target(ofs::OFS_TARGET_156, 2), bss_at(0), TableBytes().u16(1).field(0x10, 3).get(),
         {}, 0},
        {"64-bit length that does not double", target(ofs::OFS_TARGET_152, 8), bss_at(0),
         TableBytes().field(0x8000000000000001ull, 8).field(0x800, 8).repeat(0, 16).get(), {}, 0},
        {"64-bit address that does not double", target(ofs::OFS_TARGET_152, 8), bss_at(0),
         TableBytes().field(1, 8).field(0x8000000000000000ull, 8).repeat(0, 8).get(), {}, 0},
        {"int width of 3 bytes", target(ofs::OFS_TARGET_151, 3), bss_at(0), example_table(), {}, 0},
        {"int width of 0", target(ofs::OFS_TARGET_151, 0), bss_at(0), example_table(), {}, 0},
        {"int width of 16 bytes", target(ofs::OFS_TARGET_151, 16), bss_at(0), example_table(), {}, 0},
        {"empty table", target(ofs::OFS_TARGET_151, 4), bss_at(0), {}, {}, 0},
    };
    for (const DecodeRow& row : rows) expect_decoding(row);
}

// The result is in bytes, with 0 for any size the decoder cannot read as a field. 24 bits are
// whole bytes but still give 0, as 3 is not a supported width; a decoder given width 0 returns no
// blocks.
TEST(CinitIntWidth, OnlyWholeOneTwoFourOrEightBytesAreUsable) {
    const struct {
        std::uint32_t bits;
        unsigned width;
    } rows[] = {{8, 1}, {16, 2}, {32, 4}, {64, 8}, {0, 0}, {24, 0}, {20, 0}, {128, 0}, {0xFFFFFFFF, 0}};
    for (const auto& r : rows) EXPECT_EQ(ofs::int_width_from_bits(r.bits), r.width) << r.bits;
    // A missing type package is reported as an unusable width, the same answer as for an odd size.
    EXPECT_EQ(ofs::int_width_of(nullptr), 0u);
}

// A suite name of its own is needed: GoogleTest does not let TEST and TEST_F share one, and the
// width test above uses plain TEST.
class CinitIntWidthOfFile : public ofs_test::FileInfoTest {};

TEST_F(CinitIntWidthOfFile, WidthFollowsTheDataModelOfTheTarget) {
    const struct {
        std::uint32_t magic;
        unsigned width;
    } rows[] = {{ofs::OFS_TARGET_151, 4}, {ofs::OFS_TARGET_153, 4}, {ofs::OFS_TARGET_152, 2},
                {ofs::OFS_TARGET_156, 2}, {ofs::OFS_TARGET_157, 2}, {ofs::OFS_TARGET_146, 2},
                {ofs::OFS_TARGET_397, 2}, {1, 0}};
    // The same file info is switched from target to target, so the type package is fetched again
    // after each change. The last row, magic 1, expects no usable width.
    for (const auto& r : rows) {
        info().set_target_magic(r.magic);
        EXPECT_EQ(ofs::int_width_of(globals().get_type_package()), r.width) << "magic " << r.magic;
    }
    // Going back to a target with a 4-byte int first means that the 0 expected below can come only
    // from the changed size, not from the magic number left by the last row.
    info().set_target_magic(ofs::OFS_TARGET_151);
    globals().get_type_package()->set_basic_size(7, 24);
    EXPECT_EQ(ofs::int_width_of(globals().get_type_package()), 0u) << "a 24-bit int";
}

class IdataSections : public ofs_test::TableSectionsTest {
protected:
    // Adds a section whose page and attr_4 the created sections are expected to copy. The name is
    // a parameter so that .ebss can be made the same way, and load and run address are equal. The
    // returned pointer can be passed on as the model.
    ofs::Cofs_section_info* add_bss(const char* name, int page, std::uint32_t attr_4, Debugger::Address run = 0) {
        ofs::Cofs_section_info* section = make_section({name, 0x100, run, run, page});
        section->set_attr_4(attr_4);
        info().add_section(section);
        return section;
    }
};

TEST_F(IdataSections, SectionTakesAddressPageAndFlagsFromTheTarget) {
    struct Row {
        const char* name;
        std::uint32_t magic;
        bool flag3;
        unsigned width;
        // When false, the model argument is null; the row then expects page 0 and attr_4 0.
        bool with_model;
        std::uint64_t placed;
        int page;
        std::uint32_t attr_4;
        std::uint64_t flags;
    };
    // Word-addressed targets store word addresses, so byte address 0x1000 is placed at 0x800.
    // Targets 156 and 161 use a fixed page and attr_4 even though the model carries 5 and 7, which
    // is how these rows show that the model is ignored. The flags follow the width: 0x140 for 2
    // bytes, 0x240 for 4 and 8.
    const Row rows[] = {
        {"151 takes the model's page", ofs::OFS_TARGET_151, false, 4, true, 0x1000, 5, 7, 0x240},
        {"151 without a model keeps page 0", ofs::OFS_TARGET_151, false, 4, false, 0x1000, 0, 0, 0x240},
        {"152 halves the address", ofs::OFS_TARGET_152, false, 2, true, 0x800, 5, 7, 0x140},
        {"157 halves the address", ofs::OFS_TARGET_157, false, 2, true, 0x800, 5, 7, 0x140},
        {"156 has page 1", ofs::OFS_TARGET_156, false, 2, true, 0x800, 1, 1, 0x140},
        {"161 word-addressed has page 1", ofs::OFS_TARGET_161, false, 2, true, 0x800, 1, 1, 0x140},
        {"161 byte-addressed has page 3", ofs::OFS_TARGET_161, true, 2, true, 0x1000, 3, 3, 0x140},
        {"146 keeps the address", ofs::OFS_TARGET_146, false, 2, true, 0x1000, 5, 7, 0x140},
        {"W of 8 has flags 0x240", ofs::OFS_TARGET_151, false, 8, true, 0x1000, 5, 7, 0x240},
    };
    const ofs::Cofs_section_info* model = add_bss(".bss", 5, 7);
    const Bytes bytes = {1, 2, 3};
    for (const Row& r : rows) {
        // Both settings are written for every row because all rows share one file info, and a flag
        // left over from an earlier row would change how 161 is addressed.
        info().set_file_flag3(r.flag3);
        info().set_target_magic(r.magic);
        ofs::Cofs_section_info* s =
            ofs::create_idata_section(0x1000, bytes, 4, r.width, info(), r.with_model ? model : nullptr);
        ASSERT_NE(s, nullptr) << r.name;
        // Sections pile up over the rows, so the new one is looked up as the last and not at a
        // fixed index. The number 4 given at creation only forms the name .idata4.
        EXPECT_EQ(info().get_section(info().get_num_sections() - 1), s) << r.name;
        EXPECT_STREQ(s->get_name(), ".idata4") << r.name;
        EXPECT_EQ(bytes_of(s), bytes) << r.name;
        EXPECT_FALSE(s->is_data_shared()) << r.name << ": the section owns its copy";
        EXPECT_EQ(s->get_file_offset(), 0u) << r.name;
        EXPECT_EQ(s->get_load_address(), r.placed) << r.name;
        EXPECT_EQ(s->get_run_address(), r.placed) << r.name;
        EXPECT_EQ(s->get_memory_page(), r.page) << r.name;
        EXPECT_EQ(s->get_attr_4(), r.attr_4) << r.name;
        EXPECT_EQ(s->get_flags(), r.flags) << r.name;
    }
}

TEST_F(IdataSections, WorkedExampleGivesTwoSectionsWithThePageOfBss) {
    // The logger has to exist before the sections are added, since the test reads back the line
    // written for .idata1.
    ofs_test::CaptureLogger logger;
    info().set_target_magic(ofs::OFS_TARGET_151);
    add_bss(".bss", 6, 2);
    ofs::Cofs_section_info* cinit = add_with_bytes(".cinit", example_table(), ofs::OFS_SECTION_NOT_LOADED);
    // Counted after .bss and .cinit are in place, so the two new sections are found at this index
    // and the next.
    const std::uint32_t before = info().get_num_sections();
    ofs::add_idata_sections(info(), *cinit, 4, nullptr);
    ASSERT_EQ(info().get_num_sections(), before + 2);
    const struct {
        const char* name;
        std::uint64_t address;
        Bytes bytes;
    } expected[] = {{".idata0", 0x1000, k_example_first}, {".idata1", 0x2000, k_example_second}};
    for (std::uint32_t i = 0; i < 2; ++i) {
        ofs::Cofs_section_info* s = info().get_section(before + i);
        EXPECT_STREQ(s->get_name(), expected[i].name);
        EXPECT_EQ(s->get_run_address(), expected[i].address);
        EXPECT_EQ(bytes_of(s), expected[i].bytes);
        EXPECT_EQ(s->get_flags(), 0x240u);
        // Page 6 and attr_4 2 are those given to .bss above; both blocks use the .bss model, so
        // both sections must carry them.
        EXPECT_EQ(s->get_memory_page(), 6);
        EXPECT_EQ(s->get_attr_4(), 2u);
    }
    EXPECT_TRUE(logger.has_text("OFS Section added:  name: .idata1"));
    EXPECT_FALSE(logger.has_format("Internal Error: bad cinit data"));
}

// The far record has no zero length after it, so its block takes the .ebss model. The different
// pages and attr_4 values of .bss and .ebss show which one was used.
TEST_F(IdataSections, FarBlocksTakeTheEbssPage) {
    info().set_target_magic(ofs::OFS_TARGET_157);
    add_bss(".bss", 6, 2);
    add_bss(".ebss", 9, 4);
    ofs::Cofs_section_info* cinit = add_with_bytes(
        ".cinit", TableBytes().u16(0xFFFE).u32(0x12000).bytes({1, 2, 3, 4}).get(), ofs::OFS_SECTION_NOT_LOADED);
    ofs::add_idata_sections(info(), *cinit, 2, nullptr);
    ofs::Cofs_section_info* s = info().get_section_by_name(".idata0");
    ASSERT_NE(s, nullptr);
    // The address is scaled twice: word address 0x12000 is decoded to byte address 0x24000, then
    // halved again when the section is placed on this word-addressed target.
    EXPECT_EQ(s->get_run_address(), 0x12000u);
    EXPECT_EQ(s->get_memory_page(), 9);
    EXPECT_EQ(s->get_attr_4(), 4u);
    EXPECT_EQ(s->get_flags(), 0x140u);
}

// The list names 0x1004 first, just past the 4-byte block, and 0x1000 second. The bad entry comes
// first on purpose of the check: the good one is applied only if decoding carries on after it,
// turning 0x10 into 0x8010.
TEST_F(IdataSections, BadRelocationIsLoggedAndTheOthersApply) {
    ofs_test::CaptureLogger logger;
    info().set_target_magic(ofs::OFS_TARGET_151);
    add_bss(".bss", 0, 0, 0x8000);
    ofs::Cofs_section_info* cinit = add_with_bytes(
        ".cinit", TableBytes().u32(4).u32(0x1000).u32(0x10).u32(0xFFFFFFF8).u32(0x1004).u32(0x1000).u32(0).get(),
        ofs::OFS_SECTION_NOT_LOADED);
    ofs::add_idata_sections(info(), *cinit, 4, nullptr);
    ofs::Cofs_section_info* s = info().get_section_by_name(".idata0");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(bytes_of(s), (Bytes{0x10, 0x80, 0, 0}));
    // Asserted, not merely expected, because the line found next is dereferenced; exactly one bad
    // entry must give exactly one message.
    ASSERT_EQ(logger.count_format("Internal Error: bad cinit data"), 1u);
    const ofs_test::LogLine* line = logger.find_format("Internal Error: bad cinit data");
    EXPECT_EQ(line->code_a, 24u);
    EXPECT_EQ(line->code_b, 4u);
    EXPECT_EQ(line->level, 1u);
}

TEST_F(IdataSections, SectionShortenedToNothingGivesItsCopyBack) {
    // The test hook cuts the next section to 0 bytes; the copy must not be
    // left to a release step that no longer sees it (the leak check of the
    // sanitizer build watches this).
    std::int32_t hook[2] = {static_cast<std::int32_t>(info().get_num_sections() + 1), 0};
    // The pair holds the count the file will have after one more section, and the new size 0. It
    // is computed from the present count, so the hook must be set right before the section is
    // created, with no other section added in between.
    server->ofs_testing_interface(0, hook);
    info().set_target_magic(ofs::OFS_TARGET_151);
    ofs::Cofs_section_info* s = ofs::create_idata_section(0x1000, {1, 2, 3, 4}, 0, 4, info(), nullptr);
    ASSERT_NE(s, nullptr);
    // The section itself still exists and is returned; only its size and data are gone.
    EXPECT_EQ(s->get_size(), 0u);
    EXPECT_FALSE(s->has_data());
}

TEST_F(IdataSections, WrittenSectionStillFreesItsOwnBytesOnce) {
    // write_data gives the loader a private copy; the release step at the
    // server's end must free the section's bytes, not that copy (the
    // sanitizer build checks both the double free and the leak).
    info().set_target_magic(ofs::OFS_TARGET_151);
    ofs::Cofs_section_info* s = ofs::create_idata_section(0x1000, {1, 2, 3, 4}, 0, 4, info(), nullptr);
    ASSERT_NE(s, nullptr);
    const unsigned char nine = 9;
    // Only the second byte changes. The other three must still read as before, which shows that
    // the private copy was filled from the section's bytes before the write.
    ASSERT_TRUE(s->write_data(1, 1, &nine));
    EXPECT_EQ(bytes_of(s), (Bytes{1, 9, 3, 4}));
    // Releasing here, while the test still holds the section, makes its state after the release
    // observable. A section that reports its data as shared no longer owns any bytes, so a later
    // release has nothing left to free.
    globals().release_file_reader();
    EXPECT_TRUE(s->is_data_shared()) << "the bytes are given up once";
    EXPECT_EQ(s->get_data(), nullptr);
}

// Each row that expects no decoding departs from the first row in a single condition, so a failure
// points to the check responsible.
TEST_F(IdataSections, ConditionsChooseWhetherCinitIsDecoded) {
    struct Row {
        const char* name;
        bool enhancements;
        std::uint32_t reader_number;
        const char* section;
        std::uint64_t flags;
        bool with_bytes;
        bool decoded;
    };
    const Row rows[] = {
        {"all conditions hold", true, 1, ".cinit", ofs::OFS_SECTION_NOT_LOADED, true, true},
        {"other flags beside 0x10", true, 1, ".cinit", ofs::OFS_SECTION_NOT_LOADED | ofs::OFS_SECTION_CODE | 0x1, true,
         true},
        {"optional enhancements off", false, 1, ".cinit", ofs::OFS_SECTION_NOT_LOADED, true, false},
        {"reader number 2", true, 2, ".cinit", ofs::OFS_SECTION_NOT_LOADED, true, false},
        {"reader number 0", true, 0, ".cinit", ofs::OFS_SECTION_NOT_LOADED, true, false},
        {"flags lack 0x10", true, 1, ".cinit", ofs::OFS_SECTION_CODE, true, false},
        {"no bytes", true, 1, ".cinit", ofs::OFS_SECTION_NOT_LOADED, false, false},
        {"name is not exactly .cinit", true, 1, ".cinit2", ofs::OFS_SECTION_NOT_LOADED, true, false},
    };
    for (const Row& r : rows) {
        // Every row starts afresh; otherwise a .cinit section added by an earlier row could be
        // found in place of this one.
        renew();
        globals().set_optional_enhancements(r.enhancements);
        info().set_reader_number(r.reader_number);
        ofs::Cofs_section_info* s = make_section({r.section, 8, 0, 0, 0, r.flags, r.with_bytes});
        info().add_section(s);
        // The comparison is by pointer: the function must return the very section added above, or
        // null when a condition fails.
        EXPECT_EQ(ofs::cinit_section_to_decode(info(), globals()), r.decoded ? s : nullptr) << r.name;
    }
}

// clang-format on
}  // namespace
