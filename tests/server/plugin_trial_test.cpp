// The trial through real shared objects: a staged copy of the library, the
// chosen plug-ins beside it, and a host process that reads one file.
#include "support/staging.h"

#include <ofs/error_codes.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ofs_test::ProbeRun;
using ofs_test::Staging;

// Cuts the staging directory off, since it is not known when the table is written. A path without
// a slash comes back unchanged, so the empty path of a run without a reader stays empty and can be
// compared with "".
std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct TrialCase {
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* title;
    std::vector<std::string> plugins;
    bool accepted;
    int code;
    const char* message;
    const char* chosen;  // file name of the reader that stays, or ""
    // Short names as in plugins. The test adds the directory, the qzofr_ prefix and the .dll
    // ending.
    std::vector<std::string> never_loaded;
};

class PluginTrial : public ::testing::TestWithParam<TrialCase> {};

// GoogleTest finds this function by the type of its argument, so it must stay in the namespace of
// TrialCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const TrialCase& c, std::ostream* os) { *os << c.title; }

TEST_P(PluginTrial, EndsAsTheCodesSay) {
    const TrialCase& c = GetParam();
    Staging staging(c.plugins);
    const std::string file = staging.write_file("input.o", "OFSTEST payload");
    const ProbeRun run = staging.run(file);
    ASSERT_EQ(run.exit_status, 0) << run.raw;
    ASSERT_EQ(run.results.size(), 1u) << run.raw;
    const auto& result = run.results[0];
    EXPECT_EQ(result.info, c.accepted) << run.raw;
    EXPECT_EQ(result.code, c.code) << run.raw;
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(base_name(result.reader_path), c.chosen);
    for (const std::string& name : c.never_loaded)
        EXPECT_EQ(run.count_text("Attempting to load library " + staging.dir() + "/qzofr_" + name + ".dll"), 0u)
            << name << " should not have been loaded\n"
            << run.raw;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PluginTrial,
    ::testing::Values(
        TrialCase{"LastCandidateFirst", {"a", "b"}, true, ofs::OFS_NO_ERROR, "", "qzofr_b.dll", {"a"}},
        TrialCase{"RefusalWithSixMovesOn", {"a", "refuse6"}, true, ofs::OFS_NO_ERROR, "", "qzofr_a.dll", {}},
        TrialCase{"RefusalWithZeroMovesOn", {"a", "refuse0"}, true, ofs::OFS_NO_ERROR, "", "qzofr_a.dll", {}},
        TrialCase{"RefusalWithThreeStops",
                  {"a", "refuse3"},
                  false,
                  ofs::OFS_INTERNAL_ERROR_3,
                  "Internal error",
                  "qzofr_refuse3.dll",
                  {"a"}},
        TrialCase{"AcceptWithCodeTwoFails",
                  {"accept2"},
                  false,
                  ofs::OFS_INTERNAL_ERROR_2,
                  "Internal error",
                  "qzofr_accept2.dll",
                  {}},
        TrialCase{"InitCodeStops",
                  {"a", "initcode"},
                  false,
                  ofs::OFS_MEMORY_ALLOCATION_ERROR,
                  "Memory allocation error",
                  "qzofr_initcode.dll",
                  {"a"}},
        TrialCase{"MissingEntryPointMovesOn", {"a", "noentry"}, true, ofs::OFS_NO_ERROR, "", "qzofr_a.dll", {}},
        TrialCase{"MissingEntryPointLast",
                  {"noentry"},
                  false,
                  ofs::OFS_READER_DLL_WRONG_INTERFACE,
                  "The specified target-specific reader DLL had the wrong interface",
                  "",
                  {}},
        TrialCase{"NullEntryPointLast",
                  {"nullentry"},
                  false,
                  ofs::OFS_READER_DLL_WRONG_INTERFACE,
                  "The specified target-specific reader DLL had the wrong interface",
                  "",
                  {}},
        TrialCase{"NullEntryPointMovesOn", {"a", "nullentry"}, true, ofs::OFS_NO_ERROR, "", "qzofr_a.dll", {}},
        // The code of the last refusal stays: refuse6 is tried first, then refuse0.
        TrialCase{
            "AllRefuseLastWithZero", {"refuse0", "refuse6"}, false, ofs::OFS_NO_ERROR, "", "qzofr_refuse0.dll", {}},
        TrialCase{"AllRefuseLastWithSix",
                  {"refuse6"},
                  false,
                  ofs::OFS_UNKNOWN_TARGET_TYPE,
                  "Could not determine target type of file",
                  "qzofr_refuse6.dll",
                  {}},
        TrialCase{"NoCandidate", {}, false, ofs::OFS_NO_ERROR, "", "", {}},
        TrialCase{"MagicReaderReadsTheFile", {"magic", "refuse0"}, true, ofs::OFS_NO_ERROR, "", "qzofr_magic.dll", {}}),
    [](const ::testing::TestParamInfo<TrialCase>& info) { return std::string(info.param.title); });

TEST(PluginTrialFiles, LibraryThatIsNoElfSetsSevenAndLogsTheLoaderText) {
    Staging staging({});
    staging.write_file("qzofr_bad.dll", "this is not a shared object");
    const std::string file = staging.write_file("input.o", "OFSTEST");
    const ProbeRun run = staging.run(file);
    ASSERT_EQ(run.results.size(), 1u) << run.raw;
    EXPECT_FALSE(run.results[0].info);
    EXPECT_EQ(run.results[0].code, ofs::OFS_READER_DLL_NOT_FOUND);
    EXPECT_EQ(run.results[0].message, "Could not find the requested target-specific reader DLL");
    bool logged = false;
    for (const auto& log : run.logs)
        if (log.format == "Failed to load library: LastError() = %s") {
            logged = true;
            EXPECT_EQ(log.level, 5u);
            EXPECT_NE(log.text.find("qzofr_bad.dll"), std::string::npos) << log.text;
        }
    EXPECT_TRUE(logged) << run.raw;
}

TEST(PluginTrialFiles, BadLibraryIsSkippedForTheNextCandidate) {
    Staging staging({"a"});
    staging.write_file("qzofr_bad.dll", "junk");
    const std::string file = staging.write_file("input.o", "OFSTEST");
    const ProbeRun run = staging.run(file);
    ASSERT_EQ(run.results.size(), 1u) << run.raw;
    EXPECT_TRUE(run.results[0].info);
    EXPECT_EQ(run.results[0].code, ofs::OFS_NO_ERROR);
    EXPECT_EQ(run.results[0].reader_version, "a 1.0");
}

TEST(PluginTrialFiles, MagicReaderRefusesOtherFiles) {
    Staging staging({"magic"});
    const std::string file = staging.write_file("input.o", "something else");
    const ProbeRun run = staging.run(file);
    ASSERT_EQ(run.results.size(), 1u) << run.raw;
    EXPECT_FALSE(run.results[0].info);
    EXPECT_EQ(run.results[0].code, ofs::OFS_NO_ERROR);
}

TEST(PluginTrialLog, FinderAndLoaderLinesCarryTheirCodesAndNoContext) {
    Staging staging({"a"});
    const std::string file = staging.write_file("input.o", "OFSTEST");
    const ProbeRun run = staging.run(file);
    const std::string plugin = staging.dir() + "/qzofr_a.dll";
    struct Expected {
        std::string format;
        unsigned code_a, code_b, level;
        std::string context;
        std::string text;  // empty: not checked
    };
    const Expected expected[] = {
        {"setting target dll search path to %s ", 24, 4, 1, "null",
         "setting target dll search path to " + staging.dir() + "/qzofr_*.dll "},
        {"Found target reader candidate dll : %s", 24, 4, 1, "null", "Found target reader candidate dll : qzofr_a.dll"},
        {"No more target reader candidate  dlls left", 24, 4, 1, "null", ""},
        {"Attempting to load library %s", 24, 4, 1, "null", "Attempting to load library " + plugin},
        {"dlopen( \"%s\", %d )", 28, 3, 2, "null", "dlopen( \"" + plugin + "\", 0 )"},
        {"dlopen( \"%s\", %d ) = %p", 28, 3, 3, "null", ""},
        {"library %s loaded successfully ", 24, 4, 1, "null", "library " + plugin + " loaded successfully "},
        {"dlsym( %p, \"%s\" )", 28, 3, 2, "null", ""},
        {"dlsym( %p, \"%s\" ) = %p", 28, 3, 3, "null", ""},
        {"OFS error code being set to %d", 24, 4, 1, "server", "OFS error code being set to 0"},
        {"OFS memory block size: 0x%x. Number of blocks used: %u", 24, 4, 0, "server",
         "OFS memory block size: 0x10000. Number of blocks used: 0"},
        {"dlclose( %p )", 28, 3, 2, "null", ""},
        {"dlclose( %p ) = %d", 28, 3, 3, "null", ""},
    };
    for (const Expected& e : expected) {
        const ofs_test::ProbeLog* found = nullptr;
        for (const auto& log : run.logs)
            if (log.format == e.format) {
                found = &log;
                break;
            }
        ASSERT_NE(found, nullptr) << e.format << "\n" << run.raw;
        EXPECT_EQ(found->code_a, e.code_a) << e.format;
        EXPECT_EQ(found->code_b, e.code_b) << e.format;
        EXPECT_EQ(found->level, e.level) << e.format;
        EXPECT_EQ(found->context, e.context) << e.format;
        if (!e.text.empty()) {
            EXPECT_EQ(found->text, e.text);
        }
    }
}

TEST(PluginTrialLog, LibraryIsUnmappedOnlyAfterTheArenaLine) {
    // Objects the plug-in made die with the file info; its code must still be
    // mapped then, so the unmapping comes last.
    Staging staging({"a", "refuse0"});
    const std::string file = staging.write_file("input.o", "OFSTEST");
    const ProbeRun run = staging.run(file);
    // The start value npos means not seen. arena keeps the last match, while first_close keeps the
    // first, which is the strictest pair to compare.
    std::size_t arena = std::string::npos, first_close = std::string::npos, closes = 0;
    for (std::size_t i = 0; i < run.logs.size(); ++i) {
        if (run.logs[i].format == "OFS memory block size: 0x%x. Number of blocks used: %u") arena = i;
        // Each unmapping logs two lines, one before and one with the result. Counting only the
        // second gives one per library and lets its "= 0", the success value of dlclose, be
        // checked.
        if (run.logs[i].format == "dlclose( %p ) = %d") {
            ++closes;
            if (first_close == std::string::npos) first_close = i;
            EXPECT_EQ(run.logs[i].text.substr(run.logs[i].text.size() - 3), "= 0");
        }
    }
    ASSERT_NE(arena, std::string::npos) << run.raw;
    // Needed for the next comparison too: with no close at all first_close would still be npos,
    // the largest value, and would pass as later than the arena line.
    EXPECT_EQ(closes, 2u) << "the refused and the accepted library";
    EXPECT_GT(first_close, arena);
}

TEST(ServerRead, MissingFileGivesCodeOneAndNoTrial) {
    Staging staging({"a"});
    const ProbeRun run = staging.run(staging.dir() + "/does-not-exist.o");
    ASSERT_EQ(run.results.size(), 1u) << run.raw;
    EXPECT_FALSE(run.results[0].info);
    EXPECT_EQ(run.results[0].code, ofs::OFS_COULD_NOT_OPEN_FILE);
    EXPECT_EQ(run.results[0].message, "Could not open file");
    EXPECT_TRUE(run.has_format("Cofs_globals_impl::read_in_file: file does not exist"));
    EXPECT_FALSE(run.has_format("Attempting to load library %s"));
}

TEST(ServerRead, SecondReadOnTheSameServerReturnsNull) {
    Staging staging({"a"});
    const std::string file = staging.write_file("input.o", "OFSTEST");
    const ProbeRun run = staging.run(file, {"--twice"});
    ASSERT_EQ(run.results.size(), 2u) << run.raw;
    EXPECT_TRUE(run.results[0].info);
    EXPECT_FALSE(run.results[1].info);
    // The second read must be turned away before the trial starts: one load attempt for two reads.
    EXPECT_EQ(run.count_text("Attempting to load library " + staging.dir() + "/qzofr_a.dll"), 1u);
}

TEST(ServerRead, ListenerGetsOneLastReportOfHundred) {
    Staging staging({"a"});
    const std::string file = staging.write_file("input.o", "OFSTEST");
    const ProbeRun run = staging.run(file, {"--listener"});
    ASSERT_EQ(run.results.size(), 1u) << run.raw;
    EXPECT_TRUE(run.results[0].info);
    // Compares the whole list, so a missing report, a second one or any other stray line fails the
    // test.
    EXPECT_EQ(run.other_lines, std::vector<std::string>{"PROGRESS|100"});
}

TEST(ServerRead, LibExtensionIsRefusedWithEnhancementsOn) {
    Staging staging({"a"});
    const std::string file = staging.write_file("x.LIB", "OFSTEST");
    const ProbeRun run = staging.run(file, {"--enhance", "--twice"});
    ASSERT_EQ(run.results.size(), 2u) << run.raw;
    EXPECT_FALSE(run.results[0].info);
    EXPECT_EQ(run.results[0].code, ofs::OFS_LIB_EXTENSION_ILLEGAL);
    EXPECT_EQ(run.results[0].message, "\".lib\" is not a legal file extension");
    // The refusal does not count as a read: but the message, once stored, stays.
    EXPECT_FALSE(run.results[1].info);
}

}  // namespace
