// Small helpers of the file-access tests: files of patterned bytes, and the
// environment switches restored after each test.
#pragma once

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
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had) setenv(m_name.c_str(), m_old.c_str(), 1);
        else unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

}  // namespace ofs_test
