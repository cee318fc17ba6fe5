// The lock of one external object file. Every operation of the object, of
// its data blocks and of its subprogram search that reaches the file info
// runs under it, because the file info, its sections and its symbol look-up
// serve one caller at a time (they build tables and keep memos on the first
// queries) while hosts share a cached object between threads.
//
// Recursive: a reader plug-in or a host's logger called back during an
// operation may ask the same object again on the same thread.
#pragma once

#include "platform/boundary.h"

#include <mutex>

namespace ofs_external {

using ObjectLock = std::recursive_mutex;

// Runs query under the lock, inside the boundary of the exported operation:
// taking the lock can throw, and so can a reader plug-in behind the file
// info; either gives the neutral answer.
template <class Result, class Query>
Result serialised(ObjectLock& lock, const char* operation, Result neutral, Query&& query) noexcept {
    return ofs::at_boundary(nullptr, operation, neutral, [&]() -> Result {
        std::lock_guard<ObjectLock> held(lock);
        return query();
    });
}

template <class Query>
void serialised(ObjectLock& lock, const char* operation, Query&& query) noexcept {
    ofs::at_boundary(nullptr, operation, [&] {
        std::lock_guard<ObjectLock> held(lock);
        query();
    });
}

}  // namespace ofs_external
