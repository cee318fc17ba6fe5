#pragma once

#include <cstdint>

namespace ofs {

class Cofs_location;

// Released location objects kept for reuse by the file info's location
// factory; whatever it still holds is deleted with the server.
struct Cofs_location_pool {
    static constexpr std::uint32_t k_capacity = 256;
    std::uint32_t capacity = k_capacity;
    Cofs_location* table[k_capacity] = {};
    std::int32_t count = 0;

    // Deletes the held objects from the top down.
    void delete_all();
};

}  // namespace ofs
