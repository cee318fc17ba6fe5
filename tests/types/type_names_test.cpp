// Names built from the types a type refers to, and the lazy member queries
// with their answer flags.
#include "type_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ofs_test::PackageMaker;

// Feeds type packages from scripted callbacks and checks the names and member answers that come
// back. A callback is registered on a PackageMaker under a type id, or in one of its reader's
// member lists, and runs when the package needs that id, so the maker has to outlive the package.
// This helper turns a null name into "(null)", because a std::string must not be built from a null
// pointer. The member tests use the indexed queries and check both the returned flag and the
// outputs.
std::string name_of(ofs::TYPE_PKG& p, std::uint64_t id) {
    const char* text = p.type_name(id).c_str();
    return text ? text : "(null)";
}

TEST(TypeNames, BuiltFromTheTypesReferredTo) {
    struct Row {
        std::uint64_t id;
        const char* name;
    };
    PackageMaker maker;
    PackageMaker& m = maker;
    m.on(0x100, [](ofs::TYPE_PKG& p) { p.mk_ptr(0x100, 7, 0, 0, 0); });
    m.on(0x101, [](ofs::TYPE_PKG& p) { p.mk_ref(0x101, 7, 0, 0); });
    // The name leaves the qualifier out, so const int is expected as plain "int".
    m.on(0x102, [](ofs::TYPE_PKG& p) { p.mk_qual(0x102, ofs::QUAL_CONST, 7); });
    m.on(0x103, [](ofs::TYPE_PKG& p) {
        // Function parameters are joined by a bare comma, as in "int (*)(int,char)", while
        // template arguments get a comma and a blank, as in "Foo<int, char>".
        p.mk_func(0x103, 7);
        p.add_function_parameter(0x103, 7);
        p.add_function_parameter(0x103, 2);
    });
    m.on(0x104, [&m](ofs::TYPE_PKG& p) {
        p.mk_struct(0x104, m.name("Foo"), 8, 0);
        p.add_template_type_arg(0x104, 7);
        p.add_template_type_arg(0x104, 2);
    });
    m.on(0x105, [&m](ofs::TYPE_PKG& p) {
        p.mk_class(0x105, m.name("Bar"), 8, 0);
        p.add_template_type_arg(0x105, 7);
    });
    m.on(0x106, [&m](ofs::TYPE_PKG& p) {
        p.mk_struct(0x106, m.name("Foo"), 8, 0);
        p.add_template_type_arg(0x106, 0x105);
    });
    m.on(0x107, [&m](ofs::TYPE_PKG& p) {
        p.mk_struct(0x107, m.name("Foo"), 8, 0);
        // A typed value is written with its type as a cast in front: type 7 and value 5 give
        // "(int)5".
        p.add_template_typed_value_arg(0x107, 7, 5);
    });
    m.on(0x108, [&m](ofs::TYPE_PKG& p) {
        p.mk_struct(0x108, m.name("Arr"), 8, 0);
        // Untyped values are read as signed 32-bit numbers: 0xFFFFFFFD is 2^32 - 3 and comes out
        // as "-3".
        p.add_template_value_arg(0x108, 0xFFFFFFFD);
        p.add_template_type_name_arg(0x108, m.name("T"));
        p.add_template_type_arg(0x108, 0x100);
    });
    m.on(0x109, [&m](ofs::TYPE_PKG& p) {
        // A name that already carries its argument list gets no second one, so the argument added
        // below does not show.
        p.mk_struct(0x109, m.name("Done<int>"), 8, 0);
        p.add_template_type_arg(0x109, 7);
    });
    // An array takes its element's name with no bound: three int* are still "int*".
    m.on(0x10A, [](ofs::TYPE_PKG& p) { p.mk_array(0x10A, 3, 0x100, 0, 0); });
    m.on(0x10B, [](ofs::TYPE_PKG& p) { p.mk_struct(0x10B, ofs::Cofs_string(), 8, 0); });
    m.on(0x10C, [](ofs::TYPE_PKG& p) { p.mk_typedef(0x10C, 0x100, ofs::Cofs_string(), 0); });
    // A template argument that names its own instance.
    m.on(0x10D, [&m](ofs::TYPE_PKG& p) {
        // While the name of Self is being built, its own argument has no name yet and comes out as
        // "unknown". The blank before '>' appears all the same, so it does not hang on the
        // argument's text ending in '>'.
        p.mk_struct(0x10D, m.name("Self"), 8, 0);
        p.add_template_type_arg(0x10D, 0x10D);
    });
    // Two pointers that point to each other.
    m.on(0x10E, [](ofs::TYPE_PKG& p) { p.mk_ptr(0x10E, 0x10F, 32, 32, 0); });
    // Asking for 0x10E leads to 0x10F and back to 0x10E, whose name is still being built and
    // counts as "unknown". Each of the two pointers then adds one star, which gives "unknown**".
    m.on(0x10F, [](ofs::TYPE_PKG& p) { p.mk_ptr(0x10F, 0x10E, 32, 32, 0); });
    m.on(0x110, [](ofs::TYPE_PKG& p) { p.mk_ptr(0x110, 0x103, 0, 0, 0); });
    m.on(0x111, [&m](ofs::TYPE_PKG& p) {
        p.mk_struct(0x111, m.name("Callback"), 8, 0);
        // For this function pointer type the argument is the type's name alone, with neither a
        // cast nor the value 0.
        p.add_template_typed_value_arg(0x111, 0x110, 0);
    });
    // 0x105, 0x10F and 0x110 have no row of their own; their names are checked as parts of 0x106,
    // 0x10E and 0x111. 0x999 is not registered, so it has no name at all.
    const Row rows[] = {
        {0x100, "int*"},
        {0x101, "int&"},
        {0x102, "int"},
        {0x103, "int (*)(int,char)"},
        {0x104, "Foo<int, char>"},
        {0x106, "Foo<Bar<int> >"},
        {0x107, "Foo<(int)5>"},
        {0x108, "Arr<-3, T, int*>"},
        {0x109, "Done<int>"},
        {0x10A, "int*"},
        {0x10B, "unknown"},
        {0x10C, "int*"},            // a typedef takes its type's name, with no sign added
        {0x10D, "Self<unknown >"},  // an instance as last argument takes a blank
        {0x10E, "unknown**"},
        {0x111, "Callback<int (*)(int,char)*>"},
        {0x999, "(null)"},
    };
    auto package = maker.make(ofs::OFS_TARGET_151);
    for (const Row& row : rows) EXPECT_EQ(name_of(*package, row.id), row.name) << std::hex << row.id;
}

TEST(TypeNames, ANameIsBuiltOnceAndInterned) {
    PackageMaker maker;
    maker.on(0x100, [](ofs::TYPE_PKG& p) { p.mk_ptr(0x100, 0x101, 0, 0, 0); });
    maker.on(0x101, [](ofs::TYPE_PKG& p) { p.mk_ptr(0x101, 7, 0, 0, 0); });
    auto package = maker.make(ofs::OFS_TARGET_151);
    const ofs::Cofs_string first = package->type_name(0x100);
    EXPECT_STREQ(first.c_str(), "int**");
    EXPECT_EQ(first, maker.host->pool.find("int**"));
    // The count is taken after the first query, which had to load both pointers. A second query
    // that went back to the reader would raise it.
    const std::size_t loads = maker.reader.loads.size();
    EXPECT_EQ(package->type_name(0x100), first);
    EXPECT_EQ(maker.reader.loads.size(), loads);
    EXPECT_STREQ(package->type_name(0x101).c_str(), "int*") << "the inner type kept its name too";
}

TEST(TypeNames, TemplateArgumentsCountOnlyOnceTheTypeIsBuilt) {
    PackageMaker maker;
    maker.on(0x100, [&maker](ofs::TYPE_PKG& p) {
        p.add_template_type_arg(0x100, 2);  // before the type: lost
        p.mk_struct(0x100, maker.name("Foo"), 8, 0);
        // From here on the type exists and arguments are kept in the order they are added, so the
        // name is "Foo<int, 9>" with no trace of the char above.
        p.add_template_type_arg(0x100, 7);
        p.add_template_value_arg(0x100, 9);
    });
    auto package = maker.make(ofs::OFS_TARGET_151);
    EXPECT_EQ(name_of(*package, 0x100), "Foo<int, 9>");
}

TEST(TypeMembers, AnswerFlagsDecideWhatAQueryGives) {
    PackageMaker maker;
    auto& r = maker.reader;
    // A member's index is its place in the list. Index 0 is a full answer, 1 has type 0, 2 calls
    // no setter and 3 lies past the end; only the first may succeed.
    r.data_members[0x100] = {
        [&maker](ofs::TYPE_PKG& p) { p.set_data_member(maker.name("x"), 7, 11, 22, 1, 33, 3, 1, 44); },
        [&maker](ofs::TYPE_PKG& p) { p.set_data_member(maker.name("no type"), 0, 1, 2, 0, 0, 0, 0, 0); },
        [](ofs::TYPE_PKG&) {},  // answers true without a setter
    };
    r.enumerators[0x101] = {[](ofs::TYPE_PKG& p) { p.set_enumerator(ofs::Cofs_string(), 5); }};
    r.parameters[0x102] = {[](ofs::TYPE_PKG& p) { p.set_function_parameter(14, 1); },
                           [](ofs::TYPE_PKG& p) { p.set_function_parameter(0, 1); }};
    // The second entry answers a member_a query through the data member setter, so a setter has
    // run but not the one this query waits for.
    r.members_a[0x103] = {[](ofs::TYPE_PKG& p) { p.set_member_a(8, 1, 2, 3); },
                          [](ofs::TYPE_PKG& p) { p.set_data_member(ofs::Cofs_string(), 7, 0, 0, 0, 0, 0, 0, 0); }};
    r.members_b[0x104] = {[&maker](ofs::TYPE_PKG& p) { p.set_member_b(maker.name("b"), 9, 1, 2, 3, 4, 5, 6); }};
    auto package = maker.make(ofs::OFS_TARGET_151);
    ofs::TYPE_PKG& p = *package;

    ofs::Cofs_string name;
    std::uint64_t type = 0;
    std::uint32_t offset = 0, value_a = 0, value_b = 0, bits = 0, value_c = 0;
    std::uint8_t is_bitfield = 0, flag_a = 0;
    ASSERT_TRUE(p.type_data_member(0x100, 0, &name, &type, &offset, &value_a, &is_bitfield, &value_b, &bits, &flag_a,
                                   &value_c));
    EXPECT_STREQ(name.c_str(), "x");
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(offset, 22u) << "the setter's fourth argument comes out first";
    EXPECT_EQ(value_a, 11u);
    EXPECT_EQ(is_bitfield, 1);
    EXPECT_EQ(value_b, 33u);
    EXPECT_EQ(bits, 3u);
    EXPECT_EQ(flag_a, 1);
    EXPECT_EQ(value_c, 44u);
    // 99 matches no value the setters pass, so one check after the three refused queries shows
    // whether any of them wrote to the offset.
    offset = 99;
    EXPECT_FALSE(
        p.type_data_member(0x100, 1, &name, &type, &offset, &value_a, &is_bitfield, &value_b, &bits, &flag_a, &value_c))
        << "a member of type 0 is no member";
    EXPECT_FALSE(
        p.type_data_member(0x100, 2, &name, &type, &offset, &value_a, &is_bitfield, &value_b, &bits, &flag_a, &value_c))
        << "an answer of an earlier ask does not count";
    EXPECT_FALSE(p.type_data_member(0x100, 3, &name, &type, &offset, &value_a, &is_bitfield, &value_b, &bits, &flag_a,
                                    &value_c));
    EXPECT_EQ(offset, 99u) << "outputs untouched";

    std::uint32_t value = 0;
    // A name that is not null goes in, so a null afterwards proves the query overwrote it rather
    // than left it alone.
    name = maker.name("stale");
    EXPECT_TRUE(p.type_enumerator(0x101, 0, &name, &value));
    EXPECT_TRUE(name.is_null()) << "a null name still answers";
    EXPECT_EQ(value, 5u);
    EXPECT_FALSE(p.type_enumerator(0x101, 1, &name, &value));

    std::uint8_t flag = 0;
    // This query takes the index last, whereas the other member queries take it right after the
    // type id.
    EXPECT_TRUE(p.type_function_parameter(0x102, &type, &flag, 0));
    EXPECT_EQ(type, 14u);
    EXPECT_EQ(flag, 1);
    // A parameter of type 0 is refused just like a data member of type 0.
    EXPECT_FALSE(p.type_function_parameter(0x102, &type, &flag, 1));

    std::uint32_t a = 0, b = 0;
    std::uint8_t c = 0, c2 = 0, c3 = 0, c4 = 0;
    EXPECT_TRUE(p.type_member_a(0x103, 0, &type, &a, &b, &c));
    EXPECT_EQ(type, 8u);
    EXPECT_EQ(a + b + c, 6u);
    EXPECT_FALSE(p.type_member_a(0x103, 1, &type, &a, &b, &c)) << "another setter's answer is not this one's";
    EXPECT_TRUE(p.type_member_b(0x104, 0, &name, &type, &a, &b, &c, &c2, &c3, &c4));
    EXPECT_STREQ(name.c_str(), "b");
    EXPECT_EQ(type, 9u);
    // Each output is a single digit, and joining them in order checks their places as well as
    // their values: two swapped outputs would change the text, though not a sum.
    EXPECT_EQ(std::to_string(a) + std::to_string(b) + std::to_string(c) + std::to_string(c2) + std::to_string(c3) +
                  std::to_string(c4),
              "123456");
    // A setter called outside any query leaves nothing for a later one.
    p.set_function_parameter(7, 0);
    // No parameters are registered for 0x999, so a true answer could only come from the setter
    // call above.
    EXPECT_FALSE(p.type_function_parameter(0x999, &type, &flag, 0));
}

TEST(TypeMembers, ParametersAddedByTheReaderAreNotAskedFor) {
    PackageMaker maker;
    maker.on(0x100, [](ofs::TYPE_PKG& p) {
        p.mk_func(0x100, 7);
        p.add_function_parameter(0x100, 2);
    });
    auto package = maker.make(ofs::OFS_TARGET_151);
    // The name is built from the parameters stored with the type, here the char added by the
    // callback.
    EXPECT_STREQ(package->type_name(0x100).c_str(), "int (*)(char)");
    std::uint64_t type = 0;
    std::uint8_t flag = 0;
    // The indexed query goes by the reader's own parameter list, which is empty for 0x100, and
    // does not fall back to the stored parameters.
    EXPECT_FALSE(package->type_function_parameter(0x100, &type, &flag, 0));
    package->add_function_parameter(0x999, 7);  // not cached: ignored
    // Adding a parameter to an unknown id must not create an entry for it in the cache.
    EXPECT_FALSE(package->cache().holds(0x999));
}

}  // namespace
