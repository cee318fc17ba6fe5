// ofs-inspect end to end, run from its directory in the build tree (the
// library, the logger and the example reader plug-in beside it): a plain
// object, an ar member read through the library reader and a ZIP member
// read through the server, all compiled here; every answer checked against
// nm; and the errors a user meets first, with their exit status.
#include "examples/examples_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using examples_test::hex;

// Compiles C and C++ units, hands them to ofs-inspect as they are or inside an archive, and
// compares its output with nm's symbols. The parameterized test asks the same questions about the
// same object in three containers, so only the way to its bytes differs. The other two check the
// exact text of one function's answer in a linked program, and the exit status and message of each
// mistake in a table. The unit below is the neighbour of the wanted member in the archives and the
// valid object of the error table.
const char k_first_unit[] =
    "int first_counter;\n"
    "static int first_scale(int x) { return x * 5 + first_counter; }\n"
    "int first_entry(int a) { return first_scale(a) + 1; }\n"
    "long first_sum(const int* v, int n) { long s = 0; while (n-- > 0) s += first_scale(*v++); return s; }\n";

// The object the questions are about. -fno-inline keeps the static mix in nm's list, and tiny adds
// a very short function, whose first and last byte lie close together.
const char k_second_unit[] =
    "static int mix(int x) { return x ^ (x >> 3); }\n"
    "int table[8] = {1, 2, 3};\n"
    "int second_entry(int x) { return mix(x) + table[x & 7]; }\n"
    "int second_walk(int n) { int s = 0; for (int i = 0; i < n; ++i) s += second_entry(i); return s; }\n"
    "__attribute__((noinline)) int tiny(void) { return 7; }\n";

// A new container needs a value here, a case in the switch that sets the arguments and the
// expected file name, and a Row in the instantiation.
enum class Container { plain, ar_member, zip_member };

struct Row {
    const char* what;
    Container container;
};

class InspectAnswersTest : public ::testing::TestWithParam<Row> {};

TEST_P(InspectAnswersTest, EveryFunctionNmListsIsFoundByNameAndAtItsFirstAndLastByte) {
    const Row& row = GetParam();
    ofs_test::TempDir dir;
    // first.o goes into both archives ahead of second.o, so a reader that simply took the first
    // member would answer with the wrong functions.
    const std::string first = dir.path() + "/first.o", second = dir.path() + "/second.o";
    ASSERT_TRUE(ofs_test::compile_source(k_first_unit, first, "-O1 -c -fno-inline"));
    ASSERT_TRUE(ofs_test::compile_source(k_second_unit, second, "-O1 -c -fno-inline"));
    const std::vector<ofs_test::NmSymbol> functions = ofs_test::nm_text_symbols(second);
    // mix, second_entry, second_walk and tiny.
    ASSERT_GE(functions.size(), 4u);

    std::vector<std::string> args;
    std::string expected_file;
    switch (row.container) {
    case Container::plain:
        args = {second};
        expected_file = second;
        break;
    case Container::ar_member: {
        const std::string archive = dir.path() + "/libunits.a";
        ASSERT_TRUE(examples_test::make_ar(archive, {first, second}));
        // For an ar archive the member is an argument of its own, and ar stores only the last part
        // of the path, hence "second.o".
        args = {archive, "second.o"};
        expected_file = archive + " member second.o";
        break;
    }
    case Container::zip_member: {
        const std::string archive = dir.path() + "/units.zip";
        // The name stored in the archive differs from that of the file on disk, so the member can
        // only be found by the archive's own name. It is asked for after a "!" in the same
        // argument as the archive.
        ASSERT_TRUE(examples_test::make_zip(archive, {{"first.o", first}, {"lib/second.o", second}}));
        args = {archive + "!lib/second.o"};
        expected_file = args[0];
        break;
    }
    }
    // The questions are appended, because the file, and for an ar archive its member, must come
    // before them.
    examples_test::ask_functions(args, functions);
    const examples_test::Run run = examples_test::run_inspect(dir, args);
    ASSERT_EQ(run.status, 0) << row.what << "\n" << run.out << run.err;

    // An answer that was not given reads as an empty string from this map and fails its
    // comparison.
    std::map<std::string, std::string> answers = examples_test::answers_of(run.out);
    EXPECT_EQ(answers["file"], expected_file) << row.what;
    // Position 0 means that the answer starts with this path: the plug-in beside the tool did the
    // reading. What follows the bracket is left open.
    EXPECT_EQ(answers["reader"].find(std::string(OFS_TEST_INSPECT_DIR) + "/qzofr_elf.dll ("), 0u) << run.out;
    EXPECT_EQ(answers["functions"], std::to_string(functions.size())) << row.what << "\n" << run.out;
    for (const auto& f : functions) {
        EXPECT_EQ(answers["symbol " + f.name], hex(f.address)) << row.what << ": by name " << f.name;
        EXPECT_EQ(answers["address " + hex(f.address)], f.name) << row.what << ": first byte of " << f.name;
        // The last byte shows that the end of the range is right: a function at 0x10 of size 0x14
        // is asked for at 0x23, and a range one byte short would miss it.
        EXPECT_EQ(answers["address " + hex(examples_test::last_byte(f))], f.name)
            << row.what << ": last byte of " << f.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, InspectAnswersTest,
                         ::testing::Values(Row{"plain object", Container::plain},
                                           Row{"ar member", Container::ar_member},
                                           Row{"ZIP member", Container::zip_member}));

TEST(InspectOutputTest, FunctionAnswerCarriesItsDemangledNameAndRange) {
    ofs_test::TempDir dir;
    const std::string program = dir.path() + "/program";
    ASSERT_TRUE(
        ofs_test::compile_source("namespace ns { __attribute__((noinline)) int twice(int x) { return 2 * x; } }\n"
                                 "int main(int argc, char**) { return ns::twice(argc); }\n",
                                 program, "-O1", true));
    std::uint64_t address = 0, size = 0;
    // Both values stay 0 if nm does not list the function, and the assertion on size then stops
    // the test.
    for (const auto& f : ofs_test::nm_text_symbols(program))
        if (f.name == "_ZN2ns5twiceEi") address = f.address, size = f.size;
    ASSERT_NE(size, 0u);
    // Asks inside the function, not at its start, so the answer must repeat the address asked for
    // and still give the function's true beginning in the range.
    const examples_test::Run run = examples_test::run_inspect(dir, {program, hex(address + 1)});
    ASSERT_EQ(run.status, 0) << run.err;
    // The range is half open: a function at 0x1130 of size 4 gives [0x1130, 0x1134).
    const std::string expected = "address " + hex(address + 1) + ": _ZN2ns5twiceEi\n" +
                                 "  demangled: ns::twice(int)\n" + "  range: [" + hex(address) + ", " +
                                 hex(address + size) + ")\n";
    EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nload sections: "), std::string::npos) << run.out;
}

TEST(InspectErrorsTest, EachMistakeGetsItsExitStatusAndAMessage) {
    ofs_test::TempDir dir;
    const std::string object = dir.path() + "/unit.o";
    ASSERT_TRUE(ofs_test::compile_source(k_first_unit, object, "-O1 -c"));
    const std::string text = dir.write_file("notes.txt", "not an object file, but long enough to be looked at\n");
    const std::string archive = dir.path() + "/libunit.a";
    ASSERT_TRUE(examples_test::make_ar(archive, {object}));
    const std::string text_archive = dir.path() + "/libtext.a";
    ASSERT_TRUE(examples_test::make_ar(text_archive, {object, text}));  // unit.o gives it a symbol table
    // Opening a pipe for reading normally blocks until something opens it for writing. A tool that
    // did so would be stopped by run_inspect's time limit and end with status 124, not the 1
    // expected below.
    const std::string pipe = dir.path() + "/pipe";
    ASSERT_TRUE(ofs_test::run_command("mkfifo " + examples_test::quote(pipe)));
    const std::string zip = dir.path() + "/unit.zip";
    ASSERT_TRUE(examples_test::make_zip(zip, {{"unit.o", object}}));
    // Status 1 goes with a file or member that cannot be opened, found or read, status 2 with a
    // command line that is itself wrong. The address that is too large is 2 to the power of 64,
    // one more than 64 bits hold.
    const struct {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string message;  // part of standard error
    } rows[] = {
        {"missing file", {dir.path() + "/absent.o"}, 1, "absent.o: error 1: Could not open file"},
        {"no reader accepts it", {text}, 1, "notes.txt: no reader plug-in accepted the file"},
        {"a named pipe, which nothing writes", {pipe}, 1, "pipe: error 1: Could not open file"},
        {"bad hex address", {object, "0x12g"}, 2, "bad address '0x12g'"},
        {"bad decimal address", {object, "12abc"}, 2, "bad address '12abc'"},
        {"address too large", {object, "0x10000000000000000"}, 2, "bad address '0x10000000000000000'"},
        {"bare hex prefix", {object, "0x"}, 2, "bad address '0x'"},
        {"ar archive without a member", {archive}, 2, "is an ar archive: name the member"},
        {"missing ar member", {archive, "other.o"}, 1, "archive error 7: no member of that name"},
        {"ar member no reader accepts", {text_archive, "notes.txt"}, 1, "member notes.txt: no reader plug-in accepted"},
        {"missing ZIP member", {zip + "!other.o"}, 1, "other.o: error 11: "},
        {"no arguments", {}, 2, "usage: ofs-inspect FILE"},
    };
    for (const auto& row : rows) {
        const examples_test::Run run = examples_test::run_inspect(dir, row.args);
        EXPECT_EQ(run.status, row.status) << row.what << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << row.what << ": " << run.err;
        // No summary may precede the error. Bad addresses among the arguments are thus refused
        // before the file is reported on, unlike those from standard input, which are read after
        // the summary.
        if (row.status != 0) {
            EXPECT_EQ(run.out.find("functions:"), std::string::npos) << row.what;
        }
    }
}

}  // namespace
