// A logger that records every line it is sent, with its codes and context,
// both as the raw format string and as the formatted text.
#pragma once

#include "qz_logger/logging.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ofs_test {

struct LogLine {
    const Logging::ILoggerContext* context;
    std::uint32_t code_a;
    std::uint32_t code_b;
    std::uint32_t level;
    std::string format;
    std::string text;
};

class CaptureLogger final : public Logging::ILogger {
public:
    // Installs itself and switches logging on; the destructor undoes both.
    CaptureLogger();
    ~CaptureLogger() override;

    void log(const Logging::ILoggerContext* context, std::uint32_t code_a, std::uint32_t code_b, std::uint32_t level,
             const char* format, ...) override __attribute__((format(printf, 6, 7)));

    std::vector<LogLine> lines() const;
    void clear();
    // The first line sent with exactly this format string, or null.
    bool has_format(const std::string& format) const;
    bool has_text(const std::string& text) const;
    std::size_t count_format(const std::string& format) const;
    const LogLine* find_format(const std::string& format) const;

private:
    mutable std::mutex m_mutex;
    std::vector<LogLine> m_lines;
};

}  // namespace ofs_test
