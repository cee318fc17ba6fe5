/*
 * Fills both maps from one call; a number already present ends it before the name map is touched.
 */
#include "symdb/register_map.h"

namespace ofs {

Cofs_symbol_register_map::Cofs_symbol_register_map() = default;
Cofs_symbol_register_map::~Cofs_symbol_register_map() = default;

void Cofs_symbol_register_map::add_register(std::uint64_t number, Cofs_string name) {
    if (!names_by_number.emplace(number, name).second) return;
    numbers_by_name[name] = number;
}

}  // namespace ofs
