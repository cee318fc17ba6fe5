// Tuning of the duplicate removal, visible to its tests.
#pragma once

#include <cstddef>

namespace ofs {

// Groups of at least this many entries at one address find matching names
// through hash tables instead of comparing every pair; both ways give the
// same answers, and the tests run the small cases both ways.
extern std::size_t duplicate_group_hash_threshold;

}  // namespace ofs
