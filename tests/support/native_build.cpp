/*
 * Runs shell commands through popen and builds on that to compile source text and to list the text
 * symbols of a binary. compile_source writes the source beside the requested output and hands it
 * to the system compiler; nm_text_symbols can then read the result back through nm. Both judge
 * success by the boolean from run_command, which means a normal exit with status 0.
 */
#include "support/native_build.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

namespace ofs_test {

bool run_command(const std::string& command, std::string* output) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    std::string text;
    char buffer[4096];
    // Reads to end of file before pclose, so a command with much output does not block on a full
    // pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (output) *output = text;
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool compile_source(const std::string& source, const std::string& output, const std::string& flags, bool cxx) {
    const std::string source_path = output + (cxx ? ".cpp" : ".c");
    {
        // The inner block closes the stream, and so flushes it, before the compiler opens the
        // file.
        std::ofstream out(source_path);
        out << source;
        if (!out) return false;
    }
    const std::string compiler = cxx ? "c++" : "cc";
    return run_command(compiler + " " + flags + " '" + source_path + "' -o '" + output + "' 2>&1");
}

std::vector<NmSymbol> nm_text_symbols(const std::string& path) {
    std::vector<NmSymbol> out;
    std::string listing;
    if (!run_command("nm -S --defined-only '" + path + "'", &listing)) return out;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;) f.push_back(w);
        NmSymbol s;
        // With a size, nm prints four fields: "0000000000001139 000000000000000b T main" gives
        // address 0x1139 and size 0xb.
        if (f.size() == 4) {
            s.address = std::stoull(f[0], nullptr, 16);
            s.size = std::stoull(f[1], nullptr, 16);
            s.type = f[2][0];
            s.name = f[3];
        } else if (f.size() == 3) {
            s.address = std::stoull(f[0], nullptr, 16);
            s.type = f[1][0];
            s.name = f[2];
        } else {
            continue;
        }
        if (s.type == 'T' || s.type == 't') out.push_back(s);
    }
    return out;
}

}  // namespace ofs_test
