// The whole road on real compiler output: the probe host reads objects and
// an executable built here through the real plug-in trial with the ELF
// fixture reader, then finds every function nm lists by name and by address.
#include "support/native_build.h"
#include "support/staging.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

// Five functions, among them a static one that appears as a local symbol. It has a main, so it can
// be linked into an executable by itself or together with the second unit.
const char k_unit_a[] =
    "static int scale(int x) { return x * 7 + 3; }\n"
    "int shared_counter;\n"
    "int table[16] = {1, 2, 3};\n"
    "int add_scaled(int a, int b) { return scale(a) + scale(b) + table[a & 15]; }\n"
    "int walk(int n) { int s = 0; for (int i = 0; i < n; ++i) s += add_scaled(i, n); return s; }\n"
    "__attribute__((noinline)) int tiny(void) { return 1; }\n"
    "int main(void) { return walk(3) + tiny() + shared_counter; }\n";

// Has no main and is therefore built alone only as an object file.
const char k_unit_b[] =
    "static int mix(int x) { return x ^ (x >> 3); }\n"
    "static int unused_static(int x) { return mix(x) * 5; }\n"
    "int other_entry(int x) { return mix(x) + unused_static(x); }\n"
    "long accumulate(const int* v, int n) { long s = 0; while (n-- > 0) s += mix(*v++); return s; }\n";

struct Row {
    const char* what;
    // The sources are joined into one translation unit, so the units must not define the same name
    // twice.
    std::vector<const char*> sources;
    const char* flags;
    // These go to the probe host, while flags goes to the compiler.
    std::vector<std::string> options;
};

// Writes lower-case digits without prefix or padding, so 4096 becomes 1000. The answers are
// compared as text and must use the same form.
std::string hex(std::uint64_t v) {
    std::ostringstream out;
    out << std::hex << v;
    return out.str();
}

class LookupEndToEndTest : public ::testing::TestWithParam<Row> {};

TEST_P(LookupEndToEndTest, EveryFunctionIsFoundByNameAndByItsFirstAndLastByte) {
    const Row& row = GetParam();
    ofs_test::TempDir dir;
    const std::string output = dir.path() + "/subject";
    std::string source;
    for (const char* s : row.sources) source += s;
    // Without -fno-inline the optimizer could fold the small static functions into their callers,
    // and nm would no longer list them.
    ASSERT_TRUE(ofs_test::compile_source(source, output, std::string(row.flags) + " -fno-inline")) << row.what;
    const std::vector<ofs_test::NmSymbol> functions = ofs_test::nm_text_symbols(output);
    // Guards against passing on an empty symbol list. The smaller unit defines exactly four
    // functions.
    ASSERT_GE(functions.size(), 4u) << row.what;

    std::ostringstream queries;
    // Each line holds the name, the first byte and the last byte. A function at 0x40 with size
    // 0x10 asks for 40 and 4f, and one without a size asks for its start twice instead of the byte
    // before it.
    for (const auto& f : functions)
        queries << f.name << " " << hex(f.address) << " " << hex(f.address + (f.size ? f.size - 1 : 0)) << "\n";
    const std::string query_file = dir.write_file("queries.txt", queries.str());

    ofs_test::Staging staging({"elf"});
    std::vector<std::string> options = row.options;
    options.push_back("--lookup=" + query_file);
    const ofs_test::ProbeRun run = staging.run(output, options);
    ASSERT_EQ(run.exit_status, 0) << run.raw;
    ASSERT_EQ(run.results.size(), 1u) << run.raw;
    EXPECT_TRUE(run.results[0].info) << run.raw;
    EXPECT_EQ(run.results[0].code, 0);
    EXPECT_EQ(run.results[0].reader_version, "elf fixture 1.0");

    std::map<std::string, std::vector<std::string>> answers;
    for (const std::string& line : run.other_lines) {
        std::vector<std::string> f;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '|');) f.push_back(field);
        // The fields are the tag, the queried name, the address found by name, and the names found
        // at the first and last byte. getline yields no field after a final separator, so a line
        // with an empty last name has only four fields and counts as no answer.
        if (f.size() == 5 && f[0] == "FN") answers[f[1]] = f;
    }
    // The loop follows the list from nm and not the answers, so a function the host left out fails
    // the test.
    for (const auto& f : functions) {
        auto it = answers.find(f.name);
        ASSERT_NE(it, answers.end()) << row.what << ": no answer for " << f.name;
        EXPECT_EQ(it->second[2], hex(f.address)) << row.what << ": by name " << f.name;
        EXPECT_EQ(it->second[3], f.name) << row.what << ": at the first byte of " << f.name;
        EXPECT_EQ(it->second[4], f.name) << row.what << ": at the last byte of " << f.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    CompiledFiles, LookupEndToEndTest,
    ::testing::Values(Row{"object file", {k_unit_a}, "-O1 -c", {}},
                      Row{"object file, second unit", {k_unit_b}, "-O0 -c", {}},
                      Row{"object file with the optional enhancements", {k_unit_a}, "-O1 -c", {"--enhance"}},
                      Row{"executable", {k_unit_a, k_unit_b}, "-O1", {}},
                      Row{"executable with the optional enhancements", {k_unit_a, k_unit_b}, "-O1", {"--enhance"}},
                      Row{"position-dependent executable", {k_unit_a}, "-O2 -no-pie -fno-pie", {}}));

TEST(ElfFixtureTrialTest, RefusesWhatIsNotAWholeElfFileWithoutFailingTheRead) {
    ofs_test::TempDir dir;
    const std::string object = dir.path() + "/unit.o";
    ASSERT_TRUE(ofs_test::compile_source(k_unit_a, object, "-O1 -c"));
    std::ifstream in(object, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 200u);

    ofs_test::Staging staging({"elf"});
    const struct {
        const char* what;
        std::string contents;
    } rows[] = {
        {"text", "just some text, long enough to be looked at by a reader plug-in\n"},
        {"ELF magic only", std::string("\x7f"
                                       "ELF",
                                       4) +
                               std::string(60, '\0')},
        {"first half", bytes.substr(0, bytes.size() / 2)},
        {"all but the last byte", bytes.substr(0, bytes.size() - 1)},
        {"header only", bytes.substr(0, 64)},
    };
    for (const auto& row : rows) {
        const std::string path = staging.write_file("damaged.o", row.contents);
        const ofs_test::ProbeRun run = staging.run(path);
        ASSERT_EQ(run.exit_status, 0) << row.what << "\n" << run.raw;
        ASSERT_EQ(run.results.size(), 1u) << row.what << "\n" << run.raw;
        EXPECT_FALSE(run.results[0].info) << row.what;
        EXPECT_TRUE(run.results[0].code == 0 || run.results[0].code == 6) << row.what << ": " << run.results[0].code;
    }
}

}  // namespace

namespace {

TEST(ElfFixtureTrialTest, DuplicateRemovalReportsOnlyWithTheEnhancements) {
    ofs_test::TempDir dir;
    const std::string object = dir.path() + "/unit.o";
    ASSERT_TRUE(ofs_test::compile_source(k_unit_a, object, "-O1 -c"));
    ofs_test::Staging staging({"elf"});
    const struct {
        std::vector<std::string> options;
        std::size_t reports;
    } rows[] = {{{"--listener", "--enhance"}, 1}, {{"--listener"}, 0}};
    for (const auto& row : rows) {
        const ofs_test::ProbeRun run = staging.run(object, row.options);
        ASSERT_EQ(run.results.size(), 1u) << run.raw;
        EXPECT_TRUE(run.results[0].info);
        std::size_t reports = 0;
        for (const std::string& line : run.other_lines)
            reports += line == "STATUS|sorting and removing duplicate symbols";
        EXPECT_EQ(reports, row.reports) << run.raw;
    }
}

}  // namespace
