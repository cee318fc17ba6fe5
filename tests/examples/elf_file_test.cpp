// The example reader's ELF view over a source that records what it is asked
// for: the headers and the section-name table are copied, the symbol table
// and its strings are asked as two windows (and copied when the source has
// none to give), and nothing else of the file is touched; the answers are
// those of the view over the whole file in memory.
#include "examples/examples_fixture.h"
#include "examples/elf_reader/elf_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Range = std::pair<std::uint64_t, std::uint64_t>;  // offset, size

// A file's bytes, handing out windows only when told to, and failing the
// read of number fail_at (counted from 1; 0: none fails).
class RecordingSource final : public elf_example::Source {
public:
    // Keeps a reference to bytes, not a copy, so the string must outlive the source and stay
    // unchanged while windows into it are in use.
    RecordingSource(const std::string& bytes, bool windows, int fail_at = 0)
        : m_bytes(bytes), m_windows(windows), m_fail_at(fail_at) {}

    bool read(std::uint64_t offset, std::uint64_t size, unsigned char* destination) override {
        // Recorded before any check, so a refused read is listed too and the size of the list is
        // the number of the current read, which the next line compares with fail_at.
        reads.emplace_back(offset, size);
        if (static_cast<int>(reads.size()) == m_fail_at) return false;
        // Must come before the iterator arithmetic below, which is undefined for a range outside
        // the string.
        if (!elf_example::range_ok(offset, size, m_bytes.size())) return false;
        std::copy(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                  m_bytes.begin() + static_cast<std::ptrdiff_t>(offset + size), destination);
        return true;
    }
    const unsigned char* window(std::uint64_t offset, std::uint64_t size) override {
        // Noted even when no window is given, so a test can see what was asked for in both modes.
        // Window requests do not count towards fail_at.
        windows.emplace_back(offset, size);
        if (!m_windows || !elf_example::range_ok(offset, size, m_bytes.size())) return nullptr;
        return reinterpret_cast<const unsigned char*>(m_bytes.data()) + offset;
    }

    std::vector<Range> reads, windows;

private:
    const std::string& m_bytes;
    bool m_windows;
    int m_fail_at;
};

// Adds sizes without merging ranges: a piece read twice counts twice, and so shows up in an exact
// comparison.
std::uint64_t total(const std::vector<Range>& ranges) {
    std::uint64_t sum = 0;
    for (const Range& r : ranges) sum += r.second;
    return sum;
}

// Does no bounds check; the caller keeps at + width within bytes.
std::uint64_t field(const std::string& bytes, std::uint64_t at, unsigned width) {
    return elf_example::le(reinterpret_cast<const unsigned char*>(bytes.data()) + at, width);
}

// Everything the reader hands on, as text: a view is equal to another when
// these are.
std::string answers_of(const elf_example::File& elf) {
    std::string out = std::to_string(elf.type()) + " " + std::to_string(elf.machine()) + "\n";
    for (std::uint64_t i = 0; i < elf.num_sections(); ++i) {
        const elf_example::SectionHeader s = elf.section(i);
        out += std::string(elf.section_name(i)) + " " + std::to_string(s.type) + " " + std::to_string(s.flags) + " " +
               std::to_string(s.address) + " " + std::to_string(s.offset) + " " + std::to_string(s.size) + "\n";
    }
    for (std::uint64_t i = 0; i < elf.num_program_headers(); ++i) {
        const elf_example::ProgramHeader p = elf.program_header(i);
        out += "segment " + std::to_string(p.type) + " " + std::to_string(p.flags) + " " + std::to_string(p.offset) +
               " " + std::to_string(p.address) + " " + std::to_string(p.file_size) + " " +
               std::to_string(p.memory_size) + "\n";
    }
    for (std::uint64_t k = 0; k < elf.num_symbols(); ++k) {
        elf_example::Symbol s;
        // An entry the view rejects is left out, but the lines of the others carry their index, so
        // two views that reject different entries still give different text.
        if (!elf.symbol(k, s)) continue;
        out += std::to_string(k) + " " + s.name + " " + std::to_string(s.address) + " " + std::to_string(s.size) + " " +
               std::to_string(s.section) + (s.function ? " f" : " o") + (s.local ? " l\n" : " g\n");
    }
    return out;
}

class ElfViewTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the tests do not share a directory.
    ofs_test::TempDir dir;
};

// The 4 MiB array has a nonzero initialiser, so its bytes are stored in the file instead of being
// only a zero-filled size. The run-time index in twice keeps the array in use. Its bulk makes a
// view that touches more than it needs easy to detect.
const char k_source[] =
    "const char blob[4 << 20] = {1, 2, 3};\n"
    "static int twice(int x) { return 2 * x + blob[x]; }\n"
    "int counter;\n"
    "int main(int argc, char**) { counter = twice(argc); return counter; }\n";

TEST_F(ElfViewTest, OnlyTheHeadersAndTheTablesAreAskedFor) {
    const struct {
        const char* what;
        const char* flags;
        bool stripped;  // only the dynamic symbols are left
    } files[] = {
        {"executable", "-O1", false},
        {"shared object", "-O1 -shared -fPIC", false},
        {"stripped shared object", "-O1 -shared -fPIC -s", true},
    };
    for (const auto& file : files) {
        // Taking the address gives the row's index only because file is a reference into the
        // array; with a copy the subtraction would be meaningless.
        const std::string path = dir.path() + "/subject_" + std::to_string(&file - files);
        ASSERT_TRUE(ofs_test::compile_source(k_source, path, file.flags)) << file.what;
        const std::string bytes = examples_test::read_text(path);
        // Confirms that the array is in the file, without which the size limit at the end would
        // prove little.
        ASSERT_GT(bytes.size(), 4u << 20) << file.what;
        elf_example::File whole;
        std::string why;
        ASSERT_TRUE(whole.open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), why)) << why;
        // Entry 0 of an ELF symbol table is the null symbol, so more than one means there is a
        // real one.
        ASSERT_GT(whole.num_symbols(), 1u) << file.what;

        // The pieces the view needs, from the headers.
        std::uint64_t table = 0;
        // Section 0 is the null section, so 0 can stand for "not found yet" and ends the search at
        // the first match. Stripping removes the full symbol table, which leaves the dynamic one
        // to look for.
        for (std::uint64_t i = 1; i < whole.num_sections() && table == 0; ++i)
            if (whole.section(i).type == (file.stripped ? elf_example::sht_dynsym : elf_example::sht_symtab)) table = i;
        ASSERT_NE(table, 0u) << file.what;
        const elf_example::SectionHeader symbols = whole.section(table);
        // The link field of a symbol table section holds the index of its string table.
        const elf_example::SectionHeader strings = whole.section(symbols.link);
        // The two bytes at offset 62 of the file header give the index of the section-name table.
        const elf_example::SectionHeader names = whole.section(field(bytes, 62, 2));
        // The 64-bit ELF sizes: 64 bytes for the file header, 64 per section header and 56 per
        // program header. With 30 sections and 13 segments that is 64 + 1920 + 728 = 2712 bytes,
        // plus the names.
        const std::uint64_t headers = 64 + whole.num_sections() * 64 + whole.num_program_headers() * 56 + names.size;
        // Dividing and multiplying by the 24-byte entry size rounds down to whole entries: a size
        // of 100 would give 96.
        const std::vector<Range> tables = {{symbols.offset, symbols.size / 24 * 24}, {strings.offset, strings.size}};

        for (const bool windows : {true, false}) {
            const std::string what = std::string(file.what) + (windows ? ", windows" : ", no windows");
            RecordingSource source(bytes, windows);
            elf_example::File view;
            ASSERT_TRUE(view.open(source, bytes.size(), why)) << what << ": " << why;
            EXPECT_EQ(answers_of(view), answers_of(whole)) << what;
            // Holds in both modes, since the view asks for a window first and copies only when it
            // gets none.
            EXPECT_EQ(source.windows, tables) << what << ": the symbol table first, then its strings";
            // An exact sum, so one extra or repeated read fails it. Without windows the two tables
            // move into the reads.
            EXPECT_EQ(total(source.reads), headers + (windows ? 0 : total(tables))) << what;
            // In window mode the tables are not among the reads, so they are added here to hold
            // both modes to the same quarter of the file.
            EXPECT_LT(total(source.reads) + (windows ? total(tables) : 0), bytes.size() / 4) << what;
        }
    }
}

// A piece the source cannot give fails the view, whichever piece it is.
TEST_F(ElfViewTest, APieceThatCannotBeReadFailsTheOpen) {
    const std::string path = dir.path() + "/subject";
    ASSERT_TRUE(ofs_test::compile_source(k_source, path, "-O1"));
    const std::string bytes = examples_test::read_text(path);
    const struct {
        const char* what;
        bool windows;
        int fail_at;
    } rows[] = {
        {"the file header", true, 1},     {"the section headers", true, 2},       {"the section names", true, 3},
        {"the program headers", true, 4}, {"the symbol table, copied", false, 5}, {"its strings, copied", false, 6},
    };
    // The row numbers follow the order in which open reads its pieces, so a change of that order
    // must be matched here. With windows there are just four reads; the symbol table and its
    // strings become reads five and six only when windows are refused.
    for (const auto& row : rows) {
        RecordingSource source(bytes, row.windows, row.fail_at);
        elf_example::File view;
        std::string why;
        EXPECT_FALSE(view.open(source, bytes.size(), why)) << row.what;
        EXPECT_EQ(why, "cannot read the file") << row.what;
        EXPECT_EQ(static_cast<int>(source.reads.size()), row.fail_at) << row.what << ": nothing read after";
        // A failed open must leave the view empty, even when the headers had already been read
        // before the failing piece.
        EXPECT_EQ(view.num_sections(), 0u) << row.what;
        EXPECT_EQ(view.num_program_headers(), 0u) << row.what;
        EXPECT_EQ(view.num_symbols(), 0u) << row.what;
    }
}

}  // namespace
