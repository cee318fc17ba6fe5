/*
 * Holds the process-wide logger pointer and an on/off flag, both atomic, and falls back to a
 * logger that writes one line per message to stderr. Instance does not look at the flag, so
 * switching it off silences nothing by itself.
 */
#include "qz_logger/logging.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace Logging {

ILogger::~ILogger() = default;

namespace {

class StderrLogger final : public ILogger {
public:
    void log(const ILoggerContext* context, std::uint32_t code_a, std::uint32_t code_b, std::uint32_t level,
             const char* format, ...) override {
        std::fprintf(stderr, "[%p %u/%u L%u] ", static_cast<const void*>(context), code_a, code_b, level);
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
        std::fputc('\n', stderr);
    }
};

StderrLogger g_default_logger;
std::atomic<ILogger*> g_logger{nullptr};
std::atomic<bool> g_enabled{false};

}  // namespace

bool LoggerFactory::IsCurrentInstanceEnabled() { return g_enabled.load(std::memory_order_acquire); }

ILogger& LoggerFactory::Instance() {
    ILogger* logger = g_logger.load(std::memory_order_acquire);
    return logger ? *logger : g_default_logger;
}

// The pointer is borrowed: nothing here deletes it, so the logger must outlive its use. Null
// brings the stderr logger back.
void LoggerFactory::SetInstance(ILogger* logger) { g_logger.store(logger, std::memory_order_release); }

void LoggerFactory::SetEnabled(bool enabled) { g_enabled.store(enabled, std::memory_order_release); }

}  // namespace Logging
