// The name index over one record source: every record not filtered out, by
// the bytes of its name. Built on the first query after the manager marks
// it stale.
#pragma once

#include "symdb/name_order.h"

#include <cstdint>
#include <memory>

namespace ofs {

class Cofs_record_source;

class Cofs_name_index {
public:
    static constexpr std::uint32_t k_none = 0xFFFFFFFFu;

    explicit Cofs_name_index(const Cofs_record_source& records) : records(records) {}
    Cofs_name_index(const Cofs_name_index&) = delete;
    Cofs_name_index& operator=(const Cofs_name_index&) = delete;

    void build();
    bool is_stale() const { return stale; }
    // The entries stay until the next build.
    void mark_stale() { stale = true; }
    // Drops the entries and marks the index stale.
    void release();

    // The queries below build the index first when it is stale.
    std::uint32_t size();
    // The global symbol index, or the name, of the entry at the position;
    // k_none or null past the end.
    std::uint32_t symbol_index_at(std::uint32_t position);
    const char* name_at(std::uint32_t position);
    // The position of the first entry named exactly name (null reads as the
    // empty name); k_none when none is.
    std::uint32_t find(const char* name);
    // The global symbol index of the symbol of that name whose first address
    // is the address; k_none when none is, or for an empty name.
    std::uint32_t find_at_address(const char* name, std::uint64_t address);

private:
    const Cofs_record_source& records;
    // The entries as two arrays, names[i] and its global symbol index
    // indexes[i]: 12 bytes an entry, where a record of both would be 16.
    std::unique_ptr<const char*[]> names;
    std::unique_ptr<std::uint32_t[]> indexes;
    std::uint32_t count = 0;
    bool stale = true;
};

}  // namespace ofs
