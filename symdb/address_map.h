// The function segments beside the address map: every address some function
// covers, mapped to the address-map position + 1 of the innermost such
// function. Kept as one sorted vector of disjoint half-open segments so that
// a look-up is a single binary search over contiguous memory.
#pragma once

#include <cstdint>
#include <vector>

namespace ofs {

class Cofs_function_segments {
public:
    struct Segment {
        std::uint64_t lo;
        std::uint64_t hi;  // exclusive
        std::uint32_t value;
    };

    // Segments must come in increasing, non-overlapping order; one that
    // touches the previous segment with the same value extends it.
    void append(std::uint64_t lo, std::uint64_t hi, std::uint32_t value);
    // The value of the segment holding the address, 0 when none does.
    std::uint32_t find(std::uint64_t address) const;

    void clear();
    bool empty() const { return m_lo.empty(); }
    std::size_t size() const { return m_lo.size(); }
    Segment operator[](std::size_t i) const { return {m_lo[i], m_hi[i], m_value[i]}; }
    void shrink_to_fit();

private:
    // Kept apart so that the binary search reads only the low bounds.
    std::vector<std::uint64_t> m_lo;
    std::vector<std::uint64_t> m_hi;
    std::vector<std::uint32_t> m_value;
};

}  // namespace ofs
