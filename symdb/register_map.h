// Two-way table between register numbers and register names of one file.
#pragma once

#include <cstdint>
#include <map>

#include <ofs/string_pool.h>

namespace ofs {

class Cofs_symbol_register_map {
public:
    Cofs_symbol_register_map();
    virtual ~Cofs_symbol_register_map();

    // The first name given for a number stays. A name registered again for
    // another number answers that later number by name.
    void add_register(std::uint64_t number, Cofs_string name);

    // Ascending number order is the order in which the file info lists them.
    std::map<std::uint64_t, Cofs_string> names_by_number;
    // Keyed by handle identity, which is text identity in one pool; the null
    // handle stands for the empty text.
    std::map<Cofs_string, std::uint64_t> numbers_by_name;
};

}  // namespace ofs
