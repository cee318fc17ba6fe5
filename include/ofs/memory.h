#pragma once

#include <ofs/export.h>

#include <cstddef>

namespace ofs {

class Cobject_file_server;

// Classes whose objects live in a server's arena take these operators. The
// memory goes with the server; delete does nothing. Pieces are 4-byte
// aligned, so such classes must not hold fields that need more alignment
// (copy 8-byte values in and out instead).
class OFS_API ofs_memory {
public:
    ofs_memory() = default;
    ofs_memory(const ofs_memory&) = default;
    ofs_memory(ofs_memory&&) = default;
    ofs_memory& operator=(const ofs_memory&) { return *this; }
    ofs_memory& operator=(ofs_memory&&) { return *this; }

    static void* operator new(std::size_t size, Cobject_file_server* server);
    static void operator delete(void* piece);
    static void operator delete(void* piece, Cobject_file_server* server);
};

}  // namespace ofs
