// Stand-in for the host's logging library. The server only ever asks
// whether logging is on, takes the logger and calls its first virtual
// operation; everything else here exists so that a host (or a test) can
// install its own logger and switch logging on.
#pragma once

#include <cstdint>

#if defined(QZ_LOGGER_BUILDING)
#define QZ_LOGGER_API __attribute__((visibility("default")))
#else
#define QZ_LOGGER_API
#endif

namespace Logging {

// Opaque to the server: a host hands one to the server's constructor and gets
// it back with every log line of that server.
class ILoggerContext;

class QZ_LOGGER_API ILogger {
public:
    // Slot 0: the only operation the server calls. printf-style.
    virtual void log(const ILoggerContext* context, std::uint32_t code_a, std::uint32_t code_b, std::uint32_t level,
                     const char* format, ...) __attribute__((format(printf, 6, 7))) = 0;
    virtual ~ILogger();
};

class QZ_LOGGER_API LoggerFactory {
public:
    static bool IsCurrentInstanceEnabled();
    static ILogger& Instance();

    // Host side. Logging starts disabled; the default logger writes to stderr.
    // SetInstance(nullptr) restores the default logger. The logger is borrowed.
    static void SetInstance(ILogger* logger);
    static void SetEnabled(bool enabled);
};

}  // namespace Logging
