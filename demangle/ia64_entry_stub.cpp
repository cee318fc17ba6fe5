// Placeholder until the IA-64 decoder lands: every name fails to decode, so
// the driver hands it back unchanged. Deleted together with its arrival.
#include "demangle/decoder.h"

namespace ofs {

void decode_ia64_name(char*, char*, std::size_t, std::uint32_t* error, std::uint32_t* overflow,
                      std::size_t* required_size, int) {
    *error = 1;
    *overflow = 0;
    *required_size = 1;
}

}  // namespace ofs
