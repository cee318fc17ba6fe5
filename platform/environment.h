// Switches read from the environment at the moment they are needed, so a
// host may change them between reads.
#pragma once

#include <cstdint>

namespace ofs_platform {

// getenv, then a decimal conversion (strtoull: no digits give 0); an unset
// variable gives the fallback.
std::uint64_t env_number(const char* name, std::uint64_t fallback);

}  // namespace ofs_platform
