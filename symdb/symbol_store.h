// The compact, always-present part of every committed symbol, and the
// chunked store that holds those records for the symbol manager.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "symdb/handle_index.h"

#include <ofs/contract_numbers.h>

#include <boost/shared_ptr.hpp>

namespace ofs {

// One committed symbol. A free slot (a removed record) has every field 0
// except start and end, which both hold the position of the next free slot
// of its chunk (Cofs_symbol_bundle::chunk_size when it is the last); the link
// is read as the low 32 bits.
struct Cofs_symbol_record {
    std::uint64_t start = 0;
    std::uint64_t end = 0;     // == start, or all ones: no extent
    std::uint64_t handle = 0;  // the ofs_sym; 0 marks a free slot
    const char* name = nullptr;
    const char* mangled_name = nullptr;
    std::uint32_t section_number = 0;  // 1-based
    std::uint32_t flags = 0;           // Cofs_symbol_record_flags
};

// The commit turns the symbol classes of ofs/contract_numbers.h (object,
// function, class 5 and its subclass 3) into record flags; what else a class
// means is the reader's.
constexpr std::uint64_t k_void_type_id = 16;
constexpr std::uint32_t k_no_section_number = 0xFFFFFFFFu;

// Bits of Cofs_symbol_record::flags, set by the commit.
enum Cofs_symbol_record_flags : std::uint32_t {
    SYMREC_CLASS5_SUBCLASS3 = 0x1,
    SYMREC_FUNCTION = 0x2,   // class 4
    SYMREC_VOID_TYPE = 0x4,  // type id 16
    SYMREC_CLASS5 = 0x8,
    SYMREC_CLASS5_NO_SECTION = 0x10,  // class 5, section number all ones
    SYMREC_CLASS1 = 0x20,
    SYMREC_PRIORITY = 0x40,  // function whose information has priority_mark
    SYMREC_COUNTED = 0x80,
    SYMREC_FLAG_C = 0x100,  // left out of the address map
};

// Records in chunks of chunk_size; records never move while symbols are
// added, so pointers into the store stay valid until the next rebuild.
// Positions count the used slots of the chunks in order.
class Cofs_symbol_bundle {
public:
    static constexpr std::uint64_t chunk_size = 1365;

    // Frees a chunk's storage, which holds records only below high_water.
    struct Storage_free {
        void operator()(Cofs_symbol_record* records) const;
    };

    // One chunk: a single bulk piece with room for chunk_size records. A
    // slot becomes a record when it is first written (at high_water), so a
    // new chunk costs no pass over its memory.
    class Bundle {
    public:
        Bundle();
        virtual ~Bundle();
        Bundle(const Bundle&) = delete;
        Bundle& operator=(const Bundle&) = delete;

        std::uint64_t live() const { return high_water - free_count; }
        bool full() const { return live() == chunk_size; }

        std::unique_ptr<Cofs_symbol_record[], Storage_free> records;
        std::uint64_t free_head;   // chunk_size: no free slot
        std::uint64_t free_count;  // free slots below high_water
        std::uint64_t high_water;  // slots used from the start of records
    };

    Cofs_symbol_bundle();
    virtual ~Cofs_symbol_bundle();
    Cofs_symbol_bundle(const Cofs_symbol_bundle&) = delete;
    Cofs_symbol_bundle& operator=(const Cofs_symbol_bundle&) = delete;

    // Appends a copy to the last chunk (a new one when it is full); does not
    // touch the handle index.
    void add_record(const Cofs_symbol_record& record);

    // The chunk holding a position, with the position turned into the slot
    // within it; null (position unchanged) when it lies beyond every chunk.
    // The chunk's place in the list goes to *chunk_index when given.
    Bundle* find_chunk(std::uint64_t& position, std::size_t* chunk_index = nullptr) const;

    // Null when position >= count; a free slot is answered as such until the
    // next rebuild.
    Cofs_symbol_record* record_at(std::uint64_t position) const;

    // Through the handle index, which only rebuild_index fills.
    Cofs_symbol_record* find_record(std::uint64_t handle) const;

    // Frees the slot and returns the handle it held. A position that names
    // no live record changes nothing and answers 0, so that a repeated
    // removal cannot corrupt the free list.
    std::uint64_t remove_record(std::uint64_t position);

    // Compacts the chunks, closes every hole and re-keys the handle index.
    // Every record pointer handed out before is stale afterwards.
    void rebuild_index();

    // One compaction step of rebuild_index; scan is the chunk where the
    // search for a chunk with room starts, carried over between steps.
    void compact_chunks(std::size_t& scan);

    // Visits the slots at positions 0 to limit - 1 (fewer when the chunks
    // end first) in position order, as record_at answers them, walking the
    // chunks rather than looking each position up.
    template <class Visit>
    void for_each_slot(std::uint64_t limit, Visit visit) const {
        std::uint64_t position = 0;
        for (std::size_t c = 0; c < chunks.size() && position < limit; ++c) {
            const Bundle& chunk = *chunks[c];
            const std::uint64_t used = std::min<std::uint64_t>(chunk.high_water, limit - position);
            for (std::uint64_t slot = 0; slot < used; ++slot) visit(chunk.records[slot]);
            position += chunk.high_water;
        }
    }

    std::uint64_t get_count() const { return count; }
    std::size_t get_num_chunks() const { return chunks.size(); }
    const Bundle& get_chunk(std::size_t i) const { return *chunks[i]; }
    std::size_t get_handle_index_size() const { return handle_index.size(); }

private:
    void close_holes(Bundle& chunk);
    void recompute_positions();

    std::uint64_t count;  // raised by add, recomputed by rebuild, not lowered by remove
    // Only this vector holds the chunks. Held by value or by unique_ptr, the
    // chunks measured a fifth slower to commit into (the allocator trims and
    // grows the heap's top more often without the small count block that
    // follows each chunk), so the layout stays as measured.
    std::vector<boost::shared_ptr<Bundle>> chunks;
    Cofs_handle_index handle_index;

    // Position look-up without walking the chunks: chunk_starts[i] is the
    // first position of chunk i. While every chunk but the last is filled to
    // chunk_size (always, outside a rebuild that left short chunks), the
    // chunk is position / chunk_size; otherwise a binary search.
    std::vector<std::uint64_t> chunk_starts;
    bool uniform_chunks;
};

// Inline: the address map reads a record through its index for every
// function it gives a segment.
inline Cofs_symbol_bundle::Bundle* Cofs_symbol_bundle::find_chunk(std::uint64_t& position,
                                                                  std::size_t* chunk_index) const {
    if (chunks.empty()) return nullptr;
    std::size_t index;
    if (uniform_chunks) {
        std::uint64_t i = position / chunk_size;
        if (i >= chunks.size()) return nullptr;
        index = static_cast<std::size_t>(i);
    } else {
        // The last chunk whose first position is not above the position;
        // chunks without slots share their start with the next one, so the
        // search passes over them as the walk would.
        auto it = std::upper_bound(chunk_starts.begin(), chunk_starts.end(), position);
        if (it == chunk_starts.begin()) return nullptr;
        index = static_cast<std::size_t>(it - chunk_starts.begin()) - 1;
    }
    std::uint64_t slot = position - chunk_starts[index];
    if (slot >= chunks[index]->high_water) return nullptr;
    position = slot;
    if (chunk_index) *chunk_index = index;
    return chunks[index].get();
}

inline Cofs_symbol_record* Cofs_symbol_bundle::record_at(std::uint64_t position) const {
    if (position >= count) return nullptr;
    Bundle* chunk = find_chunk(position);
    return chunk ? &chunk->records[position] : nullptr;
}

}  // namespace ofs
