#pragma once

// Everything is hidden by default; exported classes and functions carry this.
#define OFS_API __attribute__((visibility("default")))

#include <cstdint>

namespace ofs {
// The symbol handle: an opaque key chosen by the reader plug-in.
typedef std::uint64_t ofs_sym;
}  // namespace ofs
