/*
 * Stores symbol records in fixed-size chunks: adding fills the last chunk, and removing only links
 * the slot into its chunk's free list. Neither touches the handle index, so rebuild_index has to
 * run before added records can be found by handle and before removed slots disappear. It merges
 * sparse chunks, closes the remaining holes, then re-keys the index and recomputes the positions.
 * The records it moves change both address and position.
 */
#include "symdb/symbol_store.h"

#include <algorithm>
#include <new>
#include <type_traits>

#include "platform/bulk_memory.h"
#include "platform/log.h"

namespace ofs {

namespace {

constexpr std::uint64_t kNoSlot = Cofs_symbol_bundle::chunk_size;

std::uint64_t free_link(const Cofs_symbol_record& slot) { return static_cast<std::uint32_t>(slot.start); }

// Resetting the whole record zeroes handle, which is what is_free_slot tests; the link is written
// after that, or the reset would wipe it.
void make_free_slot(Cofs_symbol_record& slot, std::uint64_t next) {
    slot = Cofs_symbol_record();
    slot.start = next;
    slot.end = next;
}

bool is_free_slot(const Cofs_symbol_record& slot) { return slot.handle == 0; }

// Unlinks and returns the first listed free slot below high_water, dropping
// links at or above it (slots popped off the top stay linked until then);
// kNoSlot when the list holds none.
std::uint64_t take_free_slot(Cofs_symbol_bundle::Bundle& chunk) {
    while (chunk.free_head < kNoSlot && chunk.free_head >= chunk.high_water)
        chunk.free_head = free_link(chunk.records[chunk.free_head]);
    if (chunk.free_head >= kNoSlot) {
        chunk.free_head = kNoSlot;
        return kNoSlot;
    }
    std::uint64_t slot = chunk.free_head;
    chunk.free_head = free_link(chunk.records[slot]);
    return slot;
}

}  // namespace

void Cofs_symbol_bundle::Storage_free::operator()(Cofs_symbol_record* records) const {
    ofs_platform::give_back_bulk_piece(records);
}

Cofs_symbol_bundle::Bundle::Bundle()
    : records(static_cast<Cofs_symbol_record*>(ofs_platform::take_bulk_piece())), free_head(kNoSlot), free_count(0),
      high_water(0) {
    static_assert(chunk_size * sizeof(Cofs_symbol_record) <= ofs_platform::k_bulk_piece_bytes,
                  "a chunk's records fit one bulk piece");
    static_assert(std::is_trivially_destructible<Cofs_symbol_record>::value,
                  "chunk storage is freed without destroying its records");
}

Cofs_symbol_bundle::Bundle::~Bundle() = default;

Cofs_symbol_bundle::Cofs_symbol_bundle() : count(0), uniform_chunks(true) {}

Cofs_symbol_bundle::~Cofs_symbol_bundle() {
    // The index points at records inside the chunks, so it is emptied first.
    handle_index.clear();
    chunks.clear();
}

void Cofs_symbol_bundle::add_record(const Cofs_symbol_record& record) {
    if (chunks.empty() || chunks.back()->high_water >= chunk_size) {
        // The previous last chunk, if any, is filled to chunk_size, so adding
        // never breaks the uniform layout.
        std::uint64_t start = chunk_starts.empty() ? 0 : chunk_starts.back() + chunks.back()->high_water;
        chunks.push_back(boost::shared_ptr<Bundle>(new Bundle()));
        chunk_starts.push_back(start);
    }
    Bundle& last = *chunks.back();
    // The slot may be raw memory, so the record is constructed there, not assigned.
    new (&last.records[last.high_water]) Cofs_symbol_record(record);
    ++last.high_water;
    ++count;
}

Cofs_symbol_record* Cofs_symbol_bundle::find_record(std::uint64_t handle) const { return handle_index.find(handle); }

std::uint64_t Cofs_symbol_bundle::remove_record(std::uint64_t position) {
    Bundle* chunk = find_chunk(position);
    // find_chunk turns position into the slot within the chunk: in a uniform store 1370 becomes
    // slot 5 of chunk 1.
    if (!chunk || is_free_slot(chunk->records[position])) return 0;
    Cofs_symbol_record& slot = chunk->records[position];
    std::uint64_t handle = slot.handle;
    make_free_slot(slot, chunk->free_head);
    chunk->free_head = position;
    ++chunk->free_count;
    return handle;
}

// Empties the chunk with the fewest live records into chunks with room and erases it. Needs more
// chunks than the records fill, which guarantees that room. With live counts 1365, 1000, 200 and
// 100, the first step moves the 100 into the second chunk and the next step the 200, leaving 1365
// and 1300. Chunks before scan are full and give up no records, so later steps need not look at
// them again.
void Cofs_symbol_bundle::compact_chunks(std::size_t& scan) {
    while (scan < chunks.size() && chunks[scan]->full()) ++scan;
    if (scan >= chunks.size()) return;
    const std::size_t first = scan;
    if (first + 1 == chunks.size()) {
        // Only reached with more chunks than the records fill, all earlier
        // ones full: this last one holds nothing.
        if (chunks[first]->live() != 0) {
            OFS_LOG(nullptr, 1, "Internal error: compacting a symbol chunk that holds %llu records",
                    static_cast<unsigned long long>(chunks[first]->live()));
            return;
        }
        chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(first));
        return;
    }

    std::size_t victim = first + 1;
    for (std::size_t i = first + 2; i < chunks.size(); ++i)
        if (chunks[i]->live() < chunks[victim]->live()) victim = i;

    Bundle& v = *chunks[victim];
    std::size_t target = first;
    while (v.high_water > v.free_count) {
        Cofs_symbol_record& top = v.records[v.high_water - 1];
        if (is_free_slot(top)) {
            --v.free_count;
            --v.high_water;
            continue;
        }
        while (target < chunks.size() && (target == victim || chunks[target]->full())) ++target;
        if (target >= chunks.size()) {
            // Cannot happen while there are more chunks than the records fill;
            // keep the victim rather than lose records.
            OFS_LOG(nullptr, 1, "Internal error: no room while compacting symbol chunks");
            return;
        }
        Bundle& t = *chunks[target];
        std::uint64_t slot;
        // Holes are used before fresh slots, so a target grows only when it has none left.
        if (t.free_count > 0) {
            slot = take_free_slot(t);
            if (slot == kNoSlot) {
                OFS_LOG(nullptr, 1, "Internal error: symbol chunk free list shorter than its count");
                t.free_count = 0;
                continue;  // the target's fullness is read again
            }
            --t.free_count;
            t.records[slot] = top;
        } else {
            slot = t.high_water++;
            new (&t.records[slot]) Cofs_symbol_record(top);
        }
        top = Cofs_symbol_record();
        --v.high_water;
    }
    chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(victim));
}

// Moves records from the top into the holes until the used slots are all live. With A, free, C,
// free, the last slot is dropped and C goes to slot 1, so high_water falls from 4 to 2.
void Cofs_symbol_bundle::close_holes(Bundle& chunk) {
    while (chunk.free_count > 0 && chunk.high_water > 0) {
        Cofs_symbol_record& top = chunk.records[chunk.high_water - 1];
        if (is_free_slot(top)) {
            --chunk.free_count;
            --chunk.high_water;
            continue;
        }
        std::uint64_t slot = take_free_slot(chunk);
        if (slot == kNoSlot) {
            OFS_LOG(nullptr, 1, "Internal error: symbol chunk free list shorter than its count");
            chunk.free_count = 0;
            return;
        }
        chunk.records[slot] = top;
        top = Cofs_symbol_record();
        --chunk.free_count;
        --chunk.high_water;
    }
}

// Used counts of 1365, 1000 and 300 give the starts 0, 1365 and 2365 and clear uniform_chunks,
// because find_chunk could not divide there. A short last chunk does no harm, as no chunk starts
// after it.
void Cofs_symbol_bundle::recompute_positions() {
    chunk_starts.clear();
    uniform_chunks = true;
    std::uint64_t start = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        chunk_starts.push_back(start);
        start += chunks[i]->high_water;
        if (i + 1 < chunks.size() && chunks[i]->high_water != chunk_size) uniform_chunks = false;
    }
}

void Cofs_symbol_bundle::rebuild_index() {
    count = 0;
    for (const auto& chunk : chunks) count += chunk->live();
    // Rounded up: 1366 records need two chunks. An empty store needs zero, so every chunk goes.
    const std::uint64_t needed = (count + chunk_size - 1) / chunk_size;

    std::size_t scan = 0;
    while (chunks.size() > needed) {
        std::size_t before = chunks.size();
        compact_chunks(scan);
        if (chunks.size() == before) break;  // logged by compact_chunks
    }

    for (auto& chunk : chunks) {
        close_holes(*chunk);
        // No holes remain, and the old links may name slots above high_water that add_record can
        // fill again.
        chunk->free_head = kNoSlot;
    }

    std::size_t records = 0;
    for (const auto& chunk : chunks) records += static_cast<std::size_t>(chunk->high_water);
    // Runs after the last move, since the index keeps record addresses. With the holes closed, no
    // visited slot has the free handle 0.
    handle_index.assign(records, [this, records](auto&& add) {
        for_each_slot(records, [&add](Cofs_symbol_record& r) { add(r.handle, &r); });
    });

    recompute_positions();
}

}  // namespace ofs
