// Stand-in for the host debugger's target address value: eight bytes, passed
// by value. It converts to and from a plain 64-bit number so that address
// arithmetic reads naturally in the database code.
#pragma once

#include <cstdint>

namespace Debugger {

class Address {
public:
    constexpr Address() noexcept : m_value(0) {}
    constexpr Address(std::uint64_t value) noexcept : m_value(value) {}    // NOLINT: implicit by design
    constexpr operator std::uint64_t() const noexcept { return m_value; }  // NOLINT
    constexpr std::uint64_t get_value() const noexcept { return m_value; }

private:
    std::uint64_t m_value;
};

static_assert(sizeof(Address) == 8, "the host passes addresses as eight-byte values");

}  // namespace Debugger
