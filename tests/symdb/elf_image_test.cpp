// The ELF fixture reader's parser on real compiler output and on damaged
// copies of it. The reader plug-in itself is exercised end to end in
// lookup_end_to_end_test.cpp.
#include "plugins/elf_image.h"
#include "support/native_build.h"
#include "support/staging.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

namespace {

// Gives the parser a local function, global functions, an initialised global and a local array, so
// that function and local flags each have both cases to tell apart.
const char k_source[] =
    "static int helper(int x) { return x * 3 + 1; }\n"
    "int global_fn(int y) { return helper(y) + 2; }\n"
    "int value = 3;\n"
    "static int table[10];\n"
    "int main(void) { return global_fn(value) + table[1]; }\n";

// A file that cannot be opened yields an empty vector rather than an error; the size check in
// SetUp catches that.
std::vector<unsigned char> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ElfImageTest : public ::testing::Test {
protected:
    // A fatal failure in here makes GoogleTest skip the test body, so the tests can take bytes as
    // a complete object file. 64 bytes is the size of an ELF64 header, and the header damage below
    // reaches offset 63.
    void SetUp() override {
        object = dir.path() + "/unit.o";
        // Without -fno-inline the optimiser could fold helper into its caller and drop its symbol,
        // leaving no local function to check.
        ASSERT_TRUE(ofs_test::compile_source(k_source, object, "-O1 -c -fno-inline")) << "compiler failed";
        bytes = read_all(object);
        ASSERT_GT(bytes.size(), 64u);
    }
    ofs_test::TempDir dir;
    std::string object;
    std::vector<unsigned char> bytes;
};

TEST_F(ElfImageTest, ReadsEveryTextSymbolNmListsWithItsAddressAndSize) {
    elf_fixture::Image image;
    std::string why;
    ASSERT_TRUE(elf_fixture::parse(bytes, image, why)) << why;
    // 1 is ET_REL, a relocatable object, as -c produces.
    EXPECT_EQ(image.type, 1u);
    std::map<std::string, elf_fixture::Symbol> by_name;
    for (const auto& s : image.symbols) by_name[s.name] = s;
    const auto listed = ofs_test::nm_text_symbols(object);
    ASSERT_FALSE(listed.empty());
    for (const auto& n : listed) {
        auto it = by_name.find(n.name);
        ASSERT_NE(it, by_name.end()) << n.name;
        EXPECT_TRUE(it->second.function) << n.name;
        EXPECT_EQ(it->second.address, n.address) << n.name;
        EXPECT_EQ(it->second.size, n.size) << n.name;
        // nm prints a lower-case letter for a local symbol, so 't' is a local text symbol and 'T'
        // a global one.
        EXPECT_EQ(it->second.local, n.type == 't') << n.name;
        // Section numbers start at 1. A number of 0 would turn into a huge unsigned value in this
        // comparison and fail, so the index below stays in range.
        ASSERT_LT(it->second.section - 1, image.sections.size()) << n.name;
        EXPECT_TRUE(image.sections[it->second.section - 1].flags & elf_fixture::shf_execinstr) << n.name;
    }
    ASSERT_TRUE(by_name.count("value"));
    EXPECT_FALSE(by_name["value"].function);
    EXPECT_FALSE(by_name["value"].local);
}

TEST_F(ElfImageTest, RejectsEveryTruncatedCopy) {
    // The section headers sit at the end, so every shorter copy lacks a
    // piece the parser needs; none may be read past its end.
    for (std::size_t n = 0; n < bytes.size(); n += (n < 256 ? 1 : 7)) {
        // Lengths under 256 are tried one by one, longer ones in steps of 7. The copy holds
        // exactly n bytes, so a read past its end leaves the vector's data, where a memory checker
        // can notice it.
        std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        elf_fixture::Image image;
        std::string why;
        EXPECT_FALSE(elf_fixture::parse(cut, image, why)) << "length " << n;
    }
}

// Offsets are those of ELF64 header fields. An offset of 2^64 - 11 probes for wraparound: adding
// one 64-byte header to it gives 53, which a plain sum compared with the file size would accept.
TEST_F(ElfImageTest, SurvivesDamagedHeaderFields) {
    const struct {
        std::size_t offset;
        unsigned width;
        std::uint64_t value;
        const char* what;
    } rows[] = {
        {0, 1, 0x7e, "magic"},
        {4, 1, 1, "32-bit class"},
        {5, 1, 2, "big-endian"},
        {16, 2, 4, "core file"},
        {40, 8, ~0ull - 10, "section header offset near the top"},
        {40, 8, 0, "no section headers"},
        {58, 2, 40, "section header size"},
        {60, 2, 0xFFFF, "section count"},
        {62, 2, 0xFFFE, "name table index"},
    };
    for (const auto& row : rows) {
        std::vector<unsigned char> copy = bytes;
        // Writes the value lowest byte first, as a little-endian file stores it: 0xFFFE at offset
        // 62 becomes FE, then FF.
        for (unsigned i = 0; i < row.width; ++i)
            copy[row.offset + i] = static_cast<unsigned char>(row.value >> (8 * i));
        elf_fixture::Image image;
        std::string why;
        EXPECT_FALSE(elf_fixture::parse(copy, image, why)) << row.what;
    }
}

TEST_F(ElfImageTest, SurvivesEveryByteOfTheSectionHeadersSetToExtremes) {
    // Each field of every section header set to all ones and to a large
    // value in turn: the parse may fail but must stay inside the buffer.
    const std::uint64_t shoff = elf_fixture::detail::le(bytes.data() + 40, 8);
    const std::uint64_t shnum = elf_fixture::detail::le(bytes.data() + 60, 2);
    // Guards the writes below as well as the parser's input: they index copy with shoff and the
    // header count without a check of their own.
    ASSERT_TRUE(elf_fixture::range_ok(shoff, shnum * 64, bytes.size()));
    // Moving by 4 bytes fills a 4-byte field whole and an 8-byte field one half at a time.
    for (std::uint64_t i = 0; i < shnum * 64; i += 4) {
        for (unsigned char fill : {0xFF, 0x7F}) {
            std::vector<unsigned char> copy = bytes;
            for (unsigned k = 0; k < 4; ++k) copy[shoff + i + k] = fill;
            elf_fixture::Image image;
            std::string why;
            elf_fixture::parse(copy, image, why);
            // Checked after a failed parse too, so whatever symbols the image holds must point at
            // sections it has.
            for (const auto& s : image.symbols) EXPECT_LT(s.section - 1, image.sections.size());
        }
    }
}

}  // namespace
