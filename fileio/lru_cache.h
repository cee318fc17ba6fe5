// Least-recently-used cache of owned objects: a hashed index on the key and
// a list in order of use, least recently used first. Used for symbol
// information and for type records.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>

namespace ofs {

// Value is a pointer type; the cache owns what its entries point to (each
// entry through a unique_ptr) and deletes it when it is cleared or
// destroyed. A value handed out by evict_for_reuse is no longer owned by the
// cache.
template <typename Key, typename Value>
class Cofs_LRU_cache {
    static_assert(std::is_pointer<Value>::value, "the cache holds owned pointers");

    using Object = typename std::remove_pointer<Value>::type;
    struct Entry {
        Key key;
        std::unique_ptr<Object> value;
    };
    struct by_key {};
    typedef boost::multi_index_container<
        Entry, boost::multi_index::indexed_by<
                   boost::multi_index::sequenced<>,
                   boost::multi_index::hashed_unique<boost::multi_index::tag<by_key>,
                                                     boost::multi_index::member<Entry, Key, &Entry::key>>>>
        Container;

public:
    Cofs_LRU_cache() : capacity(0) {}
    virtual ~Cofs_LRU_cache() { clear(); }
    Cofs_LRU_cache(const Cofs_LRU_cache&) = delete;
    Cofs_LRU_cache& operator=(const Cofs_LRU_cache&) = delete;

    // The value of the key, made the most recently used; null on a miss.
    Value find_and_touch(const Key& key) {
        auto& index = entries.template get<by_key>();
        auto it = index.find(key);
        if (it == index.end()) return nullptr;
        entries.relocate(entries.end(), entries.template project<0>(it));
        return it->value.get();
    }

    // Whether the key is held; the order of use does not change.
    bool contains(const Key& key) const {
        const auto& index = entries.template get<by_key>();
        return index.find(key) != index.end();
    }

    // Adds the entry as the most recently used. A key that is already held
    // keeps its place in the index and takes the new value (the old one is
    // deleted), so that no value is ever lost.
    void insert(const Key& key, Value value) {
        auto& index = entries.template get<by_key>();
        auto it = index.find(key);
        if (it != index.end()) {
            std::unique_ptr<Object> old;
            index.modify(it, [value, &old](Entry& e) {
                old = std::move(e.value);
                e.value.reset(value);
            });
            entries.relocate(entries.end(), entries.template project<0>(it));
            if (old.get() == value) (void)old.release();  // the same object, now held by the entry
            return;
        }
        // The entry takes the value only once it is in: should the insertion
        // fail, the caller still owns what it handed in.
        const auto added = entries.push_back(Entry{key, nullptr});
        entries.modify(added.first, [value](Entry& e) { e.value.reset(value); });
    }

    // At capacity: unlinks the least recently used entry and hands its
    // value to the caller for reuse. Below capacity: null.
    Value evict_for_reuse() {
        if (entries.empty() || entries.size() < capacity) return nullptr;
        Value value = nullptr;
        entries.modify(entries.begin(), [&value](Entry& e) { value = e.value.release(); });
        entries.pop_front();
        return value;
    }

    // Deletes every value in order of use, least recently used first.
    void clear() {
        while (!entries.empty()) entries.pop_front();
    }

    std::size_t size() const { return entries.size(); }
    // Keys from least to most recently used (for tests and diagnostics).
    template <typename F>
    void for_each_in_order_of_use(F f) const {
        for (const Entry& e : entries) f(e.key, e.value.get());
    }

private:
    Container entries;

public:
    std::uint32_t capacity;  // set by the owner
};

}  // namespace ofs
