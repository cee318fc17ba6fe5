#include "fileio/file_reader.h"
#include "fileio/file_registry.h"
#include "server/globals_impl.h"
#include "server/plugin_loader.h"
#include "server/server_impl.h"
#include "fileio_test_util.h"
#include "zip_fixture.h"
#include "support/capture_logger.h"
#include "support/staging.h"

#include <ofs/object_file_server.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using namespace ofs;
using ofs_test::patterned;

class ZipMemberTest : public ofs_test::ZipFixtureTest {};

TEST_F(ZipMemberTest, MembersOfEveryMethodAreExtracted) {
    const std::string body = patterned(150000);
    for (const char* member : {"stored.o", "deflate.o", "bzip2.o", "lzma.o"}) {
        RawFileReader reader(nullptr, archive_member_path{at("methods.zip"), member});
        ASSERT_FALSE(reader.is_bad()) << member;
        ASSERT_EQ(reader.get_size(), body.size()) << member;
        EXPECT_EQ(std::memcmp(reader.get_entire_data(), body.data(), body.size()), 0) << member;
    }
    RawFileReader nested(nullptr, archive_member_path{at("methods.zip"), "dir/Mixed.o"});
    ASSERT_FALSE(nested.is_bad());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(nested.get_entire_data()), 5), "mixed");
}

// Every row answers no buffer; the ones that fail while reading say so.
TEST_F(ZipMemberTest, MembersThatCannotBeHadGiveNoBuffer) {
    const struct {
        const char* archive;
        const char* member;
        const char* logged;  // the exception's text, or null for no line
    } rows[] = {
        {"methods.zip", "dir/mixed.o", nullptr},  // differs in letter case only
        {"methods.zip", "Mixed.o", nullptr},      // without its directory
        {"methods.zip", "stored", nullptr},       // a prefix of a name
        {"methods.zip", "missing.o", nullptr},
        {"encrypted.zip", "secret.o", nullptr},  // no passphrase is ever given
        {"badcrc.zip", "crc.o", "member data is damaged or incomplete"},
        {"short.zip", "short.o", "member data is damaged or incomplete"},
        {"make.py", "x.o", "cannot open zip file"},  // not a ZIP archive
        {"absent.zip", "x.o", nullptr},              // the registry asks the file first
        // Larger than the default bound of 1 GiB: refused before inflating.
        {"liar.zip", "big.o",
         "member of 4294901760 bytes exceeds the limit of 1073741824 bytes (QZ_WX_OFS_ZIP_MAX_SIZE)"},
        // Within the bound, but inflating thousands of times their size.
        {"bombs.zip", "bzip2.o", "member inflates to more than 2048 times its compressed size"},
        {"bombs.zip", "lzma.o", "member inflates to more than 2048 times its compressed size"},
        // Claims 1000 bytes and inflates to 16 MiB.
        {"bombs.zip", "small.o", "member data is damaged or incomplete"},
    };
    for (const auto& row : rows) {
        ofs_test::CaptureLogger logger;
        RawFileReader reader(nullptr, archive_member_path{at(row.archive), row.member});
        EXPECT_TRUE(reader.is_bad()) << row.archive << "!" << row.member;
        const ofs_test::LogLine* line = logger.find_format("Exception extracting %s from %s: %s");
        if (row.logged == nullptr) {
            EXPECT_EQ(line, nullptr) << row.archive << "!" << row.member << ": " << (line ? line->text : "");
            continue;
        }
        ASSERT_NE(line, nullptr) << row.archive << "!" << row.member;
        EXPECT_EQ(line->text,
                  std::string("Exception extracting ") + row.member + " from " + at(row.archive) + ": " + row.logged);
        EXPECT_EQ(line->level, 5u);
    }
}

// The bound on a member's size is a setting: a member above it is refused
// with the whole-file reader's error and a log line, one within it reads.
// Zeros under deflate come closest to the inflation ratio a real file may
// have and still read.
TEST_F(ZipMemberTest, MembersAboveTheBoundAreRefusedWithTheWholeFileError) {
    const std::uint64_t zeros = 16u << 20;
    const struct {
        const char* bound;
        const char* member;
        bool read;
    } rows[] = {
        {"8388608", "deflate.o", false}, {"16777215", "stored.o", false}, {"16777216", "deflate.o", true},
        {"16777216", "stored.o", true},  {nullptr, "deflate.o", true},    {"0", "deflate.o", false},
    };
    for (const auto& row : rows) {
        const std::string label = std::string(row.bound ? row.bound : "unset") + " " + row.member;
        ofs_test::ScopedEnv bound{"QZ_WX_OFS_ZIP_MAX_SIZE", row.bound};
        ofs_test::CaptureLogger logger;
        Cobject_file_server server;
        Cofs_globals_impl& globals = *server.impl()->globals;
        ASSERT_TRUE(globals.read_in_file((at("bombs.zip") + "!" + row.member).c_str())) << label;
        EXPECT_EQ(globals.set_file_reader(0), row.read) << label;
        EXPECT_EQ(globals.get_error_code(), row.read ? OFS_NO_ERROR : OFS_ENTIRE_FILE_ALLOCATION_ERROR) << label;
        const ofs_test::LogLine* line = logger.find_format("Exception extracting %s from %s: %s");
        if (row.read) {
            EXPECT_EQ(line, nullptr) << label;
            ASSERT_EQ(globals.get_file_size(), zeros) << label;
            const void* data = nullptr;
            ASSERT_TRUE(globals.get_entire_file_data(data)) << label;
            const std::string expected(static_cast<std::size_t>(zeros), '\0');
            EXPECT_EQ(std::memcmp(data, expected.data(), expected.size()), 0) << label;
            continue;
        }
        ASSERT_NE(line, nullptr) << label;
        EXPECT_EQ(line->level, 5u);
        EXPECT_NE(line->text.find("member of 16777216 bytes exceeds the limit of " + std::string(row.bound) +
                                  " bytes (QZ_WX_OFS_ZIP_MAX_SIZE)"),
                  std::string::npos)
            << label << ": " << line->text;
    }
}

TEST_F(ZipMemberTest, OtherMembersOfADamagedArchiveStillRead) {
    RawFileReader fine(nullptr, archive_member_path{at("badcrc.zip"), "secret.o"});
    ASSERT_FALSE(fine.is_bad());
    EXPECT_EQ(fine.get_size(), 100u);
    RawFileReader deflated(nullptr, archive_member_path{at("encrypted.zip"), "short.o"});
    EXPECT_FALSE(deflated.is_bad());
}

TEST_F(ZipMemberTest, EmptyMemberGivesAnEmptyBuffer) {
    boost::shared_ptr<Cofs_raw_file> raw;
    Cofs_file_registry::get_raw_file(raw, nullptr, archive_member_path{at("methods.zip"), "empty.o"});
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->size, 0u);
}

TEST_F(ZipMemberTest, ReadersOfOneMemberShareItsBuffer) {
    RawFileReader a(nullptr, archive_member_path{at("methods.zip"), "lzma.o"});
    RawFileReader b(nullptr, archive_member_path{at("methods.zip"), "lzma.o"});
    RawFileReader c(nullptr, archive_member_path{at("methods.zip"), "bzip2.o"});
    ASSERT_FALSE(a.is_bad());
    EXPECT_EQ(a.get_entire_data(), b.get_entire_data());
    EXPECT_NE(a.get_entire_data(), c.get_entire_data());
}

// A server reads a ZIP member named in the archive member notation: the
// "magic" plug-in accepts only bytes that begin with "OFSTEST", so an
// accepted read means the decompressed member reached it.
ofs_test::Staging* g_staging = nullptr;
std::unique_ptr<TSRLibFinder> staged_finder() { return create_tsr_lib_finder_in(g_staging->dir() + "/"); }

TEST_F(ZipMemberTest, ServerReadsAMemberNamedWithTheArchive) {
    ofs_test::Staging staging({"magic"});
    g_staging = &staging;
    // The plug-in clears the error code its own failed attempt left, so only
    // acceptance tells the rows apart.
    const struct {
        std::string name;
        bool accepted;
    } rows[] = {
        {at("methods.zip") + "!magic.o", true},
        {at("methods.zip") + "!stored.o", false},  // read, then refused
        {at("methods.zip") + "!MAGIC.O", false},
        {at("make.py") + "!magic.o", false},
    };
    for (const auto& row : rows) {
        Cobject_file_server server;
        server.impl()->finder_factory = &staged_finder;
        EXPECT_EQ(server.read_object_file(row.name.c_str()) != nullptr, row.accepted) << row.name;
    }
    g_staging = nullptr;
}

}  // namespace
