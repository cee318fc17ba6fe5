#include "index_test_support.h"
#include "symdb/name_index.h"

#include <ofs/file_range_listener.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace ofs {
namespace {

using test::IndexFixture;

std::string text_of(const char* s) { return s ? s : "(null)"; }

constexpr std::uint32_t k_functions = Cofs_symbol_categories::FUNCTIONS;
constexpr std::uint32_t k_category_1 = Cofs_symbol_categories::CATEGORY_1;
constexpr std::uint32_t k_category_2 = Cofs_symbol_categories::CATEGORY_2;

// The names of a category table in its order (built when stale).
std::vector<std::string> names_of(IndexFixture& f, std::uint32_t category) {
    std::vector<std::string> out;
    Cofs_symbol_categories& tables = f.manager->categories();
    for (std::uint32_t i = 0; i < tables.size(category); ++i)
        out.push_back(text_of(tables.record_at(category, i)->name));
    return out;
}

TEST(NameOrderTest, ComparisonsTreatNullAsEmptyAndCaseFirst) {
    const struct {
        const char* a;
        const char* b;
        int ci_then_exact;  // sign
        bool name_less;
    } rows[] = {
        {nullptr, "", 0, false}, {nullptr, "a", -1, true}, {"A", "a", -1, true},    {"a", "B", -1, false},
        {"B", "a", 1, true},     {"ab", "AB", 1, false},   {"\xe9", "z", 1, false}, {"abc", "abd", -1, true},
    };
    for (const auto& row : rows) {
        const int c = compare_ci_then_exact(row.a, row.b);
        EXPECT_EQ((c > 0) - (c < 0), row.ci_then_exact) << text_of(row.a) << " vs " << text_of(row.b);
        EXPECT_EQ(name_index_less(row.a, row.b), row.name_less) << text_of(row.a) << " vs " << text_of(row.b);
    }
}

TEST(NameOrderTest, FoldedPrefixKeysOrderAsTheCaseInsensitiveComparison) {
    const char* const names[] = {nullptr,
                                 "",
                                 "a",
                                 "A",
                                 "ab",
                                 "aB",
                                 "abcdefgh",
                                 "ABCDEFGH",
                                 "abcdefghi",
                                 "abcdefgh\xe9",
                                 "\xe9",
                                 "z",
                                 "Z_",
                                 "_",
                                 "abcdefgH1",
                                 "abcdefgh0",
                                 "abcdefg",
                                 "abcdefg\x7f",
                                 "[",
                                 "`",
                                 "abcdefghijklmnop",
                                 "ABCDEFGHIJKLMNOPq",
                                 "abcdefghijklmnoP",
                                 "abcdefghijklmno",
                                 "abcdefghIJKLMNOz",
                                 "abcdefgh\xff",
                                 "abcdefghijkL",
                                 "abcdefghijkm",
                                 "abcdefghijk"};
    for (const char* a : names)
        for (const char* b : names) {
            const Cofs_folded_key ka = folded_prefix_key(a);
            const Cofs_folded_key kb = folded_prefix_key(b);
            const int c = ofs_stricmp(a, b);
            if (ka != kb)
                EXPECT_EQ(ka < kb, c < 0) << text_of(a) << " vs " << text_of(b);
            else
                EXPECT_EQ(ofs_strnicmp(a, b, 12), 0) << text_of(a) << " vs " << text_of(b) << ": same key";
        }
}

TEST(NameOrderTest, BaseNameTakesTheLaterSeparator) {
    const struct {
        const char* path;
        const char* base;
    } rows[] = {{nullptr, ""},       {"a.c", "a.c"},      {"/src/a.c", "a.c"}, {"c:\\x\\y.c", "y.c"},
                {"a\\b/c.c", "c.c"}, {"a/b\\c.c", "c.c"}, {"dir/", ""}};
    for (const auto& row : rows) EXPECT_STREQ(file_base_name(row.path), row.base) << text_of(row.path);
}

TEST(NameIndexTest, NameIndexByBytesAndCategoriesIgnoringCaseFirst) {
    IndexFixture f;
    f.add_section(false);
    IndexFixture::Symbol s;
    s.symbol_class = OFS_SYMBOL_CLASS_NONE;
    for (const char* name : {"b", "a", static_cast<const char*>(nullptr), "A"}) {
        s.name = name;
        s.start = s.end = 0x100;
        f.add(s);
    }
    ASSERT_EQ(f.manager->name_index().size(), 4u);
    std::vector<std::string> order;
    for (std::uint32_t i = 0; i < 4; ++i) order.push_back(text_of(f.manager->name_index().name_at(i)));
    EXPECT_EQ(order, (std::vector<std::string>{"(null)", "A", "a", "b"}));
    EXPECT_EQ(f.manager->name_index().name_at(4), nullptr) << "past the end";
    EXPECT_EQ(f.manager->name_index().symbol_index_at(4), Cofs_name_index::k_none) << "past the end";
    EXPECT_EQ(names_of(f, k_category_2), (std::vector<std::string>{"(null)", "A", "a", "b"}));
}

TEST(NameIndexTest, CategoriesSplitRecordsByKind) {
    IndexFixture f;
    f.add_section(true);
    f.function("fn", 0x100, 0x110);
    f.object("var", 0x200);
    IndexFixture::Symbol s;
    s.symbol_class = OFS_SYMBOL_CLASS_OBJECT;
    s.type_id = 16;  // void-typed class 1 goes to the second category
    s.name = "voidvar";
    s.start = s.end = 0x300;
    f.add(s);
    s.symbol_class = OFS_SYMBOL_CLASS_5;
    s.type_id = 0;
    s.name = "label";
    f.add(s);
    s.name = "$CODE32";
    f.add(s);
    s.name = "$ASM$";
    f.add(s);
    EXPECT_EQ(names_of(f, k_functions), (std::vector<std::string>{"fn"}));
    EXPECT_EQ(names_of(f, k_category_1), (std::vector<std::string>{"var"}));
    EXPECT_EQ(names_of(f, k_category_2), (std::vector<std::string>{"label", "voidvar"}));
    EXPECT_EQ(f.manager->categories().size(3), 0u) << "no such category";
}

TEST(NameIndexTest, CategoryTablesKeepTheCaseInsensitiveOrderWithExactTies) {
    IndexFixture f;
    f.add_section(true);
    const char* const names[] = {"Beta",
                                 "beta",
                                 "alpha",
                                 "ALPHA",
                                 "alphabetical_b",
                                 "Alphabetical_a",
                                 "alphabet",
                                 "alphabetical_b",
                                 "b",
                                 "\xe9t\xe9",
                                 "_start",
                                 "[x]",
                                 "alphabeticAL_a",
                                 nullptr,
                                 "Beta",
                                 "namespace_prefix::long_b",
                                 "Namespace_Prefix::long_a",
                                 "namespace_prefix::long_a",
                                 "namespace_prefix::"};
    std::uint64_t at = 0x100;
    for (const char* name : names) {
        IndexFixture::Symbol s;
        s.name = name;
        s.start = at;
        s.end = at + 0x10;
        at += 0x10;
        f.add(s);
    }
    // What a stable sort of the functions in record order by the full
    // comparison gives.
    std::vector<const Cofs_symbol_record*> expected;
    for (std::uint32_t i = 0; i < f.manager->get_num_records(); ++i) expected.push_back(f.manager->record_at_index(i));
    std::stable_sort(expected.begin(), expected.end(), category_less);
    Cofs_symbol_categories& tables = f.manager->categories();
    ASSERT_EQ(tables.size(k_functions), expected.size());
    for (std::uint32_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(tables.record_at(k_functions, i), expected[i])
            << "position " << i << ": " << text_of(expected[i]->name);
}

// Enough names for the tables' sort to split them by their bytes: shared
// prefixes that end before, at and after the twelfth byte, names that
// differ only in case or only past a long shared prefix, exact repeats
// (which keep their record order), bytes that fold between the letters and
// above 0x7f. Every table, and the first function of each mangled name, is
// what a stable sort by the full comparison gives.
void add_many_names(IndexFixture& f) {
    f.add_section(true);
    f.add_section(false);
    const std::string prefixes[] = {"",
                                    "a",
                                    "fn_",
                                    "_Z5fn_",
                                    "Namespace::",
                                    "namespace::f",
                                    "NAMESPACE::fo",
                                    "long_shared_prefix_of_twenty",
                                    "Prefix_8",
                                    "prefix_9_",
                                    "prefix_10_"};
    const std::string tails[] = {"", "0", "1", "10", "A", "a", "B", "[", "_", "`", "\xe9", "\xff", "Zz", "zZ", "ab"};
    std::vector<std::string> names;
    for (const std::string& prefix : prefixes)
        for (const std::string& tail : tails)
            for (int i = 0; i < 24; ++i) names.push_back(prefix + tail + (i % 3 ? std::to_string(i % 11) : ""));
    std::uint64_t at = 0x1000;
    for (std::size_t i = 0; i < names.size(); ++i) {
        IndexFixture::Symbol s;
        s.name = names[i].empty() ? nullptr : names[i].c_str();
        const std::string mangled = "_Z" + std::to_string(i % 7) + names[(i * 7919) % names.size()];
        if (i % 5 != 0) s.mangled = mangled.c_str();
        s.start = at;
        s.end = at + 0x10;
        at += 0x10;
        if (i % 4 == 3) {  // an object in the data section
            s.symbol_class = OFS_SYMBOL_CLASS_OBJECT;
            s.section = 2;
            s.end = s.start;
        }
        f.add(s);
    }
}

// The expected orders are sorted from record order here and then compared position by position
// with the tables, by record pointer, so exact repeats are checked too.
TEST(NameIndexTest, LargeCategoryTablesKeepTheFullComparisonsOrder) {
    IndexFixture f;
    add_many_names(f);
    std::vector<const Cofs_symbol_record*> functions, objects, by_mangled;
    for (std::uint32_t i = 0; i < f.manager->get_num_records(); ++i) {
        const Cofs_symbol_record* r = f.manager->record_at_index(i);
        (r->flags & SYMREC_FUNCTION ? functions : objects).push_back(r);
        // Functions without a mangled name stay out, which also keeps null away from the strcmp
        // further down.
        if ((r->flags & SYMREC_FUNCTION) && r->mangled_name) by_mangled.push_back(r);
    }
    // Keeps the test meaningful if the name lists above are shortened: with too few records the
    // tables would no longer be large enough for what is tested here.
    ASSERT_GT(functions.size(), 2000u);
    ASSERT_GT(objects.size(), 700u);
    std::stable_sort(functions.begin(), functions.end(), category_less);
    std::stable_sort(objects.begin(), objects.end(), category_less);
    std::stable_sort(by_mangled.begin(), by_mangled.end(), mangled_name_less);
    Cofs_symbol_categories& tables = f.manager->categories();
    const struct {
        std::uint32_t category;
        const std::vector<const Cofs_symbol_record*>& expected;
    } rows[] = {{k_functions, functions}, {k_category_1, objects}};
    for (const auto& row : rows) {
        ASSERT_EQ(tables.size(row.category), row.expected.size()) << "category " << row.category;
        for (std::uint32_t i = 0; i < row.expected.size(); ++i)
            ASSERT_EQ(tables.record_at(row.category, i), row.expected[i])
                << "category " << row.category << " position " << i << ": " << text_of(row.expected[i]->name);
    }
    for (std::size_t i = 0; i < by_mangled.size(); ++i) {
        // Equal mangled names stand next to each other after the sort, and the stable sort puts
        // the earliest record first. The others are skipped, as the look-up is expected to answer
        // with the handle of that first one.
        if (i > 0 && std::strcmp(by_mangled[i - 1]->mangled_name, by_mangled[i]->mangled_name) == 0) continue;
        EXPECT_EQ(tables.find_by_mangled_name(by_mangled[i]->mangled_name), by_mangled[i]->handle)
            << by_mangled[i]->mangled_name;
    }
}

// The name index over the same names: by bytes, repeats in global index
// order, and each name found at its first entry.
TEST(NameIndexTest, LargeNameIndexKeepsTheByteOrder) {
    IndexFixture f;
    add_many_names(f);
    // Starts as 0, 1, 2 and so on, so that the stable sort leaves symbols of equal name in
    // ascending index order.
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < f.manager->get_num_records(); ++i) expected.push_back(i);
    auto name_of = [&f](std::uint32_t i) { return f.manager->record_at_index(i)->name; };
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return name_index_less(name_of(a), name_of(b)); });
    Cofs_name_index& index = f.manager->name_index();
    ASSERT_EQ(index.size(), expected.size());
    for (std::uint32_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(index.symbol_index_at(i), expected[i]) << "position " << i << ": " << text_of(name_of(expected[i]));
        // Two char pointers are compared here, not their text: the index must hand out the
        // record's own name string.
        ASSERT_EQ(index.name_at(i), name_of(expected[i])) << "position " << i;
        // Going through text_of keeps null names out of strcmp. A repeat is skipped because find
        // is expected to answer with the first position of its run.
        if (i > 0 && std::strcmp(text_of(name_of(expected[i - 1])).c_str(), text_of(name_of(expected[i])).c_str()) == 0)
            continue;
        // Symbols without a name take part in the order but are not looked up by name.
        if (name_of(expected[i]) != nullptr) {
            EXPECT_EQ(index.find(name_of(expected[i])), i) << name_of(expected[i]);
        }
    }
}

TEST(NameIndexTest, FindNameAtAddressPicksTheSymbolWhoseFirstAddressMatches) {
    IndexFixture f;
    f.add_section(false);
    f.object("aaa", 0x50);
    f.object("dup", 0x100);
    f.object("dup", 0x200);
    f.object("zzz", 0x300);
    const struct {
        const char* name;
        std::uint64_t address;
        std::uint32_t expected;
    } rows[] = {{"aaa", 0x50, 0},        {"dup", 0x100, 1},
                {"dup", 0x200, 2},       {"dup", 0x300, 0xFFFFFFFFu},
                {"zzz", 0x300, 3},       {"none", 0x100, 0xFFFFFFFFu},
                {"", 0x50, 0xFFFFFFFFu}, {nullptr, 0x50, 0xFFFFFFFFu}};
    for (const auto& row : rows)
        EXPECT_EQ(f.manager->name_index().find_at_address(row.name, row.address), row.expected)
            << text_of(row.name) << " at " << row.address;
}

TEST(NameIndexTest, FindInCategoryNeedsExactNameAndMangledName) {
    IndexFixture f;
    f.add_section(true);
    IndexFixture::Symbol s;
    s.name = "foo";
    s.mangled = "_Z3fooi";
    s.start = 0x100;
    s.end = 0x110;
    const std::uint64_t int_version = f.add(s);
    s.mangled = "_Z3foov";
    s.start = 0x200;
    s.end = 0x210;
    const std::uint64_t void_version = f.add(s);
    f.function("Foo", 0x300, 0x310);
    const struct {
        const char* name;
        const char* mangled;
        std::uint64_t handle;
    } rows[] = {{"foo", nullptr, int_version},
                {"foo", "_Z3foov", void_version},
                {"foo", "_Z3fooi", int_version},
                {"foo", "_Z3foo", 0},
                {"FOO", nullptr, 0},
                {"Foo", nullptr, 3},
                {"", nullptr, 0},
                {nullptr, nullptr, 0}};
    for (const auto& row : rows) {
        std::uint64_t out = 0;
        const std::uint32_t position = f.manager->categories().find(k_functions, row.name, row.mangled, out);
        EXPECT_EQ(row.handle != 0, position != 0xFFFFFFFFu) << text_of(row.name) << " " << text_of(row.mangled);
        if (row.handle != 0) {
            EXPECT_EQ(out, row.handle) << text_of(row.name) << " " << text_of(row.mangled);
            EXPECT_EQ(f.manager->categories().handle_at(k_functions, position), row.handle);
        }
    }
}

TEST(NameIndexTest, PrefixRangeIgnoresCaseAndLeavesUnknownCategoriesAlone) {
    IndexFixture f;
    f.add_section(true);
    for (const char* name : {"main", "MAX", "foo", "mad", "m"}) f.function(name, 0x100, 0x110);
    f.manager->categories().build();
    const struct {
        std::uint32_t category;
        const char* prefix;
        std::uint32_t first, count;
    } rows[] = {{0, "ma", 2, 3}, {0, "MA", 2, 3},    {0, "m", 1, 4},  {0, "x", 5, 0},
                {0, "", 0, 5},   {0, nullptr, 0, 5}, {1, "ma", 0, 0}, {9, "ma", 77, 88}};
    for (const auto& row : rows) {
        std::uint32_t first = 77, count = 88;
        if (row.category == 3)
            f.manager->file_index().prefix_range(row.prefix, first, count);
        else
            f.manager->categories().prefix_range(row.category, row.prefix, first, count);
        EXPECT_EQ(first, row.first) << row.category << " " << text_of(row.prefix);
        EXPECT_EQ(count, row.count) << row.category << " " << text_of(row.prefix);
    }
    const char* out[4] = {"x", "x", "x", "x"};
    f.manager->categories().names(k_functions, 3, 4, out);
    EXPECT_STREQ(out[0], "main");
    EXPECT_STREQ(out[1], "MAX");
    EXPECT_STREQ(out[2], "") << "past the end reads as empty";
    EXPECT_STREQ(out[3], "");
}

// Without a filter a slot is simply the record's place: b, a, c. Once a section is excluded, slots
// run over the name index instead, which holds b and c in name order and no longer a. A slot past
// the end answers handle 0 in both cases.
TEST(NameIndexTest, ExcludedSectionsLeaveTheNameIndexAndSlotsFollowIt) {
    IndexFixture f;
    f.add_section(true);
    f.add_section(true);
    const std::uint64_t b = f.function("b", 0x100, 0x110, 1);
    f.function("a", 0x200, 0x210, 2);
    const std::uint64_t c = f.function("c", 0x300, 0x310, 1);
    EXPECT_EQ(f.manager->handle_at_name_slot(1), 2u) << "no filter: record order";
    EXPECT_EQ(f.manager->handle_at_name_slot(3), 0u);
    // get_section counts from 0 while symbols number their sections from 1, so this is section 2,
    // the one that holds a.
    static_cast<Cofs_section_info_impl*>(f.file_info.get_section(1))->set_excluded(true);
    // Comes after the flag is set, so that the tables built from here on see the excluded section.
    f.manager->note_section_exclusion(true);
    EXPECT_EQ(f.manager->handle_at_name_slot(0), b) << "the slot look-up builds the index itself";
    EXPECT_EQ(f.manager->handle_at_name_slot(1), c);
    EXPECT_EQ(f.manager->handle_at_name_slot(2), 0u);
    EXPECT_EQ(names_of(f, k_functions), (std::vector<std::string>{"b", "c"}));
}

// Answers file questions from maps that the test fills in, so a test decides exactly which files
// and ranges a function has.
class FileTableReader : public test::FakeReader {
public:
    bool get_extra_file_key(std::uint32_t index, std::uint32_t k, std::uint64_t*, Cofs_file_key* key) override {
        // Counted before the look-up, so the question that ends a table, answered with false, is
        // counted too.
        ++questions[index];
        auto it = tables.find(index);
        if (it == tables.end() || k >= it->second.size()) return false;
        *key = it->second[k];
        return true;
    }
    // Reads the position but does not advance it; moving on to the next range is up to the caller.
    // The position is reported back as a and the fixed 7 as b, which makes both recognisable in
    // the listener's events. The two string outputs are left alone.
    bool get_next_file_range(std::uint64_t function, const char**, const char**, std::uint32_t* position,
                             std::uint32_t* a, std::uint64_t* start, std::uint64_t* end, std::uint32_t* b) override {
        auto it = ranges.find(function);
        if (it == ranges.end() || *position >= it->second.size()) return false;
        *a = *position;
        *b = 7;
        *start = it->second[*position].first;
        *end = it->second[*position].second;
        return true;
    }
    std::map<std::uint32_t, std::vector<Cofs_file_key>> tables;
    std::map<std::uint32_t, int> questions;
    std::map<std::uint64_t, std::vector<std::pair<std::uint64_t, std::uint64_t>>> ranges;
};

// Turns each callback into a text, so one comparison checks order, count and values together.
// Addresses are written in decimal: 0x100 to 0x108 as "0/7:256-264".
class RecordingListener : public Cofs_file_range_listener {
public:
    bool begin_ranges() override { return events.push_back("begin"), true; }
    bool report_range(std::uint32_t a, std::uint32_t b, std::uint64_t start, std::uint64_t end) override {
        events.push_back(std::to_string(a) + "/" + std::to_string(b) + ":" + std::to_string(start) + "-" +
                         std::to_string(end));
        return true;
    }
    bool end_ranges() override { return events.push_back("end"), true; }
    std::vector<std::string> events;
};

class FileIndexTest : public ::testing::Test {
protected:
    FileIndexTest() {
        f.host->current_reader = &reader;
        f.add_section(true);
    }
    Cofs_file_key key(const char* file, const char* dir = nullptr, bool listed = true) {
        Cofs_file_key k;
        k.file = Cofs_string(f.intern(file));
        k.directory = Cofs_string(f.intern(dir));
        k.listed = listed ? 1 : 0;
        return k;
    }
    // A function whose own file is the path.
    std::uint64_t function_in(const char* path, std::uint64_t at) {
        const std::uint64_t h = f.next_handle;
        Cofs_symbol_description d;
        d.handle = h;
        d.name = f.intern("fn");
        d.symbol_class = OFS_SYMBOL_CLASS_FUNCTION;
        d.section_number = 1;
        Cofs_symbol_info_wrapper* w =
            f.manager->store_symbol_info(d, test::range_of(at, at + 0x10, test::address_location(at, nullptr)));
        w->own_file = key(path);
        f.manager->commit_symbol(h);
        ++f.next_handle;
        return h;
    }
    std::uint64_t function_with_table(std::uint32_t index, std::uint64_t at) {
        const std::uint64_t h = f.next_handle++;
        Cofs_symbol_description d;
        d.handle = h;
        d.name = f.intern("tab");
        d.symbol_class = OFS_SYMBOL_CLASS_FUNCTION;
        d.section_number = 1;
        Cofs_symbol_info_wrapper* w =
            f.manager->store_symbol_info(d, test::range_of(at, at + 0x10, test::address_location(at, nullptr)));
        w->file_table_index = index;
        w->own_file.unset = 1;
        f.manager->commit_symbol(h);
        return h;
    }
    IndexFixture f;
    FileTableReader reader;
};

// Directories take no part in a search: "/src/a.c" is reduced to "a.c" and then matches A.C,
// /other/a.c and /src/a.cpp as a prefix, which is positions 0 up to but not including 3.
// find_range answers an end, prefix_range a count; a search without a match gives an empty range.
TEST_F(FileIndexTest, FileRangeMatchesBaseNamePrefixIgnoringCaseAndAnswersAnEnd) {
    function_in("/x/b.c", 0x100);
    function_in("/src/a.cpp", 0x200);
    function_in("A.C", 0x300);
    function_in("/other/a.c", 0x400);
    function_in("z.c", 0x500);
    Cofs_file_index& files = f.manager->file_index();
    ASSERT_EQ(files.size(), 5u);
    std::vector<std::string> order;
    for (std::uint32_t i = 0; i < files.size(); ++i) order.push_back(files.file_at(i)->file.c_str());
    EXPECT_EQ(order, (std::vector<std::string>{"A.C", "/other/a.c", "/src/a.cpp", "/x/b.c", "z.c"}));
    std::uint32_t first = 0, end = 0;
    files.find_range("/src/a.c", first, end);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(end, 3u);
    files.find_range("c:\\B.C", first, end);
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(end, 4u);
    files.find_range("q.c", first, end);
    EXPECT_EQ(first, end);
    std::uint32_t count = 0;
    files.prefix_range("A", first, count);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, 3u);
}

// The second function asks once, for k = 0, yet it appears under both listed files, so the rest of
// its table must come from what the first function's questions gave. The unlisted entry costs a
// question but creates no file.
TEST_F(FileIndexTest, RepeatedFileTableIndexCostsOneQuestion) {
    reader.tables[7] = {key("a.c"), key("unlisted.h", nullptr, false), key("b.h", "inc")};
    const std::uint64_t one = function_with_table(7, 0x100);
    const std::uint64_t two = function_with_table(7, 0x200);
    Cofs_file_index& files = f.manager->file_index();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(reader.questions[7], 4 + 1) << "k = 0..3 for the first function, k = 0 for the second";
    for (std::uint32_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(*files.functions_of(i), (std::vector<std::uint64_t>{one, two})) << files.file_at(i)->file.c_str();
}

TEST_F(FileIndexTest, EnumerationDropsFunctionsWithoutRangesForGood) {
    const std::uint64_t with = function_in("a.c", 0x100);
    const std::uint64_t without = function_in("a.c", 0x200);
    reader.ranges[with] = {{0x100, 0x108}, {0x108, 0x110}};
    RecordingListener listener;
    EXPECT_TRUE(f.manager->file_index().enumerate_ranges(0, listener));
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin", "0/7:256-264", "1/7:264-272", "end"}));
    EXPECT_EQ(*f.manager->file_index().functions_of(0), (std::vector<std::uint64_t>{with}));
    (void)without;
    EXPECT_FALSE(f.manager->file_index().enumerate_ranges(1, listener));
    EXPECT_FALSE(f.manager->file_index().enumerate_ranges(-1, listener));
}

}  // namespace
}  // namespace ofs
