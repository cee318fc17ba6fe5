#include "fileio/string_pool.h"

#include <boost/make_shared.hpp>

#include <cstring>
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

Cofs_string_pool::Cofs_string_pool() = default;
Cofs_string_pool::Cofs_string_pool(const Cofs_string_pool&) = default;
Cofs_string_pool::Cofs_string_pool(Cofs_string_pool&&) noexcept = default;
Cofs_string_pool& Cofs_string_pool::operator=(const Cofs_string_pool&) = default;
Cofs_string_pool& Cofs_string_pool::operator=(Cofs_string_pool&&) noexcept = default;

std::size_t Cofs_text_hash::operator()(const char* text) const noexcept {
    return std::hash<std::string_view>()(std::string_view(text));
}

bool Cofs_text_equal::operator()(const char* a, const char* b) const noexcept {
    return std::strcmp(a, b) == 0;
}

Cofs_string_hash_table::Cofs_string_hash_table() : buffer(boost::make_shared<COFSStringBuffer>()) {}
Cofs_string_hash_table::~Cofs_string_hash_table() = default;

Cofs_string_pool_impl::Cofs_string_pool_impl()
    : hash_table(boost::make_shared<Cofs_string_hash_table>()) {}

Cofs_string_pool_impl::~Cofs_string_pool_impl() = default;

Cofs_string Cofs_string_pool_impl::find(const char* text) {
    if (text == nullptr || *text == '\0') return Cofs_string();
    auto it = hash_table->texts.find(text);
    return it == hash_table->texts.end() ? Cofs_string() : Cofs_string(*it);
}

Cofs_string Cofs_string_pool_impl::intern(const char* text) {
    if (text == nullptr || *text == '\0') return Cofs_string();
    auto& texts = hash_table->texts;
    auto it = texts.find(text);
    if (it != texts.end()) return Cofs_string(*it);

    const std::uint64_t length = std::strlen(text) + 1;
    auto& blocks = hash_table->buffer->blocks;
    try {
        if (blocks.empty() || !blocks.back()->has_room(length)) {
            // A text that no block could hold is refused before a block is started.
            if (length > COFSStringBlock::capacity) return Cofs_string();
            blocks.push_back(boost::make_shared<COFSStringBlock>());
        }
        COFSStringBlock& block = *blocks.back();
        const char* stored = block.store(text, length);
        try {
            texts.insert(stored);
        } catch (...) {
            block.used -= length;  // the bytes are not in the pool: give them back
            throw;
        }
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
