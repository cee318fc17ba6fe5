#include "types/type_cache.h"

#include "platform/log.h"
#include "types/type_host.h"
#include "types/type_pkg_impl.h"

#include <ofs/target_reader.h>

#include <algorithm>

namespace ofs {

ofs_type_cache::ofs_type_cache(Ctype_package_host* host, OFSTypePkgImpl* package) : host(host), package(package) {
    lru.capacity = k_capacity;
}

Csingle_type* ofs_type_cache::find_cached(std::uint64_t id) {
    if (Csingle_type* record = lru.find_and_touch(id)) {
        current = record;
        return record;
    }
    return nullptr;
}

bool ofs_type_cache::ask_reader(std::uint64_t id) {
    Cofs_target_reader_interface* reader = host ? host->reader() : nullptr;
    if (reader == nullptr) return false;
    if (loading.size() >= k_max_nested_loads || std::find(loading.begin(), loading.end(), id) != loading.end())
        return false;
    if (!budget.take_reader_ask()) return false;
    loading.push_back(id);
    struct Pop {
        std::vector<std::uint64_t>& list;
        ~Pop() { list.pop_back(); }
    } pop{loading};
    return reader->load_type(id);
}

bool ofs_type_cache::fetch_type(std::uint64_t id) {
    if (current && current->type_id == id) return true;
    if (find_cached(id)) return true;
    if (id < k_num_basic_ids) {
        package->mk_basic_type_by_index(id);
        return current != nullptr;
    }
    auto known = substitutes.find(id);
    if (known != substitutes.end()) {
        if (find_cached(known->second)) return true;
        substitutes.erase(known);
    }
    const bool answered = ask_reader(id);
    if (find_cached(id)) return true;
    if (!answered || current == nullptr) return false;
    // The reader built another type in place of the one asked for (or
    // only answered true): the record built or fetched last answers for
    // the id, now and at later fetches while it stays cached.
    const std::uint64_t answering = current->type_id;
    find_cached(answering);
    if (substitutes.size() >= k_max_substitutes) substitutes.clear();
    substitutes[id] = answering;
    return true;
}

bool ofs_type_cache::load_type_record(std::uint64_t id) {
    if (find_cached(id)) return true;
    if (id < k_num_basic_ids) {
        package->mk_basic_type_by_index(id);
        return true;
    }
    // The reader answered this id with another record before: asking again
    // would build that record once more and not the id.
    auto known = substitutes.find(id);
    if (known != substitutes.end() && lru.contains(known->second)) return true;
    return ask_reader(id);
}

void ofs_type_cache::save_record(std::unique_ptr<Csingle_type> fresh) {
    const std::uint64_t id = fresh->type_id;
    if (find_cached(id)) return;
    substitutes.erase(id);
    OFS_LOG(host ? host->logger_context() : nullptr, 0, "Type cache save: 0x%x", static_cast<unsigned>(id));
    Csingle_type* record = lru.evict_for_reuse();
    if (record) {
        if (current == record) current = nullptr;
        *record = std::move(*fresh);
    } else {
        record = fresh.release();
    }
    try {
        lru.insert(id, record);
    } catch (...) {
        delete record;
        throw;
    }
    current = record;
}

}  // namespace ofs
