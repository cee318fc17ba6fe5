/*
 * Loads an object file through a server and wraps the result for external callers.
 * CreateObjectFile sets the server's options, reads the file and hands the server to an
 * ObjectFile, which builds its block lists once, in its constructor. Later lookups ask the file
 * info for an index and turn it into a block from those lists. The key ties the object to the
 * shared cache, from which it withdraws on destruction or on request.
 */
#include "external/object_file.h"

#include "external/object_file_cache.h"
#include "platform/log.h"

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

// Members are initialised in the order of their declaration, which puts m_server after the two
// that read the file info from the parameter. Declaring m_server earlier would move the server
// away first and leave both with null.
ObjectFile::ObjectFile(ObjectFileCacheKey key, std::unique_ptr<ofs::Cobject_file_server> server)
    : m_sub_programs(file_info_of(server)),
      m_file_info(file_info_of(server)),
      m_server(std::move(server)),
      m_key(std::move(key)) {
    if (m_file_info == nullptr) return;
    m_has_load_sections = m_file_info->get_num_load_sections() != 0;
    build_data_blocks();
}

ObjectFile::~ObjectFile() {
    // Objects made without a usable key were not entered in the cache, so the lock need not be
    // taken.
    if (!m_key.is_cacheable()) return;
    try {
        ObjectFileCache::instance().erase_own_entry(m_key, this, [] { return true; });
    } catch (...) {
        // Only taking the lock can throw; no exception may leave a release.
        OFS_LOG(nullptr, 5, "Internal error in %s", "~ObjectFile");
    }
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
    return m_file_info ? block_at(m_load_blocks, m_file_info->find_load_section_index(load_address)) : nullptr;
}

ISymbolFileDataBlock* ObjectFile::find_load_section_block_by_name(const char* name) {
    return m_file_info ? block_at(m_load_blocks, m_file_info->get_load_section_index(name)) : nullptr;
}

ISymbolFileDataBlock* ObjectFile::find_section_block_by_name(const char* name) {
    return m_file_info ? block_at(m_section_blocks, m_file_info->get_section_index(name)) : nullptr;
}

const char* ObjectFile::get_memory_page_string_2(int page) {
    return m_file_info ? m_file_info->get_page_string2(page) : nullptr;
}

const char* ObjectFile::get_memory_page_string_1(int page) {
    return m_file_info ? m_file_info->get_page_string1(page) : nullptr;
}

bool ObjectFile::get_target_endian() { return m_file_info ? m_file_info->get_target_endian() : false; }

// All bits set stands for no file info, leaving 0 free as an ordinary answer.
std::uint32_t ObjectFile::get_target_id() { return m_file_info ? m_file_info->get_target_magic() : 0xFFFFFFFFu; }

bool ObjectFile::evict_from_cache() {
    try {
        // The count is tested under the cache's lock, and more than one reference refuses the
        // eviction. True means it was allowed, even if the cache held no entry for this object.
        return ObjectFileCache::instance().erase_own_entry(m_key, this, [this] { return get_ref_count() <= 1; });
    } catch (...) {
        OFS_LOG(nullptr, 5, "Internal error in %s", "evict_from_cache");
        return false;
    }
}

// Options are set before the read so that they apply to it. The unique_ptr frees the server if a
// later step throws. The result carries no reference yet, so the caller takes the first one.
ObjectFile* CreateObjectFile(const char* path, bool target_endian, bool dump_flag,
                             const Logging::ILoggerContext* context, ofs::Cofs_loading_status_listener* listener,
                             const ObjectFileCacheKey& key) noexcept {
    try {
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
    } catch (...) {
        OFS_LOG(context, 5, "Internal error in %s", "CreateObjectFile");
        return nullptr;
    }
}

}  // namespace ofs_external
