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
#include <type_traits>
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

// The logger context, given as a pointer or as a callable that answers it.
// A callable is asked only when there is a failure to log, so an operation
// on a hot path does not pay for finding its logger on every call.
template <typename Context>
const Logging::ILoggerContext* context_of(const Context& context) noexcept {
    if constexpr (std::is_invocable_v<const Context&>) {
        try {
            return context();
        } catch (...) {
            return nullptr;
        }
    } else {
        return context;
    }
}

}  // namespace boundary_detail

// Runs body and answers what it answers; neutral when it throws.
template <typename Result, typename Context, typename Body>
Result at_boundary(const Context& context, const char* operation, Result neutral, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& e) {
        boundary_detail::log_failure(boundary_detail::context_of(context), operation, e.what());
    } catch (...) {
        boundary_detail::log_failure(boundary_detail::context_of(context), operation, nullptr);
    }
    return neutral;
}

// The same for an operation without an answer; true when body ran through.
template <typename Context, typename Body>
bool at_boundary(const Context& context, const char* operation, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const std::exception& e) {
        boundary_detail::log_failure(boundary_detail::context_of(context), operation, e.what());
    } catch (...) {
        boundary_detail::log_failure(boundary_detail::context_of(context), operation, nullptr);
    }
    return false;
}

}  // namespace ofs
