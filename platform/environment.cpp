/*
 * Turns an environment variable into a number; one set but empty gives 0, not the fallback.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace ofs_platform {

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr) return fallback;
    return std::strtoull(text, nullptr, 10);
}

}  // namespace ofs_platform
