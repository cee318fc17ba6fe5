// An object file (or archive member) opened through GetOFSObjectFile or
// GetReservedOFSObjectFile: its sections as data blocks, its memory-page
// texts, its target, the server that read it and its subprograms.
//
// Threads: a host may share one object between any of its threads, opened
// by each of them with GetOFSObjectFile or handed from one to another.
// - Every operation of the object, of its data blocks and block lists, of
//   its symbol package and of its subprograms may be called from several
//   threads at once: the calls that reach the file's data run one at a time
//   on each object (one lock per object; different objects do not wait for
//   each other), so two threads asking for the first time build the file's
//   tables once. A thread may call the interface again on the same object
//   from a callback of that object (a reader's or logger's), but must not
//   wait there for another thread that uses the object.
// - What an operation answers (a block, a text) stays valid as long as the
//   object does, whichever thread asked; a subprogram as long as both it and
//   the object do; the bytes of a block until some thread calls release_data
//   on it, so threads that read them agree among themselves when to let
//   them go.
// - References may be taken and given back on any thread (the count is
//   atomic). A thread that opened a cached object through GetOFSObjectFile
//   may take its first reference after the call returns without fear: until
//   it takes one, gives one back or ends, no other thread's release deletes
//   the object, and evict_from_cache on another thread counts it as a
//   holder. So the thread that opened an object should take its first
//   reference itself, before it ends, unless another thread already holds
//   one for it.
// - get_object_file_server answers the server itself: calls made on it, and
//   on what it hands out (file info, symbols, types), are not serialised. A
//   host that makes them while other threads use the same object must keep
//   those threads off the object meanwhile.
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
    // file make a new object; answers whether that was so. Another thread
    // that opened the object and has not yet taken its reference counts as a
    // holder. The object itself stays valid.
    virtual bool evict_from_cache() = 0;
};

}  // namespace ofs_external
