// The building callbacks write the symbol database of the current read, and
// never the process-wide defaults that unknown symbols answer.
#include "symdb/file_info_test_support.h"

#include "symdb/func_info.h"
#include "symdb/symbol_info_wrapper.h"
#include "symdb/symbol_manager.h"

#include <ofs/location.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ofs::Cofs_string;
using ofs::Cofs_symbol_func_info;
using ofs::Cofs_symbol_info_wrapper;
using ofs_test::FileInfoTest;

// Drives the building callbacks of the globals and inspects the records they leave in the symbol
// manager. add_symbol() makes a record current, set_func_info() gives it function information, and
// later calls write to the current symbol or to a function named by handle, where 0 stands for the
// current one. That order matters: without a record or its function information the calls must
// change nothing. Objects that count their own destruction show who owns what is handed over.
constexpr std::uint64_t k_all_ones = ~std::uint64_t(0);

// Counts how many of its kind the database deleted.
struct Owned final : ofs::Cofs_owned_object {
    // The counter must outlive the object. The fixture's server outlives the locals of a test
    // body, so a test that leaves such objects in the database has to reset the server before it
    // ends.
    explicit Owned(int* deaths) : deaths(deaths) {}
    ~Owned() override { ++*deaths; }
    int* deaths;
};

class GlobalsBuilding : public FileInfoTest {
protected:
    ofs::Cofs_symbol_manager& manager() { return *info().get_symbol_manager(); }
    // Null text gives the null string without touching the pool.
    Cofs_string text(const char* t) { return t ? info().get_string_pool()->intern(t) : Cofs_string(); }

    // Adds a function named "f" unless another class is given, with value 7 and one location that
    // covers the whole address range. Handle 0x10 is placed at 0x1010.
    void add_symbol(ofs::ofs_sym handle, std::uint32_t symbol_class = ofs::OFS_SYMBOL_CLASS_FUNCTION) {
        ofs::Cofs_location* location = info().create_address_location(0x1000 + handle, 0, k_all_ones);
        globals().add_symbol(handle, text("f"), Cofs_string(), 0, 1, symbol_class, 0, location, 0, k_all_ones, 7,
                             false);
    }
    const Cofs_symbol_info_wrapper* current() { return manager().get_current(); }
    // Finds a function by handle whether or not it is current; null when no record holds the
    // handle.
    Cofs_symbol_func_info* func(ofs::ofs_sym handle) { return manager().func_info_for_update(handle); }
};

TEST_F(GlobalsBuilding, AddedSymbolBecomesCurrentWithItsFirstRange) {
    add_symbol(0x10);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->key, 0x10u);
    EXPECT_STREQ(current()->name, "f");
    EXPECT_EQ(current()->value, 7u);
    // The location passed to add_symbol() has already become the first range.
    ASSERT_EQ(current()->location_ranges.size(), 1u);
    globals().add_sym_location_range(0x100, 0x200, info().create_register_location(3, 0x100, 0x200));
    // An assertion rather than an expectation, because the next line indexes the second element.
    ASSERT_EQ(current()->location_ranges.size(), 2u);
    EXPECT_EQ(current()->location_ranges[1].low, 0x100u);
    globals().clear_sym_locations();
    EXPECT_TRUE(current()->location_ranges.empty());
}

TEST_F(GlobalsBuilding, SourceFileKeysDropTheDirectoryOfAbsolutePaths) {
    // directory_kept is the expected outcome: whether the directory passed in survives next to
    // this file name.
    struct Row {
        const char* file;
        const char* directory;
        bool directory_kept;
    };
    // A leading slash, a drive letter with a colon, and a double backslash make a path absolute
    // and drop the directory. "C:x" counts even without a slash after the colon, whereas a single
    // leading backslash does not. A null file name keeps the directory.
    const Row rows[] = {{"/src/a.c", "proj", false},     {"a.c", "proj", true},      {"C:x", "proj", false},
                        {"\\\\srv\\a.c", "proj", false}, {"x", "proj", true},        {"\\a.c", "proj", true},
                        {nullptr, "proj", true},         {"/src/a.c", nullptr, true}};
    // One symbol serves all rows, so each row also checks that the setters overwrite what the row
    // before left.
    add_symbol(0x10);
    for (const Row& r : rows) {
        // A std::string must not be built from a null pointer, and one row has a null file name.
        const std::string title = r.file ? r.file : "(null)";
        globals().set_sym_source_file(text(r.file), text(r.directory));
        const ofs::Cofs_file_key& source = current()->source_file;
        EXPECT_EQ(source.file, text(r.file)) << title;
        EXPECT_EQ(source.directory, r.directory_kept ? text(r.directory) : Cofs_string()) << title;
        EXPECT_EQ(source.base_name_offset, 0xFFFF) << title;
        // Holds for the row with a null file name as well: a key counts as set once the setter has
        // run, whatever it was given.
        EXPECT_EQ(source.unset, 0) << title;
        EXPECT_EQ(source.listed, 0) << title;
        // The symbol's own file follows the same directory rule as its source file.
        globals().set_sym_own_file(text(r.file), text(r.directory));
        const ofs::Cofs_file_key& own = current()->own_file;
        EXPECT_EQ(own.file, text(r.file)) << title;
        EXPECT_EQ(own.directory, r.directory_kept ? text(r.directory) : Cofs_string()) << title;
        EXPECT_EQ(own.unset, 0) << title;
    }
}

TEST_F(GlobalsBuilding, OwnFileByNameIsInternedWithoutDirectory) {
    add_symbol(0x10);
    // Gives the key a directory first, so that the null directory checked below shows that setting
    // by name removes it.
    globals().set_sym_own_file(text("b.c"), text("dir"));
    globals().set_sym_own_file_name("src/a.c");
    // Looks the name up with find(), so the check does not intern the name itself.
    EXPECT_EQ(current()->own_file.file, info().get_string_pool()->find("src/a.c"));
    EXPECT_TRUE(current()->own_file.directory.is_null());
    globals().set_sym_file_value(3, 0x99);
    EXPECT_EQ(current()->file_table_index, 3u);
    EXPECT_EQ(current()->file_table_value, 0x99u);
    globals().clear_sym_own_file();
    EXPECT_TRUE(current()->own_file.file.is_null());
    EXPECT_TRUE(current()->own_file.directory.is_null());
    EXPECT_EQ(current()->own_file.base_name_offset, 0xFFFF);
}

TEST_F(GlobalsBuilding, SymbolFlagsAndTheMarkedCount) {
    add_symbol(0x10);
    // A new symbol starts with this flag at 1, whereas the default record has it at 0.
    EXPECT_EQ(current()->flag_a, 1);
    globals().clear_sym_flag_a();
    globals().set_sym_flag_c();
    globals().mark_sym_counted();
    EXPECT_EQ(current()->flag_a, 0);
    EXPECT_EQ(current()->flag_c, 1);
    EXPECT_EQ(current()->counted, 1);
    // The second symbol shows that the count belongs to the file and not to the current symbol:
    // one mark on 0x10 and one on 0x11 make 2.
    add_symbol(0x11);
    globals().mark_sym_counted();
    EXPECT_EQ(globals().get_marked_sym_count(), 2u);
}

TEST_F(GlobalsBuilding, FunctionInformationIsMadeOnceAndDefaultsForceTheFirstAttributes) {
    add_symbol(0x10);
    // The values differ so that a swapped argument would show. The order is attr1, attr2, mode
    // flag, default-attributes flag, the line pair, attr6, parent, and then attr3 to attr5.
    globals().set_func_info(9, 8, true, false, 10, 20, 6, 0x5, 3, 4, 5);
    Cofs_symbol_func_info* info_10 = current()->func_info.get();
    ASSERT_NE(info_10, nullptr);
    EXPECT_EQ(info_10->owner, &info());
    EXPECT_EQ(info_10->attr1, 9u);
    EXPECT_EQ(info_10->attr2, 8u);
    EXPECT_EQ(info_10->mode_flag, 1);
    EXPECT_EQ(info_10->line_pair[0], 10u);
    EXPECT_EQ(info_10->line_pair[1], 20u);
    EXPECT_EQ(info_10->attr6, 6u);
    EXPECT_EQ(info_10->parent, 0x5u);
    EXPECT_EQ(info_10->attr3, 3u);
    EXPECT_EQ(info_10->attr4, 4u);
    EXPECT_EQ(info_10->attr5, 5u);
    // Differs from the first call in nearly every argument, so any overwriting would be visible
    // below.
    globals().set_func_info(1, 1, false, true, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(current()->func_info.get(), info_10);
    EXPECT_EQ(info_10->attr1, 9u) << "a second call changes nothing";

    // Needs a fresh symbol, because function information already made is not changed by another
    // call.
    add_symbol(0x11);
    // With the default-attributes flag true, the 9 and 8 passed here are ignored and 4 and 1 are
    // stored.
    globals().set_func_info(9, 8, false, true, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(current()->func_info.get(), nullptr);
    EXPECT_EQ(current()->func_info->attr1, 4u);
    EXPECT_EQ(current()->func_info->attr2, 1u);
    EXPECT_EQ(current()->func_info->default_attrs_flag, 1);
}

TEST_F(GlobalsBuilding, RangesWithTheSameLowBoundMergeAndTheRegisterLocationIsMadeOnce) {
    int deaths = 0;
    add_symbol(0x10);
    // Ranges are stored in the function information, so it has to exist before the first range is
    // added.
    globals().set_func_info(0, 0, false, false, 0, 0, 0, 0, 0, 0, 0);
    ofs::Cofs_address_range range{0, 0x10};
    globals().add_func_range(&range, 5, 7, new Owned(&deaths), nullptr);
    ofs::Cofs_address_range wider{0, 0x40};
    // Same low bound 0, so no second range appears. The high bound grows from 0x10 to 0x40, while
    // the value 5 and register 7 of the first call stay. The new first object is surplus and
    // deleted; the second fills the empty place.
    globals().add_func_range(&wider, 6, 9, new Owned(&deaths), new Owned(&deaths));
    EXPECT_EQ(globals().get_num_func_ranges(), 1u);
    EXPECT_EQ(deaths, 1) << "the range kept its first object and took the missing second";
    Cofs_symbol_func_info* f = current()->func_info.get();
    EXPECT_EQ(f->function_ranges[0]->get_range()->high, 0x40u);
    EXPECT_EQ(f->function_ranges[0]->get_value(), 5u);
    ASSERT_NE(f->register_location.get(), nullptr);
    EXPECT_EQ(f->register_location->get_register_inf()->get_register(), 7u);
    EXPECT_EQ(f->register_location->get_loc_high_pc(), k_all_ones);
    // Without a range both objects are deleted at once, which takes the count from 1 to 3.
    globals().add_func_range(nullptr, 1, 1, new Owned(&deaths), new Owned(&deaths));
    EXPECT_EQ(deaths, 3) << "objects handed over with no range are not leaked";
    EXPECT_EQ(globals().get_num_func_ranges(), 1u);
    // Destroys the database while the counter is still in scope. The two objects held by the range
    // bring the count from 3 to 5, which is every object made here. The pointer f is no longer
    // valid after this.
    server.reset();
    EXPECT_EQ(deaths, 5) << "the range's objects go with the database";
}

TEST_F(GlobalsBuilding, PriorityEntriesGoToTheFrontUnlessTheirPriorityRises) {
    struct Row {
        std::vector<std::pair<std::uint64_t, int>> calls;
        std::vector<std::uint64_t> expected;
    };
    // In the first row 0xA starts the list, 0xB with 3 is below 5 and goes in front, and 0xC with
    // 7 is above both and goes to the end. An equal priority does not rise: in the last row 0xB
    // goes behind 0xA because 0 is above -2, but 0xC repeats 0 and goes to the front.
    const Row rows[] = {
        {{{0xA, 5}, {0xB, 3}, {0xC, 7}}, {0xB, 0xA, 0xC}},  {{{0xA, 1}, {0xB, 2}, {0xC, 3}}, {0xA, 0xB, 0xC}},
        {{{0xA, 3}, {0xB, 3}, {0xC, -1}}, {0xC, 0xB, 0xA}}, {{{0xA, 0}}, {0xA}},
        {{{0xA, -2}, {0xB, 0}, {0xC, 0}}, {0xC, 0xA, 0xB}},
    };
    ofs::ofs_sym handle = 0x20;
    for (const Row& r : rows) {
        // A new symbol for each row, so that every list starts empty.
        add_symbol(handle);
        globals().set_func_info(0, 0, false, false, 0, 0, 0, 0, 0, 0, 0);
        for (const auto& call : r.calls) globals().insert_func_entry_by_priority(0, call.first, call.second);
        EXPECT_EQ(current()->func_info->priority_list, r.expected) << handle;
        EXPECT_EQ(current()->func_info->priority_mark, 0) << handle;
        // The entry value is 0 here, so the priority 9 has no effect and the list stays as it was.
        // The call names the function by its handle, where the calls above used 0.
        globals().insert_func_entry_by_priority(handle, 0, 9);
        EXPECT_EQ(current()->func_info->priority_mark, 1) << "value 0 marks the function";
        EXPECT_EQ(current()->func_info->priority_list, r.expected) << handle;
        ++handle;
    }
}

TEST_F(GlobalsBuilding, ByHandleOperationsReachTheirFunction) {
    add_symbol(0x10);
    globals().set_func_info(0, 0, false, false, 0, 0, 0, 0, 0, 0, 0);
    // The calls mix handle 0x10 with 0; both must end up in the same function, which is the
    // current one.
    globals().add_func_list_value(0x10, 0);
    globals().add_func_list_value(0x10, 5);
    globals().add_func_list_value_b(0, 0x12);
    // Unlike the list values above, a 0 is stored here.
    globals().add_func_value(0x10, 0);
    globals().set_func_address_entry(0, 0x200, 0x31);
    // Entries are keyed by address, so this replaces 0x31 with 0x32 and leaves two entries in all.
    // They are kept in address order, which puts 0x100 first although it was added last.
    globals().set_func_address_entry(0, 0x200, 0x32);
    globals().set_func_address_entry(0, 0x100, 0x33);
    globals().add_branch(0, 0x1000, 0x1004);
    globals().set_func_flag_a(0);
    globals().set_func_flag_c(0x10);
    globals().add_func_address(0x10, 0x44);
    globals().add_func_address_pair(0, 1, 2);
    Cofs_symbol_func_info* f = current()->func_info.get();
    EXPECT_EQ(f->list_values, std::vector<std::uint64_t>({5})) << "0 is never added";
    EXPECT_EQ(f->nested_functions, std::vector<std::uint64_t>({0x12}));
    EXPECT_EQ(f->values, std::vector<std::uint64_t>({0}));
    ASSERT_EQ(f->address_entries.size(), 2u);
    EXPECT_EQ(f->address_entries.begin()->second, 0x33u);
    EXPECT_EQ(f->address_entries.rbegin()->second, 0x32u);
    ASSERT_EQ(f->branches.size(), 1u);
    EXPECT_EQ(f->branches[0].get_second_address(), 0x1004u);
    EXPECT_EQ(f->flag_a, 1);
    // The flag whose setter was not called must stay clear, so a setter that writes its neighbour
    // would be caught.
    EXPECT_EQ(f->flag_b, 0);
    EXPECT_EQ(f->flag_c, 1);
    EXPECT_EQ(f->address_list, std::vector<std::uint64_t>({0x44}));
    ASSERT_EQ(f->address_pairs.size(), 1u);
}

TEST_F(GlobalsBuilding, HandleHeldButNotCurrentIsWrittenWithoutAReload) {
    add_symbol(0x10);
    globals().set_func_info(0, 0, false, false, 0, 0, 0, 0, 0, 0, 0);
    // Takes the place of 0x10 as the current symbol, so the call for 0x10 below has to find its
    // record by handle.
    add_symbol(0x11);
    ASSERT_EQ(current()->key, 0x11u);
    globals().add_func_value(0x10, 0x77);
    globals().add_func_value(0x99, 0x78);  // nothing holds 0x99
    // Checked before func() is used, so the result reflects the two writes alone.
    EXPECT_EQ(current()->key, 0x11u) << "current does not change";
    ASSERT_NE(func(0x10), nullptr);
    EXPECT_EQ(func(0x10)->values, std::vector<std::uint64_t>({0x77}));
    // Neither the write nor the lookup made a record for the unknown handle.
    EXPECT_EQ(func(0x99), nullptr);
}

// Every callback at once, with nothing current or with a symbol that has no
// function information: the defaults that unknown symbols answer stay as
// they are, and handed-over objects are not leaked.
TEST_F(GlobalsBuilding, CallsWithoutARecordLeaveTheDefaultsAlone) {
    int deaths = 0;
    // Makes each callback once, with the given handle where one is taken. A run hands over three
    // counted objects: two with the range and one with the saved register.
    auto call_everything = [&](ofs::ofs_sym handle) {
        globals().add_sym_location_range(0, 0x10, info().create_address_location(1, 0, 0x10));
        globals().clear_sym_locations();
        globals().set_sym_source_file(text("/a.c"), text("d"));
        globals().clear_sym_own_file();
        globals().set_sym_own_file_name("b.c");
        globals().set_sym_file_value(4, 4);
        globals().clear_sym_flag_a();
        globals().mark_sym_counted();
        globals().set_sym_flag_c();
        ofs::Cofs_address_range range{0, 0x10};
        globals().add_func_range(&range, 1, 2, new Owned(&deaths), new Owned(&deaths));
        globals().add_saved_register(0, 0x10, 3, new Owned(&deaths));
        ofs::Cofs_frame_record record{};
        // A nonzero value, so that a write that reached the default function information would
        // show in the check at the end.
        record.q0 = 1;
        globals().set_func_frame_block(record);
        globals().set_func_address_entry(handle, 1, 2);
        // Value 0 would set the mark and value 5 would enter the list, so both ways of changing
        // the function are tried.
        globals().insert_func_entry_by_priority(handle, 0, 1);
        globals().insert_func_entry_by_priority(handle, 5, 1);
        globals().add_func_address_pair(handle, 1, 2);
        globals().add_func_address(handle, 1);
        globals().add_branch(handle, 1, 2);
        globals().add_func_value(handle, 1);
        globals().set_func_flag_a(handle);
        globals().set_func_flag_b(handle);
        globals().set_func_flag_c(handle);
        globals().add_func_list_value(handle, 1);
        globals().add_func_list_value_b(handle, 1);
        EXPECT_EQ(globals().get_num_func_ranges(), 0u);
    };
    // Nothing is current in these two runs, first with the handle that stands for the current
    // symbol and then with one that no record holds.
    call_everything(0);
    call_everything(0x55);
    add_symbol(0x10);  // no function information
    call_everything(0);
    call_everything(0x10);
    // Four runs with three objects each; all are deleted by the calls themselves, since the server
    // is still alive here.
    EXPECT_EQ(deaths, 12);
    // The callbacks must not create function information on their own.
    EXPECT_EQ(current()->func_info, nullptr);
    EXPECT_EQ(globals().get_marked_sym_count(), 2u) << "only the real symbol was marked, twice";

    // This record is shared by the whole process, so a stray write would also change what later
    // lookups of unknown symbols answer.
    const Cofs_symbol_info_wrapper* fallback = Cofs_symbol_info_wrapper::get_default();
    EXPECT_EQ(fallback->key, 0xFFFFFFFFu);
    EXPECT_EQ(fallback->section_number, 0xFFFFFFFFu);
    EXPECT_EQ(fallback->value, k_all_ones);
    EXPECT_EQ(fallback->flag_a, 0);
    EXPECT_EQ(fallback->counted, 0);
    EXPECT_EQ(fallback->flag_c, 0);
    EXPECT_TRUE(fallback->source_file.file.is_null());
    EXPECT_TRUE(fallback->source_file.directory.is_null());
    EXPECT_TRUE(fallback->own_file.file.is_null());
    EXPECT_EQ(fallback->own_file.unset, 1);
    EXPECT_EQ(fallback->file_table_index, 0xFFFFFFFFu);
    EXPECT_TRUE(fallback->location_ranges.empty());
    EXPECT_EQ(fallback->func_info, nullptr);

    // The default function information is checked separately, because the function callbacks would
    // write there and not into the default symbol.
    const Cofs_symbol_func_info* empty = Cofs_symbol_func_info::get_default();
    EXPECT_EQ(empty->owner, nullptr);
    EXPECT_TRUE(empty->function_ranges.empty());
    EXPECT_TRUE(empty->saved_registers.empty());
    EXPECT_TRUE(empty->branches.empty());
    EXPECT_TRUE(empty->values.empty());
    EXPECT_TRUE(empty->list_values.empty());
    EXPECT_TRUE(empty->nested_functions.empty());
    EXPECT_TRUE(empty->address_entries.empty());
    EXPECT_TRUE(empty->priority_list.empty());
    EXPECT_TRUE(empty->address_list.empty());
    EXPECT_TRUE(empty->address_pairs.empty());
    EXPECT_EQ(empty->priority_mark, 0);
    EXPECT_EQ(empty->flag_a + empty->flag_b + empty->flag_c, 0);
    EXPECT_EQ(empty->frame_record.q0, 0u);
    EXPECT_EQ(empty->register_location.get(), nullptr);
}

TEST_F(GlobalsBuilding, FileWideValuesGoToTheFileInfo) {
    std::uint32_t property = 0;
    // False means that no property was set yet, which the value alone could not tell.
    EXPECT_FALSE(info().get_file_info_property(property));
    globals().set_file_info_property(42);
    EXPECT_TRUE(info().get_file_info_property(property));
    EXPECT_EQ(property, 42u);

    EXPECT_TRUE(globals().add_file_list_value(7));
    EXPECT_TRUE(globals().add_file_list_value(9));
    EXPECT_EQ(globals().get_num_file_list_values(), 2u);
    EXPECT_EQ(globals().get_file_list_value(1), 9u);
    // Past the end, the globals answer 0. The file info's own getter returns false instead, which
    // tells a missing entry from a stored 0.
    EXPECT_EQ(globals().get_file_list_value(2), 0u);
    std::uint64_t value = 0;
    EXPECT_TRUE(info().get_file_list_value(0, value));
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(info().get_file_list_value(2, value));
    EXPECT_TRUE(globals().clear_file_list_values());
    // Starts at 5 so that the 0 below proves the getter wrote it.
    std::uint32_t count = 5;
    EXPECT_TRUE(info().get_num_file_list_values(count));
    EXPECT_EQ(count, 0u);
}

TEST(GlobalsBuildingWithoutRead, CallsBeforeAnyReadChangeNothing) {
    // No file is read, so there is no database for the calls to write to.
    ofs::Cobject_file_server server(nullptr);
    ofs::Cofs_globals_impl& globals = *server.impl()->globals;
    globals.add_symbol(1, Cofs_string(), Cofs_string(), 0, 0, ofs::OFS_SYMBOL_CLASS_NONE, 0, nullptr, 0, 0, 0, false);
    globals.set_func_info(0, 0, false, false, 0, 0, 0, 0, 0, 0, 0);
    globals.mark_sym_counted();
    globals.set_file_info_property(1);
    // Calls that return a result must report failure here, while those without one simply do
    // nothing.
    EXPECT_FALSE(globals.add_file_list_value(1));
    EXPECT_FALSE(globals.add_section_code_state(0, 0, 0));
    std::uint32_t count = 0;
    // The getter reports failure through its result when there is no read to count for.
    EXPECT_FALSE(globals.get_num_code_state_ranges(count));
    EXPECT_EQ(globals.get_num_func_ranges(), 0u);
    EXPECT_EQ(globals.get_marked_sym_count(), 0u);
}

}  // namespace

namespace {

// A location the plug-in made itself (not one of the factory's).
struct PluginLocation final : ofs::Cofs_location {
    // Passes fixed values to the base; the tests look only at the counter, which must stay valid
    // until the object is destroyed.
    explicit PluginLocation(int* deaths) : Cofs_location(LOC_CONST, 0, 1), deaths(deaths) {}
    ~PluginLocation() override { ++*deaths; }
    Cofs_location* clone_impl() const override { return nullptr; }
    int* deaths;
};

TEST_F(GlobalsBuilding, LocationsNoRecordTakesAreNotLeaked) {
    int deaths = 0;
    // The case depends on there being no current symbol, since a record would take the location
    // and keep it alive.
    ASSERT_EQ(manager().get_current(), nullptr);
    globals().add_sym_location_range(0, 1, new PluginLocation(&deaths));
    // The count is already 1 while the server is alive, so the call itself deletes the rejected
    // location.
    EXPECT_EQ(deaths, 1);
    // The factory's own objects go back to the pool instead.
    globals().add_sym_location_range(0, 1, info().create_address_location(1, 0, 1));
    // The factory's location does not touch the counter; a count still at 1 shows that the first
    // object was not deleted again.
    EXPECT_EQ(deaths, 1);
}

TEST_F(GlobalsBuilding, ClearingLocationsWithNothingCurrentMakesNothingCurrent) {
    ASSERT_EQ(manager().get_current(), nullptr);
    globals().clear_sym_locations();
    // Clearing must neither create a record nor select one.
    EXPECT_EQ(manager().get_current(), nullptr);
}

TEST(GlobalsBuildingWithoutFileInfo, HandedOverLocationIsDeleted) {
    int deaths = 0;
    // Declared after the counter and so destroyed before it, which keeps the counter valid for
    // anything the server might still hold.
    ofs::Cobject_file_server server;
    server.impl()->globals->add_symbol(1, Cofs_string(), Cofs_string(), 0, 1, ofs::OFS_SYMBOL_CLASS_FUNCTION, 0,
                                       new PluginLocation(&deaths), 0, 1, 0, false);
    // Checked before the server goes out of scope, so the deletion must have happened inside
    // add_symbol().
    EXPECT_EQ(deaths, 1);
}

}  // namespace
