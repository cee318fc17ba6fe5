#include "fileio/string_pool.h"

#include <boost/make_shared.hpp>

#include <cstring>
#include <functional>
#include <string_view>

COFSStringBlock::COFSStringBlock() : data(new char[capacity]), used(0) {}

COFSStringBlock::~COFSStringBlock() { delete[] data; }

const char* COFSStringBlock::store(const char* text, std::uint64_t length) {
    char* copy = data + used;
    std::memcpy(copy, text, length);
    used += length;
    return copy;
}

COFSStringBuffer::~COFSStringBuffer() = default;

namespace ofs {

namespace {

const std::size_t k_first_slots = 64;

std::uint32_t hash_of(const char* text, std::size_t length) {
    const std::size_t full = std::hash<std::string_view>()(std::string_view(text, length));
    return static_cast<std::uint32_t>(full ^ (static_cast<std::uint64_t>(full) >> 32));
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

Cofs_string_hash_table::~Cofs_string_hash_table() = default;

Cofs_string_hash_table::Slot& Cofs_string_hash_table::probe(const char* text, std::uint32_t length,
                                                             std::uint32_t hash) {
    for (std::size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
        Slot& slot = m_slots[at];
        if (slot.text == nullptr) return slot;
        if (slot.hash == hash && slot.length == length && std::memcmp(slot.text, text, length) == 0) return slot;
    }
}

void Cofs_string_hash_table::rehash(std::size_t slot_count) {
    std::unique_ptr<Slot[]> slots(new Slot[slot_count]());
    const std::size_t mask = slot_count - 1;
    for (std::size_t i = 0; m_slots && i <= m_mask; ++i) {
        const Slot& old = m_slots[i];
        if (old.text == nullptr) continue;
        std::size_t at = old.hash & mask;
        while (slots[at].text != nullptr) at = (at + 1) & mask;
        slots[at] = old;
    }
    m_slots = std::move(slots);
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
    const std::size_t length = std::strlen(text);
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
        if (blocks.empty() || !blocks.back()->has_room(length + 1)) blocks.emplace_back(new COFSStringBlock());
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
