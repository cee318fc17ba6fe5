/*
 * Builds small symbol sets through IndexFixture, runs sort_and_remove_duplicates on the manager
 * and checks which handles survive. A table of rows describes groups of symbols at one address;
 * add_group turns a row into fixture symbols and returns their handles in row order, so a row can
 * name its survivors by index. HashThreshold reruns the same rows with name hashing from a group
 * size of one, and both ways must give the same survivors. The removal acts only once the optional
 * enhancements are on, so tests that expect one switch them on before the call.
 */
#include "index_test_support.h"
#include "symdb/duplicate_removal.h"

#include <ofs/listener.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ofs {
namespace {

using test::IndexFixture;

// One name has to be the other, optionally followed by a dot and digits, in either argument order.
// No digits after the dot is still a match, so "foo." pairs with "foo", while "foo.1a" fails at
// the 'a'. "foo.1" and "foo.2" differ because neither is the other plus a suffix. Null counts as
// the empty name, which is why null matches ".1".
TEST(NumericSuffixTest, NamesMatchUpToADotAndDigits) {
    const struct {
        const char* a;
        const char* b;
        bool match;
    } rows[] = {{"foo", "foo", true},     {"foo", "foo.12", true},   {"foo.12", "foo", true}, {"foo", "foo.", true},
                {"foo", "foo.1a", false}, {"foo.1", "foo.2", false}, {"foo", "fo", false},    {"foo", "foox1", false},
                {nullptr, "", true},      {nullptr, ".1", true},     {"", "x", false},        {"foo", "Foo", false}};
    for (const auto& row : rows)
        EXPECT_EQ(Cofs_symbol_manager::names_match_ignoring_numeric_suffix(row.a, row.b), row.match)
            << (row.a ? row.a : "(null)") << " / " << row.b;
}

// One symbol of a group at 0x100.
enum Kind { FUNCTION, CLASS5, OBJECT, VOID_OBJECT, PLAIN, COUNTED };

// Both names are borrowed pointers, so the strings behind them must outlive the Member.
struct Member {
    Kind kind;
    const char* name;
    bool data_section = false;  // else the code section
    const char* mangled = nullptr;
};

struct GroupRow {
    const char* what;
    std::vector<Member> members;
    // Counted from zero in the order of members, which is also the order of the handles add_group
    // returns.
    std::vector<int> survivors;  // indexes into members
};

// Keeps the status texts in the order they arrive, so a test can check both that the removal
// announced itself and that it stayed silent.
class StatusListener : public Cofs_loading_status_listener {
public:
    bool report_progress(std::uint32_t) override { return false; }
    // The text is copied into a std::string, so the caller's buffer may go afterwards. The comma
    // runs push_back before true is returned.
    bool report_status(const char* text) override { return texts.push_back(text), true; }
    bool report_from_reader(std::uint32_t, const char*) override { return false; }
    std::vector<std::string> texts;
};

// Sets the size from which groups hash their names, for one scope.
struct HashThreshold {
    // The member initialiser reads the old value before the body overwrites the global; the other
    // way round the destructor would restore the new threshold.
    explicit HashThreshold(std::size_t threshold) : saved(duplicate_group_hash_threshold) {
        duplicate_group_hash_threshold = threshold;
    }
    // Runs on an early return from a failed ASSERT too, so a changed threshold does not leak into
    // later tests.
    ~HashThreshold() { duplicate_group_hash_threshold = saved; }
    std::size_t saved;
};

// The rebuild after a removal moves records into the holes, so survivors
// are compared as sets.
std::vector<std::uint64_t> sorted(std::vector<std::uint64_t> v) {
    // The vector is a by-value copy, so the caller's handles keep the order that index-based
    // checks rely on.
    std::sort(v.begin(), v.end());
    return v;
}

// Gives the members one shared range, 0x100 to 0x110, so that they form a single group. The
// handles come back in member order.
std::vector<std::uint64_t> add_group(IndexFixture& f, const std::vector<Member>& members, std::uint32_t code,
                                     std::uint32_t data) {
    std::vector<std::uint64_t> made;
    for (const Member& m : members) {
        IndexFixture::Symbol s;
        s.name = m.name;
        s.mangled = m.mangled;
        s.section = m.data_section ? data : code;
        s.start = 0x100;
        s.end = 0x110;
        switch (m.kind) {
        case FUNCTION: s.symbol_class = OFS_SYMBOL_CLASS_FUNCTION; break;
        case CLASS5: s.symbol_class = OFS_SYMBOL_CLASS_5; break;
        case OBJECT: s.symbol_class = OFS_SYMBOL_CLASS_OBJECT; break;
        // Shares its symbol class with OBJECT and differs in the type id alone, which is what
        // makes "label" removable where a plain OBJECT such as "var" stays.
        case VOID_OBJECT: s.symbol_class = OFS_SYMBOL_CLASS_OBJECT, s.type_id = 16; break;
        case PLAIN: s.symbol_class = OFS_SYMBOL_CLASS_NONE; break;
        // Same class as PLAIN; the counted flag is the whole difference.
        case COUNTED: s.symbol_class = OFS_SYMBOL_CLASS_NONE, s.counted = true; break;
        }
        made.push_back(f.add(s));
    }
    return made;
}

// A copy goes only if something in its group would remain: two functions "foo" alone both stay,
// but with "var" beside them the second "foo" goes. In the row with three copies, "foo", "foo" and
// "foo.2" collapse to index 0, while "var" and "w" stay, giving {0, 3, 4}.
TEST(DuplicateRemovalTest, GroupsSharingAnAddress) {
    const GroupRow rows[] = {
        {"two same-named functions: every one would go, so none does", {{FUNCTION, "foo"}, {FUNCTION, "foo"}}, {0, 1}},
        {"class-5 symbol before a same-named function: the class-5 copy goes",
         {{CLASS5, "foo", true}, {FUNCTION, "foo", true}},
         {1}},
        {"function before a same-named class-5 symbol: both would go, so none does",
         {{FUNCTION, "foo"}, {CLASS5, "foo"}},
         {0, 1}},
        {"two same-named functions and another symbol: one copy stays",
         {{FUNCTION, "foo"}, {FUNCTION, "foo"}, {OBJECT, "var"}},
         {0, 2}},
        {"three copies and another symbol: the first copy stays",
         {{FUNCTION, "foo"}, {FUNCTION, "foo"}, {FUNCTION, "foo.2"}, {OBJECT, "var"}, {OBJECT, "w"}},
         {0, 3, 4}},
        {"numbered copy of a name goes, the name stays",
         {{FUNCTION, "foo"}, {FUNCTION, "foo.12"}, {OBJECT, "var"}},
         {0, 2}},
        {"different names are not copies, without mangled names either",
         {{FUNCTION, "foo"}, {FUNCTION, "bar"}, {OBJECT, "var"}},
         {0, 1, 2}},
        {"overloads: same name, different mangled names",
         {{FUNCTION, "foo", false, "_Z3foov"}, {FUNCTION, "foo", false, "_Z3fooi"}, {OBJECT, "var"}},
         {0, 1, 2}},
        {"same mangled name under a numbered name goes",
         {{FUNCTION, "foo", false, "_Z3foov"}, {FUNCTION, "foo.1", false, "_Z3foov"}, {OBJECT, "var"}},
         {0, 2}},
        {"void-typed class-1 symbol beside any other symbol goes", {{FUNCTION, "main"}, {VOID_OBJECT, "label"}}, {0}},
        {"a $...$ name blocks the whole group",
         {{FUNCTION, "foo"}, {FUNCTION, "foo"}, {OBJECT, "var"}, {PLAIN, "$t$"}},
         {0, 1, 2, 3}},
        {"names that are never removed stay",
         {{FUNCTION, ".text"}, {FUNCTION, ".text"}, {OBJECT, "___x__"}, {OBJECT, "___x__"}, {PLAIN, "keep"}},
         {0, 1, 2, 3, 4}},
        {"\"$b\" does not block", {{FUNCTION, "foo"}, {FUNCTION, "foo"}, {PLAIN, "$b"}}, {0, 2}},
    };
    // Small groups compare pairs, large ones hash their names: both ways.
    for (std::size_t threshold : {duplicate_group_hash_threshold, std::size_t(1)}) {
        // The threshold list was built before the first pass, so that pass keeps the value in
        // force and the second hashes from size 1. The old value returns at the end of each pass.
        HashThreshold hashed(threshold);
        for (const GroupRow& row : rows) {
            // A new fixture per row keeps handles, sections and the manager's state from carrying
            // over.
            IndexFixture f;
            f.globals->set_optional_enhancements(true);
            const std::uint32_t code = f.add_section(true);
            const std::uint32_t data = f.add_section(false);
            const std::vector<std::uint64_t> made = add_group(f, row.members, code, data);
            f.manager->sort_and_remove_duplicates();
            std::vector<std::uint64_t> want;
            for (int i : row.survivors) want.push_back(made[static_cast<std::size_t>(i)]);
            EXPECT_EQ(sorted(f.handles()), sorted(want)) << row.what << (threshold == 1 ? " (hashed)" : "");
            // Rows that lose no symbol must reach state 2 as well: the state tells that the pass
            // ran, not that it removed something.
            EXPECT_EQ(f.manager->get_state(), 2u) << row.what;
            // Looks survivors up by handle because their records may have moved; a handle index
            // left from before the move would miss them or point at the wrong place.
            for (std::uint64_t h : want) EXPECT_NE(f.manager->find_record(h), nullptr) << row.what << " handle " << h;
        }
    }
}

// The counted copy stands for its function from then on: it keeps the
// function's section and the function record goes as its copy.
TEST(DuplicateRemovalTest, CountedSymbolTakesTheSectionOfItsFunctionAndStays) {
    for (std::size_t threshold : {duplicate_group_hash_threshold, std::size_t(1)}) {
        HashThreshold hashed(threshold);
        IndexFixture f;
        f.globals->set_optional_enhancements(true);
        const std::uint32_t code = f.add_section(true);
        const std::uint32_t data = f.add_section(false);
        // The function starts in the code section and "foo.3" in the data section, so a change of
        // section can be seen. "var" is a third symbol that is no copy of either.
        const std::vector<std::uint64_t> made =
            add_group(f, {{FUNCTION, "foo"}, {COUNTED, "foo.3", true}, {OBJECT, "var"}}, code, data);
        f.manager->sort_and_remove_duplicates();
        EXPECT_EQ(sorted(f.handles()), (std::vector<std::uint64_t>{made[1], made[2]}));
        ASSERT_NE(f.manager->find_record(made[1]), nullptr);
        // The counted symbol was made in the data section, so finding the code section here shows
        // that the removal rewrote its record.
        EXPECT_EQ(f.manager->find_record(made[1])->section_number, code);
    }
}

// The group has 83 symbols: the anchor, 40 originals, 40 numbered copies, "f_0.2" and "lonely". 42
// stay, and "f_0" loses two copies, "f_0.1" and "f_0.2".
TEST(DuplicateRemovalTest, LargeGroupKeepsOneOfEachSetOfCopies) {
    IndexFixture f;
    f.globals->set_optional_enhancements(true);
    const std::uint32_t code = f.add_section(true);
    // Takes index 0, so the handle of names[k] is made[k + 1].
    std::vector<Member> members = {{OBJECT, "anchor"}};
    std::vector<std::string> names;
    for (int k = 0; k < 40; ++k) names.push_back("f_" + std::to_string(k));
    // The numbered names come after all the originals, so the first copy in each set is the plain
    // name.
    for (int k = 0; k < 40; ++k) names.push_back("f_" + std::to_string(k) + ".1");
    names.push_back("f_0.2");
    names.push_back("lonely");
    // The c_str() pointers are taken only once names is complete. A later push_back could
    // reallocate the vector and leave pointers to short strings dangling.
    for (const std::string& n : names) members.push_back({FUNCTION, n.c_str()});
    const std::vector<std::uint64_t> made = add_group(f, members, code, code);
    f.manager->sort_and_remove_duplicates();
    std::vector<std::uint64_t> want = {made[0]};
    for (int k = 0; k < 40; ++k) want.push_back(made[1 + static_cast<std::size_t>(k)]);  // the originals
    want.push_back(made.back());                                                         // "lonely"
    EXPECT_EQ(sorted(f.handles()), sorted(want));
}

TEST(DuplicateRemovalTest, RemovalReachesEveryIndexAndTheListener) {
    IndexFixture f;
    StatusListener listener;
    f.globals->set_loading_status_listener(&listener);
    f.globals->set_optional_enhancements(true);
    f.add_section(true);
    const std::uint64_t keep = f.function("foo", 0x100, 0x110);
    const std::uint64_t copy = f.function("foo", 0x100, 0x110);
    // Without this symbol the two "foo" functions would be the whole group at 0x100 and neither
    // would go.
    const std::uint64_t other = f.object("var", 0x100);
    const std::uint64_t later = f.function("zed", 0x200, 0x210);
    // Tables built before the removal must not survive it.
    f.manager->name_index().build();
    // Counts keep, copy and later; "var" is an object and does not belong to this category.
    ASSERT_EQ(f.manager->categories().size(Cofs_symbol_categories::FUNCTIONS), 3u);
    f.manager->sort_and_remove_duplicates();
    EXPECT_EQ(listener.texts, (std::vector<std::string>{"sorting and removing duplicate symbols"}));
    EXPECT_EQ(sorted(f.handles()), sorted({keep, other, later}));
    // The removed handle must find nothing, rather than a record that moved into its place.
    EXPECT_EQ(f.manager->find_record(copy), nullptr);
    EXPECT_EQ(f.manager->categories().size(Cofs_symbol_categories::FUNCTIONS), 2u);
    EXPECT_EQ(f.manager->name_index().size(), 3u);
    // 0x105 lies inside the range both "foo" functions had, so the address lookup must now lead to
    // the one that stayed.
    EXPECT_EQ(f.function_at(0x105), keep);
    EXPECT_EQ(f.function_at(0x205), later);
}

// The symbols form a group that would lose its second "foo" with the enhancements on. With them
// off the call sends no status text, leaves state 0 and builds no handle index, so it does not
// even sort.
TEST(DuplicateRemovalTest, NothingHappensWithTheEnhancementsOff) {
    IndexFixture f;
    StatusListener listener;
    f.globals->set_loading_status_listener(&listener);
    f.add_section(true);
    f.function("foo", 0x100, 0x110);
    f.function("foo", 0x100, 0x110);
    f.object("var", 0x100);
    f.manager->sort_and_remove_duplicates();
    EXPECT_TRUE(listener.texts.empty());
    EXPECT_EQ(f.handles().size(), 3u);
    EXPECT_EQ(f.manager->get_state(), 0u);
    EXPECT_EQ(f.manager->records().first_bundle().get_handle_index_size(), 0u);
}

}  // namespace
}  // namespace ofs
