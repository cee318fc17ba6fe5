// Named shared-memory segments, private to the object that creates them.
#pragma once

#include "platform/file_mapping.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ofs_platform {

class shared_segment {
public:
    // Removes the segment of that name if there is one; the outcome is not
    // reported (there may be nothing to remove).
    static void remove(const std::string& name);
    // True when a segment of that name exists (tests look for it).
    static bool exists(const std::string& name);

    // Creates a new segment, failing (std::exception) when one of that name
    // exists. Only the owner may open it (0600).
    explicit shared_segment(const std::string& name);
    ~shared_segment();
    shared_segment(const shared_segment&) = delete;
    shared_segment& operator=(const shared_segment&) = delete;

    // Sizes the segment and reserves its backing store, so that a full
    // memory file system is an exception here and not a fault at first touch.
    void reserve(std::uint64_t size);
    std::uint64_t size() const { return m_size; }
    // A view of part of the segment; refused outside the reserved size.
    std::unique_ptr<mapped_view> map(std::uint64_t offset, std::uint64_t size, bool writable) const;
    const std::string& name() const { return m_name; }

private:
    struct state;
    std::unique_ptr<state> m_state;
    std::string m_name;
    std::uint64_t m_size = 0;
};

}  // namespace ofs_platform
