#include "fileio/lru_cache.h"

#include <gtest/gtest.h>

#include <vector>

namespace ofs {
namespace {

struct Counted {
    explicit Counted(int id, int* deaths) : id(id), deaths(deaths) {}
    ~Counted() { ++*deaths; }
    int id;
    int* deaths;
};

typedef Cofs_LRU_cache<std::uint64_t, Counted*> Cache;

// Returns the keys from least to most recently used, without changing that order.
std::vector<std::uint64_t> order_of_use(const Cache& cache) {
    std::vector<std::uint64_t> keys;
    cache.for_each_in_order_of_use([&](std::uint64_t k, Counted*) { keys.push_back(k); });
    return keys;
}

TEST(LruCache, HitMovesToMostRecentContainsDoesNot) {
    int deaths = 0;
    Cache cache;
    cache.capacity = 3;
    for (int k = 1; k <= 3; ++k) cache.insert(k, new Counted(k, &deaths));
    EXPECT_EQ(order_of_use(cache), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_TRUE(cache.contains(1));
    EXPECT_EQ(order_of_use(cache), (std::vector<std::uint64_t>{1, 2, 3}));
    ASSERT_NE(cache.find_and_touch(1), nullptr);
    EXPECT_EQ(order_of_use(cache), (std::vector<std::uint64_t>{2, 3, 1}));
    EXPECT_EQ(cache.find_and_touch(7), nullptr);
    EXPECT_EQ(deaths, 0);
}

TEST(LruCache, EvictionHandsOverTheLeastRecentlyUsedOnlyAtCapacity) {
    int deaths = 0;
    Cache cache;
    cache.capacity = 2;
    cache.insert(1, new Counted(1, &deaths));
    EXPECT_EQ(cache.evict_for_reuse(), nullptr) << "below capacity";
    cache.insert(2, new Counted(2, &deaths));
    // Touching key 1 leaves key 2 as the oldest, so the eviction must pick 2 although 1 was
    // inserted first.
    cache.find_and_touch(1);
    Counted* reused = cache.evict_for_reuse();
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused->id, 2);
    EXPECT_FALSE(cache.contains(2));
    EXPECT_EQ(cache.size(), 1u);
    // The evicted object belongs to the caller until this insert gives it back to the cache.
    cache.insert(3, reused);
    EXPECT_EQ(order_of_use(cache), (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(deaths, 0) << "an evicted value is reused, not deleted";
}

TEST(LruCache, ClearAndDestructionDeleteOwnedValues) {
    int deaths = 0;
    {
        Cache cache;
        cache.capacity = 10;
        for (int k = 0; k < 4; ++k) cache.insert(k, new Counted(k, &deaths));
        cache.clear();
        EXPECT_EQ(deaths, 4);
        EXPECT_EQ(cache.size(), 0u);
        cache.insert(9, new Counted(9, &deaths));
    }
    EXPECT_EQ(deaths, 5);
}

TEST(LruCache, InsertingAHeldKeyReplacesAndDeletesTheOldValue) {
    int deaths = 0;
    Cache cache;
    cache.capacity = 4;
    cache.insert(1, new Counted(1, &deaths));
    cache.insert(2, new Counted(2, &deaths));
    cache.insert(1, new Counted(11, &deaths));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.find_and_touch(1)->id, 11);
}

}  // namespace
}  // namespace ofs
