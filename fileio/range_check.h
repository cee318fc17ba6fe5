// The one bounds check of the file-access code. Offsets and sizes come from
// files and plug-ins, so offset + size must never be computed before it is
// known not to wrap.
#pragma once

#include <cstdint>

namespace ofs {

// True when [offset, offset + size) lies inside [0, limit).
inline bool range_within(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) noexcept {
    return offset <= limit && size <= limit - offset;
}

}  // namespace ofs
