/*
 * Compares sort_by_text, sort_by_key and sort_by_folded_text with std::stable_sort using the full
 * comparison, over hand-made hostile sets and random tables. A test fills a Text_set, sorts
 * positions into its texts both ways and compares the two position lists, so a swap of two equal
 * texts also counts as a failure. Other tests check the prefix keys byte by byte and watch which
 * pairs the sort hands to the full comparison. The random generators have fixed seeds, so a
 * failure can be repeated.
 */
#include "symdb/key_sort.h"
#include "symdb/name_order.h"
#include "symdb/symbol_store.h"
#include "symdb/text_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ofs {
namespace {

// A set of texts; null stands for a null text.
struct Text_set {
    // Each string has its own heap object because texts keeps pointers to its characters. Short
    // strings may hold their characters inside the object, so a plain vector of strings could
    // leave those pointers dangling when it grows.
    std::vector<std::unique_ptr<std::string>> storage;
    std::vector<const char*> texts;
    void add(const char* s) {
        if (s == nullptr) {
            texts.push_back(nullptr);
            return;
        }
        storage.push_back(std::make_unique<std::string>(s));
        texts.push_back(storage.back()->c_str());
    }
    // The argument may be a string this set already holds: held strings do not move when storage
    // grows, so the reference stays good during the call.
    void add(const std::string& s) { add(s.c_str()); }
};

// Letters that fold, letters that sort between the cases ("[", "_", "`"),
// bytes above 0x7f: a random text of length at most max_length from them.
std::string random_text(std::mt19937& random, std::size_t max_length) {
    static const char alphabet[] = "aAbBzZ_[`09:\x7f\x80\xe9\xff";
    std::uniform_int_distribution<std::size_t> length(0, max_length);
    // The upper bound is inclusive: sizeof counts the closing zero, so with 16 letters it is 17
    // and the last index is 15. A zero byte would cut the text short.
    std::uniform_int_distribution<std::size_t> letter(0, sizeof alphabet - 2);
    std::string s(length(random), 'a');
    for (char& c : s) c = alphabet[letter(random)];
    return s;
}

// Each set names the fault it would show.
struct Hostile_case {
    const char* what;
    std::function<void(Text_set&)> make;
};

// Each random set seeds its own generator inside make, so the tests that call this see the same
// texts, whichever of them runs first.
std::vector<Hostile_case> hostile_cases() {
    return {
        {"a 200-byte shared prefix, texts that end in it, at it and on key boundaries past it",
         [](Text_set& set) {
             std::mt19937 random(1);
             const std::string prefix = std::string("_ZN2v88internal8compiler") + std::string(175, 'q');
             for (int i = 0; i < 3000; ++i) set.add(prefix + random_text(random, 30));
             // A key holds twelve bytes, so cuts of 11, 12 and 13 end just before, at and just
             // after its edge. The three copies of each cut are equal texts that must keep their
             // order of insertion.
             for (std::size_t cut : {0u, 1u, 11u, 12u, 13u, 24u, 192u, 199u, 200u})
                 for (int copy = 0; copy < 3; ++copy) set.add(prefix.substr(0, cut));
             for (std::size_t length : {204u, 216u, 228u}) set.add(prefix + std::string(length - 200, 'Q'));
             for (std::size_t length : {204u, 216u, 228u}) set.add(prefix + std::string(length - 200, 'q'));
         }},
        {"texts that differ only in case, short and past a long shared prefix",
         [](Text_set& set) {
             const char* words[] = {"abc", "ABC", "aBc", "Abc", "abC", "abcd", "ABCD", "abcD"};
             for (int round = 0; round < 40; ++round)
                 for (const char* w : words) {
                     // Each word goes in alone and behind sixty letters n or N. The long forms
                     // agree in their first twelve bytes once folded, so the sort has to read far
                     // past the key before it reaches the words, while the exact order parts them
                     // at the first byte.
                     set.add(w);
                     set.add(std::string(60, 'n') + w);
                     set.add(std::string(60, 'N') + w);
                 }
         }},
        {"texts that are prefixes of each other, in a chain two thousand long",
         [](Text_set& set) {
             std::mt19937 random(2);
             std::vector<std::string> chain;
             for (std::size_t n = 0; n < 2000; ++n) {
                 chain.emplace_back(n, 'a');
                 // The smallest length changed is 5, where index 2 becomes a capital and gives
                 // "aaAaa". Folding makes it equal to the plain run of its length, so it keeps its
                 // place in the folded chain but leaves it in the exact order.
                 if (n % 97 == 5) chain.back()[n / 2] = 'A';
             }
             // The chain is built shortest first, which is nearly sorted already; shuffling gives
             // the sort real work.
             std::shuffle(chain.begin(), chain.end(), random);
             for (const std::string& s : chain) set.add(s);
         }},
        {"empty and null texts among others",
         [](Text_set& set) {
             for (int i = 0; i < 200; ++i) {
                 // Null and "" count as equal, so they must stay mixed in their order of insertion
                 // and not form two groups. The run of y below adds another empty text whenever i
                 // is a multiple of 30.
                 set.add(i % 3 == 0 ? nullptr : "");
                 set.add(i % 2 ? "x" : "X");
                 set.add(std::string(i % 30, 'y'));
             }
         }},
        {"bytes above 0x7f and bytes that sort between the cases",
         [](Text_set& set) {
             std::mt19937 random(3);
             for (int i = 0; i < 4000; ++i) set.add(random_text(random, 40));
         }},
        {"duplicates, many copies each",
         [](Text_set& set) {
             const std::string prefix(50, 'd');
             // i % 17 and i % 2 combine to 34 different texts, so each occurs 88 or 89 times, and
             // the difference lies past fifty shared bytes.
             for (int i = 0; i < 3000; ++i) set.add(prefix + std::to_string(i % 17) + (i % 2 ? "x" : "X"));
         }},
        {"a large set of C++-like names built from shared parts",
         [](Text_set& set) {
             std::mt19937 random(4);
             const char* parts[] = {"_ZN",
                                    "_ZNK",
                                    "2v8",
                                    "8internal",
                                    "8compiler",
                                    "4node",
                                    "St7__cxx11",
                                    "12basic_string",
                                    "IcSt11char_traitsIcE",
                                    "E",
                                    "Ev",
                                    "EPKc",
                                    "C2",
                                    "D0",
                                    "Compiler",
                                    "RKS3_",
                                    ".isra.0",
                                    ".constprop.0",
                                    "\xc3\xa9"};
             std::uniform_int_distribution<int> count(1, 14);
             std::uniform_int_distribution<std::size_t> part(0, sizeof parts / sizeof *parts - 1);
             for (int i = 0; i < 60000; ++i) {
                 std::string s;
                 // Names of 1 to 14 parts drawn from 19 share beginnings of many different
                 // lengths, and the short ones repeat often.
                 for (int k = count(random); k > 0; --k) s += parts[part(random)];
                 set.add(s);
             }
         }},
    };
}

// Every byte value at every place of the key (and just past it), in a text
// that goes on after it and in one that ends with it: the keys hold the
// bytes as a byte-at-a-time reading gives them, folded as the comparison
// folds ("@", "[", and capitals with the top bit set stay as they are).
TEST(TextSortTest, PrefixKeysHoldEachByteFoldedAsTheComparisonFolds) {
    auto expected_key = [](const std::string& text, bool fold) {
        Cofs_folded_key key{0, 0};
        // The first eight bytes fill the first word from its top byte down, the next four the top
        // half of the second. Byte 0 is shifted by 56, byte 7 by 0, byte 8 by 56 again and byte 11
        // by 32. Comparing the words as numbers thus compares the bytes in order, and the zeros
        // left by a short text put it before its longer continuations.
        for (std::size_t i = 0; i < text.size() && i < 12; ++i) {
            // Without the cast, bytes above 0x7f could be negative where char is signed, and would
            // then spill ones over the rest of the word.
            unsigned c = static_cast<unsigned char>(text[i]);
            if (fold && c >= 'A' && c <= 'Z') c += 'a' - 'A';
            (i < 8 ? key.first : key.second) |= std::uint64_t{c} << (56 - 8 * (i % 8));
        }
        return key;
    };
    // Zero is left out because it would end the text. Places 12 and 13 lie past the key, where the
    // byte must not change it.
    for (unsigned c = 1; c < 256; ++c)
        for (std::size_t at = 0; at < 14; ++at)
            for (const char* after : {"", "Yz"}) {
                // The capital M in front makes the folded and exact keys differ as soon as there
                // is a byte before the tested one. With nothing after it, the tested byte is the
                // last of the text, so the rest of the key must stay zero.
                const std::string text = std::string(at, 'M') + static_cast<char>(c) + after;
                const Cofs_folded_key folded = folded_prefix_key(text.c_str());
                const Cofs_folded_key exact = exact_prefix_key(text.c_str());
                const Cofs_folded_key want_folded = expected_key(text, true);
                const Cofs_folded_key want_exact = expected_key(text, false);
                EXPECT_TRUE(folded.first == want_folded.first && folded.second == want_folded.second)
                    << "byte " << c << " at " << at << " then \"" << after << "\", folded";
                EXPECT_TRUE(exact.first == want_exact.first && exact.second == want_exact.second)
                    << "byte " << c << " at " << at << " then \"" << after << "\", exact";
            }
    // A null text has the same key as an empty one, so the two are equal from the first step of a
    // sort.
    const Cofs_folded_key empty = folded_prefix_key(nullptr);
    EXPECT_TRUE(empty.first == 0 && empty.second == 0);
}

// Positions 0 to n - 1 in the order a stable sort by compare gives.
using Position_compare = std::function<int(std::uint32_t, std::uint32_t)>;

std::vector<std::uint32_t> stable_order(std::size_t n, const Position_compare& compare) {
    std::vector<std::uint32_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
    // The three-way comparison becomes the "less" that std::stable_sort needs. Positions start in
    // rising order, so equal texts end up by position.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
    return order;
}

template <typename Entry>
std::vector<std::uint32_t> positions_of(const std::vector<Entry>& entries) {
    std::vector<std::uint32_t> out;
    for (const Entry& e : entries) out.push_back(e.position);
    return out;
}

// The positions of the texts in the order sort_by_text gives them.
template <typename Compare>
std::vector<std::uint32_t> sorted_by_text(const std::vector<const char*>& texts, Text_letters letters,
                                          const Compare& compare) {
    const auto n = static_cast<std::uint32_t>(texts.size());
    // The entries carry no positions here. sort_by_text gets the count and a way from position to
    // text, and has to number them itself.
    std::vector<Cofs_text_sort_entry> entries(n);
    sort_by_text(
        entries.data(), n, letters, [&texts](std::uint32_t p) { return texts[p]; }, compare);
    return positions_of(entries);
}

// The first place where two orders part, for the failure message.
std::string first_difference(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& expected,
                             const std::vector<const char*>& texts) {
    // If one order is the beginning of the other, the loop finds nothing and the sizes are
    // reported instead.
    for (std::size_t i = 0; i < got.size() && i < expected.size(); ++i)
        if (got[i] != expected[i]) {
            auto shown = [&texts](std::uint32_t p) { return texts[p] ? "\"" + std::string(texts[p]) + "\"" : "null"; };
            return "at " + std::to_string(i) + ": " + shown(got[i]) + " (position " + std::to_string(got[i]) +
                   ") where " + shown(expected[i]) + " (position " + std::to_string(expected[i]) + ")";
        }
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(expected.size());
}

// Both orders of texts the tables use, each with the comparison a stable
// sort would use: case-insensitive then exact, and bytes.
struct Text_order_row {
    const char* what;
    Text_letters letters;
    int (*compare)(const char*, const char*);
    // The letters, the comparison and the key of a row must describe one order. "B" comes before
    // "a" by bytes but after it when folded, so an exact key beside a folded comparison would put
    // them the wrong way round.
    Cofs_folded_key (*key)(const char*);
};
// strcmp may not be given null, so null is read as the empty text.
int bytes_compare(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : ""); }
const Text_order_row k_text_orders[] = {
    {"case-insensitive then exact", Text_letters::folded, compare_ci_then_exact, folded_prefix_key},
    {"bytes", Text_letters::exact, bytes_compare, exact_prefix_key},
};

TEST(TextSortTest, EveryHostileSetSortsAsTheStableSortByTheFullComparison) {
    for (const Hostile_case& c : hostile_cases()) {
        Text_set set;
        c.make(set);
        const std::vector<const char*>& texts = set.texts;
        const auto n = static_cast<std::uint32_t>(texts.size());
        for (const Text_order_row& row : k_text_orders) {
            const auto compare = [&texts, &row](std::uint32_t a, std::uint32_t b) {
                return row.compare(texts[a], texts[b]);
            };
            const std::vector<std::uint32_t> expected = stable_order(n, compare);

            const std::vector<std::uint32_t> got = sorted_by_text(texts, row.letters, compare);
            // A failure here does not stop the loop, so sort_by_key is still tried on the same
            // set. The difference is worked out only when the check fails.
            EXPECT_TRUE(got == expected) << c.what << ", " << row.what
                                         << ", sort_by_text: " << first_difference(got, expected, texts);

            // The sort over keys alone gives the same order.
            std::vector<Cofs_key_sort_entry> by_key(n);
            // Unlike sort_by_text, sort_by_key is given finished entries with key and position.
            // Texts with the same first twelve bytes have equal keys, and compare, which works on
            // positions, has to settle them.
            for (std::uint32_t i = 0; i < n; ++i) by_key[i] = key_sort_entry(row.key(texts[i]), i);
            sort_by_key(by_key.data(), n, compare);
            const std::vector<std::uint32_t> got_by_key = positions_of(by_key);
            EXPECT_TRUE(got_by_key == expected)
                << c.what << ", " << row.what << ", sort_by_key: " << first_difference(got_by_key, expected, texts);
        }
    }
}

// Random tables of sizes around where a range is sorted by comparison or
// split, over few letters and random shared prefixes, so that runs of equal
// keys, texts ending on a key's edge and case-only differences all meet.
TEST(TextSortTest, RandomTablesOfEverySizeSortAsTheStableSort) {
    std::mt19937 random(6);
    // With size 0 the sort gets the data pointer of an empty vector, which may be null, and must
    // not read through it.
    const std::size_t sizes[] = {0, 1, 2, 3, 5, 16, 47, 48, 49, 96, 255, 256, 257, 1000, 5000};
    for (std::size_t n : sizes)
        for (int round = 0; round < 8; ++round) {
            Text_set set;
            std::uniform_int_distribution<std::size_t> prefix_length(0, 40);
            const std::string prefix = random_text(random, 3) + std::string(prefix_length(random), 'P');
            std::uniform_int_distribution<int> kind(0, 9);
            for (std::size_t i = 0; i < n; ++i) {
                // One in ten texts is null and about three in ten repeat a stored one; the test
                // for empty storage keeps the remainder from dividing by zero. The others start
                // with k ninths of the prefix: of 27 bytes, k = 4 takes 12 and k = 9 the whole, so
                // shared beginnings differ in length.
                const int k = kind(random);
                if (k == 0)
                    set.add(nullptr);
                else if (k < 4 && !set.storage.empty())
                    set.add(*set.storage[i % set.storage.size()]);  // a repeat
                else
                    set.add(prefix.substr(0, prefix.size() * k / 9) + random_text(random, 26));
            }
            const std::vector<const char*>& texts = set.texts;
            for (const Text_order_row& row : k_text_orders) {
                const auto compare = [&texts, &row](std::uint32_t a, std::uint32_t b) {
                    return row.compare(texts[a], texts[b]);
                };
                const std::vector<std::uint32_t> expected = stable_order(n, compare);
                const std::vector<std::uint32_t> got = sorted_by_text(texts, row.letters, compare);
                ASSERT_TRUE(got == expected) << n << " texts, round " << round << ", " << row.what << ": "
                                             << first_difference(got, expected, texts);
            }
        }
}

// The point of reading on past the keys: the full comparison is asked only
// about texts that are equal in the order, never to walk a shared prefix,
// and each text's bytes are read a bounded number of times.
TEST(TextSortTest, TheFullComparisonOnlySeesTextsEqualInTheOrder) {
    for (const Hostile_case& c : hostile_cases()) {
        Text_set set;
        c.make(set);
        const std::vector<const char*>& texts = set.texts;
        for (const Text_order_row& row : k_text_orders) {
            std::size_t calls = 0, unequal = 0;
            const auto compare = [&](std::uint32_t a, std::uint32_t b) {
                ++calls;
                // In the folded order, "ABC" and "abc" may reach the comparison, since folding
                // leaves them equal and the exact rule must part them. "abc" and "abd" may not:
                // the sort has to tell those apart from the bytes it reads itself.
                const bool equal = row.letters == Text_letters::folded ? ofs_stricmp(texts[a], texts[b]) == 0
                                                                       : bytes_compare(texts[a], texts[b]) == 0;
                if (!equal) ++unequal;
                // The true answer is still returned, because the sort relies on it to order the
                // texts that are equal when folded.
                return row.compare(texts[a], texts[b]);
            };
            sorted_by_text(texts, row.letters, compare);
            EXPECT_EQ(unequal, 0u) << c.what << ", " << row.what << ": " << unequal << " of " << calls
                                   << " comparisons between texts the order tells apart";
        }
    }
}

// The tables of records: ordered by name (folded, then exact), then by
// mangled name, then record order; null names and mangled names count as
// empty.
TEST(TextSortTest, RecordTablesSortAsTheStableSortByTheCategoryOrder) {
    std::mt19937 random(5);
    Text_set names, mangled;
    const std::string prefix = "_ZN4node" + std::string(40, 'w');
    // The kind spreads the cases evenly: 500 names are null, 2000 start with the long prefix and
    // 2500 are at most four random bytes. Such short endings repeat, so many records tie on the
    // name and fall through to the mangled name.
    for (int i = 0; i < 5000; ++i) {
        const int kind = i % 10;
        if (kind == 0)
            names.add(nullptr);
        else
            names.add((kind < 5 ? prefix : std::string()) + random_text(random, 4));
        // Another kind than the null names, so a record has at most one null text.
        if (kind == 1)
            mangled.add(nullptr);
        else
            mangled.add("_Z" + prefix + random_text(random, 3));
    }
    std::vector<Cofs_symbol_record> records(names.texts.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The records borrow these pointers, so both sets must outlive them.
        records[i].name = names.texts[i];
        records[i].mangled_name = mangled.texts[i];
        records[i].handle = i + 1;
    }
    const struct {
        const char* what;
        // key gives the text sorted first, compare the full order, and less the same order in the
        // form std::stable_sort takes.
        const char* (*key)(const Cofs_symbol_record*);
        int (*compare)(const Cofs_symbol_record*, const Cofs_symbol_record*);
        bool (*less)(const Cofs_symbol_record*, const Cofs_symbol_record*);
    } rows[] = {
        {"by name", [](const Cofs_symbol_record* r) { return r->name; }, category_compare, category_less},
        {"by mangled name", [](const Cofs_symbol_record* r) { return r->mangled_name; }, mangled_name_compare,
         mangled_name_less},
    };
    for (const auto& row : rows) {
        // The table is built afresh for each row, so both sorts start in record order and ties
        // have to come out in that order.
        std::vector<Cofs_symbol_record*> table;
        for (Cofs_symbol_record& r : records) table.push_back(&r);
        std::vector<Cofs_symbol_record*> expected = table;
        std::stable_sort(expected.begin(), expected.end(), row.less);
        sort_by_folded_text(table, row.key, row.compare);
        ASSERT_EQ(table.size(), expected.size());
        // Pointers are compared, not contents, so two records with the same names in the wrong
        // order are noticed.
        for (std::size_t i = 0; i < table.size(); ++i)
            ASSERT_EQ(table[i], expected[i]) << row.what << ", position " << i;
    }
}

// No pair exists to compare in these tables, so the sort must leave the size and the one pointer
// as they were.
TEST(TextSortTest, TablesOfNoneOrOneAreLeftAlone) {
    Cofs_symbol_record only;
    only.name = "only";
    std::vector<Cofs_symbol_record*> empty, one{&only};
    sort_by_folded_text(
        empty, [](const Cofs_symbol_record* r) { return r->name; }, category_compare);
    sort_by_folded_text(
        one, [](const Cofs_symbol_record* r) { return r->name; }, category_compare);
    EXPECT_TRUE(empty.empty());
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], &only);
}

}  // namespace
}  // namespace ofs
