#include "fileio/string_pool.h"

#include <boost/make_shared.hpp>

#include <cstring>

namespace {

using Slot = ofs::Cofs_string_hash_table::Slot;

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
        for (std::size_t i = 0; i < block_count; ++i) delete[] blocks[i];
        for (Slot* table : tables) delete[] table;
        block_count = 0;
        closed = true;
    }
};

thread_local spare_stock spares;

char* take_block_array() {
    if (spares.block_count != 0) return spares.blocks[--spares.block_count];
    return new char[COFSStringBlock::capacity];
}

void give_back_block_array(char* data) {
    if (data == nullptr) return;
    if (spares.closed || spares.block_count == COFSStringBlock::max_spare) {
        delete[] data;
        return;
    }
    spares.blocks[spares.block_count++] = data;
}

unsigned bits_of(std::size_t slot_count) {
    unsigned bits = 0;
    while ((std::size_t(1) << bits) < slot_count) ++bits;
    return bits;
}

// A zeroed array of slot_count slots (a power of two).
Slot* take_slot_array(std::size_t slot_count) {
    const unsigned bits = bits_of(slot_count);
    if (bits <= k_spare_table_bits && spares.tables[bits] != nullptr) {
        Slot* table = spares.tables[bits];
        spares.tables[bits] = nullptr;
        std::memset(static_cast<void*>(table), 0, slot_count * sizeof(Slot));
        return table;
    }
    return new Slot[slot_count]();
}

void give_back_slot_array(Slot* table, std::size_t slot_count) {
    if (table == nullptr) return;
    const unsigned bits = bits_of(slot_count);
    if (spares.closed || bits > k_spare_table_bits || spares.tables[bits] != nullptr) {
        delete[] table;
        return;
    }
    spares.tables[bits] = table;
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
std::uint32_t hash_of(const char* text, std::size_t length) {
    constexpr std::uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull,
                            k2 = 0x8ebc6af09c88c6e3ull;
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

}  // namespace

Cofs_string_pool::Cofs_string_pool() = default;
Cofs_string_pool::Cofs_string_pool(const Cofs_string_pool&) = default;
Cofs_string_pool::Cofs_string_pool(Cofs_string_pool&&) noexcept = default;
Cofs_string_pool& Cofs_string_pool::operator=(const Cofs_string_pool&) = default;
Cofs_string_pool& Cofs_string_pool::operator=(Cofs_string_pool&&) noexcept = default;

Cofs_string_hash_table::Cofs_string_hash_table() : buffer(boost::make_shared<COFSStringBuffer>()) {
    rehash(k_first_slots);
}

Cofs_string_hash_table::~Cofs_string_hash_table() { give_back_slot_array(m_slots, m_mask + 1); }

Cofs_string_hash_table::Slot& Cofs_string_hash_table::probe(const char* text, std::uint32_t length,
                                                             std::uint32_t hash) {
    for (std::size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
        Slot& slot = m_slots[at];
        if (slot.text == nullptr) return slot;
        if (slot.hash == hash && slot.length == length && std::memcmp(slot.text, text, length) == 0) return slot;
    }
}

void Cofs_string_hash_table::rehash(std::size_t slot_count) {
    Slot* slots = take_slot_array(slot_count);
    const std::size_t mask = slot_count - 1;
    for (std::size_t i = 0; m_slots != nullptr && i <= m_mask; ++i) {
        const Slot& old = m_slots[i];
        if (old.text == nullptr) continue;
        std::size_t at = old.hash & mask;
        while (slots[at].text != nullptr) at = (at + 1) & mask;
        slots[at] = old;
    }
    give_back_slot_array(m_slots, m_mask + 1);
    m_slots = slots;
    m_mask = mask;
}

void Cofs_string_hash_table::reserve(std::size_t count) {
    std::size_t slots = m_mask + 1;
    while (over_load(count, slots)) slots *= 2;
    if (slots != m_mask + 1) rehash(slots);
}

bool Cofs_string_hash_table::grow_for_one_more() {
    if (!over_load(m_count + 1, m_mask + 1)) return false;
    rehash((m_mask + 1) * 2);
    return true;
}

Cofs_string_pool_impl::Cofs_string_pool_impl() : hash_table(boost::make_shared<Cofs_string_hash_table>()) {}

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
    return Cofs_string(hash_table->probe(text, size, hash_of(text, length)).text);
}

Cofs_string Cofs_string_pool_impl::intern(const char* text) {
    if (text == nullptr || *text == '\0') return Cofs_string();
    return intern(text, std::strlen(text));
}

Cofs_string Cofs_string_pool_impl::intern(const char* text, std::size_t length) {
    if (text == nullptr || length == 0) return Cofs_string();
    // A text that no block could hold is refused before a block is started.
    if (length >= COFSStringBlock::capacity) return Cofs_string();
    const auto size = static_cast<std::uint32_t>(length);
    const std::uint32_t hash = hash_of(text, length);
    Cofs_string_hash_table& table = *hash_table;
    Cofs_string_hash_table::Slot* slot = &table.probe(text, size, hash);
    if (slot->text != nullptr) return Cofs_string(slot->text);
    try {
        if (table.grow_for_one_more()) slot = &table.probe(text, size, hash);
        auto& blocks = table.buffer->blocks;
        if (blocks.empty() || !blocks.back()->has_room(length + 1)) {
            std::unique_ptr<COFSStringBlock> block(new COFSStringBlock());
            blocks.push_back(std::move(block));
        }
        const char* stored = blocks.back()->store(text, length + 1);
        *slot = Cofs_string_hash_table::Slot{stored, hash, size};
        table.entered();
        return Cofs_string(stored);
    } catch (...) {
        return Cofs_string();  // out of memory: no text, as for any text the pool cannot hold
    }
}

Cofs_string Cofs_string_pool_impl::get_unknown() {
    if (!default_name) default_name = intern("unknown");
    return default_name;
}

Cofs_string Cofs_string_pool_impl::get_empty() { return Cofs_string(); }

}  // namespace ofs
