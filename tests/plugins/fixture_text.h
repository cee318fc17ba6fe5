// Reading the small text files that some fixture readers take as their
// object files: a first line that names the format, then one item a line.
#pragma once

#include <ofs/globals.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace ofs_test {

// The lines after the first when the file's first line is magic; false when
// it is not, or the file is empty or larger than a fixture (64 KiB).
inline bool read_fixture_lines(ofs::Cofs_globals* globals, const char* magic, std::vector<std::string>& lines) {
    if (globals == nullptr || !globals->set_file_reader(0)) return false;
    const std::uint64_t size = globals->get_file_size();
    if (size == 0 || size > (1u << 16)) return false;
    std::string text(static_cast<std::size_t>(size), '\0');
    if (globals->read_file_data(0, size, &text[0])) return false;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != magic) return false;
    lines.clear();
    while (std::getline(in, line)) lines.push_back(line);
    return true;
}

}  // namespace ofs_test
