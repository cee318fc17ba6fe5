// An object file (or archive member) opened through GetOFSObjectFile or
// GetReservedOFSObjectFile: its sections as data blocks, its memory-page
// texts, its target, the server that read it and its subprograms.
//
// Sharing: GetOFSObjectFile hands back a cached object without taking a
// reference for the caller. A host that lets several threads open the same
// file must therefore make sure that some reference to the cached object is
// held from the moment another thread may look it up until that thread has
// taken its own reference with add_ref; otherwise the last release on one
// thread can delete the object while another thread is being handed it.
//
// The order of the virtual operations is part of the binary contract with
// hosts built apart: never reorder, insert or remove.
#pragma once

#include <ofs_external/data_blocks.h>
#include <ofs_external/ref_counted.h>
#include <ofs_external/sub_programs.h>

#include <ofs/export.h>

#include <debugger/address.h>

#include <cstdint>

namespace ofs {
class Cobject_file_server;
}

namespace ofs_external {

// Without a database (the read never began) every query answers its neutral
// value: no blocks, null blocks and texts, false, 0xFFFFFFFF for the target.
class OFS_API IObjectFile : public IRefCounted {
public:
    IObjectFile();
    IObjectFile(const IObjectFile&);
    IObjectFile& operator=(const IObjectFile&);

    // Blocks of the LOAD sections, or, for a file without any, of its
    // loadable sections. Owned by the object; never null.
    virtual ISymbolFileDataBlocks* get_load_section_blocks() = 0;
    // Blocks of all sections. Owned by the object; never null.
    virtual ISymbolFileDataBlocks* get_section_blocks() = 0;
    // Null when nothing matches.
    virtual ISymbolFileDataBlock* find_load_section_block_by_address(Debugger::Address load_address) = 0;
    virtual ISymbolFileDataBlock* find_load_section_block_by_name(const char* name) = 0;
    virtual ISymbolFileDataBlock* find_section_block_by_name(const char* name) = 0;
    // Null for a page without a text.
    virtual const char* get_memory_page_string_2(int page) = 0;
    virtual const char* get_memory_page_string_1(int page) = 0;
    virtual bool get_target_endian() = 0;
    // The target machine number; 0xFFFFFFFF when unknown.
    virtual std::uint32_t get_target_id() = 0;
    // The server that read the file (owned by the object; never null): its
    // error code tells why a read failed.
    virtual ofs::Cobject_file_server* get_object_file_server() = 0;
    virtual ISymbolPackage* get_symbol_package() = 0;
    // When the caller holds the only reference (or none), later opens of the
    // file make a new object; answers whether that was so. The object itself
    // stays valid.
    virtual bool evict_from_cache() = 0;
};

}  // namespace ofs_external
