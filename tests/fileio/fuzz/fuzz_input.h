// The fuzz targets read their input from a file, as the server does: one
// file per process, rewritten for every input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace ofs_fuzz {

// Writes the bytes to /tmp/ofs-fuzz-<pid><suffix>; its path, or empty when
// it could not be written.
inline std::string write_input(const char* suffix, const std::uint8_t* data, std::size_t size) {
    static const std::string stem = "/tmp/ofs-fuzz-" + std::to_string(::getpid());
    const std::string path = stem + suffix;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return std::string();
    const bool written = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written ? path : std::string();
}

}  // namespace ofs_fuzz
