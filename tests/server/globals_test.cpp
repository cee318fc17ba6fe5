#include "fileio/file_reader.h"
#include "server/file_info_host.h"
#include "server/globals_impl.h"
#include "server/server_impl.h"
#include "symdb/file_info_impl.h"
#include "types/type_host.h"
#include "types/type_pkg_impl.h"
#include "support/capture_logger.h"
#include "support/staging.h"

#include <ofs/ofs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using ofs::Cobject_file_server;
using ofs::Cofs_globals_impl;

class GlobalsTest : public ::testing::Test {
protected:
    // A value inherited from the shell would change which reader is picked. The fixture's server
    // is a member, so it is already built when this runs.
    void SetUp() override {
        unsetenv("QZ_WX_OFS_USE_ENTIRE_FILE");
        unsetenv("QZ_WX_OFS_USE_MEM_MAX_SIZE");
    }
    // SetUp only removes the variables, so it can serve here too and keep a test's settings from
    // reaching the next one. Work added to SetUp would also run at the end of each test.
    void TearDown() override { SetUp(); }
    Cofs_globals_impl& globals() { return *server.impl()->globals; }

    Cobject_file_server server;
    ofs_test::TempDir dir;
};

TEST_F(GlobalsTest, ReadInFileChecksExistenceKindAndSize) {
    const std::string full = dir.write_file("full.o", "abc");
    const std::string empty = dir.write_file("empty.o", "");
    const std::string archive = dir.write_file("lib.a", "!<arch>\n");
    // A refused name leaves both path and member empty. For an archive name the part before '!'
    // must exist, while the member is not looked up yet: lib.a holds only the 8-byte archive
    // signature and no obj.o, and still passes.
    const struct {
        std::string name;
        bool passes;
        std::string path, member;
    } rows[] = {
        {full, true, full, ""},
        {empty, false, "", ""},
        {dir.path(), false, "", ""},
        {dir.path() + "/missing.o", false, "", ""},
        {archive + "!obj.o", true, archive, "obj.o"},
        {dir.path() + "/missing.a!obj.o", false, "", ""},
    };
    // A new server for each row keeps the error code and record of one row from showing up in the
    // next.
    for (const auto& row : rows) {
        Cobject_file_server fresh;
        ofs_test::CaptureLogger logger;
        Cofs_globals_impl& g = *fresh.impl()->globals;
        EXPECT_EQ(g.read_in_file(row.name.c_str()), row.passes) << row.name;
        EXPECT_EQ(g.get_error_code(), row.passes ? 0 : 1) << row.name;
        // Compared in both directions: an empty file and a directory must log this same line, and
        // an accepted name must not log it.
        EXPECT_EQ(logger.has_format("Cofs_globals_impl::read_in_file: file does not exist"), !row.passes);
        EXPECT_EQ(g.record().file_path.file_path, row.path) << row.name;
        EXPECT_EQ(g.record().file_path.member_name, row.member) << row.name;
    }
}

TEST_F(GlobalsTest, DefaultReaderFollowsTheSizeLimitAndTheSwitches) {
    const std::string hundred = dir.write_file("hundred.o", std::string(100, 'h'));
    const std::string ninety_nine = dir.write_file("ninety.o", std::string(99, 'n'));
    const std::string archive = dir.write_file("big.a", std::string(200, 'a'));
    const char* const paged = "Cofs_globals_impl::set_file_reader: case: default_file_reader reader: PagedFileReader";
    const char* const raw = "Cofs_globals_impl::set_file_reader: case: default_file_reader reader: RawFileReader";
    const struct {
        const char* entire;  // QZ_WX_OFS_USE_ENTIRE_FILE, null: unset
        const char* limit;   // QZ_WX_OFS_USE_MEM_MAX_SIZE, null: unset
        std::string name;
        const char* expected_line;
    } rows[] = {
        {nullptr, "100", hundred, paged},
        {nullptr, "100", ninety_nine, raw},
        {nullptr, nullptr, hundred, raw},  // unset: 0x500000
        {"0", "100", hundred, paged},      // zero is the same as unset
        {"1", "100", hundred, raw},
        {nullptr, "100", archive + "!member.o", raw},  // members are always read whole
    };
    for (const auto& row : rows) {
        if (row.entire)
            setenv("QZ_WX_OFS_USE_ENTIRE_FILE", row.entire, 1);
        else
            unsetenv("QZ_WX_OFS_USE_ENTIRE_FILE");
        if (row.limit)
            setenv("QZ_WX_OFS_USE_MEM_MAX_SIZE", row.limit, 1);
        else
            unsetenv("QZ_WX_OFS_USE_MEM_MAX_SIZE");
        Cobject_file_server fresh;
        ofs_test::CaptureLogger logger;
        Cofs_globals_impl& g = *fresh.impl()->globals;
        ASSERT_TRUE(g.read_in_file(row.name.c_str()));
        g.set_file_reader(0);
        EXPECT_TRUE(logger.has_format(row.expected_line))
            << row.name << " entire=" << (row.entire ? row.entire : "-") << " limit=" << (row.limit ? row.limit : "-");
    }
}

TEST_F(GlobalsTest, WholeFileReaderServesTheBytes) {
    const std::string name = dir.write_file("f.o", "0123456789");
    ASSERT_TRUE(globals().read_in_file(name.c_str()));
    ASSERT_TRUE(globals().set_file_reader(1));
    EXPECT_EQ(globals().get_file_size(), 10u);
    char out[4] = {};
    // The two calls signal success in opposite ways: read_file_data returns false when it worked,
    // get_entire_file_data returns true. Offset 3 and length 4 give "3456".
    EXPECT_FALSE(globals().read_file_data(3, 4, out));
    EXPECT_EQ(std::string(out, 4), "3456");
    const void* whole = nullptr;
    EXPECT_TRUE(globals().get_entire_file_data(whole));
    ASSERT_NE(whole, nullptr);
    // The length is passed explicitly because nothing here promises a terminating zero after the
    // file's bytes.
    EXPECT_EQ(std::string(static_cast<const char*>(whole), 10), "0123456789");
    EXPECT_EQ(static_cast<const char*>(globals().get_file_data_a(2, 1))[0], '2');
}

TEST_F(GlobalsTest, UnknownReaderKindSetsEight) {
    const std::string name = dir.write_file("f.o", "x");
    ASSERT_TRUE(globals().read_in_file(name.c_str()));
    EXPECT_FALSE(globals().set_file_reader(2));
    EXPECT_EQ(globals().get_error_code(), ofs::OFS_READER_DLL_WRONG_INTERFACE);
}

TEST_F(GlobalsTest, FileSizeThatCannotBeDeterminedSetsOneWithTheSystemText) {
    const std::string name = dir.write_file("gone.o", "x");
    ASSERT_TRUE(globals().read_in_file(name.c_str()));
    std::remove(name.c_str());
    EXPECT_FALSE(globals().set_file_reader(0));
    EXPECT_EQ(globals().get_error_code(), ofs::OFS_COULD_NOT_OPEN_FILE);
    EXPECT_FALSE(globals().get_error_msg().empty());
}

TEST_F(GlobalsTest, WithoutAReaderTheByteOperationsAnswerNeutrally) {
    EXPECT_EQ(globals().get_file_size(), 0u);
    EXPECT_EQ(globals().get_file_data_a(0, 1), nullptr);
    EXPECT_EQ(globals().get_file_data_b(0, 1), nullptr);
    const void* data = reinterpret_cast<const void*>(1);
    EXPECT_FALSE(globals().get_entire_file_data(data));
    EXPECT_EQ(data, nullptr);
    char out[1];
    EXPECT_TRUE(globals().read_file_data(0, 1, out));
    EXPECT_EQ(globals().get_error_code(), ofs::OFS_INTERNAL_ERROR_5);
}

TEST_F(GlobalsTest, StreamReaderIsFixedAgainstLaterChoices) {
    FILE* stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fputs("streamed", stream);
    std::rewind(stream);
    ASSERT_TRUE(globals().read_in_file_from_stream(stream, 8));
    std::fclose(stream);
    EXPECT_TRUE(globals().set_file_reader(7));
    EXPECT_EQ(globals().get_error_code(), ofs::OFS_NO_ERROR);
    char out[8];
    EXPECT_FALSE(globals().read_file_data(0, 8, out));
    EXPECT_EQ(std::string(out, 8), "streamed");
}

TEST_F(GlobalsTest, ReleasingTheFileReaderTwiceIsHarmless) {
    const std::string name = dir.write_file("f.o", "abc");
    ASSERT_TRUE(globals().read_in_file(name.c_str()));
    ASSERT_TRUE(globals().set_file_reader(1));
    globals().release_file_reader();
    globals().release_file_reader();
    // After a release the size is 0 again, the same answer as before a reader was ever set.
    EXPECT_EQ(globals().get_file_size(), 0u);
}

TEST_F(GlobalsTest, TypePackageIsReplacedAndOwned) {
    // A package owns its host link, so the link's end counts the package's.
    struct CountingHost : ofs::Ctype_package_host {
        explicit CountingHost(int* deaths) : deaths(deaths) {}
        ~CountingHost() override { ++*deaths; }
        ofs::Cofs_target_reader_interface* reader() override { return nullptr; }
        ofs::Cofs_string_pool* string_pool() override { return nullptr; }
        const Logging::ILoggerContext* logger_context() override { return nullptr; }
        bool file_flag1() override { return false; }
        bool file_flag3() override { return false; }
        int* deaths;
    };
    struct CountingPackage {
        static ofs::TYPE_PKG* make(int* deaths) {
            return new ofs::OFSTypePkgImpl(ofs::OFS_TARGET_151, 0,
                                           std::unique_ptr<ofs::Ctype_package_host>(new CountingHost(deaths)));
        }
    };
    int deaths = 0;
    {
        Cobject_file_server local;
        ofs::Cofs_globals& g = *local.impl()->globals;
        ofs::TYPE_PKG* first = CountingPackage::make(&deaths);
        g.set_type_package(first);
        g.set_type_package(first);  // the same one stays
        EXPECT_EQ(deaths, 0);
        g.set_type_package(CountingPackage::make(&deaths));
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
}

TEST_F(GlobalsTest, SmallStateOperations) {
    ofs::Cofs_globals& g = globals();
    std::uint32_t word = 0x11223344;
    g.swap_bytes_32(&word);
    EXPECT_EQ(word, 0x44332211u);
    std::uint16_t half = 0xA1B2;
    g.swap_bytes_16(&half);
    EXPECT_EQ(half, 0xB2A1);
    EXPECT_EQ(g.get_reader_data(), ~std::uint64_t(0));
    g.set_reader_data(42);
    EXPECT_EQ(g.get_reader_data(), 42u);
    EXPECT_FALSE(g.get_reader_flag_a());
    g.set_reader_flag_a();
    EXPECT_TRUE(g.get_reader_flag_a());
    EXPECT_FALSE(g.get_reader_flag_b());
    EXPECT_FALSE(g.get_reader_flag_c());
    EXPECT_TRUE(globals().get_reader_flag_d());
    EXPECT_TRUE(globals().get_reader_flag_e());
    EXPECT_FALSE(g.report_to_listener(5, "no listener"));
    EXPECT_EQ(g.set_error_code(ofs::OFS_NO_APPROPRIATE_READER_DLL), ofs::OFS_NO_APPROPRIATE_READER_DLL);
    g.delete_section_info(nullptr);
}

}  // namespace

namespace {

TEST(GlobalsSections, CreatedSectionsAreDeletedUnlessTheFileInfoListsThem) {
    ofs::Cobject_file_server server;
    ofs::Cofs_globals& globals = *server.impl()->globals;
    server.impl()->file_info = ofs::create_file_info(&server);  // the server deletes it
    ofs::Cofs_file_info_impl* info = server.impl()->file_info.get();
    ofs::Cofs_section_info* listed = globals.create_section_info();
    ofs::Cofs_section_info* load = globals.create_section_info();
    ofs::Cofs_section_info* loose = globals.create_section_info();
    ASSERT_NE(listed, nullptr);
    ASSERT_NE(load, nullptr);
    ASSERT_NE(loose, nullptr);
    listed->set_name(".text");
    ASSERT_EQ(info->add_section(listed), 0);
    ASSERT_EQ(info->add_load_section(load), 0);
    globals.delete_section_info(listed);  // listed: stays
    globals.delete_section_info(load);    // a LOAD section is listed too: stays
    globals.delete_section_info(loose);   // deleted (ASan would report a leak otherwise)
    EXPECT_STREQ(info->get_section(0)->get_name(), ".text");
}

}  // namespace

namespace {

TEST(GlobalsSections, DestroyingTheServerFreesUnsharedSectionBytes) {
    // LeakSanitizer (in the sanitizer build) reports the bytes if the
    // server's release step cannot reach the file info while it goes.
    auto* server = new ofs::Cobject_file_server();
    server->impl()->file_info = ofs::create_file_info(server);
    ofs::Cofs_file_info_impl* info = server->impl()->file_info.get();
    ofs::Cofs_section_info* section = server->impl()->globals->create_section_info();
    ASSERT_NE(section, nullptr);
    void* bytes = std::malloc(1000);
    section->set_size(1000);
    section->set_data(bytes, false);
    ASSERT_EQ(info->add_section(section), 0);
    EXPECT_EQ(section->get_data(), bytes);
    delete server;
}

TEST(ServerArchiveStreamAfterRead, LaterStreamDoesNotReplaceTheReader) {
    ofs::Cobject_file_server server;
    // Set by hand to stand for an earlier read, so no file or plug-in is needed. The later call
    // must then return null, install no reader (the size stays 0) and leave the stream flag off.
    server.impl()->read_started = true;
    FILE* stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fputs("abc", stream);
    std::rewind(stream);
    EXPECT_EQ(server.read_object_file_from_archive(stream, 3), nullptr);
    std::fclose(stream);
    EXPECT_EQ(server.impl()->globals->get_file_size(), 0u);
    EXPECT_FALSE(server.impl()->from_archive_stream);
}

}  // namespace
