// ofs-inspect on files shaped as the system's own are, each made here: a
// function whose address a resolver picks at load time (as the C library's
// string functions), a stripped shared object that has only its dynamic
// symbol table, and ar members whose names are too long for their header
// (kept in the archive's long-name table, as in the C library's archive).
// Every function nm lists is asked by name and at its first and last byte.
#include "examples/examples_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using examples_test::hex;

// The defined functions nm lists (T, t and i for resolver-picked ones),
// names without their version.
std::vector<ofs_test::NmSymbol> nm_functions(const std::string& path, const std::string& options) {
    std::vector<ofs_test::NmSymbol> out;
    std::string listing;
    if (!ofs_test::run_command("nm -S --defined-only " + options + " " + examples_test::quote(path), &listing))
        return out;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        ofs_test::NmSymbol s;
        std::string address, size, type;
        if (!(fields >> address >> size >> type >> s.name) || type.size() != 1) continue;
        if (type != "T" && type != "t" && type != "i") continue;
        s.address = std::stoull(address, nullptr, 16);
        s.size = std::stoull(size, nullptr, 16);
        s.type = type[0];
        s.name = s.name.substr(0, s.name.find('@'));
        out.push_back(s);
    }
    return out;
}

const char k_resolved_unit[] =
    "static int fast_copy(int x) { return x * 3; }\n"
    "static int (*pick_copy(void))(int) { return fast_copy; }\n"
    "int copy_value(int) __attribute__((ifunc(\"pick_copy\")));\n"
    "int plain_value(int x) { return x + 11; }\n";

const char k_exported_unit[] =
    "static int hidden_step(int x) { return x ^ 5; }\n"
    "int exported_first(int x) { return hidden_step(x) + 1; }\n"
    "int exported_second(int x) { int s = 0; while (x-- > 0) s += exported_first(x); return s; }\n";

struct Made {
    std::vector<std::string> args;  // ofs-inspect's file arguments
    std::string nm_path, nm_options;
    char must_have = 0;  // an nm type the file must show
};

struct Row {
    const char* what;
    std::function<bool(const ofs_test::TempDir&, Made&)> make;
};

const Row k_rows[] = {
    {"object with a resolver-picked function",
     [](const ofs_test::TempDir& dir, Made& m) {
         m.nm_path = dir.path() + "/resolved.o";
         m.args = {m.nm_path};
         m.must_have = 'i';
         return ofs_test::compile_source(k_resolved_unit, m.nm_path, "-O1 -c");
     }},
    {"stripped shared object, dynamic symbols only",
     [](const ofs_test::TempDir& dir, Made& m) {
         m.nm_path = dir.path() + "/libexported.so";
         m.args = {m.nm_path};
         m.nm_options = "-D";
         return ofs_test::compile_source(k_exported_unit, m.nm_path, "-O1 -shared -fPIC") &&
                ofs_test::run_command("strip " + examples_test::quote(m.nm_path) + " 2>&1");
     }},
    {"ar members with names longer than their header holds",
     [](const ofs_test::TempDir& dir, Made& m) {
         const std::string first = dir.path() + "/a_member_with_a_long_name.o";
         const std::string second = dir.path() + "/short.o";
         const std::string third = dir.path() + "/another_member_with_a_long_name.o";
         const std::string archive = dir.path() + "/libnames.a";
         m.nm_path = third;
         m.args = {archive, "another_member_with_a_long_name.o"};
         return ofs_test::compile_source(k_exported_unit, first, "-O1 -c") &&
                ofs_test::compile_source(k_resolved_unit, second, "-O1 -c") &&
                ofs_test::compile_source(std::string(k_exported_unit) + "int third_only(void) { return 3; }\n", third,
                                         "-O0 -c") &&
                examples_test::make_ar(archive, {first, second, third});
     }},
};

TEST(InspectRealShapesTest, EveryFunctionNmListsIsFoundByNameAndAtItsFirstAndLastByte) {
    for (const Row& row : k_rows) {
        ofs_test::TempDir dir;
        Made made;
        ASSERT_TRUE(row.make(dir, made)) << row.what;
        const std::vector<ofs_test::NmSymbol> functions = nm_functions(made.nm_path, made.nm_options);
        ASSERT_GE(functions.size(), 2u) << row.what;
        if (made.must_have != 0) {
            bool seen = false;
            for (const auto& f : functions) seen = seen || f.type == made.must_have;
            ASSERT_TRUE(seen) << row.what << ": nm shows no symbol of type " << made.must_have;
        }
        std::vector<std::string> args = made.args;
        examples_test::ask_functions(args, functions);
        const examples_test::Run run = examples_test::run_inspect(dir, args);
        ASSERT_EQ(run.status, 0) << row.what << "\n" << run.out << run.err;
        std::map<std::string, std::string> answers = examples_test::answers_of(run.out);
        EXPECT_EQ(answers["functions"], std::to_string(functions.size())) << row.what << "\n" << run.out;
        // A resolver-picked function and its resolver share their bytes:
        // either name is the right answer there.
        const auto holds = [&](std::uint64_t address, const std::string& name) {
            for (const auto& f : functions)
                if (f.name == name && f.address <= address && address < f.address + (f.size ? f.size : 1)) return true;
            return false;
        };
        for (const auto& f : functions) {
            EXPECT_EQ(answers["symbol " + f.name], hex(f.address)) << row.what << ": by name " << f.name;
            for (const std::uint64_t address : {f.address, examples_test::last_byte(f)}) {
                const std::string& answer = answers["address " + hex(address)];
                EXPECT_TRUE(holds(address, answer))
                    << row.what << ": " << hex(address) << " in " << f.name << " answered " << answer;
            }
        }
    }
}

}  // namespace

namespace {

// An empty function compiles to a lone return, one byte long, and the next
// function starts at its alignment: the bytes between belong to neither.
TEST(InspectRealShapesTest, OneByteFunctionAnswersOnlyItsOwnByte) {
    ofs_test::TempDir dir;
    const std::string object = dir.path() + "/tiny.o";
    ASSERT_TRUE(
        ofs_test::compile_source("__attribute__((noinline)) void empty_one(void) {}\n"
                                 "int after_it(int x) { return x * 3 + 1; }\n",
                                 object, "-O2 -fcf-protection=none -falign-functions=16 -c"));
    const std::vector<ofs_test::NmSymbol> functions = nm_functions(object, "");
    std::uint64_t one = 0, size = 0, next = 0;
    for (const auto& f : functions) {
        if (f.name == "empty_one") one = f.address, size = f.size;
        if (f.name == "after_it") next = f.address;
    }
    ASSERT_EQ(size, 1u) << "the empty function is not one byte long here";
    ASSERT_GT(next, one + 1);
    const examples_test::Run run =
        examples_test::run_inspect(dir, {object, hex(one), hex(one + 1), hex(next - 1), hex(next)});
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> answers = examples_test::answers_of(run.out);
    EXPECT_EQ(answers["address " + hex(one)], "empty_one") << run.out;
    EXPECT_EQ(answers["address " + hex(one + 1)], "no function") << run.out;
    EXPECT_EQ(answers["address " + hex(next - 1)], "no function") << run.out;
    EXPECT_EQ(answers["address " + hex(next)], "after_it") << run.out;
}

}  // namespace
