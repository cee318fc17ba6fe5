// The location factory and its pool, the register map, the memory-page
// tables, the frame blocks of the current function and demangling.
#include "symdb/file_info_test_support.h"

#include "symdb/location_pool.h"
#include "symdb/func_info.h"
#include "symdb/location.h"
#include "symdb/symbol_info_wrapper.h"
#include "symdb/symbol_manager.h"

#include <ofs/demangler.h>
#include <ofs/location.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using ofs::Cofs_location;
using ofs_test::FileInfoTest;

// As the end of a range it leaves the range open to the top of the address space.
constexpr std::uint64_t k_all_ones = ~std::uint64_t(0);

class FileInfoLocations : public FileInfoTest {
protected:
    // The server's pool, which the file info under test also uses; the tests read its count and
    // table directly.
    ofs::Cofs_location_pool& pool() { return *server->impl()->location_pool; }
};

// The last two arguments of each factory call are the low and high pc, so one loop can check the
// range for all kinds. The values particular to a kind are checked one by one through its own
// interface.
TEST_F(FileInfoLocations, FactoryMakesEveryKindWithItsValues) {
    struct Row {
        const char* title;
        Cofs_location* location;
        Cofs_location::Type type;
    };
    const unsigned char bytes[3] = {1, 2, 3};
    ofs::Cofs_string text = info().get_string_pool()->intern("seven");
    // The objects are made while the table is initialised, so they stay the test's to release
    // until the loop at the end.
    const Row rows[] = {
        {"address", info().create_address_location(0x1234, 0x10, 0x20), Cofs_location::LOC_ADDRESS},
        {"register", info().create_register_location(7, 0x10, 0x20), Cofs_location::LOC_REGISTER},
        {"offset", info().create_offset_location(5, 0x40, 2, 0x10, 0x20), Cofs_location::LOC_OFFSET},
        {"CFA based", info().create_CFA_based_location(0x18, 0x10, 0x20), Cofs_location::LOC_CFA_BASED},
        {"constant value", info().create_const_value_location(99, 0x10, 0x20), Cofs_location::LOC_CONST},
        {"constant string", info().create_const_string_location(text, 0x10, 0x20), Cofs_location::LOC_CONST},
        {"constant buffer", info().create_const_buffer_location(bytes, 3, 0x10, 0x20), Cofs_location::LOC_CONST},
    };
    for (const Row& r : rows) {
        ASSERT_NE(r.location, nullptr) << r.title;
        EXPECT_EQ(r.location->get_type(), r.type) << r.title;
        EXPECT_EQ(r.location->get_loc_low_pc(), 0x10u) << r.title;
        EXPECT_EQ(r.location->get_loc_high_pc(), 0x20u) << r.title;
    }
    EXPECT_EQ(rows[0].location->get_address_inf()->get_address(), 0x1234u);
    EXPECT_EQ(rows[1].location->get_register_inf()->get_register(), 7u);
    EXPECT_EQ(rows[2].location->get_offset_inf()->get_register(), 5u);
    EXPECT_EQ(rows[2].location->get_offset_inf()->get_offset(), 0x40u);
    EXPECT_EQ(rows[2].location->get_indirect_inf()->get_num_indirections(), 2u);
    EXPECT_EQ(rows[3].location->get_CFA_based_inf()->get_offset(), 0x18u);
    EXPECT_EQ(rows[4].location->get_const_inf()->get_value_inf()->get_value(), 99u);
    EXPECT_EQ(rows[5].location->get_const_inf()->get_string_inf()->get_string(), text);
    // Value, string and buffer constants share LOC_CONST; which of the three interfaces is present
    // tells them apart.
    const auto* buffer = rows[6].location->get_const_inf()->get_buffer_inf();
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->get_size(), 3u);
    EXPECT_EQ(std::memcmp(buffer->get_data(), bytes, 3), 0);
    for (const Row& r : rows) info().release_location(r.location);
    // Seven releases of seven different objects, so a count below 7 would mean a kind that the
    // pool refused.
    EXPECT_EQ(pool().count, 7);
}

// The pool works as a stack of at most 256. Releasing 300 locations keeps made[0] to made[255] and
// deletes the last 44, and each creation then takes the top entry.
TEST_F(FileInfoLocations, PoolKeeps256AndReusesTheLastReleasedFirst) {
    std::vector<Cofs_location*> made;
    for (int i = 0; i < 300; ++i) made.push_back(info().create_address_location(i, 0, 1));
    for (Cofs_location* location : made) info().release_location(location);
    ASSERT_EQ(pool().count, 256);
    // The first 256 released are pooled; the other 44 were deleted.
    std::set<Cofs_location*> pooled(made.begin(), made.begin() + 256);
    for (int i = 0; i < 256; ++i) {
        // The pooled objects were address locations, so asking for registers with another range
        // shows that type, value and range are all rewritten on reuse.
        Cofs_location* reused = info().create_register_location(3, 0x100, 0x200);
        // Last in, first out: i = 0 gives made[255] and i = 255 gives made[0].
        EXPECT_EQ(reused, made[255 - i]) << i;
        EXPECT_EQ(reused->get_type(), Cofs_location::LOC_REGISTER);
        EXPECT_EQ(reused->get_register_inf()->get_register(), 3u);
        EXPECT_EQ(reused->get_loc_low_pc(), 0x100u);
        EXPECT_EQ(reused->get_loc_high_pc(), 0x200u);
        // A result of 1 shows that this object was pooled and had not been handed out before.
        EXPECT_EQ(pooled.erase(reused), 1u);
        // Changes nothing if the order is as expected. If that check fails the loop still goes on,
        // and the array then lists the objects the test has to delete.
        made[255 - i] = reused;
    }
    EXPECT_EQ(pool().count, 0);
    Cofs_location* fresh = info().create_address_location(1, 0, 1);
    // Stops at 256 because the other 44 were deleted, and the allocator may give one of their
    // addresses to the new object.
    for (int i = 0; i < 256; ++i) EXPECT_NE(fresh, made[i]);
    delete fresh;
    for (int i = 0; i < 256; ++i) delete made[i];
}

// One object serves in turn as buffer, offset and value location. State left from an earlier use
// would show as a constant interface on the offset location or as a buffer on the value.
TEST_F(FileInfoLocations, RecycledLocationsStartClean) {
    const unsigned char bytes[2] = {9, 9};
    Cofs_location* buffer = info().create_const_buffer_location(bytes, 2, 0, 1);
    info().release_location(buffer);
    Cofs_location* offset = info().create_offset_location(4, 0x20, 2, 0x10, 0x20);
    ASSERT_EQ(offset, buffer);
    EXPECT_EQ(offset->get_const_inf(), nullptr);
    EXPECT_EQ(offset->get_indirect_inf()->get_num_indirections(), 2u);
    info().release_location(offset);
    Cofs_location* value = info().create_const_value_location(5, 0, 1);
    ASSERT_EQ(value, buffer);
    // The object held a buffer two uses ago; as a value constant it must not offer one.
    EXPECT_EQ(value->get_const_inf()->get_buffer_inf(), nullptr);
    EXPECT_EQ(value->get_const_inf()->get_value_inf()->get_value(), 5u);
    info().release_location(value);
}

// Not the pool's class: the pool must leave such objects to their owner.
class ForeignLocation final : public Cofs_location {
public:
    // The base takes the type and the pc range. The pool must tell the object apart by its class,
    // since it arrives through the same base pointer as the factory's own.
    ForeignLocation() : Cofs_location(LOC_FRAME_BASED, 0, 1) {}

protected:
    Cofs_location* clone_impl() const override { return nullptr; }
};

TEST_F(FileInfoLocations, ReleaseTakesOnlyFreeLocationsOfItsOwnClass) {
    // Lives on the stack, so a pool that kept or deleted it would corrupt memory.
    ForeignLocation foreign;
    info().release_location(&foreign);
    info().release_location(nullptr);
    EXPECT_EQ(pool().count, 0);

    Cofs_location* once = info().create_address_location(1, 0, 1);
    info().release_location(once);
    info().release_location(once);
    EXPECT_EQ(pool().count, 1) << "a second release must not pool (or later delete) the object twice";

    // A frame location still belongs to the symbol manager.
    Cofs_location* frame = info().create_register_location(6, 0, k_all_ones);
    // Taking the object empties the pool again, so the count of 0 after the refused release below
    // means that it was not put back.
    ASSERT_EQ(frame, once) << "made from the pool";
    info().set_sym_frame_location(0x77, frame);
    info().release_location(frame);
    EXPECT_EQ(pool().count, 0);
    EXPECT_EQ(info().get_sym_frame_location(0x77), frame);
    EXPECT_EQ(frame->get_register_inf()->get_register(), 6u);

    // So do a symbol's location ranges and its function's register location.
    Cofs_location* range = info().create_address_location(0x40, 0, k_all_ones);
    globals().add_symbol(0x78, ofs::Cofs_string(), ofs::Cofs_string(), 0, 1, ofs::OFS_SYMBOL_CLASS_FUNCTION, 0, range,
                         0, k_all_ones, 0, false);
    // Must follow add_symbol, because it gives function information to the symbol described last;
    // add_func_range then adds the range and the location for register 9 to it.
    globals().set_func_info(0, 0, false, false, 0, 0, 0, 0, 0, 0, 0);
    ofs::Cofs_address_range span{0, 0x10};
    globals().add_func_range(&span, 0, 9, nullptr, nullptr);
    // Only a borrowed pointer: the function information keeps ownership, so the release below has
    // to leave the object alone.
    Cofs_location* reg = info().get_symbol_manager()->get_current()->func_info->register_location.get();
    ASSERT_NE(reg, nullptr);
    info().release_location(range);
    info().release_location(reg);
    EXPECT_EQ(pool().count, 0);
    // Reading the values back shows that the refused releases did not clear the objects for reuse
    // either.
    EXPECT_EQ(range->get_address_inf()->get_address(), 0x40u);
    EXPECT_EQ(reg->get_register_inf()->get_register(), 9u);
}

// A read describes one symbol after another; the location of a symbol the
// cache lets go is reused for a later symbol, and every record keeps the
// address its own location gave.
TEST_F(FileInfoLocations, SymbolsStoredInTurnReuseTheLocationsTheCacheLetsGo) {
    // A new location is made before the cache lets an old one go, so one wrapper needs two
    // objects: symbol 1 has A, symbol 2 gets B and storing it frees A, symbol 3 gets A again. The
    // larger cache lets go in the same way once it is full.
    struct Row {
        const char* what;
        std::int32_t cache_kind;
        std::size_t most_objects;  // location objects a read of 1200 symbols may make
    } rows[] = {{"one wrapper", ofs::OFS_SYMBOL_INFO_CACHE_SINGLE, 2},
                {"1000 wrappers", ofs::OFS_SYMBOL_INFO_CACHE_MULTI, 1002}};
    for (const Row& row : rows) {
        // Starts each row with no symbols, so handles and record indexes begin at 1 and 0 again.
        info().reset_contents(false);
        ofs::Cofs_symbol_manager* manager = info().get_symbol_manager();
        manager->set_symbol_info_cache_kind(row.cache_kind);
        std::set<Cofs_location*> objects;
        const std::uint64_t count = 1200;
        for (std::uint64_t h = 1; h <= count; ++h) {
            const std::uint64_t at = 0x1000 + 0x10 * h;
            Cofs_location* location = info().create_address_location(at, at, at + 0x10);
            ASSERT_NE(location, nullptr) << row.what;
            // The set counts a reused address once, so its size is the number of distinct objects
            // seen, however many symbols used them.
            objects.insert(location);
            globals().add_symbol(h, ofs::Cofs_string(), ofs::Cofs_string(), 0, 1, ofs::OFS_SYMBOL_CLASS_FUNCTION, 0,
                                 location, at, at + 0x10, at, false);
            // Handles start at 1 and record indexes at 0, hence h - 1.
            ASSERT_EQ(info().commit_sym(h), h - 1) << row.what;
        }
        EXPECT_LE(objects.size(), row.most_objects) << row.what;
        // The last symbol's store let one location go, into the pool.
        ASSERT_EQ(pool().count, 1) << row.what;
        EXPECT_EQ(objects.count(pool().table[0]), 1u) << row.what;
        for (std::uint32_t i = 0; i < count; ++i) {
            const ofs::Cofs_symbol_record* r = manager->record_at_index(i);
            ASSERT_NE(r, nullptr) << row.what;
            // Handle 1 was described at 0x1010 and is record 0. A record that read its address
            // through the location object would show that of a later symbol by now.
            EXPECT_EQ(r->start, 0x1000 + 0x10 * (i + 1u)) << row.what << " record " << i;
            EXPECT_EQ(r->end, r->start + 0x10) << row.what << " record " << i;
        }
        // The cache still answers the symbols it holds from their own
        // locations.
        std::uint64_t address = 0;
        const ofs::Cofs_symbol_info_wrapper* last = manager->symbol_info_of(count);
        ASSERT_TRUE(last->first_address(address)) << row.what;
        EXPECT_EQ(address, 0x1000 + 0x10 * count) << row.what;
    }
}

// A reader that describes a held symbol again with the very location it
// gave before: the object stays the symbol's, and it enters the pool at
// most once when the cache lets the symbol go.
TEST_F(FileInfoLocations, SymbolDescribedAgainWithItsOwnLocationKeepsIt) {
    // With one wrapper, storing symbol 8 pushes symbol 7 out and its location goes to the pool.
    // With 1000 wrappers both symbols fit, so nothing is pooled yet.
    struct Row {
        const char* what;
        std::int32_t cache_kind;
        std::int32_t pooled_after_next;  // once the next symbol is stored
    } rows[] = {{"one wrapper", ofs::OFS_SYMBOL_INFO_CACHE_SINGLE, 1},
                {"1000 wrappers", ofs::OFS_SYMBOL_INFO_CACHE_MULTI, 0}};
    for (const Row& row : rows) {
        info().reset_contents(false);
        // The pool outlives the reset and may hold objects from the row before; it is emptied so
        // that the counts below start at 0.
        pool().delete_all();
        ofs::Cofs_symbol_manager* manager = info().get_symbol_manager();
        manager->set_symbol_info_cache_kind(row.cache_kind);
        Cofs_location* own = info().create_address_location(0x40, 0x40, 0x50);
        for (int twice = 0; twice < 2; ++twice)
            globals().add_symbol(7, ofs::Cofs_string(), ofs::Cofs_string(), 0, 1, ofs::OFS_SYMBOL_CLASS_FUNCTION, 0,
                                 own, 0x40, 0x50, 0x40, false);
        // The second description must not release the old location as if it were replaced: old and
        // new are the same object, still in use.
        EXPECT_EQ(pool().count, 0) << row.what;
        std::uint64_t address = 0;
        ASSERT_TRUE(manager->symbol_info_of(7)->first_address(address)) << row.what;
        EXPECT_EQ(address, 0x40u) << row.what;
        ASSERT_EQ(info().commit_sym(7), 0u) << row.what;
        EXPECT_EQ(manager->record_at_index(0)->start, 0x40u) << row.what;

        Cofs_location* next = info().create_address_location(0x80, 0x80, 0x90);
        globals().add_symbol(8, ofs::Cofs_string(), ofs::Cofs_string(), 0, 1, ofs::OFS_SYMBOL_CLASS_FUNCTION, 0, next,
                             0x80, 0x90, 0x80, false);
        // Fatal on failure, because the block below reads the first pool entry.
        ASSERT_EQ(pool().count, row.pooled_after_next) << row.what;
        if (row.pooled_after_next == 1) {
            EXPECT_EQ(pool().table[0], own) << row.what;
            Cofs_location* first = info().create_address_location(1, 0, 1);
            // Had the object entered the pool twice, both creations would return it and two owners
            // would share one location.
            Cofs_location* second = info().create_address_location(2, 0, 1);
            EXPECT_EQ(first, own) << row.what;
            EXPECT_NE(second, own) << row.what << ": handed out twice";
            info().release_location(first);
            info().release_location(second);
        }
    }
}

class CountedForeignLocation final : public Cofs_location {
public:
    // Keeps a reference to the caller's counter, which must outlive the object; the destructor
    // adds one, so a double deletion would show as 2.
    explicit CountedForeignLocation(int& destroyed) : Cofs_location(LOC_CONST, 0, 1), destroyed(destroyed) {}
    ~CountedForeignLocation() override { ++destroyed; }

protected:
    Cofs_location* clone_impl() const override { return nullptr; }

private:
    int& destroyed;
};

// A plug-in's own location class never enters the pool: the cache that lets
// it go deletes it, once.
TEST_F(FileInfoLocations, ForeignLocationsTheCacheLetsGoAreDeletedNotPooled) {
    // With a single wrapper each new symbol pushes out the one before, which makes the moment of
    // release easy to predict.
    info().get_symbol_manager()->set_symbol_info_cache_kind(ofs::OFS_SYMBOL_INFO_CACHE_SINGLE);
    int destroyed = 0;
    globals().add_symbol(1, ofs::Cofs_string(), ofs::Cofs_string(), 0, 1, ofs::OFS_SYMBOL_CLASS_OBJECT, 0,
                         new CountedForeignLocation(destroyed), 0, 0, 0, false);
    info().commit_sym(1);
    // Committing the symbol does not let its location go; that waits until another symbol takes
    // the wrapper.
    EXPECT_EQ(destroyed, 0);
    globals().add_symbol(2, ofs::Cofs_string(), ofs::Cofs_string(), 0, 1, ofs::OFS_SYMBOL_CLASS_FUNCTION, 0,
                         info().create_address_location(0x20, 0x20, 0x30), 0x20, 0x30, 0x20, false);
    info().commit_sym(2);
    EXPECT_EQ(destroyed, 1);
    // Symbol 2 still holds its location and the foreign one was deleted, so the pool has received
    // nothing.
    EXPECT_EQ(pool().count, 0);
    globals().add_symbol(3, ofs::Cofs_string(), ofs::Cofs_string(), 0, 1, ofs::OFS_SYMBOL_CLASS_FUNCTION, 0,
                         info().create_address_location(0x30, 0x30, 0x40), 0x30, 0x40, 0x30, false);
    EXPECT_EQ(pool().count, 1) << "the factory's own location of symbol 2 is kept";
    // Still 1 after another symbol was pushed out, so the foreign object was not deleted a second
    // time.
    EXPECT_EQ(destroyed, 1);
}

TEST_F(FileInfoLocations, ReleaseWhenFullDeletesOnlyFreeObjects) {
    std::vector<Cofs_location*> filler;
    for (int i = 0; i < 256; ++i) filler.push_back(info().create_address_location(i, 0, 1));
    // Made while the pool is still empty, so it is an object apart from the 256 fillers.
    Cofs_location* frame = info().create_register_location(6, 0, k_all_ones);
    info().set_sym_frame_location(0x77, frame);
    for (Cofs_location* location : filler) info().release_location(location);
    ASSERT_EQ(pool().count, 256);
    // Full pool: a pooled object released again must not be deleted, nor an
    // owned one.
    info().release_location(filler[10]);
    info().release_location(frame);
    EXPECT_EQ(pool().count, 256);
    // Goes through the object itself, so the check covers that it is still alive and unchanged,
    // not just that the pointer is kept.
    EXPECT_EQ(info().get_sym_frame_location(0x77)->get_register_inf()->get_register(), 6u);
}

// The reset drops the manager's frame locations, and the file info's pool takes them instead of a
// delete. The next creation returns the same pointer, which shows that the object really is the
// pooled one.
TEST_F(FileInfoLocations, ManagerGivesFrameLocationsBackOnReset) {
    Cofs_location* frame = info().create_register_location(6, 0, k_all_ones);
    info().set_sym_frame_location(0x77, frame);
    info().reset_contents(false);
    ASSERT_EQ(pool().count, 1);
    EXPECT_EQ(info().get_sym_frame_location(0x77), nullptr);
    EXPECT_EQ(info().create_address_location(1, 0, 1), frame);
    info().release_location(frame);
}

TEST_F(FileInfoLocations, ObjectIsHeldWhileAnySymbolHasItAsFrameLocation) {
    // One object as the frame location of two symbols: replacing it for one
    // leaves it held by the other, replacing it for both frees it.
    Cofs_location* shared = info().create_register_location(6, 0, k_all_ones);
    info().set_sym_frame_location(0x81, shared);
    info().set_sym_frame_location(0x82, shared);
    // If setting the same object again counted as another hold, the object would still seem in use
    // after both symbols had replaced it and would not get back to the pool.
    info().set_sym_frame_location(0x81, shared);  // the same again changes nothing
    Cofs_location* first = info().create_register_location(7, 0, k_all_ones);
    info().set_sym_frame_location(0x81, first);
    EXPECT_EQ(pool().count, 0) << "still the frame location of 0x82";
    // An explicit release must be refused too, as 0x82 still points at the object.
    info().release_location(shared);
    EXPECT_EQ(pool().count, 0);
    EXPECT_EQ(info().get_sym_frame_location(0x82), shared);

    // The pool is empty at this point, so this is a new object and not the shared one.
    Cofs_location* second = info().create_register_location(8, 0, k_all_ones);
    info().set_sym_frame_location(0x82, second);
    EXPECT_EQ(pool().count, 1) << "no symbol has it any more: back in the pool";
    EXPECT_EQ(info().get_sym_frame_location(0x81), first);
    EXPECT_EQ(info().get_sym_frame_location(0x82), second);
    info().release_location(first);
    // The 1 is the shared object pooled before; first belongs to 0x81 and is refused.
    EXPECT_EQ(pool().count, 1) << "a frame location in use is not pooled";
}

// Registers are added as 13, 2, 7 and listed as 2, 7, 13. The first argument of get_register is a
// position in that list, not a register number, so 3 is already past the end.
TEST_F(FileInfoLocations, RegistersListInNumberOrderAndLookUpWithoutInterning) {
    ofs::Cofs_string_pool* strings = info().get_string_pool();
    info().add_register(13, strings->intern("sp"));
    info().add_register(2, strings->intern("r2"));
    info().add_register(7, strings->intern("fp"));
    ASSERT_EQ(info().get_num_registers(), 3u);
    const std::uint64_t numbers[] = {2, 7, 13};
    const char* names[] = {"r2", "fp", "sp"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        ofs::Cofs_string name;
        std::uint64_t number = 0;
        ASSERT_TRUE(info().get_register(i, name, number)) << i;
        EXPECT_EQ(number, numbers[i]);
        EXPECT_STREQ(name.c_str(), names[i]);
    }
    ofs::Cofs_string name;
    std::uint64_t number = 0;
    EXPECT_FALSE(info().get_register(3, name, number));
    EXPECT_TRUE(info().get_register_name(7, name));
    EXPECT_STREQ(name.c_str(), "fp");
    EXPECT_FALSE(info().get_register_name(8, name));
    EXPECT_TRUE(info().get_register_number("sp", number));
    EXPECT_EQ(number, 13u);
    EXPECT_FALSE(info().get_register_number("never-seen", number));
    // The failed lookup must not have added the text to the pool, or asking for unknown names
    // would make it grow.
    EXPECT_TRUE(strings->find("never-seen").is_null());
    strings->intern("pc");
    // The name is in the string pool this time, so the lookup has to check the registers too and
    // not just whether the text is known.
    EXPECT_FALSE(info().get_register_number("pc", number)) << "pooled but no register";
}

// The first text given to a page stays, and an empty text counts as given, so "later" does not
// replace it. Null is stored as an empty string and negative page numbers work. A page without a
// text answers null, which keeps it apart from an empty one.
TEST_F(FileInfoLocations, PageStringsKeepTheFirstTextGiven) {
    using Get = const char* (ofs::Cofs_file_info::*)(int);
    using Set = void (ofs::Cofs_file_info::*)(int, const char*);
    // Pointers to the getter and setter of one table, so the same steps run against all three.
    struct Table {
        const char* title;
        Get get;
        Set set;
    };
    const Table tables[] = {
        {"strings 1", &ofs::Cofs_file_info::get_page_string1, &ofs::Cofs_file_info::set_page_string1},
        {"strings 2", &ofs::Cofs_file_info::get_page_string2, &ofs::Cofs_file_info::set_page_string2},
        {"strings 3", &ofs::Cofs_file_info::get_page_string3, &ofs::Cofs_file_info::set_page_string3}};
    ofs::Cofs_file_info& f = info();
    for (const Table& t : tables) {
        (f.*t.set)(3, "RAM");
        (f.*t.set)(3, "ROM");
        EXPECT_STREQ((f.*t.get)(3), "RAM") << t.title;
        (f.*t.set)(5, "");
        EXPECT_STREQ((f.*t.get)(5), "") << t.title;
        (f.*t.set)(5, "later");
        EXPECT_STREQ((f.*t.get)(5), "") << t.title;
        (f.*t.set)(-2, nullptr);
        EXPECT_STREQ((f.*t.get)(-2), "") << t.title;
        EXPECT_EQ((f.*t.get)(6), nullptr) << t.title;
    }
    // The three tables are apart.
    f.set_page_string2(9, "two");
    // Only the second table was given page 9; a store shared between the tables would answer "two"
    // for the others as well.
    EXPECT_EQ(f.get_page_string1(9), nullptr);
    EXPECT_STREQ(f.get_page_string2(9), "two");
    EXPECT_EQ(f.get_page_string3(9), nullptr);
}

TEST_F(FileInfoLocations, PageValuesKeepTheFirstValueGiven) {
    EXPECT_EQ(info().get_page_value(4), 0xFFFFFFFFu);
    info().set_page_value(4, 12);
    info().set_page_value(4, 13);
    EXPECT_EQ(info().get_page_value(4), 12u);
    // Page -1 is accepted and 0 is a value like others: an unset page answers 0xFFFFFFFF instead.
    info().set_page_value(-1, 0);
    EXPECT_EQ(info().get_page_value(-1), 0u);
}

TEST_F(FileInfoLocations, DemanglingFollowsTheLoadSections) {
    struct Row {
        const char* title;
        const char* name;
        const char* expected;
        bool ok;
    };
    // Runs a name through both demangling calls, which must agree on the text.
    auto check = [&](const Row& r) {
        // Starts as the opposite of the expected result, so a call that does not write the flag
        // fails the check.
        bool ok = !r.ok;
        EXPECT_STREQ(info().demangle(r.name, true, &ok), r.expected) << r.title;
        EXPECT_EQ(ok, r.ok) << r.title;
        ofs::Cofs_string out;
        ofs::Cofs_string result = info().demangle_to_string(out, r.name, true, nullptr);
        EXPECT_EQ(result, out) << r.title;
        // After a failure the text in result is not looked at; "" then stands in for it, which is
        // what the failing rows expect.
        EXPECT_STREQ(r.ok ? result.c_str() : "", r.expected) << r.title;
    };
    ASSERT_NE(info().get_demangler(), nullptr);
    // Switched on by hand first, so that the call below has something to undo: setting the magic
    // works the mode out again from the LOAD sections, and there are none yet.
    info().get_demangler()->set_ia64_mode(true);
    info().set_target_magic(ofs::OFS_TARGET_161);  // no LOAD section yet: IA-64 mode off
    check({"native scheme before any LOAD section", "foo__Fv", "foo()", true});
    EXPECT_STRNE(info().demangle("_Z3foov", true, nullptr), "foo()") << "not the IA-64 scheme yet";
    add_load({"LOAD0", 0x10});
    check({"IA-64 scheme once a LOAD section exists", "_Z3foov", "foo()", true});
    check({"a plain name stays as it is", "main", "main", true});
    check({"no name", nullptr, "", false});
    // "_Z", "252", 252 letters and "v" make 2 + 3 + 252 + 1 = 258 characters. The name is well
    // formed, so its length is the reason for the refusal.
    const std::string long_name = "_Z" + std::to_string(252) + std::string(252, 'x') + "v";
    ASSERT_GE(long_name.size(), 256u);
    check({"256 characters or more are not demangled", long_name.c_str(), "", false});
    // Works the mode out again, this time with a LOAD section present, so the IA-64 scheme must
    // stay on.
    info().set_target_magic(ofs::OFS_TARGET_151);
    check({"magic set again keeps IA-64 while LOAD sections exist", "_Z3foov", "foo()", true});
}

// ---- frame blocks ------------------------------------------------------------

struct RefillLog {
    std::vector<std::uint64_t> addresses;
    // Must be set before the first refill, which adds its data through this pointer; SetUp does
    // so.
    ofs::Cofs_globals* globals = nullptr;
    // False makes the callback fail after it has logged the address.
    bool answer = true;
};

// Called back when frame data for an address is wanted. The answers derive from the address:
// 0x1010 gives the addresses 0x1011 and 0x1012, the pair 0x1010 to 0x1020 and a frame record that
// starts at 0x1010, so stale data from another address can be recognised.
bool refill(void* context, Debugger::Address address) {
    RefillLog& log = *static_cast<RefillLog*>(context);
    // The address is logged before the answer is checked, so failed attempts are counted too.
    log.addresses.push_back(address);
    if (!log.answer) return false;
    log.globals->add_func_address(0, address + 1);
    log.globals->add_func_address(0, address + 2);
    log.globals->add_func_address_pair(0, address, address + 0x10);
    // The empty braces zero the fields that are not set here.
    ofs::Cofs_frame_record record{};
    record.q0 = address;
    record.d3 = 33;
    log.globals->set_func_frame_block(record);
    return true;
}

class FrameBlocks : public FileInfoTest {
protected:
    // Order matters: the symbol is described first, then gets its function information, which is
    // where refilled data is kept. The callback receives the address of log, a fixture member that
    // lives as long as the test.
    void SetUp() override {
        log.globals = &globals();
        ofs::Cofs_location* location = info().create_address_location(0x1000, 0x1000, 0x1100);
        globals().add_symbol(0x42, ofs::Cofs_string(), ofs::Cofs_string(), 0, 1, ofs::OFS_SYMBOL_CLASS_FUNCTION, 0,
                             location, 0x1000, 0x1100, 0, false);
        globals().set_func_info(0, 0, false, false, 1, 2, 0, 0, 0, 0, 0);
        globals().set_file_info_pair(nullptr, &log, &refill);
    }
    RefillLog log;
};

// The first question about 0x1010 runs the callback, and those that follow for the same address
// use what it left. Asking about 0x1020 runs it again, since data for only one address is held at
// a time.
TEST_F(FrameBlocks, SameAddressRefillsOnceAndAnotherAddressAgain) {
    EXPECT_EQ(info().get_num_func_addresses_at(0x1010), 2u);
    EXPECT_EQ(info().get_func_address_at(0x1010, 1), 0x1012u);
    EXPECT_EQ(info().get_num_func_address_pairs_at(0x1010), 1u);
    std::uint64_t first = 0, second = 0;
    EXPECT_TRUE(info().get_func_address_pair_at(0x1010, 0, first, second));
    EXPECT_EQ(first, 0x1010u);
    EXPECT_EQ(second, 0x1020u);
    ofs::Cofs_frame_record record{};
    EXPECT_TRUE(info().get_frame_block_at(0x1010, record));
    EXPECT_EQ(record.q0, 0x1010u);
    EXPECT_EQ(record.d3, 33u);
    EXPECT_EQ(log.addresses, std::vector<std::uint64_t>({0x1010}));
    EXPECT_EQ(info().get_func_address_at(0x1020, 0), 0x1021u);
    EXPECT_EQ(info().get_num_func_addresses_at(0x1020), 2u) << "a refill replaces, never appends";
    EXPECT_EQ(log.addresses, std::vector<std::uint64_t>({0x1010, 0x1020}));
    // Index 2 is past the two addresses and answers 0; the pair query past its end returns false.
    EXPECT_EQ(info().get_func_address_at(0x1020, 2), 0u);
    EXPECT_FALSE(info().get_func_address_pair_at(0x1020, 1, first, second));
}

// Three questions with a failing callback log three attempts, so a failure is not remembered as
// the answer for that address. Once the callback succeeds, the same address gets its data.
TEST_F(FrameBlocks, FailedRefillAnswersNothingAndIsRetried) {
    log.answer = false;
    ofs::Cofs_frame_record record{};
    record.q1 = 5;
    EXPECT_FALSE(info().get_frame_block_at(0x1010, record));
    // The record was given a 5 beforehand, so this shows that a failed query leaves the caller's
    // record untouched.
    EXPECT_EQ(record.q1, 5u);
    EXPECT_EQ(info().get_num_func_addresses_at(0x1010), 0u);
    EXPECT_EQ(info().get_num_func_address_pairs_at(0x1010), 0u);
    EXPECT_EQ(log.addresses.size(), 3u);
    log.answer = true;
    EXPECT_EQ(info().get_num_func_addresses_at(0x1010), 2u);
}

TEST_F(FrameBlocks, FileWithoutCallbackHasNoFrameBlocks) {
    // Replaces the callback that SetUp registered with none.
    globals().set_file_info_pair(nullptr, nullptr, nullptr);
    ofs::Cofs_frame_record record{};
    EXPECT_FALSE(info().get_frame_block_at(0x1010, record));
    EXPECT_EQ(info().get_num_func_addresses_at(0x1010), 0u);
}

// An object without set_func_info falls back on one shared default. Refilling that would make the
// addresses of one symbol appear under others that have no function information of their own.
TEST_F(FrameBlocks, SymbolWithoutFunctionInformationLeavesTheDefaultAlone) {
    globals().add_symbol(0x43, ofs::Cofs_string(), ofs::Cofs_string(), 0, 1, ofs::OFS_SYMBOL_CLASS_OBJECT, 0,
                         info().create_address_location(0x2000, 0, k_all_ones), 0, k_all_ones, 0, false);
    EXPECT_EQ(info().get_num_func_addresses_at(0x2000), 0u);
    EXPECT_TRUE(log.addresses.empty()) << "the default function information is never refilled";
    const ofs::Cofs_symbol_func_info* fallback = ofs::Cofs_symbol_func_info::get_default();
    EXPECT_TRUE(fallback->address_list.empty());
    // The cached address is still all ones, so the query did not mark the shared default as filled
    // for 0x2000.
    EXPECT_EQ(fallback->cached_address, k_all_ones);
}

}  // namespace
