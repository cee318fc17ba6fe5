// One section of an external object file as a data block, and the lists of
// them an object file owns. A block borrows its section from the file info
// and the lock from its object file; it lives as long as its list, that is as
// long as the object file. Every section operation runs under that lock.
#pragma once

#include "external/object_lock.h"

#include <ofs_external/data_blocks.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ofs {
class Cofs_section_info;
}

namespace ofs_external {

class SymbolFileDataBlock final : public ISymbolFileDataBlock {
public:
    // section is never null.
    SymbolFileDataBlock(ofs::Cofs_section_info* section, std::uint64_t index, ObjectLock& lock)
        : m_section(section), m_index(index), m_lock(lock) {}

    const char* get_name() override;
    std::uint64_t get_size() override;
    std::uint64_t get_index() override { return m_index; }
    const void* get_data() override;
    void release_data() override;
    Debugger::Address get_run_address() override;
    Debugger::Address get_load_address() override;
    int get_memory_page() override;
    std::uint32_t get_attr_4() override;
    bool is_data_memory() override;
    bool is_code() override;
    bool is_loaded() override;
    bool is_data() override;
    std::uint64_t get_flags() override;
    std::uint32_t get_attr_1() override;

private:
    ofs::Cofs_section_info* m_section;
    std::uint64_t m_index;
    ObjectLock& m_lock;
};

// Filled once while its object file is built, before anyone else sees it,
// and never changed afterwards: reading the list needs no lock.
class SymbolFileDataBlocks final : public ISymbolFileDataBlocks {
public:
    explicit SymbolFileDataBlocks(ObjectLock& lock) : m_lock(lock) {}

    ISymbolFileDataBlock* get_block(std::size_t index) override;
    std::size_t get_num_blocks() override { return m_blocks.size(); }

    // Adds a block for a section that is not null.
    void add(ofs::Cofs_section_info* section, std::uint64_t index);

private:
    ObjectLock& m_lock;
    std::vector<std::unique_ptr<SymbolFileDataBlock>> m_blocks;
};

}  // namespace ofs_external
