// The process-wide cache of external object files: an ordered map from key
// to object under one mutex. It holds no reference of its own; an object
// removes its own entry when it is evicted or destroyed, and only its own:
// after an eviction the key may already name a newer object of the same
// file. Every object it answers is handed to the calling thread under the
// lock (see hand_outs.h), so that no other thread's release can delete it
// before the caller has taken its reference.
//
// The mutex is recursive so that a host's loading-status listener, called
// during a read made under the lock, may open or give back another object
// file on the same thread instead of dead-locking.
#pragma once

#include "external/cache_key.h"

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>

namespace ofs_external {

class ObjectFile;

class ObjectFileCache {
public:
    static ObjectFileCache& instance();

    // Under the lock for the whole call, the make included: the cached object
    // of the key, else make()'s object stored under it (when not null); in
    // both cases handed to the calling thread. A cached object whose last
    // release is deleting it counts as absent.
    ObjectFile* find_or_make(const ObjectFileCacheKey& key, const std::function<ObjectFile*()>& make);
    // Under the lock: false when allowed() is false; else erases the key's
    // entry if it names object, and answers true.
    bool erase_own_entry(const ObjectFileCacheKey& key, const ObjectFile* object, const std::function<bool()>& allowed);
    std::size_t size();

private:
    std::recursive_mutex m_mutex;
    std::map<ObjectFileCacheKey, ObjectFile*> m_entries;
};

}  // namespace ofs_external
