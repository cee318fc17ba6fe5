// Type chains come from a plug-in and may run in a cycle of any length, or
// (a reader that makes up a fresh id for every ask) never end. A walk feeds
// every id it reaches to this guard and stops when the guard says so.
#pragma once

#include <cstdint>

namespace ofs {

class Cwalk_guard {
public:
    // Far beyond any real chain of typedefs, qualifiers or pointers.
    static constexpr std::uint32_t k_max_steps = 1u << 20;

    // A walk whose start is not fed: the first id fed becomes the mark.
    Cwalk_guard() = default;
    explicit Cwalk_guard(std::uint64_t start) : mark(start), marked(true) {}

    // True when the id closes a cycle (Brent's method: the mark moves to the
    // walk's position at every power of two) or the walk ran too long.
    bool stops_at(std::uint64_t id) {
        if (!marked) {
            mark = id;
            marked = true;
            return false;
        }
        if (id == mark || ++steps > k_max_steps) return true;
        if (++since_mark == power) {
            mark = id;
            power <<= 1;
            since_mark = 0;
        }
        return false;
    }

private:
    std::uint64_t mark = 0;
    bool marked = false;
    std::uint64_t power = 1;
    std::uint64_t since_mark = 0;
    std::uint32_t steps = 0;
};

}  // namespace ofs
