// Hand-damaged ELF files through ofs-inspect, each in a process of its own
// so that a crash shows as a status: truncated files, sections and tables
// past the end, huge and zero counts and entry sizes, name indexes past
// their table, symbols in sections that do not exist, tables that overlap
// the headers. Every row expects a clean answer: the file refused with
// "unknown type" (error 6), or read with the answers that remain.
#include "examples/examples_fixture.h"
#include "examples/elf_reader/elf_file.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using elf_example::File;
using examples_test::hex;

constexpr std::uint64_t k_huge = ~std::uint64_t(0) - 7;

std::uint64_t field(const std::string& bytes, std::uint64_t at, unsigned width) {
    return elf_example::le(reinterpret_cast<const unsigned char*>(bytes.data()) + at, width);
}
void put(std::string& bytes, std::uint64_t at, unsigned width, std::uint64_t value) {
    for (unsigned i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}
std::uint64_t section_header(const std::string& bytes, std::uint64_t index) { return field(bytes, 40, 8) + index * 64; }
std::uint64_t section_of_type(const File& elf, std::uint32_t type) {
    for (std::uint64_t i = 1; i < elf.num_sections(); ++i)
        if (elf.section(i).type == type) return i;
    return 0;
}
std::uint64_t section_named(const File& elf, const char* name) {
    for (std::uint64_t i = 1; i < elf.num_sections(); ++i)
        if (std::string(elf.section_name(i)) == name) return i;
    return 0;
}
// The symbol table entry of the function called name.
std::uint64_t symbol_entry(const File& elf, const char* name) {
    const elf_example::SectionHeader st = elf.section(section_of_type(elf, elf_example::sht_symtab));
    for (std::uint64_t k = 1; k < elf.num_symbols(); ++k) {
        elf_example::Symbol s;
        if (elf.symbol(k, s) && std::string(s.name) == name) return st.offset + k * 24;
    }
    return 0;
}

// refused: no reader takes it (error 6); no_file: the file access gives no
// bytes (error 1); read: accepted, with what is left.
enum class Outcome { refused, no_file, read };

struct Row {
    const char* what;
    std::function<void(const File&, std::string&)> damage;
    Outcome outcome;
    int functions_lost;  // for a file read: functions fewer than the intact file's; -1 not counted
};

const char k_source[] =
    "int counter;\n"
    "__attribute__((noinline)) int step_one(int x) { return x * 3 + counter; }\n"
    "__attribute__((noinline)) int step_two(int x) { return step_one(x) ^ 5; }\n"
    "int main(int argc, char**) { return step_two(argc); }\n";

const Row k_rows[] = {
    // Truncated files.
    // An empty file is no file to the file access, before any reader sees it.
    {"empty file", [](const File&, std::string& b) { b.clear(); }, Outcome::no_file, 0},
    {"cut inside the identification", [](const File&, std::string& b) { b.resize(12); }, Outcome::refused, 0},
    {"cut one byte short of the file header", [](const File&, std::string& b) { b.resize(63); }, Outcome::refused, 0},
    {"cut inside the section headers", [](const File&, std::string& b) { b.resize(section_header(b, 2) + 10); },
     Outcome::refused, 0},
    {"cut inside the symbol table",
     [](const File& e, std::string& b) {
         const elf_example::SectionHeader st = e.section(section_of_type(e, elf_example::sht_symtab));
         b.erase(st.offset + st.size / 2);
         b.resize(st.offset + st.size / 2 + 64 * e.num_sections(), '\0');  // the headers' place, now zeros
     },
     Outcome::refused, 0},
    // Sections past the end of the file.
    {"code section offset far outside",
     [](const File& e, std::string& b) { put(b, section_header(b, section_named(e, ".text")) + 24, 8, k_huge); },
     Outcome::refused, 0},
    {"code section size past the end",
     [](const File& e, std::string& b) { put(b, section_header(b, section_named(e, ".text")) + 32, 8, b.size()); },
     Outcome::refused, 0},
    {"zero-filled section of huge size and offset (no file bytes)",
     [](const File& e, std::string& b) {
         const std::uint64_t bss = section_header(b, section_of_type(e, elf_example::sht_nobits));
         put(b, bss + 24, 8, k_huge);
         put(b, bss + 32, 8, k_huge);
     },
     Outcome::read, 0},
    // Counts and entry sizes.
    {"section header entry size 0", [](const File&, std::string& b) { put(b, 58, 2, 0); }, Outcome::refused, 0},
    {"program header entry size 0", [](const File&, std::string& b) { put(b, 54, 2, 0); }, Outcome::refused, 0},
    {"section count 0 and none in section 0", [](const File&, std::string& b) { put(b, 60, 2, 0); }, Outcome::refused,
     0},
    {"section count 0 and a huge one in section 0",
     [](const File&, std::string& b) {
         put(b, 60, 2, 0);
         put(b, section_header(b, 0) + 32, 8, k_huge);
     },
     Outcome::refused, 0},
    {"section name table index in section 0, huge",
     [](const File&, std::string& b) {
         put(b, 62, 2, 0xFFFF);
         put(b, section_header(b, 0) + 40, 4, 0xFFFFFFFF);
     },
     Outcome::refused, 0},
    {"program header count in section 0, huge",
     [](const File&, std::string& b) {
         put(b, 56, 2, 0xFFFF);
         put(b, section_header(b, 0) + 44, 4, 0xFFFFFFFF);
     },
     Outcome::refused, 0},
    {"symbol entry size 0",
     [](const File& e, std::string& b) {
         put(b, section_header(b, section_of_type(e, elf_example::sht_symtab)) + 56, 8, 0);
     },
     Outcome::refused, 0},
    {"symbol table of size 0",
     [](const File& e, std::string& b) {
         put(b, section_header(b, section_of_type(e, elf_example::sht_symtab)) + 32, 8, 0);
     },
     Outcome::read, -1},
    {"symbol table size not a whole number of entries",
     [](const File& e, std::string& b) {
         const std::uint64_t at = section_header(b, section_of_type(e, elf_example::sht_symtab)) + 32;
         put(b, at, 8, field(b, at, 8) - 1);
     },
     Outcome::read, -1},
    // Name tables and indexes.
    {"section name table index 0", [](const File&, std::string& b) { put(b, 62, 2, 0); }, Outcome::refused, 0},
    {"section name table is a zero-filled section",
     [](const File& e, std::string& b) { put(b, 62, 2, section_of_type(e, elf_example::sht_nobits)); },
     Outcome::refused, 0},
    {"symbol string table of size 0",
     [](const File& e, std::string& b) {
         const std::uint64_t link = e.section(section_of_type(e, elf_example::sht_symtab)).link;
         put(b, section_header(b, link) + 32, 8, 0);
     },
     Outcome::refused, 0},
    {"symbol string table index 0",
     [](const File& e, std::string& b) {
         put(b, section_header(b, section_of_type(e, elf_example::sht_symtab)) + 40, 4, 0);
     },
     Outcome::refused, 0},
    {"symbol name just past its table",
     [](const File& e, std::string& b) {
         const std::uint64_t link = e.section(section_of_type(e, elf_example::sht_symtab)).link;
         put(b, symbol_entry(e, "step_one"), 4, e.section(link).size);
     },
     Outcome::refused, 0},
    // Symbols in sections that are not there.
    {"symbol section index one past the last",
     [](const File& e, std::string& b) { put(b, symbol_entry(e, "step_one") + 6, 2, e.num_sections()); },
     Outcome::refused, 0},
    {"symbol section index in the extended-index escape",
     [](const File& e, std::string& b) { put(b, symbol_entry(e, "step_one") + 6, 2, 0xFFFF); }, Outcome::read, 1},
    {"symbol made absolute", [](const File& e, std::string& b) { put(b, symbol_entry(e, "step_one") + 6, 2, 0xFFF1); },
     Outcome::read, 1},
    // Overlaps.
    {"section headers over the file header", [](const File&, std::string& b) { put(b, 40, 8, 8); }, Outcome::refused,
     0},
    // The header bytes read as program headers give a LOAD segment past the end.
    {"program headers over the file header", [](const File&, std::string& b) { put(b, 32, 8, 0); }, Outcome::refused,
     0},
    {"symbol table over the section headers",
     [](const File& e, std::string& b) {
         put(b, section_header(b, section_of_type(e, elf_example::sht_symtab)) + 24, 8, field(b, 40, 8));
     },
     Outcome::read, -1},  // the headers read as entries define no function
    {"symbol table as its own string table",
     [](const File& e, std::string& b) {
         const std::uint64_t symtab = section_of_type(e, elf_example::sht_symtab);
         put(b, section_header(b, symtab) + 40, 4, symtab);
     },
     Outcome::read, -1},  // it ends with a NUL: names of its bytes, all inside it
    {"one function grown over the next",
     [](const File& e, std::string& b) { put(b, symbol_entry(e, "step_one") + 16, 8, 0x10000); }, Outcome::read, 0},
    // Zero-sized entries.
    {"function of size 0", [](const File& e, std::string& b) { put(b, symbol_entry(e, "step_two") + 16, 8, 0); },
     Outcome::read, 0},
    // Files of other kinds.
    {"32-bit class", [](const File&, std::string& b) { b[4] = 1; }, Outcome::refused, 0},
    {"big-endian data", [](const File&, std::string& b) { b[5] = 2; }, Outcome::refused, 0},
    {"core file type", [](const File&, std::string& b) { put(b, 16, 2, 4); }, Outcome::refused, 0},
};

TEST(InspectDamagedElfTest, EveryDamageGetsACleanAnswer) {
    ofs_test::TempDir dir;
    const std::string program = dir.path() + "/program";
    ASSERT_TRUE(ofs_test::compile_source(k_source, program, "-O1"));
    const std::string bytes = examples_test::read_text(program);
    File elf;
    std::string why;
    ASSERT_TRUE(elf.open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), why)) << why;
    ASSERT_NE(symbol_entry(elf, "step_one"), 0u);
    ASSERT_NE(section_of_type(elf, elf_example::sht_nobits), 0u);
    const examples_test::Run intact = examples_test::run_inspect(dir, {program});
    ASSERT_EQ(intact.status, 0) << intact.err;
    const int functions = std::stoi(examples_test::answers_of(intact.out)["functions"]);

    for (const Row& row : k_rows) {
        std::string copy = bytes;
        row.damage(elf, copy);
        const std::string path = dir.write_file("damaged", copy);
        const examples_test::Run run = examples_test::run_inspect(dir, {path, "main", "0x0", "0xffffffffffffffff"});
        if (row.outcome != Outcome::read) {
            EXPECT_EQ(run.status, 1) << row.what << "\n" << run.out << run.err;
            const char* message =
                row.outcome == Outcome::refused ? "no reader plug-in accepted the file (error 6" : "damaged: error 1: ";
            EXPECT_NE(run.err.find(message), std::string::npos) << row.what << ": " << run.err;
            continue;
        }
        ASSERT_EQ(run.status, 0) << row.what << "\n" << run.out << run.err;
        std::map<std::string, std::string> answers = examples_test::answers_of(run.out);
        if (row.functions_lost >= 0) {
            EXPECT_EQ(answers["functions"], std::to_string(functions - row.functions_lost)) << row.what;
        }
        EXPECT_EQ(answers["address 0xffffffffffffffff"], "no function") << row.what << "\n" << run.out;
        EXPECT_FALSE(answers["symbol main"].empty()) << row.what;
    }
}

}  // namespace

namespace {

// An ar archive whose long-name table ("//") or whose reference to it
// ("/<offset>" in a member's header) is damaged: ofs-inspect looks the long
// name up itself, so each damage must end in a clean "no member of that
// name" or in the right member.
struct ArchiveDamage {
    const char* what;
    std::function<void(std::string&, std::size_t table, std::size_t member)> damage;
    int status;
    const char* message;  // part of standard error when the read fails
};

void put_text(std::string& bytes, std::size_t at, const std::string& text) { bytes.replace(at, text.size(), text); }

// The library reader refuses an archive whose member walk meets a bad size.
const char k_unreadable[] = "archive error 1: cannot read the archive";
const char k_no_member[] = "archive error 7: no member of that name";

const ArchiveDamage k_archive_rows[] = {
    {"intact", [](std::string&, std::size_t, std::size_t) {}, 0, ""},
    {"reference past the end of the table",
     [](std::string& b, std::size_t, std::size_t member) { put_text(b, member, "/9999           "); }, 1, k_no_member},
    {"reference of more digits than any offset",
     [](std::string& b, std::size_t, std::size_t member) { put_text(b, member, "/999999999999999"); }, 1, k_no_member},
    {"table size past the end of the archive",
     [](std::string& b, std::size_t table, std::size_t) { put_text(b, table + 48, "9999999999"); }, 1, k_unreadable},
    {"table size not a number",
     [](std::string& b, std::size_t table, std::size_t) { put_text(b, table + 48, "x         "); }, 1, k_unreadable},
    {"table names without their terminator",
     [](std::string& b, std::size_t table, std::size_t) {
         for (std::size_t i = b.find("/\n", table + 60); i != std::string::npos && i < b.size(); i = b.find("/\n", i))
             b[i] = '_';
     },
     1, k_no_member},
    {"table header without its terminator", [](std::string& b, std::size_t table, std::size_t) { b[table + 58] = 'x'; },
     1, k_no_member},
};

TEST(InspectDamagedArchiveTest, LongMemberNamesLookedUpCleanly) {
    ofs_test::TempDir dir;
    const std::string member = dir.path() + "/a_member_name_longer_than_its_header.o";
    ASSERT_TRUE(ofs_test::compile_source("int long_named_entry(int x) { return x + 2; }\n", member, "-O1 -c"));
    const std::string archive = dir.path() + "/liblong.a";
    ASSERT_TRUE(examples_test::make_ar(archive, {member}));
    const std::string bytes = examples_test::read_text(archive);
    // The headers by their name fields: "//" and "/0", each padded to 16.
    const std::size_t table = bytes.find("//" + std::string(14, ' '));
    const std::size_t reference = bytes.find("/0" + std::string(14, ' '));
    ASSERT_NE(table, std::string::npos);
    ASSERT_NE(reference, std::string::npos);
    for (const ArchiveDamage& row : k_archive_rows) {
        std::string copy = bytes;
        row.damage(copy, table, reference);
        const std::string path = dir.write_file("damaged.a", copy);
        const examples_test::Run run =
            examples_test::run_inspect(dir, {path, "a_member_name_longer_than_its_header.o", "long_named_entry"});
        EXPECT_EQ(run.status, row.status) << row.what << "\n" << run.out << run.err;
        if (row.status == 0) {
            EXPECT_EQ(examples_test::answers_of(run.out)["symbol long_named_entry"], "0x0") << row.what << "\n"
                                                                                            << run.out;
        } else {
            EXPECT_NE(run.err.find(row.message), std::string::npos) << row.what << ": " << run.err;
        }
    }
}

}  // namespace
