// The file index over one record source: the functions of each source file,
// the files ordered by base name. The category tables own it and build it,
// from the functions in record order.
#pragma once

#include <ofs/common_types.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/bulk_memory.h"

namespace ofs {

class Cofs_file_range_listener;
class Cofs_section_info;
class Cofs_record_source;
class Cofs_symbol_categories;
struct Cofs_symbol_record;

// A table of records, in bulk memory: the category tables and what is built
// from them.
using Cofs_record_table = ofs_platform::bulk_vector<Cofs_symbol_record*>;

// Orders file keys by the identity of their texts (file, then directory), a
// null text counting as one fixed empty text; the other fields take no part.
struct Cofs_file_key_less {
    bool operator()(const Cofs_file_key& a, const Cofs_file_key& b) const;
};

class Cofs_file_index {
public:
    // The reader may write a function record's file-table value while it
    // answers, so the records are not read-only here.
    Cofs_file_index(Cofs_record_source& records, Cofs_symbol_categories& tables) : records(records), tables(tables) {}
    Cofs_file_index(const Cofs_file_index&) = delete;
    Cofs_file_index& operator=(const Cofs_file_index&) = delete;

    // From the category tables' build.
    void rebuild(const Cofs_record_table& functions);
    void release();

    // The queries below build the category tables first when they are stale.
    std::uint32_t size();
    // File i in base-name order and its function handles; null outside.
    const Cofs_file_key* file_at(std::int64_t i);
    const std::vector<std::uint64_t>* functions_of(std::int64_t i);
    // The position of the file of exactly these texts; -1 when none.
    int find(const Cofs_string& file, const Cofs_string& directory);
    // Reports every line range of file i's functions to the listener; a
    // function the reader no longer describes, or that has no range, leaves
    // the file for good. Addresses follow moved sections. False for no such
    // file.
    bool enumerate_ranges(std::int32_t i, Cofs_file_range_listener& listener);

    // These read the index as last built: the host builds it first.
    // [first, end) of the files whose base names start with the path's base
    // name, ignoring case.
    void find_range(const char* path, std::uint32_t& first, std::uint32_t& end) const;
    void prefix_range(const char* prefix, std::uint32_t& first, std::uint32_t& count) const;
    // kind 3 base names, 4 file texts, 5 directories; past the end reads "".
    void names(std::uint32_t kind, std::uint32_t first, std::uint32_t count, const char** out) const;

private:
    using Files = std::map<Cofs_file_key, std::vector<std::uint64_t>, Cofs_file_key_less>;
    void add(const Cofs_file_key& key, std::uint64_t handle);
    void add_all(const std::vector<Cofs_file_key>& keys, std::uint64_t handle);
    Files::value_type* entry(std::int64_t i);

    Cofs_record_source& records;
    // The owner, whose build rebuilds this index.
    Cofs_symbol_categories& tables;
    Files files;
    std::vector<Files::value_type*> by_base_name;
};

}  // namespace ofs
