// ZIP archives for the tests, written at test time by python3's zipfile
// (which writes the stored, deflate, bzip2 and LZMA methods) into a
// temporary directory: methods.zip with a member per method, damaged
// copies of plain.zip, liar.zip, whose 2 MiB member claims 0xFFFF0000, and
// bombs.zip, 16 MiB of zeros in every method and in one member whose headers
// claim 1000 bytes.
#pragma once

#include "support/staging.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace ofs_test {

// Writes the fixtures with python3's zipfile: one archive with a member per
// method, and damaged copies (an entry marked encrypted, a flipped data byte,
// an entry that claims more bytes than its stream holds).
inline const char* const kMakeZipArchives = R"PY(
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
    z.writestr('magic.o', b'OFSTEST and more', compress_type=zipfile.ZIP_BZIP2)

def patch(src, dst, fn):
    data = bytearray(open(src, 'rb').read())
    fn(data)
    open(dst, 'wb').write(bytes(data))

def headers(data, name):
    name = name.encode()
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

with zipfile.ZipFile(out + '/big.zip', 'w') as z:
    z.writestr('big.o', patterned(65536) * 32, compress_type=zipfile.ZIP_DEFLATED)
def liar(data):
    for kind, pos in headers(data, 'big.o'):
        struct.pack_into('<I', data, pos + (22 if kind == 'local' else 24), 0xFFFF0000)
patch(out + '/big.zip', out + '/liar.zip', liar)

# Zeros inflate about 1000 times their deflated size, and far more under
# bzip2 and LZMA.
zeros = bytes(16 << 20)
with zipfile.ZipFile(out + '/bombs.zip', 'w') as z:
    z.writestr('stored.o', zeros, compress_type=zipfile.ZIP_STORED)
    z.writestr('deflate.o', zeros, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('bzip2.o', zeros, compress_type=zipfile.ZIP_BZIP2)
    z.writestr('lzma.o', zeros, compress_type=zipfile.ZIP_LZMA)
    z.writestr('small.o', zeros, compress_type=zipfile.ZIP_DEFLATED)
def small_claim(data):
    for kind, pos in headers(data, 'small.o'):
        struct.pack_into('<I', data, pos + (22 if kind == 'local' else 24), 1000)
patch(out + '/bombs.zip', out + '/bombs.zip', small_claim)
)PY";

// Writes make.py and the archives into dir; false when python3 failed.
inline bool make_zip_fixtures(const TempDir& dir) {
    const std::string script = dir.write_file("make.py", kMakeZipArchives);
    return std::system(("python3 '" + script + "' '" + dir.path() + "'").c_str()) == 0;
}

// A test suite over the archives, written once for the suite.
class ZipFixtureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        ASSERT_TRUE(make_zip_fixtures(*dir));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static std::string at(const std::string& name) { return dir->path() + "/" + name; }

    static inline TempDir* dir = nullptr;
};

}  // namespace ofs_test
