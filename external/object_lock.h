// The lock of one external object file. Every operation of the object, of
// its data blocks and of its subprogram search that reaches the file info
// runs under it, because the file info, its sections and its symbol look-up
// serve one caller at a time (they build tables and keep memos on the first
// queries) while hosts share a cached object between threads.
//
// Recursive: a reader plug-in or a host's logger called back during an
// operation may ask the same object again on the same thread.
#pragma once

#include <mutex>

namespace ofs_external {

using ObjectLock = std::recursive_mutex;

// Runs query under the lock. Only taking the lock can throw (the queries
// behind it answer without throwing); no exception may leave an exported
// operation, so a failed lock answers the neutral value.
template <class Result, class Query>
Result serialised(ObjectLock& lock, Result neutral, Query&& query) noexcept {
    try {
        std::lock_guard<ObjectLock> held(lock);
        return query();
    } catch (...) {
        return neutral;
    }
}

template <class Query>
void serialised(ObjectLock& lock, Query&& query) noexcept {
    try {
        std::lock_guard<ObjectLock> held(lock);
        query();
    } catch (...) {
    }
}

}  // namespace ofs_external
