// The category tables over one record source: the records not filtered out,
// split by kind (functions, category 1, category 2; functions once more by
// mangled name), each sorted case-insensitively. Built on the first query
// after the manager marks them stale; the file index they own is built with
// them.
#pragma once

#include "symdb/file_index.h"

#include <cstdint>
#include <vector>

namespace ofs {

class Cofs_record_source;
struct Cofs_symbol_record;

class Cofs_symbol_categories {
public:
    static constexpr std::uint32_t k_none = 0xFFFFFFFFu;
    // The categories by the numbers the file info's queries use.
    enum Category : std::uint32_t { FUNCTIONS = 0, CATEGORY_1 = 1, CATEGORY_2 = 2 };

    explicit Cofs_symbol_categories(Cofs_record_source& records) : records(records), files(records, *this) {}
    Cofs_symbol_categories(const Cofs_symbol_categories&) = delete;
    Cofs_symbol_categories& operator=(const Cofs_symbol_categories&) = delete;

    void build();
    bool is_stale() const { return stale; }
    // The tables stay as they are until the next build.
    void mark_stale() { stale = true; }
    // Empties the tables and the file index (they hold record pointers that
    // are about to go) and marks them stale.
    void release();
    // The file index these tables rebuild; its queries build them first.
    Cofs_file_index& file_index() { return files; }

    // The queries below build the tables first when they are stale. A
    // category number other than 0, 1 or 2 names an empty table.
    std::uint32_t size(std::uint32_t category);
    // Null or 0 outside the table.
    const Cofs_symbol_record* record_at(std::uint32_t category, std::int64_t i);
    std::uint64_t handle_at(std::uint32_t category, std::int64_t i);
    // The position of the first symbol named exactly name (and, when given,
    // of exactly that mangled name), its handle in handle; k_none when none
    // is, or for an empty name.
    std::uint32_t find(std::uint32_t category, const char* name, const char* mangled_name, std::uint64_t& handle);
    // The handle of a function of exactly that mangled name; 0 when none.
    std::uint64_t find_by_mangled_name(const char* name);
    std::uint32_t num_flagged();

    // These read the tables as last built: the host builds them first.
    // The i-th flagged function in function order; 0 when none.
    std::uint64_t flagged(int i);
    // The range of a category whose names start with the prefix, ignoring
    // case; first and count stay as they are for an unknown category.
    void prefix_range(std::uint32_t category, const char* prefix, std::uint32_t& first, std::uint32_t& count) const;
    // The names of count entries from first; past the end reads as "".
    void names(std::uint32_t category, std::uint32_t first, std::uint32_t count, const char** out) const;

private:
    const Cofs_record_table* table(std::uint32_t category) const;
    void clear_tables();

    const Cofs_record_source& records;
    // Built with the tables, from the functions in record order.
    Cofs_file_index files;
    Cofs_record_table functions;
    Cofs_record_table functions_by_mangled_name;
    Cofs_record_table category_1;
    Cofs_record_table category_2;
    std::uint32_t flagged_count = 0;
    // Where the last flagged walk stopped, so that asking for the functions
    // in order costs one pass.
    std::uint32_t flagged_cursor_position = k_none;
    std::int32_t flagged_cursor_ordinal = -1;
    bool stale = true;
};

}  // namespace ofs
