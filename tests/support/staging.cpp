#include "support/staging.h"

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>

namespace fs = boost::filesystem;

namespace ofs_test {

namespace {

std::string make_temp_dir() {
    // mkdtemp replaces the X's in place, so this must be a writable array; the returned pointer
    // refers to it and is copied into the string on return.
    char pattern[] = "/tmp/ofs_test_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    return made;
}

std::string write_into(const std::string& dir, const std::string& name, const std::string& contents) {
    const std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

// Splits on '|' and undoes two escapes, \p for '|' and \n for a newline: a\pb|c gives "a|b" and
// "c". An empty line still gives one empty field, so f[0] exists for the caller.
std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '|') {
            fields.push_back(field);
            field.clear();
        } else if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 'p' || line[i + 1] == 'n')) {
            field += line[i + 1] == 'p' ? '|' : '\n';
            ++i;
        } else {
            field += line[i];
        }
    }
    fields.push_back(field);
    return fields;
}

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    // A single quote cannot appear inside single quotes, so each one closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

bool ProbeRun::has_format(const std::string& format) const {
    for (const ProbeLog& log : logs)
        if (log.format == format) return true;
    return false;
}

std::size_t ProbeRun::count_text(const std::string& text) const {
    std::size_t n = 0;
    for (const ProbeLog& log : logs) n += log.text == text;
    return n;
}

std::size_t ProbeRun::index_of_text(const std::string& text) const {
    for (std::size_t i = 0; i < logs.size(); ++i)
        if (logs[i].text == text) return i;
    return std::string::npos;
}

Staging::Staging(const std::vector<std::string>& plugins) : m_dir(make_temp_dir()) {
    const fs::path lib(OFS_TEST_LIB_DIR);
    // The probe asks for the library by its soname; the link name beside it
    // is what a host's build would see.
    fs::copy_file(lib / "libqzofr11.so", fs::path(m_dir) / OFS_TEST_LIB_SONAME);
    fs::create_symlink(OFS_TEST_LIB_SONAME, fs::path(m_dir) / "libqzofr11.so");
    fs::copy_file(lib / "libqz_logger.so", fs::path(m_dir) / OFS_TEST_LOGGER_SONAME);
    fs::copy_file(fs::path(OFS_TEST_BIN_DIR) / "ofs_probe", fs::path(m_dir) / "ofs_probe");
    fs::permissions(fs::path(m_dir) / "ofs_probe", fs::owner_all);
    for (const std::string& name : plugins) {
        const std::string file = "qzofr_" + name + ".dll";
        fs::copy_file(fs::path(OFS_TEST_PLUGIN_DIR) / file, fs::path(m_dir) / file);
    }
}

Staging::~Staging() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    boost::system::error_code ec;
    fs::remove_all(m_dir, ec);
}

std::string Staging::write_file(const std::string& name, const std::string& contents) const {
    return write_into(m_dir, name, contents);
}

ProbeRun Staging::run(const std::string& file, const std::vector<std::string>& options) const {
    std::string command = shell_quote(m_dir + "/ofs_probe") + " " + shell_quote(file);
    for (const std::string& option : options) command += " " + shell_quote(option);
    // A fresh working directory: the finder must look beside the library,
    // never in the current directory.
    command = "cd / && " + command + " 2>&1";
    ProbeRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[8192];
    std::string output;
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    // -1 stands for a shell that did not exit normally, and is also what the caller sees when
    // popen fails.
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.raw = output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f = split_fields(line);
        // A line counts as a log or a result only with the exact number of fields; one that falls
        // short is kept whole in other_lines.
        if (f[0] == "LOG" && f.size() == 7) {
            run.logs.push_back(ProbeLog{static_cast<unsigned>(std::stoul(f[1])),
                                        static_cast<unsigned>(std::stoul(f[2])),
                                        static_cast<unsigned>(std::stoul(f[3])), f[4], f[5], f[6]});
        } else if (f[0] == "RESULT" && f.size() == 6) {
            run.results.push_back(ProbeResult{f[1] == "1", std::stoi(f[2]), f[3], f[4], f[5]});
        } else {
            run.other_lines.push_back(line);
        }
    }
    return run;
}

TempDir::TempDir() : m_path(make_temp_dir()) {}

TempDir::~TempDir() {
    boost::system::error_code ec;
    fs::remove_all(m_path, ec);
}

std::string TempDir::write_file(const std::string& name, const std::string& contents) const {
    return write_into(m_path, name, contents);
}

}  // namespace ofs_test
