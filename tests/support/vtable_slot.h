// The slot of a virtual operation in its class's table, from the Itanium C++
// ABI's representation of a pointer to a virtual member function (1 + the
// byte offset of the slot). The destructor takes two slots, so the operation
// declared right after it has slot 2.
//
// The slot-order tests of every exported interface are tables of rows made
// with OFS_SLOT (each operation with the slot it must keep) or
// OFS_SLOT_IN_ORDER (operations that follow each other from a first slot),
// checked by expect_slots / expect_consecutive_slots.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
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

struct SlotRow {
    const char* name;
    long actual;
    long expected;
};

struct OrderRow {
    const char* name;
    long actual;
};

template <std::size_t N>
void expect_slots(const SlotRow (&rows)[N]) {
    for (const SlotRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.name;
}

// Each row's operation comes right after the one of the row before, the
// first at first_slot.
template <std::size_t N>
void expect_consecutive_slots(const OrderRow (&rows)[N], long first_slot) {
    long expected = first_slot;
    for (const OrderRow& row : rows) EXPECT_EQ(row.actual, expected++) << row.name;
}

}  // namespace ofs_test

#define OFS_SLOT(cls, op, expected) \
    ofs_test::SlotRow { #cls "::" #op, ofs_test::vtable_slot(&cls::op), (expected) }
#define OFS_SLOT_IN_ORDER(cls, op) \
    ofs_test::OrderRow { #op, ofs_test::vtable_slot(&cls::op) }
