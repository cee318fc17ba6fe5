// The boundary of an exported operation. Exported operations never let an
// exception out: a body that can fail runs inside at_boundary, which logs
// the failure's text and gives the operation's neutral answer.
//
// Which calls may throw: allocations (std::bad_alloc, and std::length_error
// from containers and strings grown past their limit), and every call into
// code the server does not own — a reader plug-in, a type or data loader it
// brought, a host's listener — which may throw anything. Nothing in the tree
// throws on purpose otherwise, so a body that makes neither kind of call
// needs no boundary.
#pragma once

#include "platform/log.h"

#include <exception>
#include <utility>

namespace ofs {

namespace boundary_detail {

inline void log_failure(const Logging::ILoggerContext* context, const char* operation, const char* text) noexcept {
    try {
        if (text != nullptr)
            OFS_LOG(context, 1u, "Internal error: %s failed: %s", operation, text);
        else
            OFS_LOG(context, 1u, "Internal error: %s failed", operation);
    } catch (...) {
        // A logger that cannot take the line loses it.
    }
}

}  // namespace boundary_detail

// Runs body and answers what it answers; neutral when it throws.
template <typename Result, typename Body>
Result at_boundary(const Logging::ILoggerContext* context, const char* operation, Result neutral,
                   Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& e) {
        boundary_detail::log_failure(context, operation, e.what());
    } catch (...) {
        boundary_detail::log_failure(context, operation, nullptr);
    }
    return neutral;
}

// The same for an operation without an answer; true when body ran through.
template <typename Body>
bool at_boundary(const Logging::ILoggerContext* context, const char* operation, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const std::exception& e) {
        boundary_detail::log_failure(context, operation, e.what());
    } catch (...) {
        boundary_detail::log_failure(context, operation, nullptr);
    }
    return false;
}

}  // namespace ofs
