// libFuzzer target for the ZIP member path: the input's first byte is the
// length of a member name that follows it; the rest is written as a ZIP
// archive, and the member is extracted through the registry of open files
// and read through a whole-file reader.
#include "fuzz_input.h"
#include "fileio/file_reader.h"
#include "fileio/file_registry.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || data[0] > size - 1) return 0;
    const std::string member(reinterpret_cast<const char*>(data + 1), data[0]);
    const std::string path = ofs_fuzz::write_input(".zip", data + 1 + data[0], size - 1 - data[0]);
    if (path.empty()) return 0;
    ofs::RawFileReader reader(nullptr, ofs::archive_member_path{path, member});
    if (reader.is_bad()) return 0;
    // Every byte of the buffer is touched, so a buffer shorter than its size
    // shows under the address sanitizer.
    const std::uint64_t length = reader.get_size();
    const unsigned char* bytes = reader.get_entire_data();
    unsigned sum = 0;
    for (std::uint64_t i = 0; i < length; ++i) sum += bytes[i];
    unsigned char tail[16];
    reader.read_data(length > 8 ? length - 8 : 0, sizeof tail, tail);
    return static_cast<int>(sum & 0);
}
