#include "fileio/string_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using ofs::Cofs_string;
using ofs::Cofs_string_pool_impl;

TEST(StringPool, NullAndEmptyTextsGiveNullAndStoreNothing) {
    Cofs_string_pool_impl pool;
    EXPECT_TRUE(pool.intern(nullptr).is_null());
    EXPECT_TRUE(pool.intern("").is_null());
    EXPECT_TRUE(pool.find(nullptr).is_null());
    EXPECT_TRUE(pool.find("").is_null());
    EXPECT_EQ(pool.num_blocks(), 0u);
}

TEST(StringPool, EqualTextsGiveEqualHandles) {
    Cofs_string_pool_impl pool;
    std::string a = "main", b = "main";
    Cofs_string first = pool.intern(a.c_str());
    Cofs_string second = pool.intern(b.c_str());
    ASSERT_FALSE(first.is_null());
    EXPECT_EQ(first, second);
    EXPECT_NE(first.c_str(), a.c_str());  // the pool keeps its own copy
    EXPECT_STREQ(first.c_str(), "main");
    EXPECT_NE(pool.intern("other"), first);
}

TEST(StringPool, FindNeverStores) {
    Cofs_string_pool_impl pool;
    EXPECT_TRUE(pool.find("absent").is_null());
    EXPECT_TRUE(pool.find("absent").is_null());
    Cofs_string stored = pool.intern("absent");
    EXPECT_EQ(pool.find("absent"), stored);
}

TEST(StringPool, UnknownIsInternedOnceAndSharedWithIntern) {
    Cofs_string_pool_impl pool;
    Cofs_string via_intern = pool.intern("unknown");
    EXPECT_EQ(pool.get_unknown(), via_intern);
    EXPECT_EQ(pool.get_unknown(), via_intern);
    EXPECT_TRUE(pool.get_empty().is_null());
}

TEST(StringPool, LongestStorableTextAndOneTooLong) {
    Cofs_string_pool_impl pool;
    std::string longest(63555, 'x');
    std::string too_long(63556, 'y');
    EXPECT_TRUE(pool.intern(too_long.c_str()).is_null());
    EXPECT_EQ(pool.num_blocks(), 0u);
    Cofs_string stored = pool.intern(longest.c_str());
    ASSERT_FALSE(stored.is_null());
    EXPECT_EQ(std::strlen(stored.c_str()), 63555u);
    EXPECT_EQ(pool.num_blocks(), 1u);
}

TEST(StringPool, TextThatDoesNotFitStartsANewBlockAndOldTextsStayPut) {
    Cofs_string_pool_impl pool;
    Cofs_string small = pool.intern("a");  // 2 bytes used
    const char* small_address = small.c_str();
    std::string filler(63556 - 2 - 1, 'f');  // fills the block exactly
    ASSERT_FALSE(pool.intern(filler.c_str()).is_null());
    EXPECT_EQ(pool.num_blocks(), 1u);
    Cofs_string next = pool.intern("b");
    EXPECT_EQ(pool.num_blocks(), 2u);
    EXPECT_STREQ(next.c_str(), "b");
    EXPECT_EQ(pool.find("a").c_str(), small_address);
}

// Many texts, some the start of others, through the table's growth (or a
// table sized up front): each keeps its one handle, and nothing absent is
// found.
TEST(StringPool, EveryTextKeepsItsHandleAsTheTableGrows) {
    const struct {
        const char* how;
        std::size_t reserved;
    } rows[] = {{"grown", 0}, {"sized up front", 30000}, {"sized too small", 100}};
    for (const auto& row : rows) {
        Cofs_string_pool_impl pool;
        pool.reserve(row.reserved);
        std::vector<std::string> texts;
        for (int i = 0; i < 10000; ++i) {
            texts.push_back("name" + std::to_string(i));
            texts.push_back(std::string(static_cast<std::size_t>(i % 40 + 1), 'p'));  // prefixes of each other
        }
        std::vector<Cofs_string> handles;
        for (const std::string& text : texts) handles.push_back(pool.intern(text.c_str()));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            ASSERT_FALSE(handles[i].is_null()) << row.how << " " << texts[i];
            ASSERT_STREQ(handles[i].c_str(), texts[i].c_str()) << row.how;
            ASSERT_EQ(pool.find(texts[i].c_str()), handles[i]) << row.how << " " << texts[i];
            ASSERT_EQ(pool.intern(texts[i].c_str()), handles[i]) << row.how << " " << texts[i];
        }
        EXPECT_TRUE(pool.find("name10000").is_null()) << row.how;
        EXPECT_TRUE(pool.find(std::string(41, 'p').c_str()).is_null()) << row.how;
    }
}

// A table sized up front for n texts, or grown to them, holds them at a load
// of three quarters at most; past the sizes that double (small tables), at
// half at least, and at three eighths at least below them (a table of its
// first size aside), whatever n is.
bool load_is_bounded(std::size_t count, std::size_t slots, std::size_t doubling_limit, std::string& why) {
    why = std::to_string(count) + " texts in " + std::to_string(slots) + " slots";
    if (count * 4 >= slots * 3) return false;
    if (slots > doubling_limit) return count * 2 >= slots;
    return slots == 1024 || count * 8 >= slots * 3;
}

// Both with the default doubling limit and with a small one, so that a
// few hundred thousand texts reach the smaller steps.
TEST(StringPool, TablesStayBetweenHalfAndThreeQuartersFull) {
    const std::size_t counts[] = {1, 700, 767, 768, 1152, 1153, 5000, 196607, 196608, 294912, 400000, 1000000, 1572864};
    const std::size_t limits[] = {ofs::Cofs_string_hash_table::k_doubling_slots, std::size_t(1) << 16};
    std::string why;
    for (const std::size_t limit : limits) {
        for (const std::size_t count : counts) {
            ofs::Cofs_string_hash_table table(ofs::Cofs_string_hash_table::k_narrow_blocks, limit);
            table.reserve(count);
            EXPECT_TRUE(load_is_bounded(count, table.slot_count(), limit, why)) << "reserved: " << why;
        }
        ofs::Cofs_string_hash_table grown(ofs::Cofs_string_hash_table::k_narrow_blocks, limit);
        for (std::uint32_t i = 0; i < 200000; ++i) {
            const std::string text = "g" + std::to_string(i);
            grown.intern(text.c_str(), static_cast<std::uint32_t>(text.size()), i * 2654435761u);
            ASSERT_TRUE(load_is_bounded(grown.size(), grown.slot_count(), limit, why)) << "grown: " << why;
        }
        if (limit < 200000) {
            EXPECT_GT(grown.slot_count(), limit * 2);  // past the doubling, in smaller steps
        } else {
            EXPECT_EQ(grown.slot_count() & (grown.slot_count() - 1), 0u) << "doubled: " << grown.slot_count();
        }
    }
}

// The length-taking entry is the same pool: either way of asking gives one
// handle per text, and a text is measured by the length given, not by a NUL
// further on.
TEST(StringPool, InterningWithAKnownLengthSharesHandlesWithIntern) {
    Cofs_string_pool_impl pool;
    const std::string texts[] = {"a",
                                 "ab",
                                 "abc",
                                 "abcd",
                                 "abcdefg",
                                 "abcdefgh",
                                 "abcdefghi",
                                 "abcdefghijklmnop",
                                 "abcdefghijklmnopq",
                                 std::string(300, 'z')};
    for (const std::string& text : texts) {
        const Cofs_string by_length = pool.intern(text.c_str(), text.size());
        ASSERT_FALSE(by_length.is_null()) << text;
        EXPECT_STREQ(by_length.c_str(), text.c_str());
        EXPECT_EQ(pool.intern(text.c_str()), by_length) << text;
        EXPECT_EQ(pool.find(text.c_str()), by_length) << text;
    }
    EXPECT_TRUE(pool.intern("abc", 0).is_null());
    EXPECT_TRUE(pool.intern(nullptr, 3).is_null());
    const std::string too_long(63556, 'y');
    EXPECT_TRUE(pool.intern(too_long.c_str(), too_long.size()).is_null());
}

// Texts that differ in one byte only, at every position and for every
// length up to a few words, or only in their length: all distinct handles.
TEST(StringPool, TextsDifferingInOneByteGetTheirOwnHandles) {
    Cofs_string_pool_impl pool;
    std::vector<std::string> texts;
    for (std::size_t length = 1; length <= 40; ++length)
        for (std::size_t at = 0; at < length; ++at)
            for (const char ch : {'a', 'b'}) {
                std::string text(length, 'x');
                text[at] = ch;
                texts.push_back(text);
            }
    std::vector<Cofs_string> handles;
    for (const std::string& text : texts) handles.push_back(pool.intern(text.c_str()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_STREQ(handles[i].c_str(), texts[i].c_str());
        ASSERT_EQ(pool.find(texts[i].c_str()), handles[i]) << texts[i];
    }
    std::vector<const char*> addresses;
    for (const Cofs_string& handle : handles) addresses.push_back(handle.c_str());
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(std::adjacent_find(addresses.begin(), addresses.end()), addresses.end());
}

// A pool made after others died on the same thread reuses their memory:
// its texts are its own, and a pool still alive keeps its texts intact
// while others come and go beside it.
TEST(StringPool, PoolsMadeAfterOthersDiedKeepTheirOwnTexts) {
    auto text_of = [](int pool, int i) {
        return "pool" + std::to_string(pool) + "/" + std::to_string(i) + std::string(90, 't');
    };
    const int count = 3000;  // several blocks and a grown table
    Cofs_string_pool_impl survivor;
    std::vector<Cofs_string> kept;
    for (int i = 0; i < count; ++i) kept.push_back(survivor.intern(text_of(0, i).c_str()));
    for (int round = 1; round <= 3; ++round) {
        Cofs_string_pool_impl pool;
        std::vector<Cofs_string> handles;
        for (int i = 0; i < count; ++i) handles.push_back(pool.intern(text_of(round, i).c_str()));
        EXPECT_GE(pool.num_blocks(), 4u);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(handles[i].c_str(), text_of(round, i)) << round;
            ASSERT_TRUE(pool.find(text_of(0, i).c_str()).is_null()) << round;
        }
    }
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(kept[i].c_str(), text_of(0, i));
        ASSERT_EQ(survivor.find(text_of(0, i).c_str()), kept[i]);
    }
}

// Memory goes back to the stock of the thread that destroys a pool, which
// need not be the one that made it, and a thread's stock goes when the
// thread ends: a pool made on a thread that has ended keeps its texts, and
// pools made and destroyed on threads that end in turn leave the others'
// texts alone.
TEST(StringPool, PoolsOutliveTheThreadsThatMadeThem) {
    auto text_of = [](int pool, int i) {
        return "t" + std::to_string(pool) + ":" + std::to_string(i) + std::string(120, 'u');
    };
    const int count = 2000;
    std::unique_ptr<Cofs_string_pool_impl> made_elsewhere;
    std::vector<Cofs_string> handles;
    std::thread([&] {
        made_elsewhere.reset(new Cofs_string_pool_impl);
        for (int i = 0; i < count; ++i) handles.push_back(made_elsewhere->intern(text_of(1, i).c_str()));
        // A pool of this thread's own that dies here fills its stock.
        Cofs_string_pool_impl short_lived;
        for (int i = 0; i < count; ++i) short_lived.intern(text_of(2, i).c_str());
    }).join();
    for (int round = 3; round < 6; ++round)
        std::thread([&] {
            Cofs_string_pool_impl pool;
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(pool.intern(text_of(round, i).c_str()).c_str(), text_of(round, i));
        }).join();
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(handles[i].c_str(), text_of(1, i));
        ASSERT_EQ(made_elsewhere->find(text_of(1, i).c_str()), handles[i]);
    }
    made_elsewhere.reset();  // into this thread's stock
    Cofs_string_pool_impl reused;
    for (int i = 0; i < count; ++i) ASSERT_EQ(reused.intern(text_of(6, i).c_str()).c_str(), text_of(6, i));
    EXPECT_EQ(reused.find(text_of(1, 0).c_str()), Cofs_string());
}

// Texts given one hash, so that every look-up meets the others: prefixes and
// extensions of a stored text, and a text stored at the very end of its
// block asked for with more bytes than the block has left, are told apart
// by their bytes and their end alone.
TEST(StringPool, TextsSharingAHashAreToldApartByContentAndEnd) {
    ofs::Cofs_string_hash_table table;
    const std::uint32_t hash = 7;
    auto put = [&](const std::string& text) {
        return table.intern(text.c_str(), static_cast<std::uint32_t>(text.size()), hash);
    };
    auto get = [&](const std::string& text) {
        return table.find(text.c_str(), static_cast<std::uint32_t>(text.size()), hash);
    };
    const char* ab = put("ab");
    // Fills the first block to its last byte: the text's NUL is that byte.
    const std::string at_end(COFSStringBlock::capacity - 3 - 1, 'e');
    const char* end_text = put(at_end);
    ASSERT_EQ(table.buffer->blocks.size(), 1u);
    ASSERT_EQ(table.buffer->blocks[0]->used, COFSStringBlock::capacity);
    const char* abc = put("abc");
    EXPECT_EQ(table.buffer->blocks.size(), 2u);
    const struct {
        std::string text;
        const char* expected;
    } rows[] = {
        {"ab", ab},
        {"abc", abc},
        {"a", nullptr},
        {"abcd", nullptr},
        {"ba", nullptr},
        {at_end, end_text},
        {at_end + "e", nullptr},
        {at_end.substr(1), nullptr},
        {std::string(COFSStringBlock::capacity - 1, 'e'), nullptr},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(get(row.text), row.expected) << row.text.size() << " bytes";
        if (row.expected != nullptr) {
            EXPECT_EQ(put(row.text), row.expected) << row.text.size() << " bytes";
        }
    }
    EXPECT_EQ(table.size(), 3u);
    EXPECT_STREQ(end_text, at_end.c_str());
    // Texts that were absent go in as new ones beside the others.
    const char* a = put("a");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a, "a");
    EXPECT_EQ(get("ab"), ab);
    EXPECT_EQ(table.size(), 4u);
}

// A pool whose blocks pass the limit of narrow references changes its table
// once to wide slots: every text stored before and after keeps its handle
// through the change and the growth that follows, and absent texts stay
// absent.
TEST(StringPool, TextsKeepTheirHandlesWhenBlocksPassTheNarrowLimit) {
    const struct {
        std::size_t limit;
        bool wide;
    } rows[] = {{1, true}, {3, true}, {64, false}};
    for (const auto& row : rows) {
        Cofs_string_pool_impl pool(row.limit);
        std::vector<std::string> texts;
        std::vector<Cofs_string> handles;
        auto add = [&](std::string text) {
            handles.push_back(pool.intern(text.c_str()));
            texts.push_back(std::move(text));
        };
        for (int i = 0; i < 6; ++i) add(std::to_string(i) + std::string(40000, 'L'));  // a block each
        for (int i = 0; i < 5000; ++i) add("s" + std::to_string(i));                   // the wide table grows
        EXPECT_EQ(pool.has_wide_slots(), row.wide) << "limit " << row.limit;
        EXPECT_GE(pool.num_blocks(), 6u) << "limit " << row.limit;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            ASSERT_FALSE(handles[i].is_null()) << "limit " << row.limit << " text " << i;
            ASSERT_STREQ(handles[i].c_str(), texts[i].c_str()) << "limit " << row.limit;
            ASSERT_EQ(pool.find(texts[i].c_str()), handles[i]) << "limit " << row.limit << " text " << i;
            ASSERT_EQ(pool.intern(texts[i].c_str()), handles[i]) << "limit " << row.limit << " text " << i;
        }
        EXPECT_TRUE(pool.find("s5000").is_null()) << "limit " << row.limit;
        EXPECT_TRUE(pool.find((std::string("6") + std::string(40000, 'L')).c_str()).is_null()) << "limit " << row.limit;
    }
}

}  // namespace
