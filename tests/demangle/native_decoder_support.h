#pragma once

// Runs the native decoder the way the driver does (a zero-padded working
// copy, a retry with the required size) and reports the outcome.

#include "demangle/decoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ofs_test {

struct NativeOutcome {
    bool ok;
    std::string text;
};

inline NativeOutcome run_native(const std::string& name, bool full_decode, std::size_t size = 4096) {
    std::vector<char> out(size);
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<char> working(name.begin(), name.end());
        working.resize(name.size() + 2, '\0');
        std::uint32_t error = 1, overflow = 1;
        std::size_t required = 0;
        ofs::decode_native_name(working.data(), out.data(), out.size(), &error, &overflow, &required,
                                full_decode ? 1 : 0);
        if (error == 0) return {true, std::string(out.data())};
        if (overflow == 0 || required <= out.size()) return {false, std::string()};
        out.assign(required, '\0');
    }
    return {false, std::string()};
}

}  // namespace ofs_test
