// The checksum the "checksum" fixture reader leaves as its reader data, and
// that tests compute over the bytes they expect it to have read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ofs_test {

inline std::uint64_t checksum(const unsigned char* bytes, std::size_t size,
                              std::uint64_t sum = 1469598103934665603ull) {
    for (std::size_t i = 0; i < size; ++i) sum = (sum ^ bytes[i]) * 1099511628211ull;
    return sum;
}

}  // namespace ofs_test
