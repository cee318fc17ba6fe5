#include "symdb/symbol_manager.h"

namespace ofs {

Cofs_symbol_manager::Cofs_symbol_manager(Cobject_file_server* server, Cofs_file_info* file_info)
    : m_server(server), m_file_info(file_info) {
    set_symbol_info_cache_kind(1);
}

Cofs_symbol_manager::~Cofs_symbol_manager() = default;

void Cofs_symbol_manager::set_symbol_info_cache_kind(std::int32_t kind) { m_cache_kind = kind == 1 ? 1 : 0; }

void Cofs_symbol_manager::clear_symbol_info() {}

}  // namespace ofs
