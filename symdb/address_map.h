// The function segments beside the address map: every address some function
// covers, mapped to the address-map position + 1 of the innermost such
// function. Kept as one sorted vector of disjoint half-open segments so that
// a look-up is a single binary search over contiguous memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bulk_memory.h"

namespace ofs {

class Cofs_section_info;
class Cofs_record_source;
struct Cofs_symbol_record;

// Labels that only mark code, never a symbol of their own: the address map
// and the category tables leave them out.
bool is_code_marker(const char* name);

// One entry of the address map, 16 bytes: its start and its record's global
// symbol index, with what the queries and the function segments ask of it
// in the bits beside. The record, its handle and its section are read
// through the index.
struct Cofs_address_entry {
    // The bits: the priority class in the low two, then whether the record
    // is a function and whether the entry's end lies below its start (an
    // inverted extent, which orders before an entry of zero extent at the
    // same start and class).
    static constexpr std::uint32_t k_class_mask = 0x3;
    static constexpr std::uint32_t k_function = 0x4;
    static constexpr std::uint32_t k_ends_before_start = 0x8;

    std::uint64_t start;
    std::uint32_t index;  // global symbol index
    std::uint32_t bits;

    std::uint32_t priority_class() const { return bits & k_class_mask; }
    bool is_function() const { return (bits & k_function) != 0; }
    bool ends_before_start() const { return (bits & k_ends_before_start) != 0; }
};
static_assert(sizeof(Cofs_address_entry) == 16, "an address entry is two words");

// The entry of a record's range [start, end) of that priority class (0, 1
// or 2); function: the record is a function.
Cofs_address_entry make_address_entry(std::uint64_t start, std::uint64_t end, std::uint32_t index,
                                      std::uint32_t priority_class, bool function);

class Cofs_function_segments {
public:
    // 24 bytes. A segment ends where its span says, or, for a span too long
    // for the field, where the next segment starts (up to the top of the
    // address space for the last one); the segment after such a long one is
    // there to end it, a stretch of value 0. The function's handle and, in
    // the top bit of the span field, whether it is known to have no nested
    // functions (see Cofs_address_map) ride along, so that a look-up of such
    // a function reads nothing but the segments.
    struct Segment {
        std::uint64_t lo;
        std::uint64_t handle;
        std::uint32_t value;  // 0: a stretch no function covers
        std::uint32_t span;

        bool without_nested() const { return (span & k_without_nested) != 0; }
    };
    static constexpr std::uint32_t k_without_nested = 0x80000000u;
    // Spans from this up are kept as "up to the next segment".
    static constexpr std::uint32_t k_to_next = 0x7FFFFFFFu;

    // Segments must come in increasing, non-overlapping order; one that
    // touches the previous segment with the same value extends it. Value 0
    // stands for no function and is not kept.
    void append(std::uint64_t lo, std::uint64_t hi, std::uint32_t value, std::uint64_t handle = 0,
                bool without_nested = false);
    // The value of the segment holding the address, 0 when none does.
    std::uint32_t find(std::uint64_t address) const {
        const Segment* s = find_segment(address);
        return s != nullptr ? s->value : 0;
    }
    // The segment holding the address, null when none does.
    const Segment* find_segment(std::uint64_t address) const;
    // The end (exclusive) of segment i.
    std::uint64_t hi_of(std::size_t i) const {
        const Segment& s = m_segments[i];
        const std::uint32_t span = s.span & k_to_next;
        if (span != k_to_next) return s.lo + span;
        return i + 1 < m_segments.size() ? m_segments[i + 1].lo : ~std::uint64_t(0);
    }

    void set_without_nested(std::size_t i, bool without) {
        std::uint32_t& span = m_segments[i].span;
        span = without ? span | k_without_nested : span & ~k_without_nested;
    }
    // The position of the first segment whose lo is not below the address.
    std::size_t first_at_or_above(std::uint64_t address) const;
    std::size_t index_of(const Segment* s) const { return static_cast<std::size_t>(s - m_segments.data()); }

    void clear() { m_segments.clear(); }
    bool empty() const { return m_segments.empty(); }
    // The segments kept, the stretches that end long ones included.
    std::size_t size() const { return m_segments.size(); }
    Segment operator[](std::size_t i) const { return m_segments[i]; }
    void reserve(std::size_t n) { m_segments.reserve(n); }
    // Gives back spare room only when there is a fair amount of it (a
    // shrink copies every segment).
    void shrink_to_fit() {
        if (m_segments.capacity() - m_segments.size() > m_segments.size() / 8) m_segments.shrink_to_fit();
    }

private:
    // Sets the end of the last segment (a function's).
    void end_last_at(std::uint64_t hi);

    // One array: the binary search and the final bounds check touch the
    // same entries, as a plain sorted vector of ranges would.
    ofs_platform::bulk_vector<Segment> m_segments;
};
static_assert(sizeof(Cofs_function_segments::Segment) == 24, "a segment is three words");

// What a look-up by address finds: the position of the innermost function's
// entry, its handle, and whether the function is known to have no nested
// functions. Position k_none (handle 0) when no function covers the address.
struct Cofs_function_hit {
    std::uint32_t position = 0xFFFFFFFFu;
    std::uint64_t handle = 0;
    bool without_nested = false;
    bool found() const { return position != 0xFFFFFFFFu; }
};

// The address map over one record source: one entry per record (and per
// extra range of a second-bundle record) sorted by start, then priority
// class, then end, and the function segments beside it. It is built on the
// first query after the manager marks it stale; its entries name records by
// their global index, so every change to the records marks it stale.
class Cofs_address_map {
public:
    static constexpr std::uint32_t k_none = 0xFFFFFFFFu;

    explicit Cofs_address_map(const Cofs_record_source& records) : records(records) {}
    Cofs_address_map(const Cofs_address_map&) = delete;
    Cofs_address_map& operator=(const Cofs_address_map&) = delete;

    // Builds when stale. Every query builds with unique true; only the
    // duplicate removal builds with unique false, and then reads the map as
    // built through size() and entry().
    void build(bool unique);
    bool is_stale() const { return stale; }
    void mark_stale() { stale = true; }
    // Drops the entries and segments (they name the records about to
    // change) and marks the map stale.
    void release();

    // The queries below build the map first when it is stale.
    std::uint32_t size();
    // Null past the end.
    const Cofs_address_entry* entry(std::uint32_t position);
    Cofs_symbol_record* record_at(std::uint64_t position);
    // The section of the entry's record, null when none.
    Cofs_section_info* section_at(std::uint32_t position);
    // The first position whose entry does not order before an entry of zero
    // extent at the address.
    std::uint32_t lower_bound(std::uint64_t address);
    // The innermost function covering the address.
    Cofs_function_hit find_function(std::uint64_t address);
    // The same for the exported pair of look-ups: the position, which the
    // next handle_at of that position answers from what it found.
    std::uint32_t find_function_position(std::uint64_t address);
    // The handle at a position of the map; 0 past the end.
    std::uint64_t handle_at(std::uint32_t position);

    // The one place that knows which functions have no nested functions:
    // the segments, each for the function it is given to. The symbol
    // manager says when it learns it from a function's complete information
    // and when that information is written since; every build starts
    // knowing nothing. The segment of the address is marked when it is
    // still given to the handle.
    void remember_without_nested(std::uint64_t address, std::uint64_t handle);
    bool knows_any_without_nested() const { return without_nested_count != 0 && !stale; }
    // Every segment of the handle's function forgets it. Free while nothing
    // is marked (every write during a read).
    void forget_without_nested(std::uint64_t handle) {
        if (without_nested_count != 0 && !stale) forget_marks_of(handle);
    }

private:
    std::size_t order_entries(ofs_platform::bulk_vector<Cofs_address_entry>& found,
                              ofs_platform::bulk_vector<std::uint64_t>& ends,
                              ofs_platform::bulk_vector<std::uint64_t>& handles, bool sorted,
                              std::uint64_t lowest_start, std::uint64_t highest_start, bool unique);
    void build_function_segments(const ofs_platform::bulk_vector<std::uint64_t>& ends,
                                 const ofs_platform::bulk_vector<std::uint64_t>& handles, std::size_t functions);
    // The handle of the record at a position of the map; 0 past the end.
    std::uint64_t handle_of_position(std::uint32_t position) const;

    void forget_marks_of(std::uint64_t handle);
    // Clears the mark of the handle's segments whose lo lies in [lo, hi).
    void forget_in(std::uint64_t handle, std::uint64_t lo, std::uint64_t hi);

    const Cofs_record_source& records;
    ofs_platform::bulk_vector<Cofs_address_entry> entries;
    Cofs_function_segments segments;
    // How many segments are marked without nested functions: none, and a
    // write to any function's information costs nothing here.
    std::uint32_t without_nested_count = 0;
    // The last find_function_position answer and its handle, so that the
    // handle_at that follows reads no entry; valid until the next build or
    // release.
    std::uint32_t remembered_position = k_none;
    std::uint64_t remembered_handle = 0;
    bool stale = true;
};

}  // namespace ofs
