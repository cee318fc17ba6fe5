// Type chains come from a plug-in and may run in a cycle of any length. A
// walk feeds every id it reaches to this guard and stops when the guard
// finds an id again. A chain that never ends (a reader that makes up a
// fresh id for every ask) loads at every step and ends with the operation's
// work budget; no length is taken for a cycle.
#pragma once

#include <cstdint>

namespace ofs {

class Cwalk_guard {
public:
    // A walk whose start is not fed: the first id fed becomes the mark.
    Cwalk_guard() = default;
    explicit Cwalk_guard(std::uint64_t start) : mark(start), marked(true) {}

    // True when the id closes a cycle (Brent's method: the mark moves to the
    // walk's position at every power of two, so a cycle is found within
    // twice the length of the tail and the cycle).
    bool stops_at(std::uint64_t id) {
        if (!marked) {
            mark = id;
            marked = true;
            return false;
        }
        if (id == mark) return true;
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
};

}  // namespace ofs
