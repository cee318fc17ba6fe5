// The place of a virtual operation in its class's table, read from a pointer
// to the member function (the common C++ ABI stores 1 + the byte offset of the
// slot). Used to pin down the order of operations of exported interfaces.
#pragma once

#include <cstddef>
#include <cstring>

namespace ofs_test {

template <typename MemberFunction>
std::ptrdiff_t vtable_slot(MemberFunction function) {
    static_assert(sizeof(MemberFunction) == 2 * sizeof(std::ptrdiff_t), "two-word member pointers");
    std::ptrdiff_t raw = 0;
    std::memcpy(&raw, &function, sizeof raw);
    return (raw - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

}  // namespace ofs_test
