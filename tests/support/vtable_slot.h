// The slot of a virtual operation in its class's table, from the Itanium C++
// ABI's representation of a pointer to a virtual member function (1 + the
// byte offset of the slot). The destructor takes two slots, so the operation
// declared right after it has slot 2.
#pragma once

#include <cstdint>
#include <cstring>

namespace ofs_test {

template <class MemberPointer>
long vtable_slot(MemberPointer pointer) {
    static_assert(sizeof(MemberPointer) == 2 * sizeof(std::uintptr_t), "Itanium member pointer expected");
    std::uintptr_t words[2];
    std::memcpy(words, &pointer, sizeof words);
    if ((words[0] & 1) == 0) return -1;  // not virtual
    return static_cast<long>((words[0] - 1) / sizeof(void*));
}

}  // namespace ofs_test
