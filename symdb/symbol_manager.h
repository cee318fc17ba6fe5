#pragma once

#include <cstdint>

namespace ofs {

class Cobject_file_server;
class Cofs_file_info;

// The symbol table of one object file.
class Cofs_symbol_manager {
public:
    Cofs_symbol_manager(Cobject_file_server* server, Cofs_file_info* file_info);
    virtual ~Cofs_symbol_manager();

    // 1: the least-recently-used symbol-information cache; anything else: the
    // single-entry cache used while a file is read. Drops the current symbol.
    void set_symbol_info_cache_kind(std::int32_t kind);
    std::int32_t get_symbol_info_cache_kind() const { return m_cache_kind; }
    // Forgets the current symbol information and empties the cache.
    void clear_symbol_info();

private:
    Cobject_file_server* m_server;
    Cofs_file_info* m_file_info;
    std::int32_t m_cache_kind = 1;
};

}  // namespace ofs
