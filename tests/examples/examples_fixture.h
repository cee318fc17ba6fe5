// Inputs for the tests of the examples, made at test time: C and C++ units
// compiled here, ar archives made with ar, ZIP archives made with python3's
// zipfile; and a runner for ofs-inspect that keeps its exit status and both
// output streams apart.
#pragma once

#include "support/native_build.h"
#include "support/staging.h"

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace examples_test {

inline std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_text(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string hex(std::uint64_t v) {
    std::ostringstream out;
    out << "0x" << std::hex << v;
    return out.str();
}

struct Run {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out, err;
};

// Runs ofs-inspect from its directory in the build tree, beside the library
// and the example plug-in, with the arguments quoted for the shell and the
// given text as its standard input (empty by default: never the test's
// own). A run that hangs is stopped after a minute (status 124).
inline Run run_inspect(const ofs_test::TempDir& dir, const std::vector<std::string>& args,
                       const std::string& input = std::string()) {
    std::string command = "timeout 60 " + quote(std::string(OFS_TEST_INSPECT_DIR) + "/ofs-inspect");
    for (const std::string& a : args) command += " " + quote(a);
    const std::string in = dir.path() + "/inspect.in", out = dir.path() + "/inspect.out",
                      err = dir.path() + "/inspect.err";
    write_text(in, input);
    const int raw = std::system((command + " <" + quote(in) + " >" + quote(out) + " 2>" + quote(err)).c_str());
    Run run;
    run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = read_text(out);
    run.err = read_text(err);
    return run;
}

// The answer lines of ofs-inspect by what they answer: "file", "functions",
// "symbol <name>", "address <0x...>" and so on, each to the text after ": ".
inline std::map<std::string, std::string> answers_of(const std::string& out) {
    std::map<std::string, std::string> answers;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos && line[0] != ' ') answers[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return answers;
}

// The last byte of a function of nm's (its first when nm gives no size).
inline std::uint64_t last_byte(const ofs_test::NmSymbol& f) { return f.address + (f.size ? f.size - 1 : 0); }

// Appends, for each function, the questions for its name and its first and
// last byte.
inline void ask_functions(std::vector<std::string>& args, const std::vector<ofs_test::NmSymbol>& functions) {
    for (const auto& f : functions) {
        args.push_back(f.name);
        args.push_back(hex(f.address));
        args.push_back(hex(last_byte(f)));
    }
}

// archive (an ar file) made of the given object files, in that order.
inline bool make_ar(const std::string& archive, const std::vector<std::string>& members) {
    std::string command = "ar rcs " + quote(archive);
    for (const std::string& m : members) command += " " + quote(m);
    return ofs_test::run_command(command + " 2>&1");
}

// archive (a ZIP file, deflated) with each file stored under its name.
inline bool make_zip(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& members) {
    std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n";
    for (const auto& m : members) script += "z.write(" + quote(m.second) + ", " + quote(m.first) + ")\n";
    script += "z.close()\n";
    const std::string path = archive + ".py";
    write_text(path, script);
    return ofs_test::run_command("python3 " + quote(path) + " " + quote(archive) + " 2>&1");
}

}  // namespace examples_test
