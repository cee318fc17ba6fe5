#pragma once

#include <ofs/string_pool.h>

#include <boost/shared_ptr.hpp>
#include <boost/unordered_set.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

// Texts are stored back to back in blocks that never move, so a stored text's
// address is a stable handle for the pool's life.
class COFSStringBlock {
public:
    static constexpr std::uint64_t capacity = 63556;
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
    // Only the last block is ever written.
    std::vector<boost::shared_ptr<COFSStringBlock>> blocks;
};

namespace ofs {

struct Cofs_text_hash {
    std::size_t operator()(const char* text) const noexcept;
};
struct Cofs_text_equal {
    bool operator()(const char* a, const char* b) const noexcept;
};

class Cofs_string_hash_table {
public:
    Cofs_string_hash_table();
    virtual ~Cofs_string_hash_table();

    boost::shared_ptr<COFSStringBuffer> buffer;
    boost::unordered_set<const char*, Cofs_text_hash, Cofs_text_equal> texts;
};

class Cofs_string_pool_impl final : public Cofs_string_pool {
public:
    Cofs_string_pool_impl();
    Cofs_string intern(const char* text) override;
    Cofs_string find(const char* text) override;
    Cofs_string get_unknown() override;
    Cofs_string get_empty() override;
    virtual ~Cofs_string_pool_impl();

    std::size_t num_blocks() const { return hash_table->buffer->blocks.size(); }

private:
    Cofs_string default_name;
    boost::shared_ptr<Cofs_string_hash_table> hash_table;
};

}  // namespace ofs
