// The one way a log line leaves the server: ask whether logging is on, take
// the logger, send the line with the server's codes. The format attribute of
// Logging::ILogger::log checks every call's arguments at compile time.
#pragma once

#include "qz_logger/logging.h"

#define OFS_LOG_CODES(context, code_a, code_b, level, ...)                                                 \
    do {                                                                                                   \
        if (::Logging::LoggerFactory::IsCurrentInstanceEnabled())                                          \
            ::Logging::LoggerFactory::Instance().log((context), (code_a), (code_b), (level), __VA_ARGS__); \
    } while (0)

// Ordinary lines: codes 24 and 4.
#define OFS_LOG(context, level, ...) OFS_LOG_CODES(context, 24u, 4u, level, __VA_ARGS__)
// Dynamic-library trace lines of the plug-in loader: codes 28 and 3, no context.
#define OFS_DL_TRACE(level, ...) OFS_LOG_CODES(nullptr, 28u, 3u, level, __VA_ARGS__)
