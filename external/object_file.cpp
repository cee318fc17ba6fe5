#include "external/object_file.h"

#include "external/hand_outs.h"
#include "external/object_file_cache.h"
#include "platform/boundary.h"

#include <ofs/contract_numbers.h>
#include <ofs/file_info.h>
#include <ofs/object_file_server.h>
#include <ofs/section_info.h>

namespace ofs_external {

namespace {

ofs::Cofs_file_info* file_info_of(const std::unique_ptr<ofs::Cobject_file_server>& server) {
    return server ? server->get_file_info() : nullptr;
}

// A negative index means not found. It is caught before the cast, which would turn -1 into the
// largest size_t.
ISymbolFileDataBlock* block_at(SymbolFileDataBlocks& blocks, int index) {
    return index < 0 ? nullptr : blocks.get_block(static_cast<std::size_t>(index));
}

}  // namespace

ObjectFile::ObjectFile(ObjectFileCacheKey key, std::unique_ptr<ofs::Cobject_file_server> server)
    : m_load_blocks(m_lock), m_section_blocks(m_lock), m_sub_programs(file_info_of(server), m_lock),
      m_file_info(file_info_of(server)), m_server(std::move(server)), m_key(std::move(key)) {
    if (m_file_info == nullptr) return;
    m_has_load_sections = m_file_info->get_num_load_sections() != 0;
    build_data_blocks();
}

ObjectFile::~ObjectFile() {
    if (!m_key.is_cacheable()) return;
    // Only taking the lock can throw; no exception may leave a release.
    ofs::at_boundary(nullptr, "~ObjectFile",
                     [this] { ObjectFileCache::instance().erase_own_entry(m_key, this, [] { return true; }); });
}

void ObjectFile::add_ref() {
    if (!ThreadHandOuts::take(this)) RefCounted::add_ref();
}

void ObjectFile::release() { release_count(ThreadHandOuts::take(this) ? 2 : 1); }

bool ObjectFile::hand_to_this_thread(bool just_made) noexcept {
    if (ThreadHandOuts::holds(this)) return true;
    if (just_made)
        RefCounted::add_ref();
    else if (!add_ref_unless_released())
        return false;
    ThreadHandOuts::add(this);
    return true;
}

void ObjectFile::build_data_blocks() {
    const std::uint32_t sections = m_file_info->get_num_sections();
    for (std::uint32_t i = 0; i < sections; ++i) m_section_blocks.add(m_file_info->get_section(i), i);
    if (m_has_load_sections) {
        const std::uint32_t loads = m_file_info->get_num_load_sections();
        for (std::uint32_t i = 0; i < loads; ++i) m_load_blocks.add(m_file_info->get_load_section(i), i);
        return;
    }
    // Without LOAD sections the loadable sections stand in; a block keeps
    // its section's position, so skipped sections leave gaps in the indexes.
    for (std::uint32_t i = 0; i < sections; ++i) {
        // If only sections 0 and 2 of three are loadable, the list holds two blocks, at positions
        // 0 and 1, whose get_index() answers 0 and 2.
        ofs::Cofs_section_info* section = m_file_info->get_section(i);
        if (section != nullptr && section->is_loadable()) m_load_blocks.add(section, i);
    }
}

ISymbolFileDataBlock* ObjectFile::find_load_section_block_by_address(Debugger::Address load_address) {
    if (m_file_info == nullptr) return nullptr;
    return serialised<ISymbolFileDataBlock*>(m_lock, "find_load_section_block_by_address", nullptr, [&] {
        return block_at(m_load_blocks, m_file_info->find_load_section_index(load_address));
    });
}

ISymbolFileDataBlock* ObjectFile::find_load_section_block_by_name(const char* name) {
    if (m_file_info == nullptr) return nullptr;
    return serialised<ISymbolFileDataBlock*>(m_lock, "find_load_section_block_by_name", nullptr, [&] {
        return block_at(m_load_blocks, m_file_info->get_load_section_index(name));
    });
}

ISymbolFileDataBlock* ObjectFile::find_section_block_by_name(const char* name) {
    if (m_file_info == nullptr) return nullptr;
    return serialised<ISymbolFileDataBlock*>(m_lock, "find_section_block_by_name", nullptr, [&] {
        return block_at(m_section_blocks, m_file_info->get_section_index(name));
    });
}

const char* ObjectFile::get_memory_page_string_2(int page) {
    if (m_file_info == nullptr) return nullptr;
    return serialised<const char*>(m_lock, "get_memory_page_string_2", nullptr,
                                   [&] { return m_file_info->get_page_string2(page); });
}

const char* ObjectFile::get_memory_page_string_1(int page) {
    if (m_file_info == nullptr) return nullptr;
    return serialised<const char*>(m_lock, "get_memory_page_string_1", nullptr,
                                   [&] { return m_file_info->get_page_string1(page); });
}

bool ObjectFile::get_target_endian() {
    if (m_file_info == nullptr) return false;
    return serialised(m_lock, "get_target_endian", false, [&] { return m_file_info->get_target_endian(); });
}

std::uint32_t ObjectFile::get_target_id() {
    if (m_file_info == nullptr) return ofs::OFS_TARGET_UNSET;
    return serialised<std::uint32_t>(m_lock, "get_target_id", ofs::OFS_TARGET_UNSET,
                                     [&] { return m_file_info->get_target_magic(); });
}

bool ObjectFile::evict_from_cache() {
    return ofs::at_boundary(nullptr, "evict_from_cache", false, [this] {
        // The caller's own hand-out is not a holder; another thread's is: that
        // thread is about to take its reference.
        return ObjectFileCache::instance().erase_own_entry(
            m_key, this, [this] { return get_ref_count() - (ThreadHandOuts::holds(this) ? 1 : 0) <= 1; });
    });
}

ObjectFile* CreateObjectFile(const char* path, bool target_endian, bool dump_flag,
                             const Logging::ILoggerContext* context, ofs::Cofs_loading_status_listener* listener,
                             const ObjectFileCacheKey& key) noexcept {
    return ofs::at_boundary(context, "CreateObjectFile", static_cast<ObjectFile*>(nullptr), [&] {
        std::unique_ptr<ofs::Cobject_file_server> server(new ofs::Cobject_file_server(context));
        server->set_dump_flags(false, false, dump_flag);
        server->do_optional_quillmark_enhancements();
        server->specify_ofs_enhancements_version(1);
        server->set_target_endian(target_endian);
        // Nothing looks at the result: a failed read still gives an object,
        // whose server tells why.
        if (listener != nullptr)
            (void)server->read_object_file_interactive(path, listener);
        else
            (void)server->read_object_file(path);
        return new ObjectFile(key, std::move(server));
    });
}

}  // namespace ofs_external
