#include "server/globals_impl.h"
#include "server/server_impl.h"
#include "support/capture_logger.h"
#include "support/staging.h"

#include <ofs/ofs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using ofs::Cobject_file_server;
using ofs_test::CaptureLogger;

// Reads run from a directory with no plug-ins: the finder of a unit test
// looks beside the test program, which holds none.
std::unique_ptr<TSRLibFinder> empty_finder() {
    // One directory serves every call: it is built on the first and kept until the program exits,
    // so no finder is left with a directory that has gone during a test.
    static ofs_test::TempDir dir;
    return create_tsr_lib_finder_in(dir.path() + "/");
}

// The caller owns the result; the tests hold it in a unique_ptr. The finder factory is replaced
// straight after construction, before a read could use it.
Cobject_file_server* make_server(const Logging::ILoggerContext* context = nullptr) {
    Cobject_file_server* server = new Cobject_file_server(context);
    server->impl()->finder_factory = &empty_finder;
    return server;
}

// One row: the name to read, whether enhancements are switched on first, and the expected outcome.
struct NameCase {
    const char* name;
    bool enhancements;
    int code;            // error code after the read
    bool blocks_second;  // whether the read counted as the server's one read
};

TEST(ServerNameChecks, TableOfNames) {
    const NameCase cases[] = {
        {"", false, 1, false},      {"a.LIB", true, 10, false},
        {"x.lib", true, 10, false}, {"/some/dir/b.lib", true, 10, false},
        {".lib", true, 1, true},    // four characters: not refused as a .lib, then missing
        {"x.lib", false, 1, true},  // without enhancements only the file check applies
        {"x.lab", true, 1, true},
    };
    for (const NameCase& c : cases) {
        std::unique_ptr<Cobject_file_server> server(make_server());
        if (c.enhancements) server->do_optional_quillmark_enhancements();
        EXPECT_EQ(server->read_object_file(c.name), nullptr) << c.name;
        const char* text = nullptr;
        EXPECT_EQ(server->get_ofs_error_msg(text), c.code) << c.name;
        // A refusal by the name checks leaves the server free for another read.
        EXPECT_EQ(server->impl()->read_started, c.blocks_second) << c.name;
        EXPECT_EQ(server->get_file_info() != nullptr, c.blocks_second) << c.name;
    }
}

TEST(ServerNameChecks, NullNameIsLikeAnEmptyName) {
    std::unique_ptr<Cobject_file_server> server(make_server());
    EXPECT_EQ(server->read_object_file(static_cast<const char*>(nullptr)), nullptr);
    const char* text = nullptr;
    EXPECT_EQ(server->get_ofs_error_msg(text), ofs::OFS_COULD_NOT_OPEN_FILE);
    EXPECT_STREQ(text, "File name was not specified");
}

TEST(ServerErrors, BeforeAnyReadCodeIsZeroAndTextEmpty) {
    Cobject_file_server server;
    const char* text = "unset";
    EXPECT_EQ(server.get_ofs_error_msg(text), ofs::OFS_NO_ERROR);
    EXPECT_STREQ(text, "");
}

TEST(ServerErrors, StandardTextsOfEveryCode) {
    // Indexed by error code: 13 entries for codes 0 to 12, so the loop bound has to move with the
    // table. Codes 2, 3 and 5 share one text.
    const char* const texts[] = {"",
                                 "Could not open file",
                                 "Internal error",
                                 "Internal error",
                                 "Memory allocation error",
                                 "Internal error",
                                 "Could not determine target type of file",
                                 "Could not find the requested target-specific reader DLL",
                                 "The specified target-specific reader DLL had the wrong interface",
                                 "No appropriate target-specific reader DLL could be found",
                                 "\".lib\" is not a legal file extension",
                                 "Could not allocate memory to load the entire file",
                                 ""};
    for (int code = 0; code <= 12; ++code) {
        // A text stays stored in a server once it has been asked for, so reusing one server would
        // repeat the first text for the later codes.
        std::unique_ptr<Cobject_file_server> server(make_server());
        // With a name recorded, code 1 is expected to give "Could not open file" and not the text
        // for an unspecified name.
        server->impl()->file_name = "recorded";
        server->impl()->globals->set_error_code(code);
        const char* text = nullptr;
        EXPECT_EQ(server->get_ofs_error_msg(text), code);
        EXPECT_STREQ(text, texts[code]) << code;
    }
}

TEST(ServerErrors, MessageSetByAPluginWinsAndStays) {
    std::unique_ptr<Cobject_file_server> server(make_server());
    ofs::Cofs_globals* globals = server->impl()->globals.get();
    globals->set_error_code(ofs::OFS_COULD_NOT_OPEN_FILE);
    globals->set_error_msg("reader says no");
    globals->append_error_msg(": bad header");
    globals->append_error_msg(nullptr);
    const char* text = nullptr;
    EXPECT_EQ(server->get_ofs_error_msg(text), ofs::OFS_COULD_NOT_OPEN_FILE);
    EXPECT_STREQ(text, "reader says no: bad header");
    // Once stored, a standard text also stays whatever the code becomes.
    globals->set_error_msg(nullptr);
    globals->set_error_code(ofs::OFS_READER_DLL_NOT_FOUND);
    server->get_ofs_error_msg(text);
    globals->set_error_code(ofs::OFS_READER_DLL_WRONG_INTERFACE);
    server->get_ofs_error_msg(text);
    EXPECT_STREQ(text, "Could not find the requested target-specific reader DLL");
}

TEST(ServerOptions, EnhancementsVersion) {
    Cobject_file_server server;
    const struct {
        int version;
        bool accepted;
    } rows[] = {{-1, false}, {2, false}, {0, true}, {1, true}, {100, false}};
    for (const auto& row : rows)
        EXPECT_EQ(server.specify_ofs_enhancements_version(row.version), row.accepted) << row.version;
    EXPECT_EQ(server.impl()->globals->get_enhancements_version(), 1u);
}

TEST(ServerOptions, FixedAnswersAndNullArguments) {
    Cobject_file_server server;
    EXPECT_STREQ(server.get_product_version(), "deprecated");
    EXPECT_STREQ(server.get_target_specific_reader_version(), "");
    EXPECT_EQ(server.get_file_info(), nullptr);
    EXPECT_EQ(server.get_type_package(), nullptr);
    EXPECT_NE(server.get_debug(), nullptr);
    server.set_target_specific_reader_dll(nullptr);
    // A null name reads back as an empty string, not as null.
    EXPECT_STREQ(server.get_name_of_target_specific_reader(), "");
    char name[] = "my_reader.dll";
    server.set_target_specific_reader_dll(name);
    EXPECT_STREQ(server.get_name_of_target_specific_reader(), "my_reader.dll");
    server.reset_file_info();  // no file info: nothing happens
    server.set_dump_flags(true, false, true);
    EXPECT_TRUE(server.impl()->globals->get_dump_flag());
    server.set_target_endian(true);
    EXPECT_TRUE(server.impl()->globals->get_target_endian());
}

TEST(ServerTestingInterface, ArmsTheHookOrLogsAnUnknownTest) {
    CaptureLogger logger;
    char context;
    const auto* ctx = reinterpret_cast<const Logging::ILoggerContext*>(&context);
    Cobject_file_server server(ctx);
    std::int32_t values[2] = {2, 16};
    server.ofs_testing_interface(0, values);
    EXPECT_TRUE(server.impl()->shortening_hook.armed);
    EXPECT_EQ(server.impl()->shortening_hook.section_number, 2);
    EXPECT_EQ(server.impl()->shortening_hook.size, 16);
    EXPECT_TRUE(logger.has_text("Info: testing the shortening of section 2 (1-based) to 16 bytes."));
    server.ofs_testing_interface(3, values);
    server.ofs_testing_interface(0, nullptr);
    const ofs_test::LogLine* unknown =
        logger.find_format("Error: ofs_testing_interface called with an unknown test: %u");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->text, "Error: ofs_testing_interface called with an unknown test: 3");
    EXPECT_EQ(unknown->context, ctx);
    EXPECT_EQ(unknown->level, 0u);
    EXPECT_EQ(unknown->code_a, 24u);
    EXPECT_EQ(unknown->code_b, 4u);
}

TEST(ServerLifetime, DestroyingAServerThatNeverReadLogsNoArenaBlocks) {
    // The inner block destroys the server while the logger is still installed, since the block
    // count is logged on destruction.
    CaptureLogger logger;
    { Cobject_file_server server; }
    EXPECT_TRUE(logger.has_text("OFS memory block size: 0x10000. Number of blocks used: 0"));
}

TEST(ServerLifetime, DebugSwitchFollowsTheEnvironment) {
    Cobject_file_server server;
    // Clears a value inherited from the caller's environment. The one server is asked after each
    // change, so the variable has to be read on every call.
    unsetenv("QZ_WX_OFS_MINIDUMP_ENABLED");
    EXPECT_FALSE(server.get_debug()->is_minidump_enabled());
    // Being set is what counts: "0" and the empty string enable the switch just as "1" does.
    for (const char* value : {"0", "", "1"}) {
        setenv("QZ_WX_OFS_MINIDUMP_ENABLED", value, 1);
        EXPECT_TRUE(server.get_debug()->is_minidump_enabled()) << '"' << value << '"';
    }
    unsetenv("QZ_WX_OFS_MINIDUMP_ENABLED");
}

TEST(ServerArchiveStream, ShortStreamGivesNullWithoutCode) {
    std::unique_ptr<Cobject_file_server> server(make_server());
    FILE* stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fputs("abc", stream);
    std::rewind(stream);
    EXPECT_EQ(server->read_object_file_from_archive(stream, 10), nullptr);
    std::fclose(stream);
    EXPECT_EQ(server->impl()->globals->get_error_code(), ofs::OFS_NO_ERROR);
    EXPECT_TRUE(server->impl()->from_archive_stream);
}

TEST(ServerArchiveStream, HugeSizeFailsWithoutThrowing) {
    std::unique_ptr<Cobject_file_server> server(make_server());
    FILE* stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    // The size is 2^64 - 1, more than can be allocated; an exception escaping from the call would
    // fail the test.
    EXPECT_EQ(server->read_object_file_from_archive(stream, ~std::uint64_t(0)), nullptr);
    std::fclose(stream);
}

TEST(ServerArchiveStream, FullStreamRunsTheTrialUnderTheFixedName) {
    std::unique_ptr<Cobject_file_server> server(make_server());
    FILE* stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fputs("OFSTEST", stream);
    std::rewind(stream);
    // No plug-in here: the trial fails, but only after the bytes were taken.
    EXPECT_EQ(server->read_object_file_from_archive(stream, 7), nullptr);
    std::fclose(stream);
    // A stream brings no file name, so this fixed one is recorded in its place.
    EXPECT_STREQ(server->impl()->file_name, "some obj file");
    EXPECT_NE(server->get_file_info(), nullptr);
}

}  // namespace
