// Object files made by the compiler at test time, and what nm says of them,
// for the tests that run the ELF fixture reader on real compiler output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ofs_test {

struct NmSymbol {
    std::string name;
    std::uint64_t address = 0;
    std::uint64_t size = 0;  // 0 when nm gives none
    char type = '?';
};

// Runs a shell command; its standard output, and whether it exited with 0.
bool run_command(const std::string& command, std::string* output = nullptr);

// Compiles source (C++ when cxx) with flags into output; false on failure.
bool compile_source(const std::string& source, const std::string& output, const std::string& flags, bool cxx = false);

// The defined text symbols (nm types T and t) of a file, in nm's order.
std::vector<NmSymbol> nm_text_symbols(const std::string& path);

}  // namespace ofs_test
