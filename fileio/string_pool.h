#pragma once

#include <ofs/string_pool.h>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Texts are stored back to back in blocks that never move, so a stored text's
// address is a stable handle for the pool's life. A block's bytes come from,
// and go back to, a small per-thread stock of spare block arrays (at most
// `COFSStringBlock::max_spare` of them per thread, freed when the thread
// ends): a pool made after another one died reuses its memory instead of
// asking the system for fresh pages again.
class COFSStringBlock {
public:
    static constexpr std::uint64_t capacity = 63556;
    // Spare block arrays a thread keeps (about 8 MB).
    static constexpr std::size_t max_spare = 128;
    COFSStringBlock();
    virtual ~COFSStringBlock();
    COFSStringBlock(const COFSStringBlock&) = delete;
    COFSStringBlock& operator=(const COFSStringBlock&) = delete;

    bool has_room(std::uint64_t length) const { return length <= capacity - used; }
    // Copies length bytes (the text with its NUL) and returns the copy.
    const char* store(const char* text, std::uint64_t length);

    char* data;
    std::uint64_t used;
};

class COFSStringBuffer {
public:
    virtual ~COFSStringBuffer();
    // Only the last block is ever written. The blocks are owned directly and
    // go with the buffer.
    std::vector<std::unique_ptr<COFSStringBlock>> blocks;
};

namespace ofs {

// The stored texts, found by content: an open-addressing table of slots that
// carry each text's hash beside a reference to where it is stored, so a
// look-up hashes and measures the asked text once, compares a stored text
// only when the hashes agree, and growing the table hashes nothing again.
// A reference names the text's block by its place in the buffer (the high
// bits) and its offset in the block plus one (the low 16 bits; 0 marks a free
// slot). While the pool has at most `narrow_block_limit` blocks (4 GB of
// texts by default) the references are 32 bits and a slot is 8 bytes; past
// that the table changes once to slots of 64-bit references. The slots are
// one array: the table goes in one free, whatever it holds. Narrow arrays of
// up to `max_spare_slots` slots go back to the same per-thread stock as the
// blocks (one spare array per size).
class Cofs_string_hash_table {
public:
    template <typename Reference>
    struct Basic_slot {
        Reference ref;  // 0: free
        std::uint32_t hash;
    };
    using Narrow_slot = Basic_slot<std::uint32_t>;
    using Wide_slot = Basic_slot<std::uint64_t>;
    static_assert(sizeof(Narrow_slot) == 8, "a narrow slot is two words of 32 bits");
    static_assert(COFSStringBlock::capacity < (1u << 16), "an offset plus one fits the low 16 bits");

    // The most blocks that 32-bit references can name.
    static constexpr std::size_t k_narrow_blocks = std::size_t(1) << 16;
    // Tables double up to this many slots (16 MB), then grow in smaller
    // steps.
    static constexpr std::size_t k_doubling_slots = std::size_t(1) << 21;
    // Slot arrays of at most this many slots (512 KB) are kept for reuse.
    static constexpr std::size_t max_spare_slots = std::size_t(1) << 16;

    // narrow_block_limit above k_narrow_blocks is taken as k_narrow_blocks;
    // a smaller one lets a test reach the change of slots with few blocks,
    // as a smaller doubling_slots (a power of two) lets it reach the smaller
    // steps of growth with few texts.
    explicit Cofs_string_hash_table(std::size_t narrow_block_limit = k_narrow_blocks,
                                    std::size_t doubling_slots = k_doubling_slots);
    virtual ~Cofs_string_hash_table();
    Cofs_string_hash_table(const Cofs_string_hash_table&) = delete;
    Cofs_string_hash_table& operator=(const Cofs_string_hash_table&) = delete;

    // The stored copy of the text of `length` bytes (text[length] is its
    // NUL, length below the block capacity), or null.
    const char* find(const char* text, std::uint32_t length, std::uint32_t hash) const;
    // The stored copy, made when absent; throws when memory runs out, the
    // pool unchanged.
    const char* intern(const char* text, std::uint32_t length, std::uint32_t hash);
    // Room for count texts in all without growing again.
    void reserve(std::size_t count);
    std::size_t size() const { return m_count; }
    bool has_wide_slots() const { return m_wide != nullptr; }
    std::size_t slot_count() const { return m_slot_count; }

    // Where a hash's probe starts in a table of slot_count slots: the hash
    // scaled to the count, which need not be a power of two.
    static std::size_t home_of(std::uint32_t hash, std::size_t slot_count) {
        return static_cast<std::size_t>((std::uint64_t(hash) * slot_count) >> 32);
    }

    boost::shared_ptr<COFSStringBuffer> buffer;

private:
    template <typename Slot>
    Slot* probe(Slot* slots, const char* text, std::uint32_t length, std::uint32_t hash) const;
    bool holds(std::uint64_t ref, const char* text, std::uint32_t length) const;
    const char* text_of(std::uint64_t ref) const { return m_bases[ref >> 16] + (ref & 0xFFFFu) - 1; }
    // Stores the text in the last block (a new one when it has no room) and
    // answers its reference.
    std::uint64_t store(const char* text, std::uint32_t length);
    // Whether storing a text of that length starts a block (which may change
    // the slots to wide ones).
    bool needs_block(std::uint32_t length) const {
        return m_last == nullptr || !m_last->has_room(std::uint64_t(length) + 1);
    }
    void start_block();
    const char* insert_slow(const char* text, std::uint32_t length, std::uint32_t hash);
    void rehash(std::size_t slot_count);
    void widen();

    // Exactly one of the two is set.
    Narrow_slot* m_narrow = nullptr;
    Wide_slot* m_wide = nullptr;
    std::size_t m_slot_count = 0;
    std::size_t m_count = 0;
    std::size_t m_grow_at = 0;  // the count at which the table grows
    std::size_t m_narrow_block_limit;
    std::size_t m_doubling_slots;
    // The data of each block of buffer, in the same order.
    std::vector<const char*> m_bases;
    // The block written now (the buffer's last) and the high bits of its
    // references.
    COFSStringBlock* m_last = nullptr;
    std::uint64_t m_last_bits = 0;
};

class Cofs_string_pool_impl final : public Cofs_string_pool {
public:
    // The limit is the hash table's (tests only; the default for all else).
    explicit Cofs_string_pool_impl(std::size_t narrow_block_limit = Cofs_string_hash_table::k_narrow_blocks);
    Cofs_string intern(const char* text) override;
    // The same for a text whose length (without the NUL) the caller already
    // knows: text[length] is its NUL. For the server's own callers; not part
    // of the exported interface.
    Cofs_string intern(const char* text, std::size_t length);
    Cofs_string find(const char* text) override;
    Cofs_string get_unknown() override;
    Cofs_string get_empty() override;
    virtual ~Cofs_string_pool_impl();

    // Makes room for this many texts at once, for a caller that knows how
    // many names are coming (a symbol table's count); the pool still grows
    // past it as needed.
    void reserve(std::size_t count);

    std::size_t num_blocks() const { return hash_table->buffer->blocks.size(); }
    bool has_wide_slots() const { return hash_table->has_wide_slots(); }

private:
    Cofs_string default_name;
    boost::shared_ptr<Cofs_string_hash_table> hash_table;
};

}  // namespace ofs
