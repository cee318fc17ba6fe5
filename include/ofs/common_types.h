// Small records that cross the boundary between the server and reader
// plug-ins. Their layouts are part of the binary contract.
#pragma once

#include <ofs/export.h>
#include <ofs/string_pool.h>

#include <debugger/address.h>

#include <cstdint>

namespace ofs {

// Base of the objects a reader plug-in hands over with saved registers and
// function ranges; the database deletes them through this destructor.
class OFS_API Cofs_owned_object {
public:
    virtual ~Cofs_owned_object();
};

// A source file as a pair of pooled texts. Keys are equal when they name the
// same texts; the other fields are bookkeeping.
struct Cofs_file_key {
    Cofs_string file;
    Cofs_string directory;
    std::uint16_t base_name_offset = 0xFFFF;  // 0xFFFF: not yet computed
    std::uint8_t unset = 0;
    std::uint8_t listed = 0;
};

// An address range [low, high).
struct Cofs_address_range {
    std::uint64_t low;
    std::uint64_t high;
};

// A function's frame block as the reader plug-in fills it; its words are the
// plug-in's and are only copied by the server.
struct Cofs_frame_record {
    std::uint64_t q0, q1, q2, q3, q4, q5;
    std::uint32_t d0, d1;
    std::uint64_t q6, q7, q8;
    std::uint32_t d2, d3;
};

// Refills a function's frame block for an address: callback(context, address).
typedef bool (*Cofs_frame_block_callback)(void* context, Debugger::Address address);

}  // namespace ofs
