// The sections of an external object file as data blocks: thin views made
// once with the object file and owned by it. A block or list must not be used
// after the last reference to its object file is given back. Threads may use
// them as they use the object file (object_file.h).
//
// The order of the virtual operations of both interfaces is part of the
// binary contract with hosts built apart: never reorder, insert or remove.
// The plain forms chosen where the contract leaves them open: sizes and
// flags are 64-bit unsigned, attribute words 32-bit unsigned, the memory
// page an int, the bytes a const void pointer.
#pragma once

#include <ofs/export.h>

#include <debugger/address.h>

#include <cstddef>
#include <cstdint>

namespace ofs_external {

class OFS_API ISymbolFileDataBlock {
public:
    ISymbolFileDataBlock();
    ISymbolFileDataBlock(const ISymbolFileDataBlock&);
    ISymbolFileDataBlock& operator=(const ISymbolFileDataBlock&);

    // Never null: a section without a name reads as "".
    virtual const char* get_name() = 0;
    virtual std::uint64_t get_size() = 0;
    // The section's position in the list it was taken from.
    virtual std::uint64_t get_index() = 0;
    // The section's bytes, or null; release_data lets a mapping go.
    virtual const void* get_data() = 0;
    virtual void release_data() = 0;
    virtual Debugger::Address get_run_address() = 0;
    virtual Debugger::Address get_load_address() = 0;
    virtual int get_memory_page() = 0;
    virtual std::uint32_t get_attr_4() = 0;
    virtual bool is_data_memory() = 0;
    virtual bool is_code() = 0;
    virtual bool is_loaded() = 0;
    virtual bool is_data() = 0;
    virtual std::uint64_t get_flags() = 0;
    virtual std::uint32_t get_attr_1() = 0;
    virtual ~ISymbolFileDataBlock();
};

class OFS_API ISymbolFileDataBlocks {
public:
    ISymbolFileDataBlocks();
    ISymbolFileDataBlocks(const ISymbolFileDataBlocks&);
    ISymbolFileDataBlocks& operator=(const ISymbolFileDataBlocks&);

    // Null for an index not below get_num_blocks.
    virtual ISymbolFileDataBlock* get_block(std::size_t index) = 0;
    virtual std::size_t get_num_blocks() = 0;
    virtual ~ISymbolFileDataBlocks();
};

}  // namespace ofs_external
