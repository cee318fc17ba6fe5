/*
 * Checks how a Cofs_symbol_func_info takes in records and owned objects, returns to its empty
 * state, and answers searches and frame block refreshes. The tests fill an information made with
 * or without an owner, then read its members directly. Ownership is followed through counting
 * fakes that raise a shared deaths counter when deleted, which tells an object that was kept from
 * one that was refused or released. The counter is declared before the information, because the
 * information's destructor may still delete fakes that write to it.
 */
#include "symdb/func_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "symbol_test_fakes.h"

namespace ofs {
namespace {

using test::CountingLocation;
using test::CountingObject;

// The information never reads its owner; any non-null pointer makes it owned.
Cofs_file_info* some_owner() {
    static int dummy;
    return reinterpret_cast<Cofs_file_info*>(&dummy);
}

// Empty does not mean zero throughout: attr3 to attr5, the line pair and the cached address are
// all ones, the other values zero. The register location is not looked at here because reset keeps
// it, so a test that cares about it checks it separately.
void expect_reset_values(const Cofs_symbol_func_info& f, const std::string& what) {
    EXPECT_EQ(f.attr1, 0u) << what;
    EXPECT_EQ(f.attr2, 0u) << what;
    EXPECT_EQ(f.attr6, 0u) << what;
    EXPECT_EQ(f.attr3, 0xFFFFFFFFu) << what;
    EXPECT_EQ(f.attr4, 0xFFFFFFFFu) << what;
    EXPECT_EQ(f.attr5, 0xFFFFFFFFu) << what;
    EXPECT_EQ(f.line_pair[0], 0xFFFFFFFFu) << what;
    EXPECT_EQ(f.line_pair[1], 0xFFFFFFFFu) << what;
    // Joined with OR, the six flags give 0 only when none of them is set.
    EXPECT_EQ(f.mode_flag | f.default_attrs_flag | f.flag_a | f.flag_b | f.flag_c | f.priority_mark, 0) << what;
    EXPECT_EQ(f.parent, 0u) << what;
    EXPECT_TRUE(f.list_values.empty() && f.values.empty() && f.branches.empty() && f.saved_registers.empty() &&
                f.function_ranges.empty() && f.address_entries.empty() && f.nested_functions.empty() &&
                f.priority_list.empty() && f.address_list.empty() && f.address_pairs.empty())
        << what;
    EXPECT_EQ(f.cached_address, ~std::uint64_t(0)) << what << ": no frame block cached";
    EXPECT_EQ(f.last_priority, 0) << what;
    EXPECT_EQ(f.frame_record.q0 | f.frame_record.q5 | f.frame_record.q8 | f.frame_record.d0 | f.frame_record.d3, 0u)
        << what;
}

TEST(FuncInfo, ConstructionResetAndDefaultHaveTheEmptyValues) {
    Cofs_symbol_func_info f(some_owner());
    expect_reset_values(f, "constructed");
    expect_reset_values(*Cofs_symbol_func_info::get_default(), "process-wide default");
    EXPECT_FALSE(Cofs_symbol_func_info::get_default()->has_owner());
    EXPECT_EQ(Cofs_symbol_func_info::get_default()->register_location.get(), nullptr);

    // Three counting objects go into records below, and the register location is a fourth fake on
    // the same counter. A reset that also dropped the location would bring the count to 4 instead
    // of 3.
    int deaths = 0;
    f.attr1 = 7;
    f.attr3 = 1;
    f.line_pair[0] = 3;
    f.parent = 9;
    f.add_branch(1, 2);
    f.add_saved_register(0, 4, 1, new CountingObject(&deaths));
    f.add_function_range({0, 8}, 5, new CountingObject(&deaths), new CountingObject(&deaths));
    f.insert_by_priority(4, 2);
    f.add_nested_function(3);
    f.set_address_entry(0x10, 4);
    f.add_list_value(2);
    f.set_flag_b();
    f.mark_priority();
    auto* reg = new CountingLocation(Cofs_location::LOC_REGISTER, 0, &deaths);
    f.set_register_location(reg);
    f.reset();
    expect_reset_values(f, "after reset");
    EXPECT_EQ(deaths, 3) << "the records' owned objects die with the records";
    EXPECT_EQ(f.register_location.get(), reg) << "reset keeps the register location";
}

TEST(FuncInfo, DestructionDeletesRecordsObjectsAndRegisterLocation) {
    int deaths = 0;
    {
        // The inner scope ends the information's life so that the count can be read afterwards:
        // one saved register object, one range object and the location make 3. The range's second
        // object is null, which must add nothing to the count.
        Cofs_symbol_func_info f(some_owner());
        f.add_saved_register(0, 4, 1, new CountingObject(&deaths));
        f.add_function_range({0, 8}, 5, new CountingObject(&deaths), nullptr);
        f.set_register_location(new CountingLocation(Cofs_location::LOC_REGISTER, 0, &deaths));
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 3);
}

TEST(FuncInfo, FunctionRangeDeletesSecondObjectThenFirst) {
    std::vector<int> order;
    struct Tagged : Cofs_owned_object {
        Tagged(int tag, std::vector<int>* order) : tag(tag), order(order) {}
        ~Tagged() override { order->push_back(tag); }
        int tag;
        std::vector<int>* order;
    };
    {
        // The tags follow the argument order, so {2, 1} means the second object was destroyed
        // first. The vector lives outside the scope because the destructors still write to it.
        Cofs_symbol_func_info f(some_owner());
        f.add_function_range({0, 8}, 5, new Tagged(1, &order), new Tagged(2, &order));
    }
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

struct MergeRow {
    const char* what;
    // Which objects come with the first range and which with the later one of the same low offset;
    // false passes null.
    bool old_first, old_second, new_first, new_second;
    int deaths_on_merge;  // new objects refused
};

TEST(FuncInfo, RangeWithSameLowOffsetUpdatesBoundsKeepsValueAndObjects) {
    const MergeRow rows[] = {
        {"both held, both new refused", true, true, true, true, 2},
        {"none held, both new taken", false, false, true, true, 0},
        {"first held, second taken", true, false, true, true, 1},
        {"nothing new", true, true, false, false, 0},
    };
    for (const MergeRow& row : rows) {
        int deaths = 0;
        Cofs_symbol_func_info f(some_owner());
        Cofs_owned_object* of = row.old_first ? new CountingObject(&deaths) : nullptr;
        Cofs_owned_object* os = row.old_second ? new CountingObject(&deaths) : nullptr;
        Cofs_owned_object* nf = row.new_first ? new CountingObject(&deaths) : nullptr;
        Cofs_owned_object* ns = row.new_second ? new CountingObject(&deaths) : nullptr;
        f.add_function_range({0x10, 0x20}, 111, of, os);
        // A range with another low offset stands between the two additions, so the merge has to
        // find its record by low offset and not just look at the last one.
        f.add_function_range({0x40, 0x50}, 222, nullptr, nullptr);
        // Low 0x10 matches the first record: its high bound moves from 0x20 to 0x30, its value
        // stays 111 and 999 is dropped. The list keeps two records.
        f.add_function_range({0x10, 0x30}, 999, nf, ns);
        ASSERT_EQ(f.function_ranges.size(), 2u) << row.what;
        const IFunctionRange& r = *f.function_ranges[0];
        EXPECT_EQ(r.get_range()->low, 0x10u) << row.what;
        EXPECT_EQ(r.get_range()->high, 0x30u) << row.what;
        EXPECT_EQ(r.get_value(), 111u) << row.what;
        // Each object slot is settled separately: a held object stays and the new one is deleted,
        // while an empty slot takes the new one. With only the first held, nf is deleted and ns is
        // kept, which gives one death.
        EXPECT_EQ(r.get_first_object(), of ? of : nf) << row.what;
        EXPECT_EQ(r.get_second_object(), os ? os : ns) << row.what;
        // The information is still alive here, so the count covers the refused objects and not the
        // ones it owns.
        EXPECT_EQ(deaths, row.deaths_on_merge) << row.what;
    }
}

TEST(FuncInfo, AdditionsWithoutOwnerChangeNothingAndDeleteObjects) {
    int deaths = 0;
    Cofs_symbol_func_info f(nullptr);
    f.add_branch(1, 2);
    f.add_saved_register(0, 4, 1, new CountingObject(&deaths));
    f.add_function_range({0, 8}, 5, new CountingObject(&deaths), new CountingObject(&deaths));
    f.set_address_entry(1, 2);
    f.mark_priority();
    f.insert_by_priority(3, 1);
    f.add_address_pair(1, 2);
    f.add_address(5);
    f.add_value(6);
    f.set_flag_a();
    f.set_flag_b();
    f.set_flag_c();
    f.add_list_value(7);
    f.add_nested_function(8);
    Cofs_frame_record record{};
    record.q0 = 42;
    f.set_frame_record(record);
    f.set_register_location(new CountingLocation(Cofs_location::LOC_REGISTER, 0, &deaths));
    // The calls take ownership even when they refuse: one saved register object, two range objects
    // and the location make 4. A caller must not delete an object after passing it in.
    EXPECT_EQ(deaths, 4);
    expect_reset_values(f, "ownerless after additions");
    EXPECT_EQ(f.register_location.get(), nullptr);
    // The callback would answer true, so the false comes from the missing owner.
    EXPECT_FALSE(f.refresh_frame_block(
        0x100, [](void*, Debugger::Address) { return true; }, nullptr));
    EXPECT_EQ(f.cached_address, ~std::uint64_t(0));
}

TEST(FuncInfo, PriorityNotAboveThePreviousGoesToTheFront) {
    Cofs_symbol_func_info f(some_owner());
    // 5 goes into an empty list; 3 is not above 5, so 0xB goes to the front; 7 is above, so 0xC
    // goes to the end. The list is therefore not sorted by priority: 0xD with 7 later stands
    // before 0xB with 3.
    f.insert_by_priority(0xA, 5);
    f.insert_by_priority(0xB, 3);
    f.insert_by_priority(0xC, 7);
    EXPECT_EQ(f.priority_list, (std::vector<std::uint64_t>{0xB, 0xA, 0xC}));
    EXPECT_EQ(f.last_priority, 7);
    f.insert_by_priority(0xD, 7);
    EXPECT_EQ(f.priority_list.front(), 0xDu) << "an equal priority also goes to the front";
}

// The refresh passes the context pointer back to a plain function, which is how the static
// callback reaches its probe.
struct RefreshProbe {
    int calls = 0;
    bool answer = true;
    static bool callback(void* context, Debugger::Address) {
        auto* p = static_cast<RefreshProbe*>(context);
        ++p->calls;
        return p->answer;
    }
};

TEST(FuncInfo, FrameBlockIsRefilledOnlyForAnotherAddress) {
    Cofs_symbol_func_info f(some_owner());
    RefreshProbe probe;
    EXPECT_TRUE(f.refresh_frame_block(0x100, &RefreshProbe::callback, &probe));
    // These additions stand for what a callback would fill in. They must survive the next refresh
    // for 0x100, which answers from the cache without a second call.
    f.add_address(1);
    f.add_address_pair(2, 3);
    f.insert_by_priority(9, 4);
    Cofs_frame_record record{};
    record.q3 = 5;
    f.set_frame_record(record);
    EXPECT_TRUE(f.refresh_frame_block(0x100, &RefreshProbe::callback, &probe));
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(f.address_list.size(), 1u);

    EXPECT_TRUE(f.refresh_frame_block(0x200, &RefreshProbe::callback, &probe));
    EXPECT_EQ(probe.calls, 2);
    EXPECT_TRUE(f.address_list.empty());
    EXPECT_TRUE(f.address_pairs.empty());
    EXPECT_EQ(f.frame_record.q3, 0u);
    // last_priority goes back to 0 although the list still holds 9, so the list and the value it
    // was last built with part ways at a refill.
    EXPECT_EQ(f.last_priority, 0);
    EXPECT_EQ(f.priority_list, (std::vector<std::uint64_t>{9})) << "the priority list survives a refill";
    EXPECT_EQ(f.cached_address, 0x200u);
}

TEST(FuncInfo, FailedRefreshLeavesBlockUncached) {
    Cofs_symbol_func_info f(some_owner());
    RefreshProbe probe;
    probe.answer = false;
    EXPECT_FALSE(f.refresh_frame_block(0x100, &RefreshProbe::callback, &probe));
    EXPECT_EQ(f.cached_address, ~std::uint64_t(0));
    // The failed attempt left no cached address, so asking again for 0x100 has to call the
    // callback again.
    EXPECT_FALSE(f.refresh_frame_block(0x100, &RefreshProbe::callback, &probe));
    EXPECT_EQ(probe.calls, 2);
    EXPECT_FALSE(f.refresh_frame_block(0x100, nullptr, nullptr)) << "no callback: nothing fills the block";
}

TEST(FuncInfo, AllOnesAddressIsNeverTakenForTheCachedBlock) {
    Cofs_symbol_func_info f(some_owner());
    RefreshProbe probe;
    // All ones is also the value that marks an empty cache. A bare comparison with cached_address
    // would match on a fresh information and report success without filling anything; the one call
    // shows that this does not happen.
    EXPECT_TRUE(f.refresh_frame_block(~std::uint64_t(0), &RefreshProbe::callback, &probe));
    EXPECT_EQ(probe.calls, 1);
}

TEST(FuncInfo, SavedRegisterAndRangeSearchesTakeTheFirstMatch) {
    int deaths = 0;
    Cofs_symbol_func_info f(some_owner());
    auto* a = new CountingObject(&deaths);
    auto* b = new CountingObject(&deaths);
    auto* c = new CountingObject(&deaths);
    // Ranges include the low offset and leave out the high one. For register 3, both a and b cover
    // 0x10 and 0x1F and the earlier a wins; 0x20 is left to b, and 0x40 is past both.
    f.add_saved_register(0x10, 0x20, 3, a);
    f.add_saved_register(0x10, 0x40, 3, b);
    f.add_saved_register(0x00, 0x40, 4, c);
    struct Row {
        std::uint64_t reg, address;
        Cofs_owned_object* expected;
    } rows[] = {{3, 0x10, a}, {3, 0x1F, a}, {3, 0x20, b}, {3, 0x40, nullptr}, {4, 0x0, c}, {5, 0x10, nullptr}};
    for (const Row& r : rows)
        EXPECT_EQ(f.find_saved_register(r.reg, r.address), r.expected) << r.reg << " at " << r.address;

    // The low offsets differ, so these stay two records although they overlap. 0x9 lies in both
    // and gives index 0, 0x10 lies just in the second, and 0x20 is past its end and gives -1.
    f.add_function_range({0x0, 0x10}, 1, nullptr, nullptr);
    f.add_function_range({0x8, 0x20}, 2, nullptr, nullptr);
    EXPECT_EQ(f.find_function_range(0x9), 0);
    EXPECT_EQ(f.find_function_range(0x10), 1);
    EXPECT_EQ(f.find_function_range(0x20), -1);
}

TEST(FuncInfo, SecondRegisterLocationIsRefused) {
    int deaths = 0;
    Cofs_symbol_func_info f(some_owner());
    auto* first = new CountingLocation(Cofs_location::LOC_REGISTER, 0, &deaths);
    f.set_register_location(first);
    f.set_register_location(new CountingLocation(Cofs_location::LOC_REGISTER, 0, &deaths));
    EXPECT_EQ(f.register_location.get(), first);
    // Read while the information is alive, the one death is the refused second location.
    EXPECT_EQ(deaths, 1);
}

TEST(FuncInfo, ListValueZeroIsNotAdded) {
    Cofs_symbol_func_info f(some_owner());
    f.add_list_value(0);
    f.add_list_value(5);
    EXPECT_EQ(f.list_values, (std::vector<std::uint64_t>{5}));
}

}  // namespace
}  // namespace ofs
