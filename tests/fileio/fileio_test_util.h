// Small helpers of the file-access tests: files of patterned bytes, the
// environment switches restored after each test, and shared memory made to
// fail.
#pragma once

#include "platform/shared_memory.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace ofs_test {

// The byte at position i of every patterned file: position-dependent, so a
// byte read from the wrong place shows.
inline unsigned char pattern_byte(std::uint64_t i) {
    return static_cast<unsigned char>((i * 131u + (i >> 16) * 7u + 1u) & 0xFF);
}

inline std::string patterned(std::uint64_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (std::uint64_t i = 0; i < size; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(pattern_byte(i));
    return bytes;
}

// Sets (or with null unsets) a variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// Makes shared memory fail at one step for the life of the object.
class FailingSegments {
public:
    explicit FailingSegments(ofs_platform::segment_failure step) { ofs_platform::fail_segments_for_testing(step); }
    ~FailingSegments() { ofs_platform::fail_segments_for_testing(ofs_platform::segment_failure::none); }
    FailingSegments(const FailingSegments&) = delete;
    FailingSegments& operator=(const FailingSegments&) = delete;
};

}  // namespace ofs_test
