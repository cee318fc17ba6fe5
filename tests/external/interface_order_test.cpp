// Hosts built apart call the external interfaces by slot: any change of
// order must fail here. The destructor takes two slots.
#include "support/vtable_slot.h"

#include <ofs_external/ofs_external.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using namespace ofs_external;
using ofs_test::vtable_slot;

#define SLOT(cls, op, number) OFS_SLOT(cls, op, number)

TEST(ExternalInterfaceOrder, EveryOperationKeepsItsSlot) {
    const ofs_test::SlotRow rows[] = {
        SLOT(IRefCounted, add_ref, 0),
        SLOT(IRefCounted, release, 1),
        // After the two destructor slots of the base.
        SLOT(IObjectFile, get_load_section_blocks, 4),
        SLOT(IObjectFile, get_section_blocks, 5),
        SLOT(IObjectFile, find_load_section_block_by_address, 6),
        SLOT(IObjectFile, find_load_section_block_by_name, 7),
        SLOT(IObjectFile, find_section_block_by_name, 8),
        SLOT(IObjectFile, get_memory_page_string_2, 9),
        SLOT(IObjectFile, get_memory_page_string_1, 10),
        SLOT(IObjectFile, get_target_endian, 11),
        SLOT(IObjectFile, get_target_id, 12),
        SLOT(IObjectFile, get_object_file_server, 13),
        SLOT(IObjectFile, get_symbol_package, 14),
        SLOT(IObjectFile, evict_from_cache, 15),
        SLOT(ISymbolFileDataBlocks, get_block, 0),
        SLOT(ISymbolFileDataBlocks, get_num_blocks, 1),
        SLOT(ISymbolFileDataBlock, get_name, 0),
        SLOT(ISymbolFileDataBlock, get_size, 1),
        SLOT(ISymbolFileDataBlock, get_index, 2),
        SLOT(ISymbolFileDataBlock, get_data, 3),
        SLOT(ISymbolFileDataBlock, release_data, 4),
        SLOT(ISymbolFileDataBlock, get_run_address, 5),
        SLOT(ISymbolFileDataBlock, get_load_address, 6),
        SLOT(ISymbolFileDataBlock, get_memory_page, 7),
        SLOT(ISymbolFileDataBlock, get_attr_4, 8),
        SLOT(ISymbolFileDataBlock, is_data_memory, 9),
        SLOT(ISymbolFileDataBlock, is_code, 10),
        SLOT(ISymbolFileDataBlock, is_loaded, 11),
        SLOT(ISymbolFileDataBlock, is_data, 12),
        SLOT(ISymbolFileDataBlock, get_flags, 13),
        SLOT(ISymbolFileDataBlock, get_attr_1, 14),
        SLOT(ISymbolPackage, get_sub_programs, 0),
        SLOT(ISubPrograms, find_sub_program_in_section, 0),
        SLOT(ISubPrograms, find_sub_program, 1),
        SLOT(ISymbol, get_name, 0),
        // ISymbol is the primary base: its name and destructor come first.
        SLOT(ISubProgram, get_file_name, 3),
        SLOT(ISubProgram, add_ref, 0),
        SLOT(ISubProgram, release, 1),
    };
    ofs_test::expect_slots(rows);
}

TEST(ExternalInterfaceOrder, TheCountOfASubProgramFollowsItsSymbolPart) {
    // The second word of a member pointer is the adjustment to the base that
    // holds the operation: the counting base comes right after the symbol's
    // table pointer.
    const struct {
        const char* name;
        void (ISubProgram::*op)();
    } rows[] = {{"add_ref", &ISubProgram::add_ref}, {"release", &ISubProgram::release}};
    for (const auto& row : rows) {
        std::uintptr_t words[2];
        std::memcpy(words, &row.op, sizeof words);
        EXPECT_EQ(words[1], sizeof(void*)) << row.name;
    }
}

}  // namespace
