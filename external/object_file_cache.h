// The process-wide cache of external object files: an ordered map from key
// to object under one mutex. It holds no reference; an object removes its
// own entry when it is evicted or destroyed, and only its own: after an
// eviction the key may already name a newer object of the same file.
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
    // of the key, else make()'s object stored under it (when not null).
    ObjectFile* find_or_make(const ObjectFileCacheKey& key, const std::function<ObjectFile*()>& make);
    // Under the lock: false when allowed() is false; else erases the key's
    // entry if it names object, and answers true.
    bool erase_own_entry(const ObjectFileCacheKey& key, const ObjectFile* object,
                         const std::function<bool()>& allowed);
    std::size_t size();

private:
    std::recursive_mutex m_mutex;
    std::map<ObjectFileCacheKey, ObjectFile*> m_entries;
};

}  // namespace ofs_external
