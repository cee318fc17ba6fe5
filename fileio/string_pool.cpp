#include "fileio/string_pool.h"

#include "platform/bulk_memory.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstring>

namespace {

static_assert(COFSStringBlock::capacity <= ofs_platform::k_bulk_piece_bytes, "a block's bytes are one bulk piece");

using Slot = ofs::Cofs_string_hash_table::Narrow_slot;
using Wide_slot = ofs::Cofs_string_hash_table::Wide_slot;

// A fresh zeroed slot array of either width, and its return.
template <typename S>
S* new_slot_array(std::size_t slot_count) {
    return static_cast<S*>(ofs_platform::bulk_allocate_zeroed(slot_count * sizeof(S)));
}

template <typename S>
void free_slot_array(S* table, std::size_t slot_count) {
    ofs_platform::bulk_free(table, slot_count * sizeof(S));
}

// log2 of the largest slot array kept spare.
constexpr unsigned k_spare_table_bits = 16;
static_assert((std::size_t(1) << k_spare_table_bits) == ofs::Cofs_string_hash_table::max_spare_slots,
              "one spare slot array per power of two up to the largest kept");
// What a thread keeps of the pools it destroyed, for the next pools it
// makes: block arrays, and one slot array per table size. Freed when the
// thread ends; memory given back after that (a pool destroyed late in the
// thread's teardown) is freed at once.
struct spare_stock {
    char* blocks[COFSStringBlock::max_spare];
    std::size_t block_count = 0;
    Slot* tables[k_spare_table_bits + 1] = {};
    bool closed = false;

    ~spare_stock() {
        for (std::size_t i = 0; i < block_count; ++i) ofs_platform::give_back_bulk_piece(blocks[i]);
        for (std::size_t bits = 0; bits <= k_spare_table_bits; ++bits)
            free_slot_array(tables[bits], std::size_t(1) << bits);
        block_count = 0;
        closed = true;
    }
};

thread_local spare_stock spares;

char* take_block_array() {
    if (spares.block_count != 0) return spares.blocks[--spares.block_count];
    return static_cast<char*>(ofs_platform::take_bulk_piece());
}

void give_back_block_array(char* data) {
    if (data == nullptr) return;
    if (spares.closed || spares.block_count == COFSStringBlock::max_spare) {
        ofs_platform::give_back_bulk_piece(data);
        return;
    }
    spares.blocks[spares.block_count++] = data;
}

// log2 of a table size up to the largest kept spare (a power of two); one
// past the largest for any other size.
unsigned spare_index(std::size_t slot_count) {
    for (unsigned bits = 0; bits <= k_spare_table_bits; ++bits)
        if ((std::size_t(1) << bits) == slot_count) return bits;
    return k_spare_table_bits + 1;
}

// A zeroed array of slot_count slots (a table size).
Slot* take_slot_array(std::size_t slot_count) {
    const unsigned kind = spare_index(slot_count);
    if (kind <= k_spare_table_bits && spares.tables[kind] != nullptr) {
        Slot* table = spares.tables[kind];
        spares.tables[kind] = nullptr;
        std::memset(static_cast<void*>(table), 0, slot_count * sizeof(Slot));
        return table;
    }
    return new_slot_array<Slot>(slot_count);
}

void give_back_slot_array(Slot* table, std::size_t slot_count) {
    if (table == nullptr) return;
    const unsigned kind = spare_index(slot_count);
    if (spares.closed || kind > k_spare_table_bits || spares.tables[kind] != nullptr) {
        free_slot_array(table, slot_count);
        return;
    }
    spares.tables[kind] = table;
}

}  // namespace

COFSStringBlock::COFSStringBlock() : data(take_block_array()), used(0) {}

COFSStringBlock::~COFSStringBlock() { give_back_block_array(data); }

const char* COFSStringBlock::store(const char* text, std::uint64_t length) {
    char* copy = data + used;
    std::memcpy(copy, text, length);
    used += length;
    return copy;
}

COFSStringBuffer::~COFSStringBuffer() = default;

namespace ofs {

namespace {

// A fresh pool's table: room for 768 texts before it first grows.
const std::size_t k_first_slots = 1024;

std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t load32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Folds the 128-bit product of a and b: every bit of either reaches both
// halves of the result.
std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// The hash of a text of `length` bytes, sixteen bytes a step in two
// independent lanes; it reads only the text's own bytes (the last words
// overlap the ones before them).
inline std::uint32_t hash_of(const char* text, std::size_t length) {
    constexpr std::uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull, k2 = 0x8ebc6af09c88c6e3ull;
    std::uint64_t h = length ^ k0;
    if (length > 16) {
        std::uint64_t other = h;
        std::size_t at = 0;
        for (; at + 16 < length; at += 16) {
            h = mix(h ^ load64(text + at), k1);
            other = mix(other ^ load64(text + at + 8), k2);
        }
        h = mix(h ^ load64(text + length - 16), k1) ^ mix(other ^ load64(text + length - 8), k2);
    } else if (length > 8) {
        h = mix(h ^ load64(text), k1) ^ mix(h ^ load64(text + length - 8), k2);
    } else if (length >= 4) {
        h = mix(h ^ ((load32(text) << 32) | load32(text + length - 4)), k1);
    } else if (length != 0) {
        const std::uint64_t bytes = (std::uint64_t(static_cast<unsigned char>(text[0])) << 16) |
                                    (std::uint64_t(static_cast<unsigned char>(text[length / 2])) << 8) |
                                    static_cast<unsigned char>(text[length - 1]);
        h = mix(h ^ bytes, k1);
    }
    h = mix(h, k0);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// A table at most three quarters full keeps linear probing short.
bool over_load(std::size_t count, std::size_t slots) { return count * 4 >= slots * 3; }

// The smallest count that is over the load of a table of that many slots.
std::size_t grow_at(std::size_t slots) {
    std::size_t count = slots * 3 / 4;
    while (count > 0 && over_load(count - 1, slots)) --count;
    while (!over_load(count, slots)) ++count;
    return count;
}

// The table sizes: powers of two up to doubling_slots (16 MB by default:
// doubling rehashes least often, and a million texts take three rehashes
// past 2 MB instead of five, each of them a pass over a table that no longer
// fits the caches), then steps of one and a half and four thirds, which keep
// a very large table of n texts at n / 0.75 to n / 0.5 slots where doubling
// would give up to n / 0.375.
std::size_t next_size(std::size_t slots, std::size_t doubling_slots) {
    if (slots < doubling_slots) return slots * 2;
    return (slots & (slots - 1)) == 0 ? slots + slots / 2 : slots + slots / 3;
}

}  // namespace

Cofs_string_pool::Cofs_string_pool() = default;
Cofs_string_pool::Cofs_string_pool(const Cofs_string_pool&) = default;
Cofs_string_pool::Cofs_string_pool(Cofs_string_pool&&) noexcept = default;
Cofs_string_pool& Cofs_string_pool::operator=(const Cofs_string_pool&) = default;
Cofs_string_pool& Cofs_string_pool::operator=(Cofs_string_pool&&) noexcept = default;

Cofs_string_hash_table::Cofs_string_hash_table(std::size_t narrow_block_limit, std::size_t doubling_slots)
    : buffer(boost::make_shared<COFSStringBuffer>()),
      m_narrow_block_limit(std::min(narrow_block_limit, k_narrow_blocks)), m_doubling_slots(doubling_slots) {
    m_narrow = take_slot_array(k_first_slots);
    m_slot_count = k_first_slots;
    m_grow_at = grow_at(k_first_slots);
}

Cofs_string_hash_table::~Cofs_string_hash_table() {
    give_back_slot_array(m_narrow, m_slot_count);
    free_slot_array(m_wide, m_slot_count);
}

bool Cofs_string_hash_table::holds(std::uint64_t ref, const char* text, std::uint32_t length) const {
    const std::uint64_t offset = (ref & 0xFFFFu) - 1;
    // A stored text and its NUL lie inside their block, so a text that would
    // run past the block's end cannot be the one stored there (and reading
    // it would leave the block).
    if (offset + length >= COFSStringBlock::capacity) return false;
    const char* stored = text_of(ref);
    // The bytes agree first: then the stored text is at least as long, and
    // its byte at length is its own (the NUL when the lengths agree).
    return std::memcmp(stored, text, length) == 0 && stored[length] == '\0';
}

template <typename Slot>
inline Slot* Cofs_string_hash_table::probe(Slot* slots, const char* text, std::uint32_t length,
                                           std::uint32_t hash) const {
    for (std::size_t at = home_of(hash, m_slot_count);; at = at + 1 == m_slot_count ? 0 : at + 1) {
        Slot& slot = slots[at];
        if (slot.ref == 0) return &slot;
        if (slot.hash == hash && holds(slot.ref, text, length)) return &slot;
    }
}

namespace {

template <typename Slot>
void move_slots(const Slot* from, std::size_t from_count, Slot* to, std::size_t to_count) {
    for (std::size_t i = 0; i < from_count; ++i) {
        if (from[i].ref == 0) continue;
        std::size_t at = Cofs_string_hash_table::home_of(from[i].hash, to_count);
        while (to[at].ref != 0) at = at + 1 == to_count ? 0 : at + 1;
        to[at] = from[i];
    }
}

}  // namespace

void Cofs_string_hash_table::rehash(std::size_t slot_count) {
    if (m_wide != nullptr) {
        Wide_slot* slots = new_slot_array<Wide_slot>(slot_count);
        move_slots(m_wide, m_slot_count, slots, slot_count);
        free_slot_array(m_wide, m_slot_count);
        m_wide = slots;
    } else {
        Slot* slots = take_slot_array(slot_count);
        move_slots(m_narrow, m_slot_count, slots, slot_count);
        give_back_slot_array(m_narrow, m_slot_count);
        m_narrow = slots;
    }
    m_slot_count = slot_count;
    m_grow_at = grow_at(slot_count);
}

void Cofs_string_hash_table::widen() {
    const std::size_t slot_count = m_slot_count;
    Wide_slot* slots = new_slot_array<Wide_slot>(slot_count);
    for (std::size_t i = 0; i < slot_count; ++i) slots[i] = Wide_slot{m_narrow[i].ref, m_narrow[i].hash};
    give_back_slot_array(m_narrow, slot_count);
    m_narrow = nullptr;
    m_wide = slots;
}

void Cofs_string_hash_table::reserve(std::size_t count) {
    std::size_t slots = m_slot_count;
    while (over_load(count, slots)) slots = next_size(slots, m_doubling_slots);
    if (slots != m_slot_count) rehash(slots);
}

void Cofs_string_hash_table::start_block() {
    auto& blocks = buffer->blocks;
    // References of a block past the narrow limit need the wide slots.
    if (m_narrow != nullptr && blocks.size() >= m_narrow_block_limit) widen();
    std::unique_ptr<COFSStringBlock> block(new COFSStringBlock());
    blocks.reserve(blocks.size() + 1);
    m_bases.reserve(blocks.size() + 1);
    m_bases.push_back(block->data);
    m_last = block.get();
    m_last_bits = std::uint64_t(blocks.size()) << 16;
    blocks.push_back(std::move(block));
}

inline std::uint64_t Cofs_string_hash_table::store(const char* text, std::uint32_t length) {
    if (needs_block(length)) start_block();
    const std::uint64_t ref = m_last_bits | (m_last->used + 1);
    m_last->store(text, std::uint64_t(length) + 1);
    return ref;
}

const char* Cofs_string_hash_table::find(const char* text, std::uint32_t length, std::uint32_t hash) const {
    const std::uint64_t ref =
        m_wide != nullptr ? probe(m_wide, text, length, hash)->ref : probe(m_narrow, text, length, hash)->ref;
    return ref != 0 ? text_of(ref) : nullptr;
}

const char* Cofs_string_hash_table::intern(const char* text, std::uint32_t length, std::uint32_t hash) {
    if (m_wide == nullptr) {
        // The usual case in one piece: the probe and, for an absent text
        // that needs neither growth nor a new block (so the slots stay as
        // they are), the insertion into the free slot the probe found.
        Slot* slot = probe(m_narrow, text, length, hash);
        if (slot->ref != 0) return text_of(slot->ref);
        if (m_count + 1 < m_grow_at && !needs_block(length)) {
            const std::uint64_t ref = store(text, length);
            *slot = Slot{static_cast<std::uint32_t>(ref), hash};
            ++m_count;
            return text_of(ref);
        }
    }
    return insert_slow(text, length, hash);
}

const char* Cofs_string_hash_table::insert_slow(const char* text, std::uint32_t length, std::uint32_t hash) {
    Slot* narrow = nullptr;
    Wide_slot* wide = nullptr;
    if (m_wide == nullptr) {
        narrow = probe(m_narrow, text, length, hash);
        if (narrow->ref != 0) return text_of(narrow->ref);
    } else {
        wide = probe(m_wide, text, length, hash);
        if (wide->ref != 0) return text_of(wide->ref);
    }
    // Absent: room first, then the copy, so that a failure leaves the table
    // as it was (a text stored without a slot is only lost space). The free
    // slot found stays good unless the table grew or widened meanwhile.
    bool moved = false;
    if (m_count + 1 >= m_grow_at) {
        rehash(next_size(m_slot_count, m_doubling_slots));
        moved = true;
    }
    const std::uint64_t ref = store(text, length);
    if (m_wide == nullptr) {
        if (moved) narrow = probe(m_narrow, text, length, hash);
        *narrow = Slot{static_cast<std::uint32_t>(ref), hash};
    } else {
        if (moved || wide == nullptr) wide = probe(m_wide, text, length, hash);
        *wide = Wide_slot{ref, hash};
    }
    ++m_count;
    return text_of(ref);
}

Cofs_string_pool_impl::Cofs_string_pool_impl(std::size_t narrow_block_limit)
    : hash_table(boost::make_shared<Cofs_string_hash_table>(narrow_block_limit)) {}

Cofs_string_pool_impl::~Cofs_string_pool_impl() = default;

void Cofs_string_pool_impl::reserve(std::size_t count) {
    try {
        hash_table->reserve(count);
    } catch (...) {
        // Only a hint: the pool grows as texts come.
    }
}

Cofs_string Cofs_string_pool_impl::find(const char* text) {
    if (text == nullptr || *text == '\0') return Cofs_string();
    const std::size_t length = std::strlen(text);
    if (length >= COFSStringBlock::capacity) return Cofs_string();  // never stored
    const auto size = static_cast<std::uint32_t>(length);
    return Cofs_string(hash_table->find(text, size, hash_of(text, length)));
}

namespace {

// Both interning entries in one body, so that neither calls the other.
inline Cofs_string intern_in(Cofs_string_hash_table& table, const char* text, std::size_t length) {
    // A text that no block could hold is refused before a block is started.
    if (length >= COFSStringBlock::capacity) return Cofs_string();
    try {
        const auto size = static_cast<std::uint32_t>(length);
        return Cofs_string(table.intern(text, size, hash_of(text, length)));
    } catch (...) {
        return Cofs_string();  // out of memory: no text, as for any text the pool cannot hold
    }
}

}  // namespace

Cofs_string Cofs_string_pool_impl::intern(const char* text) {
    if (text == nullptr || *text == '\0') return Cofs_string();
    return intern_in(*hash_table, text, std::strlen(text));
}

Cofs_string Cofs_string_pool_impl::intern(const char* text, std::size_t length) {
    if (text == nullptr || length == 0) return Cofs_string();
    return intern_in(*hash_table, text, length);
}

Cofs_string Cofs_string_pool_impl::get_unknown() {
    if (!default_name) default_name = intern("unknown");
    return default_name;
}

Cofs_string Cofs_string_pool_impl::get_empty() { return Cofs_string(); }

}  // namespace ofs
