// End-to-end trials: a temporary directory holding a copy of the server
// library, the logger, the probe host and the reader plug-ins a test chose,
// so that the real finder, loader and dlopen path run.
#pragma once

#include <string>
#include <vector>

namespace ofs_test {

struct ProbeLog {
    unsigned code_a, code_b, level;
    std::string context;  // "server", "null" or "other"
    std::string format;
    std::string text;
};

struct ProbeResult {
    bool info = false;
    int code = -1;
    std::string message;
    std::string reader_path;
    std::string reader_version;
};

struct ProbeRun {
    int exit_status = -1;
    std::vector<ProbeLog> logs;
    std::vector<ProbeResult> results;
    std::vector<std::string> other_lines;  // PROGRESS, STATUS, READER lines
    std::string raw;

    bool has_format(const std::string& format) const;
    std::size_t count_text(const std::string& text) const;
    // Position of the first log line with this text, or npos.
    std::size_t index_of_text(const std::string& text) const;
};

class Staging {
public:
    // plugins: names as built ("a" for qzofr_a.dll).
    explicit Staging(const std::vector<std::string>& plugins);
    ~Staging();
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    const std::string& dir() const { return m_dir; }
    // Writes a file into the staging directory and returns its path.
    std::string write_file(const std::string& name, const std::string& contents) const;
    ProbeRun run(const std::string& file, const std::vector<std::string>& options = {}) const;

private:
    std::string m_dir;
};

// A fresh temporary directory, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string write_file(const std::string& name, const std::string& contents) const;

private:
    std::string m_path;
};

}  // namespace ofs_test
