// libFuzzer target for the demangler front end. The first byte chooses the
// scheme, full_decode and whether the 256-character limit applies; the rest
// up to the first NUL is the name. A decoding must not crash, read outside
// its input or run away, and must give the same text every time.
#include "demangle/demangler.h"
#include "fileio/string_pool.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
    name.resize(std::strlen(name.c_str()));

    ofs::Cofs_string_pool_impl pool;
    ofs::Cofs_demangler_impl demangler(&pool);
    demangler.set_ia64_mode((mode & 1) != 0);
    const bool full_decode = (mode & 2) != 0;
    const unsigned max_len = (mode & 4) != 0 ? 256 : 0;

    ofs::Cofs_string first, second;
    demangler.demangle(first, name.c_str(), full_decode, max_len);
    demangler.demangle(second, name.c_str(), full_decode, max_len);
    // Equal texts of one pool give equal handles.
    if (first != second) std::abort();
    if (!first.is_null() && std::strlen(first.c_str()) == 0) std::abort();
    return 0;
}
