/*
 * Checks how ofs_memory::operator new cuts pieces from the server's arena blocks, and how
 * Cofs_relocation_entry keeps its record there. Each test makes its own server, so it starts with
 * an empty arena, and the order of requests inside a test decides the expected offsets. Most
 * checks look straight at the server's internal arena state, such as the current block and the
 * block count. The relocation tests then use that layout to show that copies of an entry share one
 * record.
 */
#include "server/server_impl.h"

#include <ofs/ofs.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using ofs::Cobject_file_server;
using ofs::ofs_memory;

// Only meaningful for a piece cut from the current block: once a new block has started, older
// pieces give an unrelated number.
std::uintptr_t offset_in_block(const Cobject_file_server& server, const void* piece) {
    return reinterpret_cast<std::uintptr_t>(piece) - reinterpret_cast<std::uintptr_t>(server.impl()->arena.current);
}

TEST(Arena, FirstRequestMakesTheFirstBlock) {
    Cobject_file_server server;
    EXPECT_EQ(server.impl()->arena.block_count, 0u);
    void* first = ofs_memory::operator new(40, &server);
    EXPECT_EQ(server.impl()->arena.block_count, 1u);
    EXPECT_EQ(offset_in_block(server, first), 0u);
    // Pieces lie back to back: the second starts at 40, the third at 80 and the tenth at 360.
    for (int i = 1; i < 10; ++i) EXPECT_EQ(offset_in_block(server, ofs_memory::operator new(40, &server)), 40u * i);
    EXPECT_EQ(server.impl()->arena.block_count, 1u);
}

TEST(Arena, PiecesAreFourByteAligned) {
    Cobject_file_server server;
    EXPECT_EQ(offset_in_block(server, ofs_memory::operator new(6, &server)), 0u);
    // The 6 bytes before it are rounded up to 8. This piece ends at 12, and the single byte placed
    // there is rounded up to 4, which puts the last piece at 16.
    EXPECT_EQ(offset_in_block(server, ofs_memory::operator new(4, &server)), 8u);
    EXPECT_EQ(offset_in_block(server, ofs_memory::operator new(1, &server)), 12u);
    EXPECT_EQ(offset_in_block(server, ofs_memory::operator new(2, &server)), 16u);
}

TEST(Arena, RequestThatDoesNotFitStartsANewBlock) {
    Cobject_file_server server;
    // Leaves 8 of the block's 0x10000 bytes, too few for the 16 asked for next.
    ofs_memory::operator new(0x10000 - 8, &server);
    unsigned char* old_block = server.impl()->arena.current;
    void* next = ofs_memory::operator new(16, &server);
    EXPECT_EQ(server.impl()->arena.block_count, 2u);
    EXPECT_NE(server.impl()->arena.current, old_block);
    EXPECT_EQ(offset_in_block(server, next), 0u);
    // The rest of the old block is never used again.
    ofs_memory::operator new(4, &server);
    // Four bytes would have fitted in the 8 left over in the old block. Since next lies at offset
    // 0 of the new block, its address is also that block's start.
    EXPECT_EQ(server.impl()->arena.current, static_cast<unsigned char*>(next));
}

TEST(Arena, FreshMemoryReadsAsEd) {
    Cobject_file_server server;
    const unsigned char* piece = static_cast<const unsigned char*>(ofs_memory::operator new(64, &server));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(piece[i], 0xED) << i;
}

TEST(Arena, RequestLargerThanABlockGetsABlockOfItsOwn) {
    Cobject_file_server server;
    ofs_memory::operator new(8, &server);
    unsigned char* big = static_cast<unsigned char*>(ofs_memory::operator new(0x10000 + 100, &server));
    big[0x10000 + 99] = 1;  // within the piece: ASan would catch an overrun
    EXPECT_EQ(server.impl()->arena.block_count, 2u);
    // The fill reaches to the end of an oversized piece too. The byte before the last is read
    // because the last one was just overwritten.
    EXPECT_EQ(big[0x10000 + 98], 0xED);
    // The next small request does not fit after it and starts yet another block.
    ofs_memory::operator new(8, &server);
    EXPECT_EQ(server.impl()->arena.block_count, 3u);
}

TEST(Arena, ReaderOptionsAreKeptInOrder) {
    Cobject_file_server server;
    server.impl()->add_option(3, 30);
    server.impl()->add_option(1, 10);
    ASSERT_EQ(server.impl()->reader_options.size(), 2u);
    // Order of arrival counts, not the key: 3 stays ahead of 1.
    EXPECT_EQ(server.impl()->reader_options[0], std::make_pair(3u, std::uint64_t(30)));
    EXPECT_EQ(server.impl()->reader_options[1], std::make_pair(1u, std::uint64_t(10)));
}

TEST(RelocationEntry, ReportsItsValuesAndSharesTheRecord) {
    Cobject_file_server server;
    ofs_memory::operator new(2, &server);  // the next record starts at a 4-byte, not 8-byte, offset
    ofs::Cofs_relocation_entry entry(Debugger::Address(0x1122334455667788ull), 7, -3,
                                     static_cast<ofs::ofs_reloc_kind>(5), 0x80, -1, &server);
    EXPECT_EQ(entry.get_virtual_address(), 0x1122334455667788ull);
    EXPECT_EQ(entry.get_index(), 7u);
    EXPECT_EQ(entry.get_relocation_type(), -3);
    EXPECT_EQ(entry.get_reloc_kind(), 5);
    EXPECT_EQ(entry.get_disp(), 0x80u);
    EXPECT_EQ(entry.get_orig_symndx(), -1);
    // Copies the handle, not the record, so each change made through copy is expected to show
    // through entry.
    ofs::Cofs_relocation_entry copy = entry;
    copy.adjust_index(-1);
    copy.adjust_virtual_address(Debugger::Address(0x10));
    copy.adjust_relocation_type(9);
    copy.adjust_disp(4);
    // The adjust calls store the new value instead of adding it: -1 turns index 7 into 0xFFFFFFFF,
    // not into 6.
    EXPECT_EQ(entry.get_index(), 0xFFFFFFFFu);
    EXPECT_EQ(entry.get_virtual_address(), 0x10u);
    EXPECT_EQ(entry.get_relocation_type(), 9);
    EXPECT_EQ(entry.get_disp(), 4u);
    {
        ofs::Cofs_relocation_entry doomed(entry);
        (void)doomed;
    }
    EXPECT_EQ(entry.get_disp(), 4u);  // destroying a handle leaves the record
}

}  // namespace

namespace {

TEST(RelocationEntry, RecordsLieFortyBytesApartInTheArena) {
    ofs::Cobject_file_server server;
    ofs::Cofs_relocation_entry first(Debugger::Address(1), 1, 1, static_cast<ofs::ofs_reloc_kind>(1), 1, 1, &server);
    const unsigned char* after_first = static_cast<unsigned char*>(ofs::ofs_memory::operator new(1, &server));
    // A one-byte request lands directly behind the record, so its offset in the first block gives
    // the record's size.
    EXPECT_EQ(after_first - server.impl()->arena.blocks[0], 40);
}

TEST(RelocationEntry, WithoutAServerTheEntryStillWorks) {
    // With a null server there is no arena to take the record from.
    ofs::Cofs_relocation_entry entry(Debugger::Address(5), 2, 3, static_cast<ofs::ofs_reloc_kind>(4), 6, 7, nullptr);
    EXPECT_EQ(entry.get_virtual_address(), 5u);
    EXPECT_EQ(entry.get_orig_symndx(), 7);
}

}  // namespace
