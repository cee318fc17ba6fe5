/*
 * Deletes pooled locations from the top, clearing each slot as emptied.
 */
#include "symdb/location_pool.h"

#include <ofs/location.h>

namespace ofs {

void Cofs_location_pool::delete_all() {
    while (count > 0) {
        --count;
        delete table[count];
        table[count] = nullptr;
    }
}

}  // namespace ofs
