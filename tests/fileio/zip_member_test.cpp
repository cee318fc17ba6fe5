#include "fileio/file_reader.h"
#include "fileio/file_registry.h"
#include "fileio_test_util.h"
#include "support/capture_logger.h"
#include "support/staging.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using namespace ofs;
using ofs_test::patterned;

// Writes the fixtures with python3's zipfile: one archive with a member per
// method, and damaged copies (an entry marked encrypted, a flipped data byte,
// an entry that claims more bytes than its stream holds).
const char* const kMakeArchives = R"PY(
import sys, zipfile, struct
out = sys.argv[1]
def patterned(n):
    return bytes(((i * 131 + (i >> 16) * 7 + 1) & 0xFF) for i in range(n))
body = patterned(150000)
with zipfile.ZipFile(out + '/methods.zip', 'w') as z:
    z.writestr('stored.o', body, compress_type=zipfile.ZIP_STORED)
    z.writestr('deflate.o', body, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('bzip2.o', body, compress_type=zipfile.ZIP_BZIP2)
    z.writestr('lzma.o', body, compress_type=zipfile.ZIP_LZMA)
    z.writestr('dir/Mixed.o', b'mixed', compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('empty.o', b'', compress_type=zipfile.ZIP_STORED)

def patch(src, dst, fn):
    data = bytearray(open(src, 'rb').read())
    fn(data)
    open(dst, 'wb').write(bytes(data))

def headers(data, name):
    name = name.encode()
    local = data.find(b'PK\x03\x04' + b'', 0)
    found = []
    pos = 0
    while True:
        pos = data.find(b'PK\x03\x04', pos)
        if pos < 0: break
        n = struct.unpack_from('<H', data, pos + 26)[0]
        if data[pos + 30:pos + 30 + n] == name: found.append(('local', pos))
        pos += 4
    pos = 0
    while True:
        pos = data.find(b'PK\x01\x02', pos)
        if pos < 0: break
        n = struct.unpack_from('<H', data, pos + 28)[0]
        if data[pos + 46:pos + 46 + n] == name: found.append(('central', pos))
        pos += 4
    return found

with zipfile.ZipFile(out + '/plain.zip', 'w') as z:
    z.writestr('secret.o', b'x' * 100, compress_type=zipfile.ZIP_STORED)
    z.writestr('crc.o', b'hello world ' * 100, compress_type=zipfile.ZIP_STORED)
    z.writestr('short.o', body, compress_type=zipfile.ZIP_DEFLATED)

def encrypt(data):
    for kind, pos in headers(data, 'secret.o'):
        data[pos + (6 if kind == 'local' else 8)] |= 1
patch(out + '/plain.zip', out + '/encrypted.zip', encrypt)

def bad_crc(data):
    pos = data.find(b'hello world ')
    data[pos + 3] ^= 0x20
patch(out + '/plain.zip', out + '/badcrc.zip', bad_crc)

def short(data):
    for kind, pos in headers(data, 'short.o'):
        at = pos + (22 if kind == 'local' else 24)
        struct.pack_into('<I', data, at, struct.unpack_from('<I', data, at)[0] + 10)
patch(out + '/plain.zip', out + '/short.zip', short)
)PY";

class ZipMemberTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new ofs_test::TempDir;
        const std::string script = dir->write_file("make.py", kMakeArchives);
        ASSERT_EQ(std::system(("python3 " + script + " " + dir->path()).c_str()), 0);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static std::string at(const std::string& name) { return dir->path() + "/" + name; }

    static ofs_test::TempDir* dir;
};

ofs_test::TempDir* ZipMemberTest::dir = nullptr;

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
        {"encrypted.zip", "secret.o", nullptr},   // no passphrase is ever given
        {"badcrc.zip", "crc.o", "member data is damaged or incomplete"},
        {"short.zip", "short.o", "member data is damaged or incomplete"},
        {"make.py", "x.o", "cannot open zip file"},  // not a ZIP archive
        {"absent.zip", "x.o", nullptr},           // the registry asks the file first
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
        EXPECT_EQ(line->text, std::string("Exception extracting ") + row.member + " from " + at(row.archive) + ": " +
                                  row.logged);
        EXPECT_EQ(line->level, 5u);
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

}  // namespace
