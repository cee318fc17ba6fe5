#include "symdb/composite_location.h"
#include "symdb/location.h"

#include "fileio/string_pool.h"
#include "support/vtable_slot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ofs::Cofs_location;
using ofs::Cofs_priv_location;

// ---- the kinds and their views ----------------------------------------------

Cofs_priv_location* make_location(Cofs_location::Type type) {
    switch (type) {
    case Cofs_location::LOC_COMPOSITE:
        return new Cofs_priv_location(0x10, 0x20, static_cast<ofs::Cofs_location_composite_inf*>(nullptr));
    case Cofs_location::LOC_CONST: return new Cofs_priv_location(0x10, 0x20, std::uint64_t{42});
    default: return new Cofs_priv_location(0x10, 0x20, type, 7, 9, 1);
    }
}

// Which typed views a location of one kind answers, in the order: address,
// register, offset, indirect, const, composite factory, CFA-based, frame-based.
struct ViewRow {
    Cofs_location::Type type;
    // The position in this array is the only link to a view, so it must keep the order in which
    // views_of builds its result.
    bool views[8];
};

// Address and offset locations answer two views, since both can carry indirections, and the other
// kinds answer exactly one.
const ViewRow view_rows[] = {
    {Cofs_location::LOC_ADDRESS, {true, false, false, true, false, false, false, false}},
    {Cofs_location::LOC_REGISTER, {false, true, false, false, false, false, false, false}},
    {Cofs_location::LOC_OFFSET, {false, false, true, true, false, false, false, false}},
    {Cofs_location::LOC_COMPOSITE, {false, false, false, false, false, true, false, false}},
    {Cofs_location::LOC_CONST, {false, false, false, false, true, false, false, false}},
    {Cofs_location::LOC_CFA_BASED, {false, false, false, false, false, false, true, false}},
    {Cofs_location::LOC_FRAME_BASED, {false, false, false, false, false, false, false, true}},
};

// The const reference makes the calls pick the const overloads. The non-const ones are separate
// functions and are checked separately by the test below.
std::vector<bool> views_of(const Cofs_location& location) {
    return {location.get_address_inf() != nullptr,   location.get_register_inf() != nullptr,
            location.get_offset_inf() != nullptr,    location.get_indirect_inf() != nullptr,
            location.get_const_inf() != nullptr,     location.get_composite_inf_factory() != nullptr,
            location.get_CFA_based_inf() != nullptr, location.get_frame_based_inf() != nullptr};
}

TEST(LocationTest, EachKindAnswersOnlyItsOwnViews) {
    for (const ViewRow& row : view_rows) {
        std::unique_ptr<Cofs_priv_location> location(make_location(row.type));
        const std::vector<bool> expected(row.views, row.views + 8);
        EXPECT_EQ(views_of(*location), expected) << "const views, kind " << row.type;
        Cofs_location& mutable_location = *location;
        const std::vector<bool> mutable_views = {
            mutable_location.get_address_inf() != nullptr,   mutable_location.get_register_inf() != nullptr,
            mutable_location.get_offset_inf() != nullptr,    mutable_location.get_indirect_inf() != nullptr,
            mutable_location.get_const_inf() != nullptr,     location->get_composite_inf_factory() != nullptr,
            mutable_location.get_CFA_based_inf() != nullptr, mutable_location.get_frame_based_inf() != nullptr};
        EXPECT_EQ(mutable_views, expected) << "non-const views, kind " << row.type;
    }
}

TEST(LocationTest, ViewsReadTheValuesOfTheirKind) {
    Cofs_priv_location address(0, 0x100, Cofs_location::LOC_ADDRESS, 0x4000, 0, 2);
    EXPECT_EQ(address.get_address_inf()->get_address(), 0x4000u);
    EXPECT_EQ(address.get_indirect_inf()->get_num_indirections(), 2u);
    // Both views must work on the same stored values. The address becomes 0x4000 + 0x10 = 0x4010,
    // and the indirection added through the other view is read back through the address view as 2
    // + 1 = 3.
    address.get_address_inf()->adjust_address(0x10);
    address.get_indirect_inf()->add_indirection();
    EXPECT_EQ(address.get_address_inf()->get_address(), 0x4010u);
    EXPECT_EQ(address.get_address_inf()->get_num_indirections(), 3u);

    // Offsets are held unsigned, so a negative one is kept as its two's complement pattern. Here
    // -8 goes in as 0xfffffffffffffff8 and must come back unchanged.
    Cofs_priv_location offset(0, 0x100, Cofs_location::LOC_OFFSET, 13, static_cast<std::uint64_t>(-8), 0);
    // The register number of an offset location is reached through its own view.
    EXPECT_EQ(offset.get_offset_inf()->get_register(), 13u);
    EXPECT_EQ(offset.get_offset_inf()->get_offset(), static_cast<std::uint64_t>(-8));
    EXPECT_EQ(offset.get_register_inf(), nullptr);

    Cofs_priv_location cfa(0, 0x100, Cofs_location::LOC_CFA_BASED, 0, 24, 0);
    EXPECT_EQ(cfa.get_CFA_based_inf()->get_offset(), 24u);
    Cofs_priv_location frame(0, 0x100, Cofs_location::LOC_FRAME_BASED, 0, 32, 0);
    EXPECT_EQ(frame.get_frame_based_inf()->get_offset(), 32u);
}

// The list covers numbers, a constant value, an interned string and a byte buffer, because each
// form of constant is copied in its own way. Composite locations share instead of copy and have
// their own test further down.
TEST(LocationTest, CloneCopiesEverythingButThePcRange) {
    // The pool is declared before the locations and so is destroyed after them, which keeps it
    // alive for as long as a location holds its string.
    ofs::Cofs_string_pool_impl pool;
    const unsigned char bytes[] = {1, 2, 3};
    std::vector<std::unique_ptr<Cofs_priv_location>> originals;
    originals.emplace_back(new Cofs_priv_location(0x10, 0x20, Cofs_location::LOC_ADDRESS, 0x4000, 0, 1));
    originals.emplace_back(new Cofs_priv_location(0x10, 0x20, Cofs_location::LOC_OFFSET, 5, 16, 2));
    originals.emplace_back(new Cofs_priv_location(0x10, 0x20, Cofs_location::LOC_CFA_BASED, 0, 8, 0));
    originals.emplace_back(new Cofs_priv_location(0x10, 0x20, std::uint64_t{99}));
    originals.emplace_back(new Cofs_priv_location(0x10, 0x20, pool.intern("x")));
    originals.emplace_back(new Cofs_priv_location(0x10, 0x20, sizeof bytes, bytes));

    for (const auto& original : originals) {
        std::unique_ptr<Cofs_location> copy(original->clone(0x30, 0x40));
        ASSERT_NE(copy, nullptr) << "kind " << original->get_type();
        // The cast to a reference throws when the clone has another dynamic type, which fails the
        // test instead of comparing unrelated data.
        const auto& c = dynamic_cast<const Cofs_priv_location&>(*copy);
        EXPECT_EQ(c.get_type(), original->get_type());
        EXPECT_EQ(c.get_loc_low_pc(), 0x30u);
        EXPECT_EQ(c.get_loc_high_pc(), 0x40u);
        EXPECT_EQ(original->get_loc_low_pc(), 0x10u) << "the original keeps its range";
        EXPECT_EQ(original->get_loc_high_pc(), 0x20u);
        EXPECT_EQ(c.get_address(), original->get_address());
        EXPECT_EQ(c.get_offset(), original->get_offset());
        EXPECT_EQ(c.get_num_indirections(), original->get_num_indirections());
        const auto& oc = original->get_constant();
        const auto& cc = c.get_constant();
        // These assertions leave the test when original and copy hold different forms. The
        // branches below test only the original and then dereference the same form in the copy.
        ASSERT_EQ(cc.value != nullptr, oc.value != nullptr);
        ASSERT_EQ(cc.string != nullptr, oc.string != nullptr);
        ASSERT_EQ(cc.buffer != nullptr, oc.buffer != nullptr);
        if (oc.value) {
            EXPECT_EQ(cc.value->get_value(), 99u);
            EXPECT_NE(cc.value.get(), oc.value.get()) << "a constant is copied, not shared";
        }
        // Strings are compared by content only. Unlike the value and the buffer, no separate
        // object is demanded for the copy.
        if (oc.string) {
            EXPECT_EQ(cc.string->get_string(), oc.string->get_string());
        }
        if (oc.buffer) {
            ASSERT_EQ(cc.buffer->get_size(), 3u);
            EXPECT_EQ(std::memcmp(cc.buffer->get_data(), bytes, 3), 0);
            // The copy needs bytes at an address of its own, otherwise its data would depend on
            // the lifetime of the original.
            EXPECT_NE(cc.buffer->get_data(), oc.buffer->get_data());
        }
    }
}

// All constants share one kind, so a non-null constant view does not tell which form is present. A
// reader has to test the three inner views for null.
TEST(LocationTest, ConstantAnswersOnlyTheFormItHolds) {
    ofs::Cofs_string_pool_impl pool;
    Cofs_priv_location text(0, 1, pool.intern("hello"));
    const ofs::Cofs_location_const_inf* view = text.get_const_inf();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->get_buffer_inf(), nullptr);
    EXPECT_EQ(view->get_value_inf(), nullptr);
    ASSERT_NE(view->get_string_inf(), nullptr);
    EXPECT_STREQ(view->get_string_inf()->get_string().c_str(), "hello");
}

TEST(LocationTest, SettingTheBufferTwiceKeepsTheSecond) {
    const unsigned char first[] = {1, 2, 3, 4};
    const unsigned char second[] = {9, 8};
    Cofs_priv_location location(0, 1, sizeof first, first);
    // The second buffer is shorter on purpose. Size and bytes must both be replaced, so the size
    // falls from 4 to 2 and nothing of the first buffer shows through.
    location.get_constant().set_buffer(sizeof second, second);
    const auto* buffer = location.get_const_inf()->get_buffer_inf();
    ASSERT_EQ(buffer->get_size(), 2u);
    EXPECT_EQ(buffer->get_data()[0], 9);
    EXPECT_EQ(buffer->get_data()[1], 8);
}

TEST(LocationTest, BufferWithoutBytesIsEmpty) {
    // A null data pointer overrides the stated size of 2^40 bytes. Keeping that size would send a
    // reader through memory that does not exist, and allocating it would ask for a tebibyte.
    Cofs_priv_location location(0, 1, std::uint64_t{1} << 40, nullptr);
    EXPECT_EQ(location.get_const_inf()->get_buffer_inf()->get_size(), 0u);
}

TEST(LocationTest, RecycledLocationStartsEmpty) {
    const unsigned char bytes[] = {1};
    Cofs_priv_location location(0, 1, sizeof bytes, bytes);
    // The location now holds a value besides its buffer, so the reset has to clear more than one
    // form of constant.
    location.get_constant().set_value(5);
    location.set_values(3, 4, 5);
    // Resetting must leave no trace of the former use, since the same object is filled again for
    // another location.
    location.reset_for_reuse();
    EXPECT_EQ(location.get_constant().buffer, nullptr);
    EXPECT_EQ(location.get_constant().string, nullptr);
    EXPECT_EQ(location.get_constant().value, nullptr);
    EXPECT_EQ(location.get_address(), 0u);
    EXPECT_EQ(location.get_offset(), 0u);
    EXPECT_EQ(location.get_num_indirections(), 0u);

    // After a reset the kind and the numbers are set again. The indirect view must then read the
    // new count 2, and the constant view must be gone with the old kind.
    location.set_kind(Cofs_location::LOC_OFFSET);
    location.set_values(6, 16, 2);
    EXPECT_EQ(location.get_indirect_inf()->get_num_indirections(), 2u);
    EXPECT_EQ(location.get_const_inf(), nullptr);
}

// ---- composite locations -----------------------------------------------------

// What the tests observe of the plug-in's composite objects and their clones.
struct CompositeProbe {
    // Counts the original composite and its clones alike, because a clone copies the probe
    // pointer. A location with three readers therefore adds 4 when it dies.
    int destroyed = 0;
    int clones_made = 0;
    int evaluations = 0;
    // The two switches make the next clone call fail in the two ways a plug-in can fail, by
    // returning null or by throwing.
    bool clone_gives_null = false;
    bool clone_throws = false;
};

class RecordingListener : public Brenvik::TargetAccessor::Listener {
public:
    void on_value(std::uint64_t value, bool) override { values.push_back(value); }
    // The text is copied into a string, so the record stays readable whatever happens to the
    // message pointer after the call.
    void report_error(const char* message) override { errors.push_back(message); }
    std::vector<std::uint64_t> values;
    std::vector<std::string> errors;
};

// Accepts a read without answering it. The test delivers the answer later through last_listener,
// which allows the location to be destroyed in between.
class RecordingAccessor : public Brenvik::TargetAccessor {
public:
    bool read_memory(Debugger::Address address, std::uint64_t, Listener* listener) override {
        ++calls;
        last_address = address;
        last_listener = listener;
        return true;
    }
    bool read_register(std::uint64_t, Listener* listener) override {
        ++calls;
        last_listener = listener;
        return true;
    }
    int calls = 0;
    std::uint64_t last_address = 0;
    Listener* last_listener = nullptr;
};

class FakeComposite : public ofs::Cofs_location_composite_inf {
public:
    FakeComposite(CompositeProbe* probe, std::vector<std::uint32_t> sizes) : probe(probe), pieces(sizes.size()) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            std::memset(&pieces[i], 0xAB, sizeof pieces[i]);
            pieces[i].size = sizes[i];
        }
    }
    ~FakeComposite() override { ++probe->destroyed; }

    Cofs_location_composite_inf* clone() const override {
        if (probe->clone_throws) throw std::runtime_error("plug-in failure");
        if (probe->clone_gives_null) return nullptr;
        ++probe->clones_made;
        auto* copy = new FakeComposite(*this);
        copy->valid = true;
        return copy;
    }
    // Reads 8 bytes at 0x1000 and forwards the answer to the caller's listener
    // through its own listener, as a plug-in would.
    void evaluate(Brenvik::TargetAccessor* accessor, Brenvik::TargetAccessor::Listener* listener) override {
        ++probe->evaluations;
        own_listener.outer = listener;
        accessor->read_memory(0x1000, 8, &own_listener);
    }
    std::uint64_t get_num_pieces() const override { return pieces.size(); }
    const ofs::Cofs_location_piece* get_piece(std::uint64_t i) const override {
        return i < pieces.size() ? &pieces[i] : nullptr;
    }
    std::uint64_t get_total_piece_size() const override { return 12345; }
    void cancel() override { ++cancels; }
    bool is_valid() const override { return valid; }

    struct ForwardingListener : Brenvik::TargetAccessor::Listener {
        void on_value(std::uint64_t value, bool flag) override {
            ++received;
            if (outer) outer->on_value(value, flag);
        }
        void report_error(const char* message) override {
            ++received;
            if (outer) outer->report_error(message);
        }
        Brenvik::TargetAccessor::Listener* outer = nullptr;
        int received = 0;
    };

    CompositeProbe* probe;
    std::vector<ofs::Cofs_location_piece> pieces;
    bool valid = true;
    int cancels = 0;
    // Lives inside the clone, so its address becomes invalid when the clone is destroyed. A host
    // that kept this address for a late answer would call into freed memory.
    ForwardingListener own_listener;
};

class CompositeLocationTest : public ::testing::Test {
protected:
    // The location takes ownership of the new composite, so the tests never delete it themselves.
    std::unique_ptr<Cofs_priv_location> make(std::vector<std::uint32_t> sizes = {4, 8}) {
        return std::unique_ptr<Cofs_priv_location>(
            new Cofs_priv_location(0x100, 0x200, new FakeComposite(&probe, std::move(sizes))));
    }
    // The caller owns the returned proxy, while the clone behind it belongs to the location. A
    // failed creation comes back as an empty pointer.
    static std::unique_ptr<ofs::Cofs_location_composite_inf> open(const Cofs_priv_location& location) {
        return std::unique_ptr<ofs::Cofs_location_composite_inf>(
            location.get_composite_inf_factory()->create_composite_inf());
    }
    // A fixture member outlives the local variables of the test body, so destructors that run at
    // the end of a test can still count here.
    CompositeProbe probe;
};

TEST_F(CompositeLocationTest, MissingCompositeOrFailedCloneGivesNull) {
    Cofs_priv_location empty(0, 1, static_cast<ofs::Cofs_location_composite_inf*>(nullptr));
    EXPECT_EQ(empty.create_composite_inf(), nullptr);

    // From here the composite exists but cannot be cloned. Both failures must end as null, with no
    // exception reaching the reader and no entry left in the clone list.
    auto location = make();
    probe.clone_gives_null = true;
    EXPECT_EQ(open(*location), nullptr);
    probe.clone_gives_null = false;
    probe.clone_throws = true;
    EXPECT_EQ(open(*location), nullptr);
    EXPECT_EQ(location->get_num_composite_clones(), 0u);
}

TEST_F(CompositeLocationTest, LocationKeepsOneCloneForEachReader) {
    auto location = make();
    auto a = open(*location);
    auto b = open(*location);
    auto c = open(*location);
    EXPECT_EQ(location->get_num_composite_clones(), 3u);
    EXPECT_EQ(probe.clones_made, 3);
    EXPECT_EQ(probe.destroyed, 0) << "proxies hold no strong reference, the location does";
    // The location goes first so that three proxies outlive their clones. Their later destruction
    // must neither touch nor count anything, which is why the total stays at 4.
    location.reset();
    EXPECT_EQ(probe.destroyed, 4) << "the composite and three clones, each once";
    a.reset();
    b.reset();
    c.reset();
    EXPECT_EQ(probe.destroyed, 4) << "deleting a proxy never deletes a clone";
}

TEST_F(CompositeLocationTest, InvalidClonesArePrunedByTheNextReader) {
    // A composite whose clones can be switched off from the test.
    struct Switchable : FakeComposite {
        // The composite held by the location keeps a null flag and counts as valid. Only its
        // clones get a flag that the test can turn off.
        Switchable(CompositeProbe* p, std::vector<bool*>* flags) : FakeComposite(p, {4}), flags(flags) {}
        // Overridden again because the inherited version would create a plain FakeComposite, which
        // has no flag.
        Cofs_location_composite_inf* clone() const override {
            auto* copy = new Switchable(probe, flags);
            // The clone owns its flag and deletes it in its destructor, while the vector keeps a
            // bare pointer for the test. An entry may be used only while its clone lives, so
            // pruned entries must not be read again.
            flags->push_back(new bool(true));
            copy->flag = flags->back();
            ++probe->clones_made;
            return copy;
        }
        bool is_valid() const override { return flag ? *flag : true; }
        ~Switchable() override { delete flag; }
        std::vector<bool*>* flags;
        bool* flag = nullptr;
    };
    std::vector<bool*> flags;
    Cofs_priv_location location(0, 1, new Switchable(&probe, &flags));
    // Clones are made in the order of these calls, so flags[0], flags[1] and flags[2] belong to a,
    // b and c.
    auto a = open(location);
    auto b = open(location);
    auto c = open(location);
    ASSERT_EQ(location.get_num_composite_clones(), 3u);
    *flags[0] = false;
    *flags[2] = false;
    // Restarts the count so that it shows only what the next open destroys.
    probe.destroyed = 0;
    // Opening a reader is what triggers the pruning. Of three clones two are dropped and one is
    // added, which leaves 3 - 2 + 1 = 2.
    auto d = open(location);
    EXPECT_EQ(location.get_num_composite_clones(), 2u) << "the second and the new clone remain";
    EXPECT_EQ(probe.destroyed, 2) << "the pruned clones are destroyed";
    // The proxies of pruned clones stay usable objects and report themselves invalid, just as they
    // do after the location is gone.
    EXPECT_FALSE(a->is_valid());
    EXPECT_TRUE(b->is_valid());
    EXPECT_FALSE(c->is_valid());
    EXPECT_TRUE(d->is_valid());
}

TEST_F(CompositeLocationTest, DestroyedLocationTurnsProxiesIntoUnloadedAnswers) {
    auto location = make({4, 8});
    auto proxy = open(*location);
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(proxy->is_valid());
    EXPECT_EQ(proxy->get_num_pieces(), 2u);

    location.reset();
    EXPECT_EQ(probe.destroyed, 2) << "the composite and its clone die with the location";

    RecordingAccessor accessor;
    RecordingListener listener;
    // The clone is gone, so the proxy must report to the given listener itself and must not start
    // a read on the accessor.
    proxy->evaluate(&accessor, &listener);
    EXPECT_EQ(accessor.calls, 0);
    ASSERT_EQ(listener.errors.size(), 1u);
    EXPECT_EQ(listener.errors[0], "Symbols have been unloaded.");

    EXPECT_FALSE(proxy->is_valid());
    EXPECT_EQ(proxy->get_num_pieces(), 0u);
    EXPECT_EQ(proxy->get_total_piece_size(), 0u);
    // A dead proxy returns a record and not null, whatever the index, so a caller may read the
    // fields without a check.
    const ofs::Cofs_location_piece* p0 = proxy->get_piece(0);
    const ofs::Cofs_location_piece* p7 = proxy->get_piece(7);
    EXPECT_EQ(p0, p7) << "one shared empty record";
    const ofs::Cofs_location_piece zero = {};
    // The record is compared as raw bytes, so a nonzero value in any field fails the test.
    EXPECT_EQ(std::memcmp(p0, &zero, sizeof zero), 0);
    proxy->cancel();  // must not reach the destroyed clone

    // Cloning a dead proxy gives another dead proxy, which reports the same error to its own
    // listener.
    std::unique_ptr<ofs::Cofs_location_composite_inf> copy(proxy->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->is_valid());
    RecordingListener copy_listener;
    copy->evaluate(&accessor, &copy_listener);
    EXPECT_EQ(copy_listener.errors.size(), 1u);
    EXPECT_EQ(accessor.calls, 0);
}

TEST_F(CompositeLocationTest, AccessorAnswersReachTheCloneWhileAlive) {
    auto location = make();
    auto proxy = open(*location);
    RecordingAccessor accessor;
    RecordingListener listener;
    proxy->evaluate(&accessor, &listener);
    ASSERT_EQ(accessor.calls, 1);
    EXPECT_EQ(accessor.last_address, 0x1000u);
    // The host answers the proxy, not the clone's listener.
    auto* proxy_listener = dynamic_cast<Brenvik::TargetAccessor::Listener*>(proxy.get());
    ASSERT_EQ(accessor.last_listener, proxy_listener);

    // The value passes from the proxy to the clone's listener and from there to the listener given
    // to evaluate. It must arrive once and without an error.
    accessor.last_listener->on_value(77, true);
    ASSERT_EQ(listener.values.size(), 1u);
    EXPECT_EQ(listener.values[0], 77u);
    EXPECT_TRUE(listener.errors.empty());
}

TEST_F(CompositeLocationTest, LateAnswerAfterUnloadGoesToTheEvaluateListener) {
    auto location = make();
    auto proxy = open(*location);
    RecordingAccessor accessor;
    RecordingListener listener;
    proxy->evaluate(&accessor, &listener);
    // This pointer leads to the proxy, which stays in scope to the end of the test, so calling it
    // after the location is destroyed is valid.
    Brenvik::TargetAccessor::Listener* answer_to = accessor.last_listener;
    ASSERT_NE(answer_to, nullptr);

    location.reset();  // the clone and its listener are gone
    // Even a successful answer turns into the unload error, because the clone that would interpret
    // the value is gone. Each late answer is reported, so two answers give two errors.
    answer_to->on_value(5, false);
    answer_to->report_error("read failed");
    EXPECT_TRUE(listener.values.empty());
    ASSERT_EQ(listener.errors.size(), 2u);
    EXPECT_EQ(listener.errors[0], "Symbols have been unloaded.");
    EXPECT_EQ(listener.errors[1], "Symbols have been unloaded.");
}

TEST_F(CompositeLocationTest, TotalPieceSizeIsSummedFromThePieces) {
    auto location = make({3, 5, 0x10000});
    auto proxy = open(*location);
    // The sum is 3 + 5 + 65536 = 65544 and not the 12345 that the fake reports. The last size does
    // not fit in 16 bits, so a sum kept in a narrower type would show.
    EXPECT_EQ(proxy->get_total_piece_size(), 3u + 5u + 0x10000u);
    EXPECT_EQ(proxy->get_piece(1)->size, 5u);
}

TEST_F(CompositeLocationTest, CloneOfLiveProxyAddsAClone) {
    auto location = make();
    auto proxy = open(*location);
    ASSERT_EQ(location->get_num_composite_clones(), 1u);
    // The clone of a live proxy is backed by a new clone that the location also keeps, so the
    // count grows from 1 to 2 as if the location had been opened again.
    std::unique_ptr<ofs::Cofs_location_composite_inf> copy(proxy->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(location->get_num_composite_clones(), 2u);
    EXPECT_TRUE(copy->is_valid());
}

TEST_F(CompositeLocationTest, CopiedLocationSharesTheCompositeButNotItsClones) {
    auto location = make();
    auto proxy = open(*location);
    // The copy holds the same composite object and starts with an empty clone list, since clones
    // belong to the location through which they were opened.
    std::unique_ptr<Cofs_location> copy(location->clone(0, 1));
    auto& copied = dynamic_cast<Cofs_priv_location&>(*copy);
    EXPECT_EQ(copied.get_num_composite_clones(), 0u);
    location.reset();
    EXPECT_EQ(probe.destroyed, 1) << "only the clone goes; the copy still holds the composite";
    EXPECT_FALSE(proxy->is_valid());
    auto second = open(copied);
    EXPECT_TRUE(second->is_valid());
    copy.reset();
    // The total is the first clone, the clone opened through the copy and the composite itself,
    // which goes with its last holder.
    EXPECT_EQ(probe.destroyed, 3);
}

TEST_F(CompositeLocationTest, RecyclingDropsCompositeAndClones) {
    auto location = make();
    auto proxy = open(*location);
    // For the readers recycling equals destruction, and the composite and its clone make 2. The
    // location itself lives on and answers like one that never had a composite.
    location->reset_for_reuse();
    EXPECT_EQ(probe.destroyed, 2);
    EXPECT_FALSE(proxy->is_valid());
    EXPECT_EQ(location->create_composite_inf(), nullptr);
}

// ---- binary contract ---------------------------------------------------------

// Plug-ins and the host call these interfaces by slot; a reordering breaks them.
// A virtual base without data is the primary base of its first user, so the
// address view starts with the two indirection slots and the offset view
// with the register slot.
TEST(LocationTest, InterfaceOperationsKeepTheirSlots) {
    using ofs_test::vtable_slot;
    using C = ofs::Cofs_location_const_inf;
    struct Row {
        const char* name;
        std::ptrdiff_t slot;
        std::ptrdiff_t expected;
    };
    const Row rows[] = {
        {"indirect add_indirection", vtable_slot(&ofs::Cofs_location_indirect_inf::add_indirection), 0},
        {"indirect get_num_indirections", vtable_slot(&ofs::Cofs_location_indirect_inf::get_num_indirections), 1},
        {"address get_address", vtable_slot(&ofs::Cofs_location_address_inf::get_address), 2},
        {"address set_address", vtable_slot(&ofs::Cofs_location_address_inf::set_address), 3},
        {"address adjust_address", vtable_slot(&ofs::Cofs_location_address_inf::adjust_address), 4},
        {"register get_register", vtable_slot(&ofs::Cofs_location_register_inf::get_register), 0},
        {"offset get_offset", vtable_slot(&ofs::Cofs_location_offset_inf::get_offset), 1},
        {"const get_buffer_inf", vtable_slot(static_cast<C::Buffer_inf* (C::*)()>(&C::get_buffer_inf)), 0},
        {"const get_buffer_inf const",
         vtable_slot(static_cast<const C::Buffer_inf* (C::*)() const>(&C::get_buffer_inf)), 1},
        {"const get_string_inf", vtable_slot(static_cast<C::String_inf* (C::*)()>(&C::get_string_inf)), 2},
        {"const get_string_inf const",
         vtable_slot(static_cast<const C::String_inf* (C::*)() const>(&C::get_string_inf)), 3},
        {"const get_value_inf", vtable_slot(static_cast<C::Value_inf* (C::*)()>(&C::get_value_inf)), 4},
        {"const get_value_inf const", vtable_slot(static_cast<const C::Value_inf* (C::*)() const>(&C::get_value_inf)),
         5},
        {"buffer get_size", vtable_slot(&C::Buffer_inf::get_size), 0},
        {"buffer get_data", vtable_slot(&C::Buffer_inf::get_data), 1},
        {"string get_string", vtable_slot(&C::String_inf::get_string), 0},
        {"value get_value", vtable_slot(&C::Value_inf::get_value), 0},
        {"factory create_composite_inf", vtable_slot(&ofs::Cofs_location_composite_inf_factory::create_composite_inf),
         2},
        {"composite clone", vtable_slot(&ofs::Cofs_location_composite_inf::clone), 2},
        {"composite evaluate", vtable_slot(&ofs::Cofs_location_composite_inf::evaluate), 3},
        {"composite get_num_pieces", vtable_slot(&ofs::Cofs_location_composite_inf::get_num_pieces), 4},
        {"composite get_piece", vtable_slot(&ofs::Cofs_location_composite_inf::get_piece), 5},
        {"composite get_total_piece_size", vtable_slot(&ofs::Cofs_location_composite_inf::get_total_piece_size), 6},
        {"composite cancel", vtable_slot(&ofs::Cofs_location_composite_inf::cancel), 7},
        {"composite is_valid", vtable_slot(&ofs::Cofs_location_composite_inf::is_valid), 8},
        {"CFA get_offset", vtable_slot(&ofs::Cofs_location_CFA_based_inf::get_offset), 0},
        {"frame get_offset", vtable_slot(&ofs::Cofs_location_frame_based_inf::get_offset), 0},
        {"accessor read_memory", vtable_slot(&Brenvik::TargetAccessor::read_memory), 0},
        {"accessor read_register", vtable_slot(&Brenvik::TargetAccessor::read_register), 1},
        {"listener on_value", vtable_slot(&Brenvik::TargetAccessor::Listener::on_value), 0},
        {"listener report_error", vtable_slot(&Brenvik::TargetAccessor::Listener::report_error), 1},
    };
    for (const Row& row : rows) EXPECT_EQ(row.slot, row.expected) << row.name;
}

}  // namespace
