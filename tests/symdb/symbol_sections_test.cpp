/*
 * Checks the list of sections that belongs to a symbol file: who deletes the entries, how names
 * map to indexes and which patterns select several sections. Sections that count their own
 * destruction are handed to the list, which owns them from then on. Look-ups return positions in
 * order of adding, so the tests compare plain index lists.
 */
#include "symdb/symbol_sections.h"

#include "symdb/section_info_impl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ofs::Cofs_symbol_sections;

// Counts its destruction, so the test sees that the list deletes each once.
class CountedSection : public ofs::Cofs_section_info_impl {
public:
    // The loader factory is an empty pointer, since these tests use a section's name and never its
    // data.
    CountedSection(const char* name, int* destroyed)
        : Cofs_section_info_impl(boost::shared_ptr<ofs::SectionDataLoaderFactory>()), destroyed(destroyed) {
        set_name(name);
    }
    ~CountedSection() override { ++*destroyed; }
    int* destroyed;
};

class SymbolSectionsTest : public ::testing::Test {
protected:
    void add(const std::vector<const char*>& names) {
        for (const char* name : names) list.add(new CountedSection(name, &destroyed));
    }
    // Starts from an empty vector on each call, because find_section_indexes appends to what it is
    // given.
    std::vector<unsigned> select(const char* pattern) const {
        std::vector<unsigned> out;
        list.find_section_indexes(pattern, out);
        return out;
    }
    // Must stay ahead of the list: members are destroyed in reverse order, and the sections the
    // list deletes still increment this counter.
    int destroyed = 0;
    Cofs_symbol_sections list;
};

TEST(SymbolSectionsOwnershipTest, DeletesEverySectionOnce) {
    int destroyed = 0;
    {
        Cofs_symbol_sections list;
        EXPECT_EQ(list.add(new CountedSection(".text", &destroyed)), 0u);
        // A null entry takes up a position, so .data gets index 2, yet contains(nullptr) stays
        // false and the teardown counts two deletions for three entries.
        EXPECT_EQ(list.add(nullptr), 1u);
        EXPECT_EQ(list.add(new CountedSection(".data", &destroyed)), 2u);
        EXPECT_EQ(list.size(), 3u);
        EXPECT_EQ(list.get(3), nullptr);
        EXPECT_TRUE(list.contains(list.get(2)));
        EXPECT_FALSE(list.contains(nullptr));
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST_F(SymbolSectionsTest, FirstSectionOfAName) {
    EXPECT_EQ(list.find_section_index(".text"), -1) << "empty list";
    add({".text", ".data", ".text", ""});
    EXPECT_EQ(list.find_section_index(".text"), 0);
    EXPECT_EQ(list.find_section_index(".data"), 1);
    EXPECT_EQ(list.find_section_index(".tex"), -1);
    // An empty name is an ordinary name for this look-up and finds the fourth section, whereas
    // null finds nothing.
    EXPECT_EQ(list.find_section_index(""), 3);
    EXPECT_EQ(list.find_section_index(nullptr), -1);
}

// The text before the last star acts as a prefix, colon included. ".text:*" therefore takes
// ".text:" itself at 3 but neither ".text" at 0 and 6. For "x:*y*" the prefix is "x:*y", which
// matches the section at 8 literally.
TEST_F(SymbolSectionsTest, PatternsSelectByTheirRules) {
    add({".text", ".text:a", ".data", ".text:", ".text:b:c", "", ".text", "*", "x:*y"});
    const struct {
        const char* pattern;
        std::vector<unsigned> selected;
    } rows[] = {
        {".text", {0}},          // an exact name: its first section only
        {".text:*", {1, 3, 4}},  // the name and a colon, then anything
        {".text*", {}},          // a star without the colon before it
        {".tex*", {}},
        {"", {}},        // even though a section has an empty name
        {"*", {7}},      // a single star is a plain name
        {"x:*y*", {8}},  // ":*" anywhere before the last star
        {".nothing", {}},
        {nullptr, {}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(select(row.pattern), row.selected) << (row.pattern ? row.pattern : "(null)");
    }
}

TEST_F(SymbolSectionsTest, SelectionIsAppended) {
    add({".text", ".text:a"});
    // The leading 42 must survive, and index 1 stays ahead of 0: results follow the order of the
    // calls and are not sorted across them.
    std::vector<unsigned> out = {42};
    list.find_section_indexes(".text:*", out);
    list.find_section_indexes(".text", out);
    EXPECT_EQ(out, (std::vector<unsigned>{42, 1, 0}));
}

}  // namespace
