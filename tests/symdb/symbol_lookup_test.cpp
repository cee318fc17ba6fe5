// The symbol look-up over a file filled through the building callbacks.
#include "symbol_query_test_support.h"

#include "support/vtable_slot.h"
#include "symdb/symbol_lookup_impl.h"

#include <ofs/symbol_lookup.h>

namespace {

using ofs_test::SymbolQueryTest;
using SymbolLookup = SymbolQueryTest;

// Callers built against the interface reach an operation by its position in the vtable, so moving
// or inserting a virtual function would make them call another one. The table lists the required
// order: find_function_in_section has slot 2 and, counting up, get_source_path_by_address has slot
// 12.
TEST(SymbolLookupInterface, OperationsKeepTheirSlots) {
    using L = ofs::Cofs_symbol_lookup;
    const struct {
        const char* name;
        long slot;
    } slots[] = {
        {"find_function_in_section", ofs_test::vtable_slot(&L::find_function_in_section)},
        {"find_function", ofs_test::vtable_slot(&L::find_function)},
        {"find_function_by_name", ofs_test::vtable_slot(&L::find_function_by_name)},
        {"find_category_1_symbol", ofs_test::vtable_slot(&L::find_category_1_symbol)},
        {"find_category_2_symbol", ofs_test::vtable_slot(&L::find_category_2_symbol)},
        {"get_demangled_name", ofs_test::vtable_slot(&L::get_demangled_name)},
        {"find_local_symbol", ofs_test::vtable_slot(&L::find_local_symbol)},
        {"find_symbol_with_prefixes", ofs_test::vtable_slot(&L::find_symbol_with_prefixes)},
        {"find_symbol_in_source_file", ofs_test::vtable_slot(&L::find_symbol_in_source_file)},
        {"get_source_file_by_address", ofs_test::vtable_slot(&L::get_source_file_by_address)},
        {"get_source_path_by_address", ofs_test::vtable_slot(&L::get_source_path_by_address)},
    };
    long expected = 2;  // after the two destructor slots
    for (const auto& s : slots) EXPECT_EQ(s.slot, expected++) << s.name;
}

// Ranges exclude their end, so 0x101 belongs to odd and not to even. Once the file reports a mode
// bit, bit 0 is cleared before the search: 0x101 becomes 0x100, which lies in even. The plain and
// the section search both have to do so.
TEST_F(SymbolLookup, FunctionAtAddressClearsTheModeBitOnlyWhenTheFileHasOne) {
    function(10, "even", 0x100, 0x101);
    function(11, "odd", 0x101, 0x110);
    EXPECT_EQ(lookup().find_function(0xFF), 0u) << "below every function";
    EXPECT_EQ(lookup().find_function(0x101), 11u);
    info().set_target_magic(ofs::OFS_TARGET_151);
    info().set_file_u32_attr(0x1000000);
    ASSERT_TRUE(info().has_code_address_mode_bit());
    EXPECT_EQ(lookup().find_function(0x101), 10u);
    EXPECT_EQ(lookup().find_function_in_section(0x101, 7), 10u);
}

// 0x250 lies within outer, 0x100 to 0x400, and also within the range added for 11, 0x200 to 0x280;
// the nested one wins. 0x150 is outside that range and stays with outer.
TEST_F(SymbolLookup, FunctionAtAddressDescendsIntoNestedFunctions) {
    globals().set_optional_enhancements(true);
    function(10, "outer", 0x100, 0x400, [&](ofs::ofs_sym self) {
        func_info();
        globals().add_func_list_value_b(self, 11);
    });
    // Not a function record of its own at these addresses: found only through
    // the outer function's list.
    Sym inlined{"inlined", 5, 0x200, 0x200, code};
    add_symbol(11, inlined);
    info().add_sym_address_range(11, 0x200, 0x280);
    manager().sort_and_remove_duplicates();
    EXPECT_EQ(lookup().find_function(0x150), 10u);
    EXPECT_EQ(lookup().find_function(0x250), 11u);
}

// position is the index in the list sorted by name: Dup has 0 and the three dup entries have 1 to
// 3. The answer must be the entry at 1, not just any match in the run. On a miss position becomes
// 0xFFFFFFFF.
TEST_F(SymbolLookup, CategorySearchFindsTheFirstOfARunAndRetriesDemangled) {
    for (ofs::ofs_sym h : {20, 21, 22}) {
        Sym s{"dup", 1, 0x20000 + h, 0x20000 + h, data};
        add_symbol(h, s);
    }
    Sym before{"Dup", 1, 0x20100, 0x20100, data};
    add_symbol(23, before);
    std::uint32_t position = 0;
    EXPECT_EQ(lookup().find_category_1_symbol("dup", position, false), 20u);
    EXPECT_EQ(position, 1u) << "Dup sorts before the run";
    EXPECT_EQ(lookup().find_category_1_symbol("nothing", position, false), 0u);
    EXPECT_EQ(position, 0xFFFFFFFFu);
    EXPECT_EQ(lookup().find_category_2_symbol("dup", position, true), 0u);

    // A name found only in its demangled form.
    std::string demangled;
    lookup().get_demangled_name(demangled, "x__3Foo", false);
    if (demangled.empty()) GTEST_SKIP() << "the demangler does not decode x__3Foo";
    // Symbols 30 and 31 share the demangled name and differ in the mangled one. No symbol is named
    // x__3Foo, so the inexact search demangles the text, finds the run and picks the entry whose
    // mangled name equals it. The exact search does not retry.
    Sym mangled{demangled.c_str(), 1, 0x20200, 0x20200, data, "x__3Foo"};
    add_symbol(30, mangled);
    Sym other{demangled.c_str(), 1, 0x20300, 0x20300, data, "x__3Bar"};
    add_symbol(31, other);
    EXPECT_EQ(lookup().find_category_1_symbol("x__3Foo", position, false), 30u);
    EXPECT_EQ(lookup().find_category_1_symbol("x__3Foo", position, true), 0u) << "exact only";
    EXPECT_EQ(lookup().find_category_1_symbol("x__3Baz", position, false), 0u) << "no entry of the run has it";
}

// Both symbols are named i and both ranges hold 0x150; the narrower, 0x140 to 0x160, wins. 0x110
// is in the wider range alone and 0x250 in neither. A name absent from the string pool cannot
// belong to a symbol here, so the search can end without adding it.
TEST_F(SymbolLookup, LocalSymbolInnermostRangeWinsAndUnknownNamesEndAtOnce) {
    function(10, "fn", 0x100, 0x200, [&](ofs::ofs_sym self) {
        func_info();
        globals().set_func_address_entry(self, 0x100, 20);
        globals().set_func_address_entry(self, 0x140, 21);
    });
    auto local = [&](ofs::ofs_sym h, std::uint64_t low, std::uint64_t high) {
        ofs::Cofs_location* at = info().create_address_location(0x9000 + h, low, high);
        globals().add_symbol(h, intern("i"), ofs::Cofs_string(), 0, data, ofs::OFS_SYMBOL_CLASS_OBJECT,
                             ofs::OFS_SYMBOL_SUBCLASS_LOCAL, at, low, high, 0, false);
        info().commit_sym(h);
    };
    local(20, 0x100, 0x200);
    local(21, 0x140, 0x160);
    EXPECT_EQ(lookup().find_local_symbol(10, "i", 0x150, false), 21u);
    EXPECT_EQ(lookup().find_local_symbol(10, "i", 0x110, false), 20u);
    EXPECT_EQ(lookup().find_local_symbol(10, "i", 0x250, false), 0u);
    EXPECT_EQ(lookup().find_local_symbol(10, "never_interned", 0x150, false), 0u);
    EXPECT_EQ(info().get_string_pool()->find("never_interned").c_str(), nullptr) << "the search interns nothing";
}

// The name looked for is a prefix followed by the given name, and the empty prefix leaves the name
// as it is. in_file tells whether the hit was matched against the given file: false for the star,
// true for a.c. An empty list never writes it, hence the reset to true before that call.
TEST_F(SymbolLookup, PrefixSearchTakesFileScopeSymbolsOnlyInTheirFile) {
    Sym local{"counter", 1, 0x20000, 0x20000, data, nullptr, 2};
    local.describe = [&](ofs::ofs_sym) { globals().set_sym_source_file(intern("a.c"), ofs::Cofs_string()); };
    add_symbol(20, local);
    std::vector<std::string> prefixes = {""};
    bool in_file = true;
    EXPECT_EQ(lookup().find_symbol_with_prefixes("counter", prefixes, "*", true, &in_file), 20u);
    EXPECT_FALSE(in_file) << "the file \"*\" takes a file-scope symbol without looking at its file";
    EXPECT_EQ(lookup().find_symbol_with_prefixes("counter", prefixes, "b.c", true, &in_file), 0u);
    EXPECT_EQ(lookup().find_symbol_with_prefixes("counter", prefixes, "a.c", true, &in_file), 20u);
    EXPECT_TRUE(in_file);
    in_file = true;
    EXPECT_EQ(lookup().find_symbol_with_prefixes("counter", {}, "a.c", true, &in_file), 0u);
    EXPECT_TRUE(in_file) << "an empty prefix list leaves the flag alone";

    // This symbol is built without the trailing 2 that counter has, yet its file is compared as
    // well: x.c gives nothing, u.c gives 21.
    Sym scoped{"(anonymous)::<unnamed>::v", 1, 0x20010, 0x20010, data};
    scoped.describe = [&](ofs::ofs_sym) { globals().set_sym_source_file(intern("u.c"), ofs::Cofs_string()); };
    add_symbol(21, scoped);
    EXPECT_EQ(lookup().find_symbol_with_prefixes("v", {"(anonymous)::<unnamed>::"}, "x.c", true, &in_file), 0u);
    EXPECT_EQ(lookup().find_symbol_with_prefixes("v", {"(anonymous)::<unnamed>::"}, "u.c", true, &in_file), 21u);
    EXPECT_TRUE(in_file);

    function(30, "ns::run", 0x100, 0x140);
    EXPECT_EQ(lookup().find_symbol_with_prefixes("run", {"other::", "ns::"}, "*", true, &in_file), 30u)
        << "the second prefix finds the function";
}

// Entries 21 and 22 share a demangled name and are ordered by mangled name, Ax before x__3Foo.
// Looking only at the first entry would miss 22, so the search has to walk the run. Given the
// demangled name itself, both fit and the first is taken.
TEST_F(SymbolLookup, PrefixSearchFindsAMangledNameAmongTheSecondCategory) {
    std::string demangled;
    lookup().get_demangled_name(demangled, "x__3Foo", false);
    if (demangled.empty()) GTEST_SKIP() << "the demangler does not decode x__3Foo";
    Sym before{"Aaa", 0, 0x20000, 0x20000, data};
    add_symbol(20, before);
    // Sorted by mangled name within the run: "Ax" first.
    Sym first{demangled.c_str(), 0, 0x20010, 0x20010, data, "Ax"};
    add_symbol(21, first);
    Sym wanted{demangled.c_str(), 0, 0x20020, 0x20020, data, "x__3Foo"};
    add_symbol(22, wanted);
    bool in_file = true;
    EXPECT_EQ(lookup().find_symbol_with_prefixes("x__3Foo", {""}, "*", false, &in_file), 22u)
        << "the entry after the run's first one carries the mangled name";
    EXPECT_FALSE(in_file);
    EXPECT_EQ(lookup().find_symbol_with_prefixes("x__3Foo", {""}, "*", true, &in_file), 0u)
        << "exact: the mangled text itself names no symbol";
    EXPECT_EQ(lookup().find_symbol_with_prefixes(demangled, {""}, "*", true, &in_file), 21u)
        << "exact: the first of the run";
}

TEST_F(SymbolLookup, SourceLineSearchUsesOnlyTheFirstMatchingFile) {
    function(10, "first", 0x100, 0x110, [&](ofs::ofs_sym) {
        func_info(0, 1, 10);
        globals().set_sym_own_file(intern("/x/a.c"), ofs::Cofs_string());
    });
    function(11, "second", 0x200, 0x210, [&](ofs::ofs_sym) {
        func_info(0, 20, 30);
        globals().set_sym_own_file(intern("/y/A.C"), ofs::Cofs_string());
    });
    // By base name, A.C sorts before a.c.
    EXPECT_EQ(lookup().find_symbol_in_source_file("a.c", 25), 11u);
    EXPECT_EQ(lookup().find_symbol_in_source_file("a.c", 5), 0u) << "the later file of that name is not searched";
    EXPECT_EQ(lookup().find_symbol_in_source_file("/x/a.c", 5), 10u) << "a full path names one file";
    EXPECT_EQ(lookup().find_symbol_in_source_file("a.c", 31), 0u);
    EXPECT_EQ(lookup().find_symbol_in_source_file("b.c", 5), 0u);
}

// The argument of func_info is the parent, giving the chain 10, 20, 30 from the inside out, and
// 0x244 lies in all three. Levels count from the outermost: 0 is 30, 1 is 20, 2 is 10, and 3 is
// deeper than the chain, which yields 0.
TEST_F(SymbolLookup, SourceByAddressClimbsToTheLevelAndRemembersTheAnswer) {
    function(30, "outer", 0x100, 0x400, [&](ofs::ofs_sym) { func_info(); });
    function(20, "middle", 0x200, 0x300, [&](ofs::ofs_sym) { func_info(30); });
    function(10, "inner", 0x240, 0x250, [&](ofs::ofs_sym) { func_info(20); });
    // An entry applies from its address on: 0x244 is below 0x248, so the one at 0x100 counts, and
    // its directory and file are joined as /src/a.c.
    reader.details[30] = {{0x100, "a.c", "/src"}, {0x248, "b.h", "/inc"}};
    ofs::ofs_sym function = 0;
    std::string path, name;
    lookup().get_source_path_by_address(function, 0x244, path, name);
    EXPECT_EQ(function, 30u) << "level 0 is the outermost function";
    EXPECT_EQ(name, "outer");
    EXPECT_EQ(path, "/src/a.c");
    const struct {
        std::uint32_t level;
        ofs::ofs_sym expected;
    } levels[] = {{1, 20}, {2, 10}, {3, 0}};
    for (const auto& row : levels) {
        // A non-empty path would be kept, so it is emptied before each call. name is not: before
        // level 3 it still holds inner, and the call itself has to clear it.
        path.clear();
        lookup().get_source_file_by_address(function, 0x244, row.level, path, name);
        EXPECT_EQ(function, row.expected) << "level " << row.level;
        if (row.expected == 0) {
            EXPECT_TRUE(path.empty() && name.empty());
        }
    }
    // The same question again is answered from memory, a path passed in stays.
    const int asked = reader.details_calls;
    path = "given";
    lookup().get_source_file_by_address(function, 0x244, 2, path, name);
    EXPECT_EQ(function, 10u);
    EXPECT_EQ(path, "given");
    EXPECT_EQ(name, "inner");
    EXPECT_EQ(reader.details_calls, asked);
}

// The last entry at or below 0x150 is the one at 0x120. The entry without names in front of it
// must not end the search or leave the path empty.
TEST_F(SymbolLookup, SourceByAddressSkipsEntriesTheReaderCannotDescribe) {
    function(10, "main", 0x100, 0x200, [&](ofs::ofs_sym) { func_info(); });
    reader.details[10] = {{0x100, nullptr, nullptr}, {0x120, "b.c", "/src"}};
    ofs::ofs_sym function = 0;
    std::string path, name;
    lookup().get_source_path_by_address(function, 0x150, path, name);
    EXPECT_EQ(function, 10u);
    EXPECT_EQ(path, "/src/b.c");
}

TEST_F(SymbolLookup, MovingASectionForgetsTheRememberedSource) {
    function(10, "main", 0x100, 0x200, [&](ofs::ofs_sym) { func_info(); });
    reader.details[10] = {{0x100, "a.c", "/src"}};
    // Lets the symbol be loaded again after the move. It describes main with the unmoved range
    // 0x100 to 0x200, and the section's shift of 0x1000 comes on top: 0x1150 then finds what 0x150
    // found before.
    reader.loaders[10] = [&] {
        globals().add_symbol(10, intern("main"), ofs::Cofs_string(), 0, code, ofs::OFS_SYMBOL_CLASS_FUNCTION, 0,
                             info().create_address_location(0x100, 0x100, 0x200), 0x100, 0x200, 0x100, false);
        func_info();
        return true;
    };
    ofs::ofs_sym function = 0;
    std::string path, name;
    lookup().get_source_path_by_address(function, 0x150, path, name);
    ASSERT_EQ(function, 10u);
    info().set_section_run_address(0x1000, code - 1);
    path.clear();
    lookup().get_source_path_by_address(function, 0x150, path, name);
    EXPECT_EQ(function, 0u) << "nothing lies at 0x150 once the section moved";
    EXPECT_TRUE(name.empty());
    lookup().get_source_path_by_address(function, 0x1150, path, name);
    EXPECT_EQ(function, 10u);
}

// 10 and 11 name each other as parent, so climbing never reaches an outermost function and must be
// bounded. Either is accepted for level 0; level 5 is more than two functions can supply and gives
// 0.
TEST_F(SymbolLookup, ParentCycleDoesNotHangTheSourceSearch) {
    function(10, "a", 0x100, 0x200, [&](ofs::ofs_sym) { func_info(11); });
    function(11, "b", 0x300, 0x400, [&](ofs::ofs_sym) { func_info(10); });
    ofs::ofs_sym function = 0;
    std::string path, name;
    lookup().get_source_file_by_address(function, 0x150, 0, path, name);
    EXPECT_TRUE(function == 10u || function == 11u) << function;
    lookup().get_source_file_by_address(function, 0x150, 5, path, name);
    EXPECT_EQ(function, 0u);
}

// Positions follow the names, not the order of adding: alpha has 0 and beta 1, though beta was
// added first.
TEST_F(SymbolLookup, FunctionByNameReportsItsPosition) {
    function(10, "beta", 0x100, 0x110);
    function(11, "alpha", 0x200, 0x210);
    std::uint32_t position = 0;
    EXPECT_EQ(lookup().find_function_by_name("beta", position), 10u);
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(lookup().find_function_by_name("gamma", position), 0u);
    EXPECT_EQ(position, 0xFFFFFFFFu);
}

}  // namespace
