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
// carry each text's hash and length beside its address, so a look-up hashes
// and measures the asked text once, compares a stored text only when hash
// and length agree, and growing the table hashes nothing again. The slots
// are one array: the table goes in one free, whatever it holds. Arrays of up
// to `max_spare_slots` slots go back to the same per-thread stock as the
// blocks (one spare array per size).
class Cofs_string_hash_table {
public:
    struct Slot {
        const char* text;  // null: free
        std::uint32_t hash;
        std::uint32_t length;  // without the NUL
    };

    // Slot arrays of at most this many slots (1 MB) are kept for reuse.
    static constexpr std::size_t max_spare_slots = std::size_t(1) << 16;

    Cofs_string_hash_table();
    virtual ~Cofs_string_hash_table();
    Cofs_string_hash_table(const Cofs_string_hash_table&) = delete;
    Cofs_string_hash_table& operator=(const Cofs_string_hash_table&) = delete;

    // Where the text is, or the free slot where it would go. The table must
    // have a free slot.
    Slot& probe(const char* text, std::uint32_t length, std::uint32_t hash);
    // Room for count texts in all without growing again.
    void reserve(std::size_t count);
    // Called before a text is entered in a slot found by probe: true when
    // the table grew (the slot found before is then stale).
    bool grow_for_one_more();
    void entered() { ++m_count; }
    std::size_t size() const { return m_count; }

    boost::shared_ptr<COFSStringBuffer> buffer;

private:
    void rehash(std::size_t slot_count);

    Slot* m_slots = nullptr;
    std::size_t m_mask = 0;  // slot count - 1; the count is a power of two
    std::size_t m_count = 0;
};

class Cofs_string_pool_impl final : public Cofs_string_pool {
public:
    Cofs_string_pool_impl();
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

private:
    Cofs_string default_name;
    boost::shared_ptr<Cofs_string_hash_table> hash_table;
};

}  // namespace ofs
