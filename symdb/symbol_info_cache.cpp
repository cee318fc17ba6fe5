/*
 * Hands out symbol wrappers by handle and keeps them between uses, either as one wrapper refilled
 * symbol after symbol or as a table of wrappers with a capacity. fill() stores or refreshes a
 * wrapper, and the other operations find it by its handle. On a miss get() answers the shared
 * default information while held() answers null, so a writer cannot reach the default through it.
 * Locations dropped by a refill go to location_sink when one is set.
 */
#include "symdb/symbol_info_cache.h"

#include "fileio/lru_cache.h"
#include "symdb/location.h"

namespace ofs {

Cofs_symbol_info_cache_single::Cofs_symbol_info_cache_single() = default;

Cofs_symbol_info_cache_single::~Cofs_symbol_info_cache_single() { clear(); }

bool Cofs_symbol_info_cache_single::contains(std::uint64_t handle) { return wrapper && wrapper->key == handle; }

void Cofs_symbol_info_cache_single::fill(const Cofs_symbol_description& description,
                                         const Cofs_symbol_location_range& first, std::uint64_t bias) {
    // The same object serves symbol after symbol, so a pointer from get() or held() shows another
    // symbol's data once a different handle is filled. Filling the same handle and bias again
    // appends the range.
    if (wrapper)
        wrapper->refill_from_description(description, first, bias, location_sink);
    else
        wrapper.reset(new Cofs_symbol_info_wrapper(description, first, bias));
}

const Cofs_symbol_info_wrapper* Cofs_symbol_info_cache_single::get(std::uint64_t handle) {
    if (contains(handle)) return wrapper.get();
    return get_default();
}

// Destroying the wrapper deletes its locations even when a sink is set, because its destructor
// passes none on.
void Cofs_symbol_info_cache_single::clear() { wrapper.reset(); }

Cofs_symbol_info_wrapper* Cofs_symbol_info_cache_single::held(std::uint64_t handle) {
    return contains(handle) ? wrapper.get() : nullptr;
}

bool Cofs_symbol_info_cache_single::holds_location(const Cofs_location* location) const {
    return wrapper && wrapper->owns_location(location);
}

void Cofs_symbol_info_cache_multi::release_location(Cofs_location* location) {
    if (location_sink)
        location_sink->take_back(location);
    else
        delete location;
}

struct Cofs_symbol_info_cache_multi::Lru : Cofs_LRU_cache<std::uint64_t, Cofs_symbol_info_wrapper*> {};

Cofs_symbol_info_cache_multi::Cofs_symbol_info_cache_multi(std::uint32_t capacity) : lru(new Lru) {
    lru->capacity = capacity;
}

std::size_t Cofs_symbol_info_cache_multi::size() const { return lru->size(); }

Cofs_symbol_info_cache_multi::~Cofs_symbol_info_cache_multi() { clear(); }

bool Cofs_symbol_info_cache_multi::contains(std::uint64_t handle) { return lru->contains(handle); }

void Cofs_symbol_info_cache_multi::fill(const Cofs_symbol_description& description,
                                        const Cofs_symbol_location_range& first, std::uint64_t bias) {
    if (Cofs_symbol_info_wrapper* w = lru->find_and_touch(description.handle)) {
        if (w->key == description.handle && w->type_id == description.type_id) {
            // A held symbol described again with the same type keeps what it
            // holds, ranges included. The location handed in then belongs to
            // nobody, unless it is one the wrapper already holds.
            if (first.location && !w->owns_location(first.location)) release_location(first.location);
        } else {
            // Same handle but another type: the wrapper decides by bias, so an equal bias appends
            // the range and a different one starts over.
            w->refill_from_description(description, first, bias, location_sink);
        }
        return;
    }
    // A wrapper taken from the table still has its old key, so the refill starts over and nothing
    // of the evicted symbol stays. Pointers handed out for that symbol now show the new one.
    Cofs_symbol_info_wrapper* w = lru->evict_for_reuse();
    if (w)
        w->refill_from_description(description, first, bias, location_sink);
    else
        w = new Cofs_symbol_info_wrapper(description, first, bias);
    lru->insert(description.handle, w);
}

const Cofs_symbol_info_wrapper* Cofs_symbol_info_cache_multi::get(std::uint64_t handle) {
    if (Cofs_symbol_info_wrapper* w = lru->find_and_touch(handle)) return w;
    return get_default();
}

void Cofs_symbol_info_cache_multi::clear() { lru->clear(); }

Cofs_symbol_info_wrapper* Cofs_symbol_info_cache_multi::held(std::uint64_t handle) {
    // Unlike contains(), this counts as a use and changes the order of eviction.
    return lru->find_and_touch(handle);
}

bool Cofs_symbol_info_cache_multi::holds_location(const Cofs_location* location) const {
    bool found = false;
    // The walk cannot be left early; found merely skips the comparisons after the first hit.
    lru->for_each_in_order_of_use([&](std::uint64_t, const Cofs_symbol_info_wrapper* w) {
        if (!found && w->owns_location(location)) found = true;
    });
    return found;
}

}  // namespace ofs
