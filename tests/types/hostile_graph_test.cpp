// Type graphs that a reader plug-in may describe and no program has: types
// that refer to themselves through a pointer to member, graphs that make an
// exponential amount of work from a few types, chains longer than the cache,
// ids answered with another type's record, member lists without end. Each
// operation ends soon, on a thread with a small stack too, with the neutral
// or truncated answer; the legitimate large shapes keep their real answers.
#include "support/capture_logger.h"
#include "type_test_support.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace {

using ofs_test::PackageMaker;

const char* const k_recursion = "Internal error: type_print_parts went into infinite recursion.";

// Runs f on a thread of its own with a 256 KiB stack, as a debugger's
// worker threads may have.
void on_small_stack(const std::function<void()>& f) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&f)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A reader that builds chain[i] as a typedef (or a one-element array) of
// chain[i + 1] for ids from first on, the last one naming int.
void typedef_chain(PackageMaker& maker, std::uint64_t first, std::uint64_t length) {
    auto previous = maker.reader.any;
    maker.reader.any = [first, length, previous](ofs::TYPE_PKG& p, std::uint64_t id) {
        if (id < first || id >= first + length) return previous ? previous(p, id) : false;
        p.mk_typedef(id, id + 1 == first + length ? 7 : id + 1, ofs::Cofs_string(), 0);
        return true;
    };
}

TEST(HostileTypes, NestedArraysHaveTheirRealSizeAndAlignmentHoweverDeep) {
    struct Row {
        const char* what;
        std::uint64_t length;
        bool through_typedefs;  // each element a typedef of the next array
        bool cycle;             // the last array's element is the first
        std::uint32_t size, alignment;
    };
    const Row rows[] = {
        {"1 100 arrays of one element", 1100, false, false, 32, 32},
        {"5 000 arrays, each of a typedef of the next", 5000, true, false, 32, 0},
        {"1 100 arrays in a cycle", 1100, false, true, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::uint64_t first = 0x10000, typedefs = 0x80000;
        PackageMaker maker;
        maker.reader.any = [&row, first, typedefs](ofs::TYPE_PKG& p, std::uint64_t id) {
            if (id >= typedefs) {
                p.mk_typedef(id, id - typedefs + first + 1, ofs::Cofs_string(), 0);
                return true;
            }
            const std::uint64_t i = id - first;
            if (id < first || i >= row.length) return false;
            std::uint64_t element = i + 1 < row.length ? id + 1 : row.cycle ? first : 7;
            if (row.through_typedefs && i + 1 < row.length) element = typedefs + i;
            p.mk_array(id, 1, element, 0xFFFFFFFF, 0xFFFFFFFF);
            return true;
        };
        auto package = maker.make(ofs::OFS_TARGET_151);
        on_small_stack([&] {
            EXPECT_EQ(package->type_size(first), row.size);
            EXPECT_EQ(package->type_alignment(first), row.alignment);
        });
        // Worked out once: the answers are kept in the arrays' records.
        const std::size_t loads = maker.reader.loads.size();
        EXPECT_EQ(package->type_size(first), row.size);
        EXPECT_EQ(package->type_alignment(first), row.alignment);
        if (!row.cycle) {
            EXPECT_EQ(maker.reader.loads.size(), loads);
            EXPECT_EQ(package->type_size(first + row.length / 2), row.size) << "a record on the way";
        }
    }
}

// Pointers to members whose member type or class is the type itself: each
// print and each host's part call ends at the nesting bound with one
// recursion message, on a small stack.
TEST(HostileTypes, PointersToMembersOfThemselvesPrintOnASmallStack) {
    const std::uint64_t member_self = 0x100, class_self = 0x101, both_self = 0x102, struct_of_them = 0x103;
    PackageMaker maker;
    maker.on(member_self, [](ofs::TYPE_PKG& p) { p.mk_ptm(member_self, member_self, 7, 32, 32); });
    maker.on(class_self, [](ofs::TYPE_PKG& p) { p.mk_ptm(class_self, 7, class_self, 32, 32); });
    maker.on(both_self, [](ofs::TYPE_PKG& p) { p.mk_ptm(both_self, both_self, both_self, 32, 32); });
    maker.on(struct_of_them, [&maker](ofs::TYPE_PKG& p) { p.mk_struct(struct_of_them, maker.name("S"), 96, 0); });
    maker.reader.data_members[struct_of_them] = {
        [&maker](ofs::TYPE_PKG& p) { p.set_data_member(maker.name("a"), member_self, 0, 0, 0, 0, 0, 0, 0); },
        [&maker](ofs::TYPE_PKG& p) { p.set_data_member(maker.name("b"), both_self, 0, 4, 0, 0, 0, 0, 0); }};
    auto package = maker.make(ofs::OFS_TARGET_151);
    ofs_test::CaptureLogger logger;
    on_small_stack([&] {
        for (std::uint64_t id : {member_self, class_self, both_self, struct_of_them}) {
            SCOPED_TRACE(id);
            for (std::uint8_t expand : {0, 1}) {
                if (id == struct_of_them && !expand) continue;  // no members, no pointer to member
                logger.clear();
                const std::string text = package->print(id, expand);
                EXPECT_NE(text.find("::*"), std::string::npos) << text;
                EXPECT_EQ(logger.count_format(k_recursion), 1u);
            }
            logger.clear();
            std::string prefix, suffix;
            package->type_print_parts(id, &prefix, &suffix, 1);
            EXPECT_NE((prefix + suffix).find("::*"), std::string::npos);
            EXPECT_EQ(logger.count_format(k_recursion), 1u);
        }
    });
    // A nested print goes on from its caller's count: the classes printed
    // inside one another are cut at the same depth as the member types.
    std::string member_text = "::*";
    for (int i = 0; i < 20; ++i) member_text += "int::*";
    EXPECT_EQ(std::string(package->print(member_self, 0)), member_text);
    EXPECT_EQ(count_of(package->print(class_self, 0), "::*"), 21u);
}

// Names are built along chains without recursion: a chain of 100 000
// pointers is named on a small stack, and so is an enum without a name of
// its own (named after its underlying type) that is printed. Loads that the
// reader nests (each pointer's default size asks for its pointee) fit too.
TEST(HostileTypes, LongChainsAreNamedAndLoadedOnASmallStack) {
    const std::uint64_t first = 0x100000, length = 100000, nameless_enum = 0x50, nested = 0x200000;
    PackageMaker maker;
    maker.on(nameless_enum, [](ofs::TYPE_PKG& p) { p.mk_enum(nameless_enum, ofs::Cofs_string(), first, 0); });
    maker.reader.any = [](ofs::TYPE_PKG& p, std::uint64_t id) {
        if (id >= first && id < first + length) {
            p.mk_ptr(id, id + 1 == first + length ? 7 : id + 1, 32, 32, 0);
            return true;
        }
        if (id >= nested && id < nested + 1000) {
            p.mk_ptr(id, id + 1, 0, 0, 0);
            return true;
        }
        return false;
    };
    auto package = maker.make(ofs::OFS_TARGET_151);
    on_small_stack([&] {
        const ofs::Cofs_string name = package->type_name(first);
        ASSERT_FALSE(name.is_null());
        // Cut at the bound of a name's text.
        const std::string text = "int" + std::string((1u << 15) - 3, '*');
        EXPECT_EQ(std::string(name.c_str()), text);
        EXPECT_EQ(std::string(package->print(nameless_enum, 0)), "enum " + text);
        EXPECT_EQ(package->type_kind(nested), ofs::TK_POINTER);
    });
    EXPECT_STREQ(package->type_name(first + length - 2).c_str(), "int**") << "the short names on the way are kept";
}

// 21 pointers to members, each with the next as both its member type and
// its class, the last one pointing to a typedef chain longer than the
// cache: a few hundred bytes of description, some 2^21 part calls and far
// more reader loads if followed. Every operation ends within the budget.
TEST(HostileTypes, TypesBuiltOverTwoCopiesOfTheNextEndWithinTheBudget) {
    const std::uint64_t first = 0x100, levels = 21, pointer = first + levels, chain = 0x100000;
    PackageMaker maker;
    for (std::uint64_t i = 0; i < levels; ++i)
        maker.on(first + i,
                 [i, first](ofs::TYPE_PKG& p) { p.mk_ptm(first + i, first + i + 1, first + i + 1, 32, 32); });
    maker.on(pointer, [chain](ofs::TYPE_PKG& p) { p.mk_ptr(pointer, chain, 32, 32, 0); });
    typedef_chain(maker, chain, 20000);
    auto package = maker.make(ofs::OFS_TARGET_151);
    ofs_test::CaptureLogger logger;
    const auto most = ofs::Cwork_budget::k_max_reader_asks + ofs::ofs_type_cache::k_max_nested_loads;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint8_t expand : {0, 1}) {
        maker.reader.loads.clear();
        const std::string text = package->print(first, expand);
        EXPECT_LE(maker.reader.loads.size(), most);
        EXPECT_NE(text.find("::*"), std::string::npos);
        EXPECT_LE(text.size(), std::size_t(8) << 20);
    }
    EXPECT_GE(logger.count_format(k_recursion), 1u);
    maker.reader.loads.clear();
    std::string prefix, suffix;
    package->type_print_parts(first, &prefix, &suffix, 0);
    EXPECT_LE(maker.reader.loads.size(), most);
    maker.reader.loads.clear();
    package->type_name(first);
    EXPECT_EQ(package->type_size(first), 32u);
    EXPECT_FALSE(package->is_pointer(first));
    EXPECT_EQ(package->type_size(pointer), 32u);
    EXPECT_LE(maker.reader.loads.size(), 4 * most);
    EXPECT_LT(seconds_since(start), 20.0) << "some tens of milliseconds in a release build";
}

// The reader answers the id with another type's record: that answer is
// kept for the id, which is not asked for again.
TEST(HostileTypes, AnIdAnsweredWithAnotherRecordIsAskedForOnce) {
    const std::uint64_t asked = 0x100, built = 0x101, holder = 0x102;
    PackageMaker maker;
    maker.on(asked, [&maker](ofs::TYPE_PKG& p) { p.mk_struct(built, maker.name("Built"), 64, 0); });
    maker.on(holder, [&maker](ofs::TYPE_PKG& p) { p.mk_struct(holder, maker.name("H"), 64, 0); });
    std::vector<ofs_test::TableReader::Answer> members;
    for (int i = 0; i < 1000; ++i)
        members.push_back(
            [&maker](ofs::TYPE_PKG& p) { p.set_data_member(maker.name("m"), asked, 0, 0, 0, 0, 0, 0, 0); });
    maker.reader.data_members[holder] = members;
    auto package = maker.make(ofs::OFS_TARGET_151);
    EXPECT_EQ(package->type_kind(asked), ofs::TK_STRUCT);
    EXPECT_EQ(package->type_size(asked), 64u);
    const std::string text = package->print(holder, 1);
    EXPECT_EQ(count_of(text, "(struct unknown)"), 1000u) << "named as the reader's answer gives: not built";
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(package->is_struct(asked));
        EXPECT_STREQ(package->type_name(asked).c_str(), "unknown");
        package->type_kind(7);
    }
    EXPECT_EQ(maker.reader.loads_of(asked), 1u);
    // Once the other record has left the cache, the id is asked for anew.
    for (std::uint64_t id = 0x10000; id < 0x10000 + ofs::ofs_type_cache::k_capacity; ++id)
        maker.on(id, [id](ofs::TYPE_PKG& p) { p.mk_struct(id, ofs::Cofs_string(), 8, 0); });
    for (std::uint64_t id = 0x10000; id < 0x10000 + ofs::ofs_type_cache::k_capacity; ++id) package->type_kind(id);
    EXPECT_EQ(package->type_kind(asked), ofs::TK_STRUCT);
    EXPECT_EQ(maker.reader.loads_of(asked), 2u);
}

// A typedef chain longer than the cache costs one walk: its strip result is
// remembered. A chain far longer than any program's (2^20 typedefs) is given
// up within the budget and answers as a type that cannot be followed, also
// at once when asked again.
TEST(HostileTypes, LongTypedefChainsAreWalkedOnce) {
    struct Row {
        const char* what;
        std::uint64_t length;
        std::uint64_t stripped_is_int;
        std::uint32_t size;
    };
    const Row rows[] = {
        {"20 000 typedefs", 20000, true, 32},
        {"2^20 typedefs", 1u << 20, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::uint64_t first = 0x1000000;
        PackageMaker maker;
        typedef_chain(maker, first, row.length);
        auto package = maker.make(ofs::OFS_TARGET_151);
        const std::uint64_t stripped = row.stripped_is_int ? 7 : first;
        for (int again = 0; again < 4; ++again) {
            // The first round walks the chain once for each kind of strip.
            maker.reader.loads.clear();
            EXPECT_EQ(package->strip_typedefs(first), stripped);
            EXPECT_EQ(package->strip_typedefs_and_qualifiers(first), stripped);
            EXPECT_EQ(package->is_int(first), row.stripped_is_int != 0);
            EXPECT_EQ(package->type_size(first), row.size);
            EXPECT_EQ(package->type_qualifiers(first, 1), 0);
            if (again == 0)
                EXPECT_LE(maker.reader.loads.size(), 3 * ofs::Cwork_budget::k_max_reader_asks);
            else
                EXPECT_LE(maker.reader.loads.size(), 10u) << "asked again, the chain is not walked again";
        }
    }
}

// A reader that answers every member index: the expanded list stops at its
// text bound, and the thread keeps no more than the latest text's storage.
TEST(HostileTypes, ExpandedMemberListsAreBoundedInText) {
    const std::uint64_t endless = 0x100;
    PackageMaker maker;
    maker.on(endless, [&maker](ofs::TYPE_PKG& p) { p.mk_struct(endless, maker.name("Endless"), 8, 0); });
    auto package = maker.make(ofs::OFS_TARGET_151);
    // The table reader answers only the indexes listed: list far more
    // than the bound lets through, each with a long name.
    const ofs::Cofs_string name = maker.name(std::string(200, 'n').c_str());
    maker.reader.data_members[endless] = std::vector<ofs_test::TableReader::Answer>(
        40000, [name](ofs::TYPE_PKG& p) { p.set_data_member(name, 7, 0, 0, 0, 0, 0, 0, 0); });
    const auto start = std::chrono::steady_clock::now();
    const std::string text = package->print(endless, 1);
    EXPECT_LT(seconds_since(start), 20.0);
    EXPECT_LE(text.size(), std::size_t(8) << 20);
    EXPECT_GE(text.size(), std::size_t(4) << 20) << "the list runs up to its bound";
    EXPECT_LT(count_of(text, "\n   "), 40000u);
    EXPECT_EQ(text.compare(0, 16, "struct Endless \n"), 0);
    EXPECT_GE(ofs::OFSTypePkgImpl::thread_print_room(), text.size());
    EXPECT_STREQ(package->print(7, 0), "int");
    EXPECT_LE(ofs::OFSTypePkgImpl::thread_print_room(), std::size_t(64) << 10)
        << "the storage of the long text went with it";
}

// A legitimate large struct prints every member.
TEST(HostileTypes, AStructOf20000IntMembersPrintsWhole) {
    const std::uint64_t big = 0x100;
    PackageMaker maker;
    maker.on(big, [&maker](ofs::TYPE_PKG& p) { p.mk_struct(big, maker.name("Big"), 20000 * 32, 0); });
    std::vector<ofs_test::TableReader::Answer> members;
    for (std::uint32_t i = 0; i < 20000; ++i) {
        members.push_back([i, &maker](ofs::TYPE_PKG& p) {
            p.set_data_member(maker.name(("m" + std::to_string(i)).c_str()), 7, 0, i * 4, 0, 0, 0, 0, 0);
        });
    }
    maker.reader.data_members[big] = members;
    auto package = maker.make(ofs::OFS_TARGET_151);
    const std::string text = package->print(big, 1);
    EXPECT_EQ(count_of(text, "\n   m"), 20000u);
    EXPECT_EQ(count_of(text, " (int)"), 20000u);
    EXPECT_EQ(count_of(text, "()"), 0u);
    const std::string last = "\n   m19999          off:79996  (int)";
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

}  // namespace
