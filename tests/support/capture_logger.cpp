#include "support/capture_logger.h"

#include <cstdarg>
#include <cstdio>

namespace ofs_test {

CaptureLogger::CaptureLogger() {
    Logging::LoggerFactory::SetInstance(this);
    Logging::LoggerFactory::SetEnabled(true);
}

CaptureLogger::~CaptureLogger() {
    // Switched off first, so logging is never enabled with a null instance.
    Logging::LoggerFactory::SetEnabled(false);
    Logging::LoggerFactory::SetInstance(nullptr);
}

void CaptureLogger::log(const Logging::ILoggerContext* context, std::uint32_t code_a, std::uint32_t code_b,
                        std::uint32_t level, const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(LogLine{context, code_a, code_b, level, format, buffer});
}

std::vector<LogLine> CaptureLogger::lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

void CaptureLogger::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

// The result points into m_lines, so a later log or clear can invalidate it.
const LogLine* CaptureLogger::find_format(const std::string& format) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const LogLine& line : m_lines)
        if (line.format == format) return &line;
    return nullptr;
}

// Takes no lock itself: find_format does, and std::mutex is not recursive.
bool CaptureLogger::has_format(const std::string& format) const { return find_format(format) != nullptr; }

std::size_t CaptureLogger::count_format(const std::string& format) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t n = 0;
    for (const LogLine& line : m_lines) n += line.format == format;
    return n;
}

bool CaptureLogger::has_text(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const LogLine& line : m_lines)
        if (line.text == text) return true;
    return false;
}

}  // namespace ofs_test
