// Named shared-memory segments, private to the object that creates them.
#pragma once

#include "platform/file_mapping.h"
#include "platform/mapped_view.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ofs_platform {

class shared_segment {
public:
    // Removes the segment of that name if there is one; the outcome is not
    // reported (there may be nothing to remove, or it may not be ours).
    static void remove(const std::string& name);
    // True when a segment of that name exists (tests look for it).
    static bool exists(const std::string& name);
    // The names of the existing segments that start with prefix.
    static std::vector<std::string> names_starting_with(const std::string& prefix);

    // Creates a new segment, failing (std::exception) when one of that name
    // exists. Only the owner may open it (0600). The creator removes it.
    explicit shared_segment(const std::string& name);
    ~shared_segment();
    shared_segment(const shared_segment&) = delete;
    shared_segment& operator=(const shared_segment&) = delete;

    // Sets the segment's size without taking memory for it.
    void resize(std::uint64_t size);
    // Copies size bytes at offset of the file into the same range of the
    // segment, inside the kernel (no mapping of either is touched), taking
    // the memory for them: a full memory file system is an exception here,
    // not a fault when the range is read. False
    // when the file ends before the range does (it shrank); throws
    // std::runtime_error when the segment cannot take the bytes (no space).
    bool fill(std::uint64_t offset, std::uint64_t size, const read_only_file& source);
    std::uint64_t size() const { return m_size; }
    // A read-only view of part of the segment; refused outside its size.
    // Bytes are only ever put in by fill, which fails instead of faulting
    // when the memory file system is full.
    std::unique_ptr<mapped_view> map(std::uint64_t offset, std::uint64_t size) const;
    const std::string& name() const { return m_name; }

private:
    int m_descriptor = -1;
    std::string m_name;
    std::uint64_t m_size = 0;
};

// For tests: from now on every segment of this process fails at that step
// as a memory file system that is full or missing would (none: segments work
// again). Nothing but a test calls it; no variable or setting reaches it.
enum class segment_failure { none, create, resize, fill, map };
void fail_segments_for_testing(segment_failure step);

// The id of this process, and whether a process of that id is alive (one
// that exists but belongs to another user counts as alive).
long current_process_id();
bool process_exists(long id);

}  // namespace ofs_platform
