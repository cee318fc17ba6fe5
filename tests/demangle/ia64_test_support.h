// Calls the IA-64 decoder the way the driver does: on a zero-padded working
// copy of exactly the name's length + 2 bytes (so that the sanitizers see
// any read past the pad byte) and a buffer of the given size.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "demangle/decoder.h"

namespace ofs_test {

struct Ia64_result {
    std::string text;  // the buffer's text when no overflow happened
    std::uint32_t error = 0;
    std::uint32_t overflow = 0;
    std::size_t required = 0;
    std::string buffer;  // whatever the buffer holds, up to its NUL
};

inline Ia64_result ia64_decode(const std::string& name, int full_decode = 1, std::size_t out_size = 4096) {
    std::unique_ptr<char[]> work(new char[name.size() + 2]);
    std::memcpy(work.get(), name.data(), name.size());
    work[name.size()] = '\0';
    work[name.size() + 1] = '\0';
    // Exactly `out_size` bytes: a write past the end is a sanitizer report.
    std::unique_ptr<char[]> out(new char[out_size]);
    std::memset(out.get(), 'x', out_size);
    Ia64_result r;
    ofs::decode_ia64_name(work.get(), out.get(), out_size, &r.error, &r.overflow, &r.required, full_decode);
    r.buffer.assign(out.get(), strnlen(out.get(), out_size));
    if (r.error == 0) r.text = r.buffer;
    return r;
}

}  // namespace ofs_test
