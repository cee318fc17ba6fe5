#include "external/object_file_cache.h"

#include "external/hand_outs.h"
#include "external/object_file.h"

namespace ofs_external {

namespace {
// Made when the library is loaded and gone when it is unloaded.
ObjectFileCache g_cache;
}  // namespace

ObjectFileCache& ObjectFileCache::instance() { return g_cache; }

ObjectFile* ObjectFileCache::find_or_make(const ObjectFileCacheKey& key, const std::function<ObjectFile*()>& make) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ThreadHandOuts::reserve();
    auto found = m_entries.find(key);
    if (found != m_entries.end() && found->second != nullptr && found->second->hand_to_this_thread(false))
        return found->second;
    ObjectFile* made = make();
    if (made == nullptr) return nullptr;
    try {
        // A listener may have used the room during the read.
        ThreadHandOuts::reserve();
        // A listener may have opened the same file during the read: that
        // entry stays, and the new object is answered uncached (its
        // destructor will not touch the other's entry). An entry whose
        // object is being deleted gives way: its destructor, waiting for the
        // lock, erases only its own entry. Its count can still be read here,
        // since its memory goes only after that erase.
        ObjectFile*& slot = m_entries[key];
        if (slot == nullptr || slot->get_ref_count() <= 0) slot = made;
    } catch (...) {
        delete made;
        throw;
    }
    made->hand_to_this_thread(true);
    return made;
}

bool ObjectFileCache::erase_own_entry(const ObjectFileCacheKey& key, const ObjectFile* object,
                                      const std::function<bool()>& allowed) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!allowed()) return false;
    auto found = m_entries.find(key);
    if (found != m_entries.end() && found->second == object) m_entries.erase(found);
    return true;
}

std::size_t ObjectFileCache::size() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_entries.size();
}

}  // namespace ofs_external
