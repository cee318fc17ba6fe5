// The whole road for a host of the external interface: a program that
// includes only <ofs_external/ofs_external.h> opens an executable built here
// through the ELF fixture reader, walks its blocks and finds the subprogram
// of every function nm lists.
#include "subject_program.h"
#include "support/native_build.h"
#include "support/staging.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

std::vector<std::string> fields_of(const std::string& line) {
    // Keeps a trailing empty field (a subprogram without a file name).
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '|')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

std::string hex(std::uint64_t value) {
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

struct HostRow {
    const char* what;
    const char* flags;
};

// Test names show the row, never its pointers (which change from run to run).
void PrintTo(const HostRow& row, std::ostream* out) { *out << row.what; }

class ExternalHostTest : public ::testing::TestWithParam<HostRow> {};

TEST_P(ExternalHostTest, FindsTheSubProgramOfEveryFunctionInsideItsCodeBlock) {
    const HostRow& row = GetParam();
    ofs_test::TempDir dir;
    const std::string program = dir.path() + "/subject";
    ASSERT_TRUE(ofs_test::compile_source(ofs_test::k_subject_program, program, std::string(row.flags) + " -fno-inline"))
        << row.what;
    const std::vector<ofs_test::NmSymbol> functions = ofs_test::nm_text_symbols(program);
    ASSERT_GE(functions.size(), 5u) << row.what;
    std::string queries;
    for (const auto& f : functions) queries += hex(f.address) + "\n";
    const std::string query_file = dir.write_file("queries.txt", queries);

    ofs_test::Staging staging({"elf"});
    const fs::path host = fs::path(staging.dir()) / "ofs_external_host";
    fs::copy_file(fs::path(OFS_TEST_BIN_DIR) / "ofs_external_host", host);
    fs::permissions(host, fs::owner_all);
    std::string output;
    ASSERT_TRUE(
        ofs_test::run_command("cd / && '" + host.string() + "' '" + program + "' '" + query_file + "'", &output))
        << output;

    struct Block {
        std::string name;
        std::uint64_t run = 0, size = 0;
        bool code = false;
    };
    std::map<std::string, Block> sections;  // by index
    std::map<std::string, std::string> loads, names;
    bool opened = false;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = fields_of(line);
        if (f.size() == 4 && f[0] == "OPEN") {
            opened = true;
            EXPECT_EQ(f[1], "1") << row.what;
            EXPECT_EQ(f[2], "0") << row.what;
            EXPECT_EQ(f[3], "1") << row.what << ": the second open shares the first's object";
        } else if (f.size() == 6 && f[0] == "SECTION") {
            sections[f[1]] = Block{f[2], std::stoull(f[3], nullptr, 16), std::stoull(f[4], nullptr, 16), f[5] == "1"};
        } else if (f.size() == 3 && f[0] == "LOAD") {
            loads[f[1]] = f[2];
        } else if (f.size() == 4 && f[0] == "FN") {
            names[f[1]] = f[2];
        }
    }
    ASSERT_TRUE(opened) << output;
    ASSERT_FALSE(sections.empty()) << output;
    // An executable's reader adds its LOAD segments, so they are the load
    // blocks, each under its index among the LOAD sections.
    ASSERT_FALSE(loads.empty()) << output;
    for (const auto& load : loads) EXPECT_EQ(load.second, "LOAD" + load.first) << row.what;
    for (const auto& f : functions) {
        EXPECT_EQ(names[hex(f.address)], f.name) << row.what << ": at " << hex(f.address);
        bool inside_code = false;
        for (const auto& s : sections)
            inside_code |= s.second.code && f.address >= s.second.run && f.address < s.second.run + s.second.size;
        EXPECT_TRUE(inside_code) << row.what << ": " << f.name << " lies in no code block";
    }
}

INSTANTIATE_TEST_SUITE_P(CompiledPrograms, ExternalHostTest,
                         ::testing::Values(HostRow{"position-independent executable", "-O1"},
                                           HostRow{"position-dependent executable", "-O2 -no-pie -fno-pie"}));

}  // namespace
