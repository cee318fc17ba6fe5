/*
 * Drives the symbol manager through a fake host and a fake reader, so the tests decide what
 * loading a symbol does and count what the manager releases or deletes. A symbol normally goes
 * through store_symbol_info, which makes its wrapper current, and then commit_symbol, which turns
 * that wrapper into a record. The later fixture moves the manager from loading to sorted state,
 * where addresses are answered from the committed records and shifted by section moves. Location
 * objects count their own deletion in the fixture's deaths, which is how cache drops become
 * visible.
 */
#include "symdb/symbol_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "symbol_test_fakes.h"
#include "symdb/func_info.h"

namespace ofs {
namespace {

using test::address_location;
using test::CountingLocation;
using test::describe;
using test::FakeHost;
using test::FakeReader;
using test::range_of;

constexpr std::uint64_t kAllOnes = ~std::uint64_t(0);

// Yields a distinct non-null pointer to stand for an owner. It really points at an int, so nothing
// may be read or written through it.
Cofs_file_info* some_owner() {
    static int dummy;
    return reinterpret_cast<Cofs_file_info*>(&dummy);
}

class SymbolManagerTest : public ::testing::Test {
protected:
    // The raw host pointer is taken before the unique_ptr is moved into the manager. From then on
    // the manager owns the host, so the pointer must not be used once the manager has been
    // destroyed.
    SymbolManagerTest() {
        auto h = std::make_unique<FakeHost>();
        host = h.get();
        host->current_reader = &reader;
        manager = std::make_unique<Cofs_symbol_manager>(std::move(h), nullptr);
    }

    // Stores a symbol with an address location at the address.
    Cofs_symbol_info_wrapper* store(std::uint64_t handle, std::uint64_t address,
                                    std::uint32_t symbol_class = OFS_SYMBOL_CLASS_NONE, std::uint32_t section = 1) {
        // The range ends four past the address, while the location holds the address alone, so a
        // test can tell which of the two a result came from.
        return manager->store_symbol_info(describe(handle, symbol_class, 0, section),
                                          range_of(address, address + 4, address_location(address, &deaths)));
    }

    // The reader's answer for a handle: store it again (as the globals'
    // add_symbol would), optionally doing more first.
    void answer_with_store(std::uint64_t handle, std::uint64_t address) {
        // The handle and address are captured by value because the answer runs later, when the
        // manager asks the reader, long after this helper has returned.
        reader.answers[handle] = [this, handle, address] {
            store(handle, address);
            return true;
        };
    }

    // Declared ahead of the manager on purpose: members are destroyed in reverse order, so the
    // counter and the reader still exist while the manager's teardown deletes locations that write
    // to the counter.
    int deaths = 0;
    FakeReader reader;
    FakeHost* host;
    std::unique_ptr<Cofs_symbol_manager> manager;
};

TEST_F(SymbolManagerTest, StartsLoadingWithTheMultiCacheAndDirtyIndexes) {
    EXPECT_EQ(manager->get_state(), 0u);
    EXPECT_EQ(manager->get_symbol_info_cache_kind(), ofs::OFS_SYMBOL_INFO_CACHE_MULTI);
    EXPECT_NE(dynamic_cast<Cofs_symbol_info_cache_multi*>(manager->get_cache()), nullptr);
    EXPECT_TRUE(manager->address_map().is_stale());
    EXPECT_TRUE(manager->name_index().is_stale());
    EXPECT_TRUE(manager->categories().is_stale());
    EXPECT_EQ(manager->get_current(), nullptr);
    manager->set_symbol_info_cache_kind(ofs::OFS_SYMBOL_INFO_CACHE_SINGLE);
    EXPECT_NE(dynamic_cast<Cofs_symbol_info_cache_single*>(manager->get_cache()), nullptr);
    // 7 is not a known kind; a single cache must still be in place afterwards.
    manager->set_symbol_info_cache_kind(7);
    EXPECT_NE(dynamic_cast<Cofs_symbol_info_cache_single*>(manager->get_cache()), nullptr);
}

// Storing has already made 5 current, so the selection succeeds without a reader answer being
// scripted; a load attempt would show in load_calls.
TEST_F(SymbolManagerTest, SelectingTheCurrentHandleAsksNeitherCacheNorReader) {
    store(5, 0x100);
    EXPECT_TRUE(manager->select_symbol_info(5));
    EXPECT_EQ(reader.load_calls[5], 0);
    EXPECT_EQ(manager->get_current()->key, 5u);
}

TEST_F(SymbolManagerTest, SwitchingCacheKindSendsTheNextSelectionToTheReader) {
    answer_with_store(5, 0x100);
    store(5, 0x100);
    // The manager starts with this very kind, yet setting it again still replaces the cache: the
    // wrapper dies and the current pointer is cleared rather than left dangling.
    manager->set_symbol_info_cache_kind(ofs::OFS_SYMBOL_INFO_CACHE_MULTI);
    EXPECT_EQ(manager->get_current(), nullptr);
    EXPECT_EQ(deaths, 1) << "the previous cache deleted its wrappers";
    EXPECT_TRUE(manager->select_symbol_info(5));
    EXPECT_EQ(reader.load_calls[5], 1);
    EXPECT_EQ(manager->get_current()->key, 5u);
}

// Handle 0 means no symbol. Selecting it succeeds and replaces 5 as current with the shared
// default wrapper, with no reader involved.
TEST_F(SymbolManagerTest, HandleZeroSelectsTheDefaultInformation) {
    store(5, 0x100);
    EXPECT_TRUE(manager->select_symbol_info(0));
    EXPECT_EQ(manager->get_current(), Cofs_symbol_info_wrapper::get_default());
    EXPECT_EQ(manager->symbol_info_of(0), Cofs_symbol_info_wrapper::get_default());
}

TEST_F(SymbolManagerTest, FailedLoadLeavesCurrentAndAnswersTheDefault) {
    // Gives the manager a current symbol, so that the failed load of 9 has something it could
    // wrongly disturb.
    store(5, 0x100);
    EXPECT_FALSE(manager->select_symbol_info(9));
    EXPECT_EQ(reader.load_calls[9], 1);
    EXPECT_EQ(manager->get_current()->key, 5u);
    // The all-ones section number identifies the default wrapper. The query answers with it but
    // does not make it current, as the next check on 5 shows.
    EXPECT_EQ(manager->symbol_info_of(9)->section_number, 0xFFFFFFFFu);
    EXPECT_EQ(manager->get_current()->key, 5u);

    // With no reader a load cannot be attempted, and the selection has to report failure instead
    // of dereferencing null.
    host->current_reader = nullptr;
    EXPECT_FALSE(manager->select_symbol_info(10)) << "no reader loaded";
}

TEST_F(SymbolManagerTest, ReentrantLoadEndsWithTheAskedSymbolCurrent) {
    // While loading 7 the reader also describes 8 after 7, leaving 8 current.
    reader.answers[7] = [this] {
        // The order matters: 8 is stored last and is therefore current when the load returns. The
        // manager has to select 7 again from the cache, without a second load, and 8 stays cached.
        store(7, 0x700);
        store(8, 0x800);
        return true;
    };
    const Cofs_symbol_info_wrapper* w = manager->symbol_info_of(7);
    EXPECT_EQ(w->key, 7u);
    EXPECT_EQ(manager->get_current()->key, 7u);
    EXPECT_EQ(reader.load_calls[7], 1);
    EXPECT_TRUE(manager->get_cache()->contains(8));
}

TEST_F(SymbolManagerTest, LoadThatDoesNotStoreTheSymbolAnswersTheDefault) {
    // The reader claims success but stores nothing. Selection passes that success on, and current
    // becomes the cache's default wrapper, so callers must not take a true result as proof that
    // the symbol exists.
    reader.answers[7] = [] { return true; };
    EXPECT_TRUE(manager->select_symbol_info(7));
    EXPECT_EQ(manager->get_current(), manager->get_cache()->get_default());
}

// A nested query for the handle being loaded has to get the default at once; asking the reader
// again would recurse without end. The outer query still sees the wrapper stored afterwards, and
// the load count stays at 1.
TEST_F(SymbolManagerTest, QueryOfASymbolFromInsideItsOwnLoadDoesNotAskAgain) {
    reader.answers[7] = [this] {
        // The reader looks at the symbol before describing it.
        EXPECT_EQ(manager->symbol_info_of(7), Cofs_symbol_info_wrapper::get_default());
        store(7, 0x700);
        return true;
    };
    EXPECT_EQ(manager->symbol_info_of(7)->key, 7u);
    EXPECT_EQ(reader.load_calls[7], 1);
}

// One combination of inputs and the exact flags word its committed record must carry. The whole
// word is compared, so a stray extra bit fails the row as well.
struct CommitFlagRow {
    const char* what;
    std::uint32_t symbol_class, subclass;
    std::uint64_t type_id;
    std::uint32_t section;
    bool counted, flag_c, priority;
    std::uint32_t flags;
};

class SymbolManagerCommitFlags : public SymbolManagerTest, public ::testing::WithParamInterface<CommitFlagRow> {};

TEST_P(SymbolManagerCommitFlags, FlagsFollowClassTypeAndMarks) {
    const CommitFlagRow& r = GetParam();
    Cofs_symbol_description d = describe(3, r.symbol_class, r.type_id, r.section);
    // The describe helper is not given a subclass, so it is set on the description before the
    // store.
    d.subclass = r.subclass;
    Cofs_symbol_info_wrapper* w = manager->store_symbol_info(d, range_of(0x40, 0x80, address_location(0x40, &deaths)));
    // The marks live on the wrapper and not in the description, so they have to be set after the
    // store and before the commit that folds them into the flags.
    w->counted = r.counted;
    w->flag_c = r.flag_c;
    // The priority mark lives in the function information, which a wrapper lacks until it is given
    // one.
    if (r.priority) {
        w->set_func_info(new Cofs_symbol_func_info(some_owner()));
        w->func_info->mark_priority();
    }
    // The manager is new for each row, so the first commit must yield index 0, and the flags can
    // be read from there.
    ASSERT_EQ(manager->commit_symbol(3), 0u);
    EXPECT_EQ(manager->record_at_index(0)->flags, r.flags) << r.what;
}

// The bits add up. Class 5 gives 0x8, subclass 3 adds 0x1, a missing section (0xFFFFFFFF) adds
// 0x10, type 16 adds 0x4, counted 0x80 and flag c 0x100, together 0x19D as in the last row. Some
// bits depend on the class: the priority mark adds 0x40 to a function's 0x2 but nothing to a plain
// symbol, and subclass 3 adds nothing to class 1.
INSTANTIATE_TEST_SUITE_P(
    Classes, SymbolManagerCommitFlags,
    ::testing::Values(
        CommitFlagRow{"plain", OFS_SYMBOL_CLASS_NONE, 0, 0, 1, false, false, false, 0},
        CommitFlagRow{"class 1", OFS_SYMBOL_CLASS_OBJECT, 0, 0, 1, false, false, false, 0x20},
        CommitFlagRow{"function", OFS_SYMBOL_CLASS_FUNCTION, 0, 0, 1, false, false, false, 0x2},
        CommitFlagRow{"function with priority mark", OFS_SYMBOL_CLASS_FUNCTION, 0, 0, 1, false, false, true, 0x42},
        CommitFlagRow{"priority mark outside a function", OFS_SYMBOL_CLASS_NONE, 0, 0, 1, false, false, true, 0},
        CommitFlagRow{"class 5", OFS_SYMBOL_CLASS_5, 0, 0, 1, false, false, false, 0x8},
        CommitFlagRow{"class 5 subclass 3", OFS_SYMBOL_CLASS_5, OFS_SYMBOL_SUBCLASS_3, 0, 1, false, false, false, 0x9},
        CommitFlagRow{"class 5 without section", OFS_SYMBOL_CLASS_5, 0, 0, 0xFFFFFFFF, false, false, false, 0x18},
        CommitFlagRow{"subclass 3 of class 1", OFS_SYMBOL_CLASS_OBJECT, OFS_SYMBOL_SUBCLASS_3, 0, 1, false, false,
                      false, 0x20},
        CommitFlagRow{"void typed", OFS_SYMBOL_CLASS_NONE, 0, 16, 1, false, false, false, 0x4},
        CommitFlagRow{"counted", OFS_SYMBOL_CLASS_NONE, 0, 0, 1, true, false, false, 0x80},
        CommitFlagRow{"flag c", OFS_SYMBOL_CLASS_NONE, 0, 0, 1, false, true, false, 0x100},
        CommitFlagRow{"everything on a class 5", OFS_SYMBOL_CLASS_5, OFS_SYMBOL_SUBCLASS_3, 16, 0xFFFFFFFF, true, true,
                      false, 0x19D}),
    [](const ::testing::TestParamInfo<CommitFlagRow>& info) {
        // googletest accepts only letters, digits and underscores in parameter names, so "class 5"
        // becomes "class_5". The results must also stay distinct from row to row. The cast keeps
        // isalnum defined for negative char values.
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Every row has the range 0x10 to 0x30 and the location value 0x500, so the record shows its
// source. A plain symbol takes 0x500 as both start and end, a constant gives 0 and 0, and a
// function takes 0x10 and 0x30 from the range. A register location has no address to record, so
// the commit returns 0xFFFFFFFF and adds nothing.
TEST_F(SymbolManagerTest, CommitTakesAddressesFromLocationOrFunctionRange) {
    struct Row {
        const char* what;
        std::uint32_t symbol_class;
        Cofs_location::Type type;
        std::uint32_t index;
        std::uint64_t start, end;
    } rows[] = {
        {"address location", OFS_SYMBOL_CLASS_NONE, Cofs_location::LOC_ADDRESS, 0, 0x500, 0x500},
        {"constant location", OFS_SYMBOL_CLASS_NONE, Cofs_location::LOC_CONST, 1, 0, 0},
        {"function: first range", OFS_SYMBOL_CLASS_FUNCTION, Cofs_location::LOC_ADDRESS, 2, 0x10, 0x30},
        {"register location refused", OFS_SYMBOL_CLASS_NONE, Cofs_location::LOC_REGISTER, 0xFFFFFFFF, 0, 0},
    };
    std::uint64_t handle = 1;
    // Counts the successful commits separately, which proves that the refused row left no empty
    // record behind.
    std::uint32_t committed = 0;
    for (const Row& r : rows) {
        manager->store_symbol_info(describe(handle, r.symbol_class),
                                   range_of(0x10, 0x30, new CountingLocation(r.type, 0x500, &deaths)));
        EXPECT_EQ(manager->commit_symbol(handle), r.index) << r.what;
        if (r.index != 0xFFFFFFFF) {
            ++committed;
            const Cofs_symbol_record* rec = manager->record_at_index(r.index);
            ASSERT_NE(rec, nullptr) << r.what;
            EXPECT_EQ(rec->handle, handle) << r.what;
            EXPECT_EQ(rec->start, r.start) << r.what;
            EXPECT_EQ(rec->end, r.end) << r.what;
        }
        EXPECT_EQ(manager->get_num_records(), committed) << r.what;
        ++handle;
    }
    EXPECT_EQ(manager->commit_symbol(999), 0xFFFFFFFFu) << "unknown symbol: default information, no address";
}

// Indexes run through the first bundle and then the second. Handle 4 is committed when the first
// bundle holds one record and the second two, so its index is 1 + 2 = 3. A later commit to the
// first bundle shifts the second bundle's indexes, which is why each index is checked straight
// after its own commit.
TEST_F(SymbolManagerTest, CommitIndexNamesTheRecordJustCommittedInEitherBundle) {
    struct Step {
        std::uint64_t handle;
        bool second;
    } steps[] = {{1, true}, {2, true}, {3, false}, {4, true}, {5, false}, {6, false}};
    for (const Step& s : steps) {
        Cofs_symbol_description d = describe(s.handle);
        d.second_bundle = s.second;
        manager->store_symbol_info(d, range_of(0, 4, address_location(s.handle * 0x10, &deaths)));
        std::uint32_t index = manager->commit_symbol(s.handle);
        ASSERT_NE(index, 0xFFFFFFFFu);
        const Cofs_symbol_record* rec = manager->record_at_index(index);
        ASSERT_NE(rec, nullptr) << s.handle;
        EXPECT_EQ(rec->handle, s.handle) << "index " << index;
    }
    EXPECT_EQ(manager->records().first_bundle().get_count(), 3u);
    EXPECT_EQ(manager->records().second_bundle().get_count(), 3u);
    // At the end the first bundle holds 3, 5 and 6 and the second 1, 2 and 4, so index 3 is handle
    // 1, although that one was committed first.
    EXPECT_EQ(manager->record_at_index(3)->handle, 1u) << "second bundle after the first";
}

TEST_F(SymbolManagerTest, FunctionRecordOnlyWithoutDefaultAttributes) {
    // Kept as a named array because EXPECT_EQ on char pointers compares addresses: the record must
    // carry this very pointer and not merely equal text.
    const char file[] = "f.c";
    for (int with_default_attrs = 0; with_default_attrs < 2; ++with_default_attrs) {
        std::uint64_t h = 10 + with_default_attrs;
        Cofs_symbol_info_wrapper* w = store(h, 0x100, OFS_SYMBOL_CLASS_FUNCTION);
        w->own_file.file = Cofs_string(file);
        w->file_table_index = 4;
        w->file_table_value = 44;
        // The first pass leaves the wrapper without function information, which counts as having
        // no default attributes and therefore yields a function record.
        if (with_default_attrs) {
            w->set_func_info(new Cofs_symbol_func_info(some_owner()));
            w->func_info->default_attrs_flag = 1;
        }
        ASSERT_NE(manager->commit_symbol(h), 0xFFFFFFFFu);
        const Cofs_function_record* f = manager->find_function_record(h);
        if (with_default_attrs) {
            EXPECT_EQ(f, nullptr);
        } else {
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->own_file.file.c_str(), file);
            EXPECT_EQ(f->file_table_index, 4u);
            EXPECT_EQ(f->file_table_value, 44u);
        }
    }
}

// The manager owns a frame location until it is replaced, and then hands it back through the host.
// Storing the same pointer again must not count as a replacement, or the manager would keep a
// location it had just given back.
TEST_F(SymbolManagerTest, ReplacedFrameLocationGoesBackToTheFileInfo) {
    auto* a = address_location(1, &deaths);
    auto* b = address_location(2, &deaths);
    manager->set_frame_location(5, a);
    manager->set_frame_location(5, a);
    EXPECT_TRUE(host->released.empty()) << "storing the same location again releases nothing";
    manager->set_frame_location(5, b);
    ASSERT_EQ(host->released.size(), 1u);
    EXPECT_EQ(host->released[0], a);
    EXPECT_EQ(manager->get_frame_location(5), b);
    EXPECT_EQ(manager->get_frame_location(6), nullptr);
    // Ownership follows the swap at once: the new location is held and the released one no longer
    // is.
    EXPECT_TRUE(manager->holds_location(b));
    EXPECT_FALSE(manager->holds_location(a));
}

TEST_F(SymbolManagerTest, DestructionReleasesFrameLocationsAndDeletesWrappers) {
    manager->set_frame_location(5, address_location(1, &deaths));
    manager->set_frame_location(6, address_location(2, &deaths));
    store(7, 0x70);
    manager->add_extra_address_range(7, 0, 4);
    int released = 0;
    int still_owned = 0;
    // The host goes away with the manager, so its own list of released locations cannot be read
    // afterwards. The count is kept in a local of the test instead.
    host->release_counter = &released;
    // The callback needs the raw pointer because unique_ptr::reset clears the stored pointer
    // before it deletes the object, so going through the manager member there would dereference
    // null.
    Cofs_symbol_manager* dying = manager.get();
    // Runs in the middle of the manager's destruction, so an entry must be out of the manager's
    // books before its location is handed over; otherwise holds_location would still claim it.
    host->on_release = [dying, &still_owned](Cofs_location* location) {
        // The file info asks whether anything here still owns what it takes back.
        still_owned += dying->holds_location(location);
    };
    manager.reset();
    EXPECT_EQ(released, 2) << "frame locations go back through the file info";
    EXPECT_EQ(still_owned, 0);
    // Two frame locations and the location of symbol 7's wrapper make three deletions, each
    // counted once. A higher number would mean a double delete.
    EXPECT_EQ(deaths, 3) << "and the wrapper's location is deleted with the cache";
}

TEST_F(SymbolManagerTest, ExtraRangesKeepInsertionOrderPerSymbol) {
    manager->add_extra_address_range(1, 0x30, 0x40);
    manager->add_extra_address_range(2, 0x0, 0x1);
    manager->add_extra_address_range(1, 0x10, 0x20);
    // The vector starts with an entry of its own to show that ranges are appended and the output
    // is not cleared. Symbol 2's range is left out, and 0x30 stays ahead of 0x10 because nothing
    // sorts them.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out{{9, 9}};
    manager->get_extra_address_ranges(1, out);
    EXPECT_EQ(out, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{9, 9}, {0x30, 0x40}, {0x10, 0x20}}));
}

// Sorted state with records, as the duplicate removal leaves it.
class SymbolManagerSorted : public SymbolManagerTest {
protected:
    // Stores and commits a function, whose record takes start and end from the range. Tests call
    // it before sort(), while the manager is still loading.
    void commit(std::uint64_t handle, std::uint64_t start, std::uint64_t end, std::uint32_t section) {
        // A function whose first range gives the extent.
        manager->store_symbol_info(describe(handle, OFS_SYMBOL_CLASS_FUNCTION, 0, section),
                                   range_of(start, end, address_location(start, &deaths)));
        ASSERT_NE(manager->commit_symbol(handle), 0xFFFFFFFFu);
    }
    // Containment is answered only after this state change; before it, even an address within a
    // record's extent gives false.
    void sort() { manager->mark_sorted(); }
};

// An extent includes its start and excludes its end: for symbol 1, 0x1FF is in and 0x200 is out.
// An end equal to the start, or all ones, means the extent is unknown, and every address from the
// start upwards matches. Symbol 4 also matches 0x905 through its extra range, while 0x600 lies in
// neither. An unknown handle contains nothing.
TEST_F(SymbolManagerSorted, ContainsAddressByExtentOpenEndAndExtraRanges) {
    commit(1, 0x100, 0x200, 1);
    commit(2, 0x300, 0x300, 1);     // no extent
    commit(3, 0x400, kAllOnes, 1);  // no extent
    commit(4, 0x500, 0x510, 1);
    manager->add_extra_address_range(4, 0x900, 0x910);
    EXPECT_FALSE(manager->symbol_contains_address(1, 0x150)) << "loading state";
    sort();
    struct Row {
        std::uint64_t handle, address;
        bool in;
    } rows[] = {{1, 0xFF, false},  {1, 0x100, true},  {1, 0x1FF, true},   {1, 0x200, false},
                {2, 0x2FF, false}, {2, 0x300, true},  {2, 0xFFFFF, true}, {3, 0x400, true},
                {4, 0x905, true},  {4, 0x910, false}, {4, 0x600, false},  {99, 0x100, false}};
    for (const Row& r : rows)
        EXPECT_EQ(manager->symbol_contains_address(r.handle, r.address), r.in) << r.handle << " " << r.address;
}

TEST_F(SymbolManagerSorted, MovedSectionShiftsContainmentAndMissingSectionIsNotMoved) {
    // Section numbers count from 1, so number 1 is the first entry. The delta is the first value
    // less the second: 0x1000 for section 1 and 0 for section 2.
    host->sections = {{0x1000, 0}, {0x5000, 0x5000}};
    commit(1, 0x100, 0x200, 1);
    commit(2, 0x100, 0x200, 2);
    commit(3, 0x100, 0x200, 40);  // valid number, no such section
    manager->add_extra_address_range(3, 0x800, 0x900);
    sort();
    manager->note_section_relocation();
    // The delta is taken into account when comparing: 0x1100 less 0x1000 is 0x100, the record's
    // start. The unmoved address 0x100 then falls outside.
    EXPECT_TRUE(manager->symbol_contains_address(1, 0x1100));
    EXPECT_FALSE(manager->symbol_contains_address(1, 0x100));
    EXPECT_TRUE(manager->symbol_contains_address(2, 0x100));
    EXPECT_TRUE(manager->symbol_contains_address(3, 0x100));
    EXPECT_TRUE(manager->symbol_contains_address(3, 0x850));
    // Numbers that name no section, here 40 and 0, have to give a delta of 0 instead of reading
    // outside the section list.
    EXPECT_EQ(manager->section_delta(40), 0u);
    EXPECT_EQ(manager->section_delta(0), 0u);
    EXPECT_EQ(manager->section_delta(1), 0x1000u);
}

TEST_F(SymbolManagerSorted, StoringInSortedStateTakesRecordSectionAndRunAddressBias) {
    // The third entry moves by 0x30 - 0x10 = 0x20, so symbol 3's range and location must both go
    // from 0x100 to 0x120. Section 9 does not exist, so symbol 4 keeps that number but gets no
    // bias.
    host->sections = {{0x1000, 0}, {0x200, 0x200}, {0x30, 0x10}};
    commit(1, 0x100, 0x200, 1);
    commit(2, 0x100, 0x200, 2);
    commit(3, 0x100, 0x200, 3);
    commit(4, 0x100, 0x200, 9);  // names no section
    sort();
    manager->note_section_relocation();
    struct Row {
        std::uint64_t handle;
        std::uint32_t section;
        std::uint64_t bias;
    } rows[] = {{1, 1, 0x1000}, {2, 2, 0}, {3, 3, 0x20}, {4, 9, 0}};
    for (const Row& r : rows) {
        // The reader gives another section number: the record's wins.
        auto* loc = address_location(0x100, &deaths);
        Cofs_symbol_info_wrapper* w = manager->store_symbol_info(describe(r.handle, OFS_SYMBOL_CLASS_FUNCTION, 0, 77),
                                                                 range_of(0x100, 0x200, loc));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->section_number, r.section) << r.handle;
        EXPECT_EQ(w->address_bias, r.bias) << r.handle;
        EXPECT_EQ(w->location_ranges[0].low, 0x100 + r.bias) << r.handle;
        // The location object itself is adjusted in place, so whoever evaluates it later must not
        // add the bias a second time.
        EXPECT_EQ(loc->address, 0x100 + r.bias) << r.handle;
    }
}

TEST_F(SymbolManagerTest, SectionChangesDropCurrentCacheAndIndexes) {
    store(1, 0x10);
    // All three indexes are built first, because they start out stale and a later stale reading
    // would otherwise prove nothing.
    manager->address_map().build(true);
    manager->name_index().build();
    manager->categories().build();
    ASSERT_FALSE(manager->address_map().is_stale() || manager->name_index().is_stale() ||
                 manager->categories().is_stale());
    manager->note_section_exclusion(true);
    EXPECT_EQ(manager->records().excluded_section_count(), 1u);
    EXPECT_EQ(manager->get_current(), nullptr);
    EXPECT_FALSE(manager->get_cache()->contains(1));
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(manager->address_map().is_stale());
    EXPECT_TRUE(manager->name_index().is_stale());
    EXPECT_TRUE(manager->categories().is_stale());
    // The second call finds the count already at 0. An unsigned count that wrapped here would make
    // it look as if sections were still excluded.
    manager->note_section_exclusion(false);
    manager->note_section_exclusion(false);
    EXPECT_EQ(manager->records().excluded_section_count(), 0u) << "never below zero";

    // The exclusion change emptied the cache and dropped the index, so both are set up again to
    // show that relocation alone invalidates them too.
    store(2, 0x20);
    manager->address_map().build(true);
    ASSERT_FALSE(manager->address_map().is_stale());
    manager->note_section_relocation();
    EXPECT_EQ(manager->get_current(), nullptr);
    EXPECT_EQ(manager->records().apply_section_delta(), 1);
    EXPECT_TRUE(manager->address_map().is_stale());
}

// The default wrapper and default function information are shared by all failed look-ups, so a
// write to either would leak into unrelated answers. Read accessors may return them, while update
// accessors return null instead, and callers must check for that.
TEST_F(SymbolManagerTest, DefaultInformationIsNeverHandedOutForWriting) {
    EXPECT_EQ(manager->current_for_update(), nullptr);
    EXPECT_EQ(manager->current_or_default(), Cofs_symbol_info_wrapper::get_default());
    // Repeated because reading the default just before must not have turned it into a writable
    // current symbol.
    EXPECT_EQ(manager->current_for_update(), nullptr);
    EXPECT_EQ(manager->func_info_for_update(0), nullptr);
    EXPECT_EQ(manager->func_info_for_update(42), nullptr);
    EXPECT_EQ(manager->func_info_of_handle(42), Cofs_symbol_func_info::get_default());
    EXPECT_EQ(manager->writable(Cofs_symbol_info_wrapper::get_default()), nullptr);

    Cofs_symbol_info_wrapper* w = store(5, 0x50, OFS_SYMBOL_CLASS_FUNCTION);
    EXPECT_EQ(manager->current_for_update(), w);
    EXPECT_EQ(manager->func_info_for_update(5), nullptr) << "no function information yet";
    w->set_func_info(new Cofs_symbol_func_info(some_owner()));
    // Handle 0 means the current symbol here, which is 5 at this point.
    EXPECT_EQ(manager->func_info_for_update(0), w->func_info.get());
    store(6, 0x60);
    EXPECT_EQ(manager->func_info_for_update(5), w->func_info.get()) << "held by the cache, not current";
    EXPECT_EQ(manager->get_current()->key, 6u) << "by-handle look-up does not change current";
    EXPECT_EQ(reader.load_calls[5], 0) << "nor asks the reader";
}

// Links come from reader data and may form a cycle, so both walks must end anyway. Whether a
// function contains an address is decided by the three committed records, which nest around 0x100
// with ends at 0x400, 0x300 and 0x200.
TEST_F(SymbolManagerSorted, ParentAndNestedWalksStopOnLoops) {
    commit(1, 0x100, 0x400, 1);
    commit(2, 0x100, 0x300, 1);
    commit(3, 0x100, 0x200, 1);
    sort();
    auto link = [this](std::uint64_t h, std::uint64_t parent, std::vector<std::uint64_t> nested) {
        // The range 0 to 4 and the null location play no part in the walks; the store serves to
        // have a current wrapper that can be linked.
        manager->store_symbol_info(describe(h, OFS_SYMBOL_CLASS_FUNCTION), range_of(0, 4, nullptr));
        Cofs_symbol_info_wrapper* w = manager->current_for_update();
        // Describing a held symbol again keeps its function information, so
        // a relink replaces it outright.
        w->func_info.reset(new Cofs_symbol_func_info(some_owner()));
        w->func_info->parent = parent;
        for (std::uint64_t n : nested) w->func_info->add_nested_function(n);
    };
    // Parents 1 -> 2 -> 3 -> 1; nested 1 -> 2 -> 3 -> 1.
    link(1, 2, {2});
    link(2, 3, {3});
    link(3, 1, {1});
    link(4, 0, {});
    // With parent 0 a function is its own outermost one.
    EXPECT_EQ(manager->outermost_function(4), 4u);
    // From 1 the parents lead to 2, then 3, then back to 1, so the walk stops at 3, the last
    // function reached before a repeat.
    EXPECT_EQ(manager->outermost_function(1), 3u);
    EXPECT_EQ(manager->find_nested_function(1, 0x150), 1u) << "descends to 3, whose list leads back to 1";
    // At 0x250 function 2 contains the address but 3, which ends at 0x200, does not, so the
    // descent stops at 2.
    EXPECT_EQ(manager->find_nested_function(1, 0x250), 2u);
    EXPECT_EQ(manager->find_nested_function(1, 0x350), 0u) << "1's only nested function does not contain it";
    EXPECT_EQ(manager->find_nested_function(4, 0x150), 0u);

    // Replaces the cycle with a plain chain 5, 2, 3. All three of its links must be set, since 3
    // would otherwise still lead back to 1.
    link(5, 0, {2});
    link(2, 0, {3});
    link(3, 0, {});
    EXPECT_EQ(manager->find_nested_function(5, 0x150), 3u) << "innermost of a proper chain";
    EXPECT_EQ(manager->outermost_function(3), 3u);
}

}  // namespace
}  // namespace ofs
