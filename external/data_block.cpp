#include "external/data_block.h"

#include <ofs/section_info.h>

namespace ofs_external {

// The section answers are forwarded under the object's lock: a section maps
// its bytes and fills its caches on first use.
const char* SymbolFileDataBlock::get_name() {
    return serialised<const char*>(m_lock, "get_name", "", [this] {
        const char* name = m_section->get_name();
        return name ? name : "";
    });
}
std::uint64_t SymbolFileDataBlock::get_size() {
    return serialised<std::uint64_t>(m_lock, "get_size", 0, [this] { return m_section->get_size(); });
}
const void* SymbolFileDataBlock::get_data() {
    return serialised<const void*>(m_lock, "get_data", nullptr, [this] { return m_section->get_data(); });
}
void SymbolFileDataBlock::release_data() {
    serialised(m_lock, "release_data", [this] { m_section->release_data(); });
}
Debugger::Address SymbolFileDataBlock::get_run_address() {
    return serialised(m_lock, "get_run_address", Debugger::Address(), [this] { return m_section->get_run_address(); });
}
Debugger::Address SymbolFileDataBlock::get_load_address() {
    return serialised(m_lock, "get_load_address", Debugger::Address(),
                      [this] { return m_section->get_load_address(); });
}
int SymbolFileDataBlock::get_memory_page() {
    return serialised(m_lock, "get_memory_page", 0, [this] { return m_section->get_memory_page(); });
}
std::uint32_t SymbolFileDataBlock::get_attr_4() {
    return serialised<std::uint32_t>(m_lock, "get_attr_4", 0, [this] { return m_section->get_attr_4(); });
}
bool SymbolFileDataBlock::is_data_memory() {
    return serialised(m_lock, "is_data_memory", false, [this] { return m_section->is_data_memory(); });
}
bool SymbolFileDataBlock::is_code() {
    return serialised(m_lock, "is_code", false, [this] { return m_section->is_code(); });
}
bool SymbolFileDataBlock::is_loaded() {
    return serialised(m_lock, "is_loaded", false, [this] { return m_section->is_loaded(); });
}
bool SymbolFileDataBlock::is_data() {
    return serialised(m_lock, "is_data", false, [this] { return m_section->is_data(); });
}
std::uint64_t SymbolFileDataBlock::get_flags() {
    return serialised<std::uint64_t>(m_lock, "get_flags", 0, [this] { return m_section->get_flags(); });
}
std::uint32_t SymbolFileDataBlock::get_attr_1() {
    return serialised<std::uint32_t>(m_lock, "get_attr_1", 0, [this] { return m_section->get_attr_1(); });
}

ISymbolFileDataBlock* SymbolFileDataBlocks::get_block(std::size_t index) {
    return index < m_blocks.size() ? m_blocks[index].get() : nullptr;
}

void SymbolFileDataBlocks::add(ofs::Cofs_section_info* section, std::uint64_t index) {
    if (section != nullptr) m_blocks.push_back(std::make_unique<SymbolFileDataBlock>(section, index, m_lock));
}

}  // namespace ofs_external
