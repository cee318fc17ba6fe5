// The nested-function check of a look-up by address remembers, per function,
// whether the function's complete information lists nested functions: a
// function without any is answered from the index alone the next time, with
// the same answer, and a later change to its information is seen.
#include "symbol_query_test_support.h"

#include <ofs/symbol_lookup.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class NestedFunctionCheck : public ofs_test::SymbolQueryTest {
protected:
    struct Fn {
        ofs::ofs_sym handle;
        const char* name;
        std::uint64_t low, high;
        ofs::ofs_sym nested;  // 0: none
    };

    // Describes the function as the reader does during the read and again
    // whenever it is asked to load it.
    void add_function(const Fn& f) {
        auto describe = [this, f](ofs::ofs_sym self) {
            func_info();
            if (f.nested) globals().add_func_list_value_b(self, f.nested);
        };
        function(f.handle, f.name, f.low, f.high, describe);
        reader.loaders[f.handle] = [this, f, describe] {
            ofs::Cofs_location* location = info().create_address_location(f.low, f.low, f.high);
            globals().add_symbol(f.handle, intern(f.name), ofs::Cofs_string(), 0, code, ofs::OFS_SYMBOL_CLASS_FUNCTION,
                                 0, location, f.low, f.high, f.low, false);
            describe(f.handle);
            return true;
        };
    }

    // After the read: the records sorted (the containment test needs them)
    // and the information of every symbol gone from the cache.
    void finish_read() {
        globals().set_optional_enhancements(true);
        manager().sort_and_remove_duplicates();
        manager().set_symbol_info_cache_kind(ofs::OFS_SYMBOL_INFO_CACHE_MULTI);
    }
};

TEST_F(NestedFunctionCheck, FunctionsWithoutNestedFunctionsAreNotLoadedAgain) {
    // outer lists inner, which lies inside it; plain has no nested function.
    add_function({10, "outer", 0x100, 0x400, 11});
    add_function({11, "inner", 0x200, 0x300, 0});
    add_function({20, "plain", 0x1000, 0x1100, 0});
    finish_read();
    const struct {
        std::uint64_t address;
        ofs::ofs_sym answer;
        bool loads_again;  // after the cache was emptied
    } rows[] = {
        {0x150, 10, true},    // outer's list is walked every time
        {0x250, 11, false},   // inner is the innermost by extent; it has no list
        {0x1050, 20, false},  // plain
        {0x5000, 0, false},   // no function: no question either
    };
    for (const auto& row : rows) {
        EXPECT_EQ(lookup().find_function(row.address), row.answer) << std::hex << row.address << " first look-up";
        manager().clear_symbol_info();
        const int before = reader.load_calls;
        EXPECT_EQ(lookup().find_function(row.address), row.answer) << std::hex << row.address << " again";
        EXPECT_EQ(reader.load_calls > before, row.loads_again) << std::hex << row.address;
        manager().clear_symbol_info();
    }
}

TEST_F(NestedFunctionCheck, InformationChangedOutsideALoadIsLookedAtAgain) {
    add_function({20, "plain", 0x1000, 0x1100, 0});
    // A data symbol inside plain: it becomes plain's nested symbol below.
    add_symbol(21, Sym("datum", 1, 0x1040, 0x1040));
    finish_read();
    EXPECT_EQ(lookup().find_function(0x1050), 20u);
    EXPECT_EQ(lookup().find_function(0x1050), 20u) << "answered from what was remembered";
    ASSERT_TRUE(manager().select_symbol_info(20));
    globals().add_func_list_value_b(20, 21);
    EXPECT_EQ(lookup().find_function(0x1050), 21u) << "the new list is walked";
    manager().clear_symbol_info();
    const int before = reader.load_calls;
    // The reader's own description has no nested symbol again.
    EXPECT_EQ(lookup().find_function(0x1050), 20u);
    EXPECT_GT(reader.load_calls, before) << "a function with nested symbols is loaded to be walked";
}

}  // namespace

namespace {

// outer's range is cut in two by another function that outer does not list,
// so the look-up finds outer through two segments; what one segment
// remembered must not outlive a change found through the other.
TEST_F(NestedFunctionCheck, AChangeSeenThroughOnePartOfAFunctionHoldsForItsOtherParts) {
    add_function({10, "outer", 0x100, 0x400, 0});
    add_function({11, "other", 0x200, 0x300, 0});
    add_symbol(21, Sym("datum", 1, 0x380, 0x380));
    finish_read();
    EXPECT_EQ(lookup().find_function(0x390), 10u) << "upper part, loaded and remembered";
    EXPECT_EQ(lookup().find_function(0x150), 10u) << "lower part";
    EXPECT_EQ(lookup().find_function(0x250), 11u);
    const int before = reader.load_calls;
    EXPECT_EQ(lookup().find_function(0x390), 10u);
    EXPECT_EQ(lookup().find_function(0x150), 10u);
    EXPECT_EQ(reader.load_calls, before) << "both parts answered from what was remembered";
    ASSERT_TRUE(manager().select_symbol_info(10));
    globals().add_func_list_value_b(10, 21);
    EXPECT_EQ(lookup().find_function(0x150), 10u) << "the new list is walked from the lower part";
    EXPECT_EQ(lookup().find_function(0x390), 21u) << "and holds for the upper part";
}

}  // namespace
