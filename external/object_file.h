// An external object file: the server that read the file, views of its
// sections as data blocks, its subprograms, its cache key and the lock that
// serialises everything reaching the file info.
#pragma once

#include "external/cache_key.h"
#include "external/data_block.h"
#include "external/object_lock.h"
#include "external/ref_counted.h"
#include "external/sub_program.h"

#include <ofs_external/object_file.h>
#include <ofs_external/sub_programs.h>

#include <memory>

namespace ofs {
class Cobject_file_server;
class Cofs_file_info;
class Cofs_loading_status_listener;
}  // namespace ofs

namespace Logging {
class ILoggerContext;
}

namespace ofs_external {

class ObjectFile final : public IObjectFile, public RefCounted, public ISymbolPackage {
public:
    using SymbolFileDataBlocks = ofs_external::SymbolFileDataBlocks;

    // Count 0. Without a file info (the read never began) the block lists
    // stay empty and every query answers its neutral value.
    ObjectFile(ObjectFileCacheKey key, std::unique_ptr<ofs::Cobject_file_server> server);
    // Removes its own cache entry (never another object's), then destroys
    // the server, then the blocks that pointed into its sections.
    ~ObjectFile() override;

    // Both bases count on the one count of RefCounted. The calling thread's
    // first add_ref after a cached open takes over its hand-out (see
    // hand_outs.h), and its release gives the hand-out back too.
    void add_ref() override;
    void release() override;

    ISymbolFileDataBlocks* get_load_section_blocks() override { return &m_load_blocks; }
    ISymbolFileDataBlocks* get_section_blocks() override { return &m_section_blocks; }
    ISymbolFileDataBlock* find_load_section_block_by_address(Debugger::Address load_address) override;
    ISymbolFileDataBlock* find_load_section_block_by_name(const char* name) override;
    ISymbolFileDataBlock* find_section_block_by_name(const char* name) override;
    const char* get_memory_page_string_2(int page) override;
    const char* get_memory_page_string_1(int page) override;
    bool get_target_endian() override;
    std::uint32_t get_target_id() override;
    ofs::Cobject_file_server* get_object_file_server() override { return m_server.get(); }
    ISymbolPackage* get_symbol_package() override { return this; }
    bool evict_from_cache() override;

    ISubPrograms* get_sub_programs() override { return &m_sub_programs; }

    const ObjectFileCacheKey& get_key() const { return m_key; }
    bool has_load_sections() const { return m_has_load_sections; }

    // Under the cache's lock, after ThreadHandOuts::reserve: counts a
    // hand-out for the calling thread unless it holds one already. False,
    // counting nothing, when the last release is deleting the object; an
    // object just made (count 0) is always handed out.
    bool hand_to_this_thread(bool just_made) noexcept;
    // The thread ends without having taken its reference.
    void give_back_hand_out() { release_count(1); }

private:
    void build_data_blocks();

    // First, so that it outlives the blocks and subprograms that borrow it.
    ObjectLock m_lock;
    SymbolFileDataBlocks m_load_blocks;
    SymbolFileDataBlocks m_section_blocks;
    SubPrograms m_sub_programs;
    bool m_has_load_sections = false;
    ofs::Cofs_file_info* m_file_info;
    std::unique_ptr<ofs::Cobject_file_server> m_server;
    ObjectFileCacheKey m_key;
};

// Reads the file through a server of its own (with the optional
// enhancements, version 1, the given byte order and dump flag) and wraps it;
// a failed read still gives an object. Null only when memory runs out.
ObjectFile* CreateObjectFile(const char* path, bool target_endian, bool dump_flag,
                             const Logging::ILoggerContext* context, ofs::Cofs_loading_status_listener* listener,
                             const ObjectFileCacheKey& key) noexcept;

}  // namespace ofs_external
