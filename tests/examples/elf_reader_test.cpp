// The example ELF reader plug-in as the server uses it, loaded through the
// real trial from a staging directory: one reader per server even on many
// threads, symbols the cache let go answered again from the file's bytes,
// LOAD segments ahead of the machine number, the file access's own error
// codes kept, and damaged files refused without a read outside them.
#include "examples/examples_fixture.h"
#include "examples/elf_reader/elf_file.h"
#include "fileio/file_reader.h"
#include "fileio/paged_file.h"
#include "platform/resident_pages_probe.h"
#include "server/globals_impl.h"
#include "server/plugin_loader.h"
#include "server/server_impl.h"

#include <ofs/ofs.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <thread>

namespace {

using examples_test::hex;

// staged_finder takes no arguments, so it can reach the staging directory only through this
// pointer. It is valid from SetUpTestSuite to TearDownTestSuite, and a server made outside that
// span would dereference null when it asks for its finder.
ofs_test::Staging* g_staging = nullptr;
std::unique_ptr<TSRLibFinder> staged_finder() { return create_tsr_lib_finder_in(g_staging->dir() + "/"); }

// The example plug-in alone, staged once for the whole program.
class ElfReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { g_staging = new ofs_test::Staging({"elf"}); }
    static void TearDownTestSuite() {
        delete g_staging;
        g_staging = nullptr;
    }
    // Has to run before the server's first read, as each test here does it, so that the plug-in is
    // looked up in the staging directory.
    static void stage(ofs::Cobject_file_server& server) { server.impl()->finder_factory = &staged_finder; }
    // The framework builds a new fixture object for each test, so file names need to differ only
    // within one test; the tests that loop over rows put a number into the name where files must
    // stay apart.
    ofs_test::TempDir dir;
};

// Function i computes x * (i + 3) + i, so generated_0 is x * 3 + 0 and generated_2 is x * 5 + 2.
// No two bodies agree, which leaves each function its own code, its own address and one right name
// for that address.
std::string many_functions(int count) {
    std::string source;
    for (int i = 0; i < count; ++i)
        source += "int generated_" + std::to_string(i) + "(int x) { return x * " + std::to_string(i + 3) + " + " +
                  std::to_string(i) + "; }\n";
    return source;
}

// How many of the functions nm lists the file info does not name at their
// address, asked in the order of thread t (shifted by offset), so that
// threads reading at once are busy with different symbols.
int wrong_function_names(ofs::Cofs_file_info& info, const std::vector<ofs_test::NmSymbol>& functions, int t,
                         std::size_t offset) {
    int wrong = 0;
    for (std::size_t k = 0; k < functions.size(); ++k) {
        // The walk steps by 7 * (t + 1) and wraps at the end. With 1200 functions thread 0 visits
        // 0, 7, 14 and so on and meets each one once, as 7 and 1200 share no factor. Thread 1
        // steps by 14 and meets the 600 even indices twice; an offset of 1 moves it to the odd
        // ones. The result therefore counts wrong answers, not distinct symbols.
        const auto& f = functions[(k * (t + 1) * 7 + offset) % functions.size()];
        const ofs::ofs_sym sym = info.get_symbol_lookup()->find_function(f.address);
        // Symbol 0 means that nothing was found at the address. Its name is not asked for, and the
        // null pointer counts as a wrong answer.
        const char* name = sym != 0 ? info.get_sym_name(sym).c_str() : nullptr;
        if (name == nullptr || f.name != name) ++wrong;
    }
    return wrong;
}

TEST_F(ElfReaderTest, ServersOnEightThreadsEachGetAReaderOfTheirOwn) {
    const std::string object = dir.path() + "/unit.o";
    ASSERT_TRUE(ofs_test::compile_source(many_functions(1200), object, "-O1 -c"));
    const std::vector<ofs_test::NmSymbol> functions = ofs_test::nm_text_symbols(object);
    // An exact count is possible because the object is not linked; the linked programs further
    // down are checked with "at least", which leaves room for text symbols the link step brings
    // in.
    ASSERT_EQ(functions.size(), 1200u);

    constexpr int k_threads = 8, k_rounds = 4;
    // The threads only count, and the main thread checks the totals after the joins. An ASSERT
    // inside the lambda would leave just that lambda and not the test.
    std::atomic<int> wrong{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t) {
        // t is captured by value because the loop changes it while earlier threads are still
        // running; the rest is shared by reference and outlives the joins.
        threads.emplace_back([&, t] {
            for (int round = 0; round < k_rounds; ++round) {
                // A server lives for one round, so 8 threads with 4 rounds load and drop the
                // plug-in for 32 servers, with construction in one thread overlapping reads and
                // destruction in others. The file info is used only while its server is alive.
                ofs::Cobject_file_server server;
                stage(server);
                ofs::Cofs_file_info* info = server.read_object_file(object.c_str());
                if (info == nullptr || info->get_symbol_lookup() == nullptr) {
                    ++failed;
                    continue;
                }
                // Each thread asks in its own order, so the readers are busy
                // with different symbols at the same time.
                wrong += wrong_function_names(*info, functions, t, 0);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}

// Servers reading one paged file share its mappings: equal windows are one
// view, whose pages each server gives back at the end of its read while the
// others still read through it. Every answer stays right, also those read
// again from the windows after the cache let them go.
TEST_F(ElfReaderTest, ServersOnEightThreadsShareThePagedWindowsTheyGiveBack) {
    const std::string program = dir.path() + "/program";
    // The source has no main, so the usual startup code could not be linked. Leaving it out and
    // naming generated_0 as the entry gives a linked file with program headers; it is never run.
    ASSERT_TRUE(ofs_test::compile_source(many_functions(1500), program, "-O1 -nostartfiles -e generated_0"));
    const std::vector<ofs_test::NmSymbol> functions = ofs_test::nm_text_symbols(program);
    ASSERT_GE(functions.size(), 1500u);

    constexpr int k_threads = 8, k_rounds = 3;
    std::atomic<int> wrong{0}, failed{0}, unpaged{0};
    // Set before the threads start and cleared after they end: files of
    // this many bytes and more are paged.
    ::setenv("QZ_WX_OFS_USE_MEM_MAX_SIZE", "100", 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < k_rounds; ++round) {
                ofs::Cobject_file_server server;
                stage(server);
                ofs::Cofs_file_info* info = server.read_object_file(program.c_str());
                if (info == nullptr || info->get_symbol_lookup() == nullptr) {
                    ++failed;
                    continue;
                }
                // Without this check the test could pass on readers that hold the file in one
                // buffer and share no windows at all. It is counted apart from failed, so the two
                // causes can be told apart.
                if (dynamic_cast<ofs::PagedFileReader*>(server.impl()->globals->file_reader().get()) == nullptr)
                    ++unpaged;
                // The pass number serves as the offset, so the second pass starts one function
                // further on. Threads whose step shares a factor with the number of functions
                // thereby reach symbols that their first pass left out.
                for (int pass = 0; pass < 2; ++pass) wrong += wrong_function_names(*info, functions, t, pass);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    ::unsetenv("QZ_WX_OFS_USE_MEM_MAX_SIZE");
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(unpaged.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}

// What the host's listener hears during a read.
class ProgressRecorder final : public ofs::Cofs_loading_status_listener {
public:
    // Kept apart from the reader's own reports: the test expects exactly one entry here, 100,
    // whatever number of reports the reader sends.
    bool report_progress(std::uint32_t percent) override {
        finals.push_back(percent);
        return true;
    }
    bool report_status(const char*) override { return true; }
    bool report_from_reader(std::uint32_t percent, const char* text) override {
        percents.push_back(percent);
        // A null text is stored as an empty string, since building a std::string from null is
        // undefined. Storing something for each call also keeps texts and percents the same
        // length, which the test relies on when it uses one index for both.
        texts.push_back(text != nullptr ? text : "");
        return true;
    }
    std::vector<std::uint32_t> percents, finals;
    std::vector<std::string> texts;
};

TEST_F(ElfReaderTest, ProgressIsReportedByTheCountOfSymbolsRead) {
    const struct {
        const char* what;
        int functions;
        // The lower bound follows the size of the table. A thousand symbols pass nearly every
        // percent, so 95 reports are asked for; thirty symbols can step through only about thirty
        // different values, and a single function need give no more than the last report.
        std::size_t at_least;  // reports
    } rows[] = {
        {"a thousand functions", 1000, 95},
        {"thirty functions", 30, 25},
        {"one function", 1, 1},
    };
    for (const auto& row : rows) {
        const std::string object = dir.path() + "/progress_" + std::to_string(row.functions) + ".o";
        ASSERT_TRUE(ofs_test::compile_source(many_functions(row.functions), object, "-O1 -c")) << row.what;
        ofs::Cobject_file_server server;
        stage(server);
        ProgressRecorder recorder;
        ofs::Cofs_file_info* info = server.read_object_file_interactive(object.c_str(), &recorder);
        ASSERT_NE(info, nullptr) << row.what;
        EXPECT_GE(recorder.percents.size(), row.at_least) << row.what;
        EXPECT_LE(recorder.percents.size(), 100u) << row.what;
        for (std::size_t i = 0; i < recorder.percents.size(); ++i) {
            EXPECT_LE(recorder.percents[i], 100u) << row.what;
            if (i > 0) {
                // Strictly greater: the same percent may not be reported twice, which is also what
                // keeps a thousand symbols within 100 reports.
                EXPECT_GT(recorder.percents[i], recorder.percents[i - 1]) << row.what << " report " << i;
            }
            // A search from the back that may start only at index 0, in other words a test for the
            // prefix.
            EXPECT_EQ(recorder.texts[i].rfind("reading symbols: ", 0), 0u) << row.what << ": " << recorder.texts[i];
        }
        // The last report counts every symbol of the table, at 100.
        EXPECT_EQ(recorder.percents.back(), 100u) << row.what;
        ASSERT_FALSE(recorder.texts.empty()) << row.what;
        const std::string last = recorder.texts.back();
        const std::size_t of = last.find(" of ");
        ASSERT_NE(of, std::string::npos) << last;
        // The prefix is 17 characters long and " of " is 4. For "reading symbols: 34 of 34", of is
        // 19, so the two pieces are substr(17, 2) and substr(23), both "34". Comparing them as
        // text is enough, because equal counts print alike.
        EXPECT_EQ(last.substr(17, of - 17), last.substr(of + 4)) << row.what;
        // At least, not equal: a symbol table also holds entries that are not functions, such as
        // the null entry at its start.
        EXPECT_GE(std::stoul(last.substr(of + 4)), static_cast<unsigned long>(row.functions)) << row.what;
        EXPECT_EQ(recorder.finals, std::vector<std::uint32_t>{100}) << row.what;
    }
}

TEST_F(ElfReaderTest, SymbolsTheCacheLetGoAreAnsweredAgainFromTheFile) {
    // More functions than the symbol-information cache holds: after the read
    // most answers need load_symbol.
    const struct {
        const char* what;
        const char* flags;
        bool paged;  // the file's bytes come in pages rather than one buffer
    } rows[] = {{"object", "-O1 -c", false},
                {"object read in pages", "-O1 -c", true},
                {"executable", "-O1 -nostartfiles -e generated_0", false},
                {"executable read in pages", "-O1 -nostartfiles -e generated_0", true}};
    for (const auto& row : rows) {
        // row is a reference into the array, so the pointer difference is its index and the files
        // are many_0 to many_3.
        const std::string file = dir.path() + "/many_" + std::to_string(&row - rows);
        ASSERT_TRUE(ofs_test::compile_source(many_functions(1500), file, row.flags)) << row.what;
        const std::vector<ofs_test::NmSymbol> functions = ofs_test::nm_text_symbols(file);
        ASSERT_GE(functions.size(), 1500u) << row.what;
        ofs::Cobject_file_server server;
        stage(server);
        // Files of this many bytes and more are paged.
        if (row.paged) ::setenv("QZ_WX_OFS_USE_MEM_MAX_SIZE", "100", 1);
        // The variable is set just around this call and cleared right after it, before the ASSERT
        // below can leave the test, so neither the unpaged rows nor later tests inherit it.
        ofs::Cofs_file_info* info = server.read_object_file(file.c_str());
        ::unsetenv("QZ_WX_OFS_USE_MEM_MAX_SIZE");
        ASSERT_NE(info, nullptr) << row.what;
        ofs::Cofs_symbol_lookup* lookup = info->get_symbol_lookup();
        ASSERT_NE(lookup, nullptr);
        std::size_t right = 0;
        // Twice round, the second pass long after the first left the cache.
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& f : functions) {
                const ofs::ofs_sym sym = lookup->find_function(f.address);
                const char* name = sym != 0 ? info->get_sym_name(sym).c_str() : nullptr;
                Debugger::Address low, high;
                // low and high are looked at only after ranged has been found true, as the &&
                // chain below stops at the first false term. The same order keeps a null name from
                // being compared.
                const bool ranged = sym != 0 && info->get_sym_location_range(sym, 0, low, high);
                // An answer counts once, and only if name, address and range all agree. The range
                // is half open: a function of 16 bytes at 0x1000 must give low 0x1000 and high
                // 0x1010.
                right += name != nullptr && f.name == name && info->get_sym_address(sym) == f.address && ranged &&
                         low == f.address && high == f.address + f.size;
            }
        }
        // Two passes over the list, so 1500 functions have to give 3000 right answers.
        EXPECT_EQ(right, 2 * functions.size()) << row.what;
    }
}

TEST_F(ElfReaderTest, LoadSegmentsComeFirstSoIa64NamesDemangle) {
    const char source[] =
        "namespace ns { __attribute__((noinline)) int twice(int x) { return 2 * x; } }\n"
        "int main(int argc, char**) { return ns::twice(argc); }\n";
    const struct {
        const char* what;
        const char* flags;
        bool relocatable;
    } rows[] = {
        {"executable", "-O1", false},
        {"position-dependent executable", "-O1 -no-pie -fno-pie", false},
        {"shared object", "-O1 -shared -fPIC", false},
        {"object", "-O1 -c", true},
    };
    for (const auto& row : rows) {
        const std::string file = dir.path() + "/cxx_" + std::to_string(&row - rows);
        ASSERT_TRUE(ofs_test::compile_source(source, file, row.flags, true)) << row.what;
        // The LOAD segments as readelf lists them: their virtual addresses.
        std::string listing;
        // readelf supplies the expected values independently of the reader under test. With -W
        // each program header stays on one line, so type, offset and virtual address are the first
        // three fields; without it the 64-bit columns are split over two lines.
        ASSERT_TRUE(ofs_test::run_command("readelf -lW '" + file + "' 2>/dev/null", &listing)) << row.what;
        std::vector<std::uint64_t> segments;
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string type, offset, address;
            if (fields >> type >> offset >> address && type == "LOAD")
                segments.push_back(std::stoull(address, nullptr, 16));
        }
        // Checks the parsing as much as the file: a linked file must have given at least one LOAD
        // line, and the object none.
        EXPECT_EQ(segments.empty(), row.relocatable) << row.what;
        // A relocatable object has no segments: its allocatable sections,
        // all at 0 before linking, stand for them.
        if (row.relocatable) {
            ASSERT_TRUE(ofs_test::run_command("readelf -SW '" + file + "' 2>/dev/null", &listing)) << row.what;
            std::istringstream sections(listing);
            for (std::string line; std::getline(sections, line);) {
                const std::size_t close = line.find(']');
                // Section lines start with two blanks and a bracketed number. Numbers below ten
                // are padded, as in "[ 1]", which would split into two fields, so the fields are
                // taken from behind the closing bracket. The column titles also start this way but
                // drop out below, as "Flg" contains no capital A.
                if (line.find("  [") != 0 || close == std::string::npos) continue;
                std::istringstream fields(line.substr(close + 1));
                std::string name, type, address, offset, size, entry, flags;
                // A section without flags leaves that column blank, and the next one, a number,
                // lands in flags; the test for a leading letter rejects it. The cast is needed
                // because isalpha is undefined for negative char values.
                if (fields >> name >> type >> address >> offset >> size >> entry >> flags &&
                    flags.find('A') != std::string::npos && std::isalpha(static_cast<unsigned char>(flags[0])))
                    segments.push_back(std::stoull(address, nullptr, 16));
            }
            ASSERT_FALSE(segments.empty()) << row.what;
        }

        ofs::Cobject_file_server server;
        stage(server);
        ofs::Cofs_file_info* info = server.read_object_file(file.c_str());
        ASSERT_NE(info, nullptr) << row.what;
        // Has to stop the test on a mismatch, since the loop below uses one index for both lists.
        // The comparison is by position, so the order of the segments is checked along with their
        // addresses.
        ASSERT_EQ(info->get_num_load_sections(), segments.size()) << row.what;
        for (std::uint32_t i = 0; i < segments.size(); ++i)
            EXPECT_EQ(info->get_load_section(i)->get_load_address(), segments[i]) << row.what << " segment " << i;
        EXPECT_EQ(info->get_target_magic(), 62u) << row.what;  // EM_X86_64
        {
            // Starts as false, so the check below passes only if demangle itself reports success.
            bool ok = false;
            EXPECT_STREQ(info->demangle("_ZN2ns5twiceEi", true, &ok), "ns::twice(int)") << row.what;
            EXPECT_TRUE(ok) << row.what;
        }
        // The sections keep their numbers: every function still has its own.
        for (const auto& f : ofs_test::nm_text_symbols(file)) {
            const ofs::ofs_sym sym = info->get_symbol_lookup()->find_function(f.address);
            EXPECT_TRUE(sym != 0 && f.name == info->get_sym_name(sym).c_str()) << row.what << ": " << f.name;
        }
    }
}

TEST_F(ElfReaderTest, FileAccessErrorsAreNotTurnedIntoUnknownType) {
    const std::string object = dir.path() + "/unit.o";
    ASSERT_TRUE(ofs_test::compile_source(many_functions(3), object, "-O1 -c"));
    const std::string text = dir.write_file("notes.txt", "plain text, not for any reader\n");
    const std::string zip = dir.path() + "/units.zip";
    ASSERT_TRUE(examples_test::make_zip(zip, {{"unit.o", object}, {"notes.txt", text}}));
    const struct {
        // The form archive!member names one file inside the zip. The same text is tried as a
        // member and on its own and must give 6 both ways, whereas the missing member fails before
        // there are any bytes for a reader to judge and keeps its 11.
        std::string name;
        bool accepted;
        int code;
    } rows[] = {
        {zip + "!unit.o", true, 0},
        {zip + "!missing.o", false, 11},  // the member cannot be had
        {zip + "!notes.txt", false, 6},   // read, then refused
        {text, false, 6},
    };
    for (const auto& row : rows) {
        // A new server for each row, so that a code left by one read cannot be taken for the
        // result of the next.
        ofs::Cobject_file_server server;
        stage(server);
        EXPECT_EQ(server.read_object_file(row.name.c_str()) != nullptr, row.accepted) << row.name;
        // Filled by the call in the check below. The failure text is built only after that
        // comparison has failed, so by then message holds what the call gave, and a null is
        // printed as nothing.
        const char* message = nullptr;
        EXPECT_EQ(server.get_ofs_error_msg(message), row.code) << row.name << ": " << (message ? message : "");
    }
}

// A field of a compiled executable overwritten with a hostile value.
struct Damage {
    const char* what;
    // Returns the position in the file of the first byte to overwrite. It is a plain function
    // pointer, so the lambdas in the table can capture nothing and get both the parsed file and
    // its raw bytes as arguments.
    std::uint64_t (*offset)(const elf_example::File& elf, const std::string& bytes);
    // Bytes to overwrite, counted from that position; only this many low bytes of value are used.
    unsigned width;
    std::uint64_t value;
    // Whether the read must still give a file info. It is true for values that do not say where to
    // read in the file, such as a size in memory or a symbol's address.
    bool accepted;
};

// The ELF header starts at byte 0, so a field's place in the header is its place in the file. The
// table uses 32 and 40 for the offsets of the program and section headers, 54 and 56 for the size
// and count of program headers, 60 for the section count and 62 for the index of the section name
// table.
std::uint64_t header_field(std::uint64_t at) { return at; }
std::uint64_t section_header(const std::string& bytes, std::uint64_t index) {
    // Byte 40 of the header holds the offset of the section headers, which are 64 bytes each in
    // ELF64. With the headers at 0x3000, section 2 is described at 0x3080.
    return elf_example::le(reinterpret_cast<const unsigned char*>(bytes.data()) + 40, 8) + index * 64;
}
std::uint64_t symtab_index(const elf_example::File& elf) {
    // Starts at 1 because section 0 is the reserved null section, which frees 0 to mean that there
    // is no symbol table.
    for (std::uint64_t i = 1; i < elf.num_sections(); ++i)
        if (elf.section(i).type == elf_example::sht_symtab) return i;
    return 0;
}
std::uint64_t first_load(const elf_example::File& elf, const std::string& bytes) {
    // Program headers start at the offset held in byte 32 and are 56 bytes each. A result of 0
    // means there is no LOAD segment; no program header can lie there, as the ELF header does.
    const std::uint64_t phoff = elf_example::le(reinterpret_cast<const unsigned char*>(bytes.data()) + 32, 8);
    for (std::uint64_t i = 0; i < elf.num_program_headers(); ++i)
        if (elf.program_header(i).type == elf_example::pt_load) return phoff + i * 56;
    return 0;
}
// The symbol table entry of the first function.
std::uint64_t first_function(const elf_example::File& elf) {
    const elf_example::SectionHeader st = elf.section(symtab_index(elf));
    // Entry 0 is the null symbol. An entry is 24 bytes, with the name offset at 0, the section
    // index at 6, the address at 8 and the size at 16; the damage rows add these to the result.
    for (std::uint64_t k = 1; k < elf.num_symbols(); ++k) {
        elf_example::Symbol s;
        if (elf.symbol(k, s) && s.function) return st.offset + k * 24;
    }
    return 0;
}

TEST_F(ElfReaderTest, DamagedFilesAreRefusedWithoutReadingOutsideThem) {
    const std::string program = dir.path() + "/program";
    ASSERT_TRUE(
        ofs_test::compile_source(many_functions(20) + "int main(void) { return generated_1(2); }\n", program, "-O1"));
    // These bytes stay as they are for the whole test. Offsets are worked out on the undamaged
    // file and each damaged file starts from a fresh copy, so one row's damage never carries into
    // the next.
    const std::string bytes = examples_test::read_text(program);
    elf_example::File elf;
    std::string why;
    ASSERT_TRUE(elf.open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), why)) << why;
    // The helpers' 0 must be ruled out here. Rows add field offsets to the result, so a missing
    // segment would turn into position 8, pass the check for zero in the loop and damage the file
    // header instead.
    ASSERT_NE(symtab_index(elf), 0u);
    ASSERT_NE(first_load(elf, bytes), 0u);

    // This is 2^64 - 8. Adding a length of 8 or more wraps round to a small number, for example 16
    // gives 8, so a bounds check that adds before it compares would let it through. It is a
    // multiple of 8, so alignment alone does not give it away.
    const std::uint64_t huge = ~std::uint64_t(0) - 7;
    // Some values sit right beside a legal or special one. Sizes 55 and 23 are one short of the
    // real 56 and 24. A program header count of 0xFFFE is taken literally, while 0xFFFF says that
    // the count is in section 0; that holds 0 here, so the file has no segments and is accepted.
    // Section index 0xFEFF is the last one below the reserved range and so has to name a real
    // section.
    const Damage rows[] = {
        {"program headers far outside", [](const elf_example::File&, const std::string&) { return header_field(32); },
         8, huge, false},
        {"program header size", [](const elf_example::File&, const std::string&) { return header_field(54); }, 2, 55,
         false},
        {"program header count beyond the file",
         [](const elf_example::File&, const std::string&) { return header_field(56); }, 2, 0xFFFE, false},
        {"program header count in section 0, which holds none",
         [](const elf_example::File&, const std::string&) { return header_field(56); }, 2, 0xFFFF, true},
        {"segment offset far outside",
         [](const elf_example::File& e, const std::string& b) { return first_load(e, b) + 8; }, 8, huge, false},
        {"segment file size far outside",
         [](const elf_example::File& e, const std::string& b) { return first_load(e, b) + 32; }, 8, huge, false},
        {"segment memory size huge",
         [](const elf_example::File& e, const std::string& b) { return first_load(e, b) + 40; }, 8, huge, true},
        {"section headers far outside", [](const elf_example::File&, const std::string&) { return header_field(40); },
         8, huge, false},
        {"section count beyond the file", [](const elf_example::File&, const std::string&) { return header_field(60); },
         2, 0xFFFE, false},
        {"section name table index", [](const elf_example::File&, const std::string&) { return header_field(62); }, 2,
         0xFFFE, false},
        {"symbol table offset far outside",
         [](const elf_example::File& e, const std::string& b) { return section_header(b, symtab_index(e)) + 24; }, 8,
         huge, false},
        {"symbol table size far outside",
         [](const elf_example::File& e, const std::string& b) { return section_header(b, symtab_index(e)) + 32; }, 8,
         huge, false},
        {"symbol entry size",
         [](const elf_example::File& e, const std::string& b) { return section_header(b, symtab_index(e)) + 56; }, 8,
         23, false},
        {"symbol string table index",
         [](const elf_example::File& e, const std::string& b) { return section_header(b, symtab_index(e)) + 40; }, 4,
         0xFFFF, false},
        {"section name offset",
         [](const elf_example::File& e, const std::string& b) { return section_header(b, symtab_index(e)); }, 4,
         0xFFFFFFF0, false},
        {"symbol name offset", [](const elf_example::File& e, const std::string&) { return first_function(e); }, 4,
         0xFFFFFFF0, false},
        {"symbol section index", [](const elf_example::File& e, const std::string&) { return first_function(e) + 6; },
         2, 0xFEFF, false},
        {"symbol address at the top",
         [](const elf_example::File& e, const std::string&) { return first_function(e) + 8; }, 8, huge, true},
        {"symbol size at the top",
         [](const elf_example::File& e, const std::string&) { return first_function(e) + 16; }, 8, huge, true},
    };
    for (const Damage& row : rows) {
        std::string copy = bytes;
        const std::uint64_t at = row.offset(elf, bytes);
        // Catches a helper that found nothing and a patch that would run past the end. The row
        // that uses first_function without adding anything comes before those that add to it, so a
        // missing function stops the test there.
        ASSERT_TRUE(at != 0 && at + row.width <= copy.size()) << row.what;
        // Lowest byte first, as the file is little-endian: 55 with width 2 becomes 37 00 in hex.
        // Bytes are replaced, never inserted, so everything behind them keeps its offset.
        for (unsigned i = 0; i < row.width; ++i) copy[at + i] = static_cast<char>(row.value >> (8 * i));
        const std::string path = dir.write_file("damaged", copy);
        // In a process of its own, so that a crash shows as a status.
        const ofs_test::ProbeRun run = g_staging->run(path, {"--lookup=" + dir.write_file("q", "main 0 ffffffff\n")});
        // Checked first, because after a crash there may be no results to look at. The probe's raw
        // output is added to the message.
        ASSERT_EQ(run.exit_status, 0) << row.what << "\n" << run.raw;
        ASSERT_EQ(run.results.size(), 1u) << row.what << "\n" << run.raw;
        EXPECT_EQ(run.results[0].info, row.accepted) << row.what;
        if (!row.accepted) {
            // The same code that plain text gets in the test before this one: a damaged file
            // counts as one the reader does not take.
            EXPECT_EQ(run.results[0].code, 6) << row.what;
        }
    }
    // A string table without its final NUL would let a name run off its end.
    std::string copy = bytes;
    // The link field of a symbol table holds the section number of its string table, hence the
    // nested call.
    const elf_example::SectionHeader strings = elf.section(elf.section(symtab_index(elf)).link);
    copy[strings.offset + strings.size - 1] = 'x';
    const ofs_test::ProbeRun run = g_staging->run(dir.write_file("unterminated", copy));
    ASSERT_EQ(run.results.size(), 1u) << run.raw;
    EXPECT_FALSE(run.results[0].info);
}

// An ELF64 file written field by field: its header, section headers,
// program header and tables at the front, and one section of code whose
// bytes lie far behind them.
struct FarCodeFile {
    std::uint16_t type;         // ET_EXEC or ET_DYN
    std::uint32_t symbol_type;  // SHT_SYMTAB or SHT_DYNSYM
    std::uint64_t code_offset;  // where the code section's bytes lie
    std::uint32_t functions;    // function_00000 ... each 16 bytes of code
};

const std::uint64_t k_code_address = 0x401000;
// 65536 bytes, room for 4096 functions of 16 bytes. FarCodeFile::functions must not exceed that,
// or symbols would lie behind their section; the test's 3000 take up 48000 bytes.
const std::uint64_t k_code_size = 0x1000 * 16;
// Not zero, so that code read from the right place differs from the hole in the sparse file, which
// reads as zeros.
const char k_code_byte = '\xCC';

std::string function_name(std::uint32_t i) {
    char text[32];
    // Padded to five digits, so names up to function_99999 all have 14 characters. Even the
    // largest 32-bit number needs just 20 bytes with its NUL.
    std::snprintf(text, sizeof text, "function_%05u", i);
    return text;
}

void put_le(std::string& bytes, std::uint64_t at, unsigned width, std::uint64_t value) {
    // Overwrites bytes in place; the string must already reach at + width.
    for (unsigned i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The file's front part; the code's bytes are written at code_offset apart.
std::string far_code_front(const FarCodeFile& f, std::uint64_t& symtab_offset, std::uint64_t& symtab_size) {
    const bool dynamic = f.symbol_type == elf_example::sht_dynsym;
    // An ELF string table begins with a NUL, so that offset 0 is the empty name.
    std::string names(1, '\0');
    // Appends a name with its NUL and returns the offset where it starts, which is what a section
    // header stores: ".text" is at 1 and the table's name after it at 7.
    const auto name = [&names](const char* text) {
        const std::uint32_t at = static_cast<std::uint32_t>(names.size());
        names += text;
        names += '\0';
        return at;
    };
    const std::uint32_t text_name = name(".text"), table_name = name(dynamic ? ".dynsym" : ".symtab"),
                        strings_name = name(dynamic ? ".dynstr" : ".strtab"), names_name = name(".shstrtab"),
                        comment_name = name(".comment");
    std::string strings(1, '\0');
    std::vector<std::uint32_t> name_at;
    for (std::uint32_t i = 0; i < f.functions; ++i) {
        name_at.push_back(static_cast<std::uint32_t>(strings.size()));
        // The NUL is added as a char, so it becomes part of the string. Each name takes 15 bytes,
        // which puts function i at 1 + 15 * i, for example function_00002 at 31.
        strings += function_name(i) + '\0';
    }
    // The parts follow each other without gaps. The file header takes 64 bytes and six section
    // headers reach to 448, where the one program header lies; the symbol table starts at 504, a
    // multiple of 8. For 3000 functions it is 3001 * 24 = 72024 bytes long, the extra entry being
    // the null symbol, so the strings start at 72528.
    const std::uint64_t shoff = 64, shnum = 6, phoff = shoff + shnum * 64;
    symtab_offset = phoff + 56;
    symtab_size = (f.functions + 1) * 24ull;
    const std::uint64_t strings_offset = symtab_offset + symtab_size;
    const std::uint64_t names_offset = strings_offset + strings.size();
    // Sized in full before any field is written, as put_le does not grow it. The zero fill also
    // supplies the null section header, the null symbol and each field not set below.
    std::string b(names_offset + names.size(), '\0');
    // The literal is split after \x7f because E is a hex digit and would be read as part of the
    // escape. The bytes after the magic say 64-bit, little-endian, version 1.
    std::memcpy(&b[0],
                "\x7f"
                "ELF\x02\x01\x01",
                7);
    put_le(b, 16, 2, f.type);
    put_le(b, 18, 2, 62);  // EM_X86_64
    put_le(b, 20, 4, 1);
    put_le(b, 24, 8, k_code_address);
    put_le(b, 32, 8, phoff);
    put_le(b, 40, 8, shoff);
    put_le(b, 52, 2, 64);
    put_le(b, 54, 2, 56);
    put_le(b, 56, 2, 1);
    put_le(b, 58, 2, 64);
    put_le(b, 60, 2, shnum);
    // Section 4 holds the section names. The numbers follow the array below counted from 1, so an
    // entry added in the middle would also change this value, the symbol table's link of 3 and
    // shnum.
    put_le(b, 62, 2, 4);
    const struct {
        std::uint32_t name, type;
        std::uint64_t flags, address, offset, size;
        std::uint32_t link;
        std::uint64_t entry_size;
    } sections[] = {
        {text_name, 1, elf_example::shf_alloc | elf_example::shf_execinstr, k_code_address, f.code_offset, k_code_size,
         0, 0},
        {table_name, f.symbol_type, 0, 0, symtab_offset, symtab_size, 3, 24},
        {strings_name, 3, 0, 0, strings_offset, strings.size(), 0, 0},
        {names_name, 3, 0, 0, names_offset, names.size(), 0, 0},
        {comment_name, 1, 0, 0, names_offset, 1, 0, 0},
    };
    for (std::uint64_t i = 0; i < 5; ++i) {
        // Array entry 0 is section 1, because header 0 stays zero as the null section.
        const std::uint64_t h = shoff + (i + 1) * 64;
        put_le(b, h, 4, sections[i].name);
        put_le(b, h + 4, 4, sections[i].type);
        put_le(b, h + 8, 8, sections[i].flags);
        put_le(b, h + 16, 8, sections[i].address);
        put_le(b, h + 24, 8, sections[i].offset);
        put_le(b, h + 32, 8, sections[i].size);
        put_le(b, h + 40, 4, sections[i].link);
        put_le(b, h + 56, 8, sections[i].entry_size);
    }
    put_le(b, phoff, 4, elf_example::pt_load);
    put_le(b, phoff + 4, 4, 5);  // R + X
    // The segment covers exactly the code section: same file offset, address and size.
    put_le(b, phoff + 8, 8, f.code_offset);
    put_le(b, phoff + 16, 8, k_code_address);
    put_le(b, phoff + 32, 8, k_code_size);
    put_le(b, phoff + 40, 8, k_code_size);
    for (std::uint32_t i = 0; i < f.functions; ++i) {
        const std::uint64_t e = symtab_offset + (i + 1) * 24;
        put_le(b, e, 4, name_at[i]);
        // The high four bits are the binding, 1 for global, and the low four the type.
        b[e + 4] = static_cast<char>(0x10 | elf_example::stt_func);  // global function
        // Section 1 is .text. Function i starts at 0x401000 + 16 * i, so function_00002 covers
        // 0x401020 up to 0x401030.
        put_le(b, e + 6, 2, 1);
        put_le(b, e + 8, 8, k_code_address + 16 * i);
        put_le(b, e + 16, 8, 16);
    }
    std::memcpy(&b[strings_offset], strings.data(), strings.size());
    std::memcpy(&b[names_offset], names.data(), names.size());
    return b;
}

// A file of more than 5 GiB of which only the front and the code hold
// bytes: the reader reads the headers and the tables and nothing else, so
// the file's shared-memory segment takes in only the group of pages they lie
// in; after the read their windows' pages go back, and symbols asked again
// bring them back with the same answers. The code's bytes, far behind,
// come when its section's data is asked for.
TEST_F(ElfReaderTest, AFileOfGigabytesFillsOnlyThePagesOfItsTables) {
    // 0x140010000, which does not fit in 32 bits. Cut to 32 bits it would be 0x40010000, a place
    // in the hole, where the bytes are 0 and not the code's. The ull matters because 5 << 30
    // overflows an int.
    const std::uint64_t far = (5ull << 30) + 0x10000;
    const FarCodeFile rows[] = {
        {elf_example::et_exec, elf_example::sht_symtab, far, 3000},
        {elf_example::et_dyn, elf_example::sht_dynsym, far, 3000},
    };
    for (const FarCodeFile& row : rows) {
        const std::string what = row.symbol_type == elf_example::sht_symtab ? "symbol table" : "dynamic symbols only";
        std::uint64_t symtab_offset = 0, symtab_size = 0;
        const std::string front = far_code_front(row, symtab_offset, symtab_size);
        const std::string path = dir.write_file("far_" + std::to_string(&row - rows), front);
        {
            const int fd = ::open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            const std::string code(k_code_size, k_code_byte);
            // ftruncate gives the file its full length as a hole, then pwrite fills the last 64
            // KiB. The write is tried only if the first step worked, and the descriptor is closed
            // in either case before the test can be skipped.
            const bool sparse = ::ftruncate(fd, static_cast<off_t>(row.code_offset + k_code_size)) == 0 &&
                                ::pwrite(fd, code.data(), code.size(), static_cast<off_t>(row.code_offset)) ==
                                    static_cast<ssize_t>(code.size());
            ::close(fd);
            if (!sparse) GTEST_SKIP() << "the file system refuses a sparse file of 5 GiB";
        }

        ofs::Cobject_file_server server;
        stage(server);
        ofs::Cofs_file_info* info = server.read_object_file(path.c_str());
        ASSERT_NE(info, nullptr) << what;

        // No environment variable is set here: the size of the file alone has to lead to the paged
        // reader.
        auto* reader = dynamic_cast<ofs::PagedFileReader*>(server.impl()->globals->file_reader().get());
        ASSERT_NE(reader, nullptr) << what << ": a file this large is read in pages";
        // A cast to a reference throws on a mismatch instead of giving null, so paged needs no
        // check of its own.
        const auto& paged = dynamic_cast<const ofs::Cofs_paged_file_impl&>(*reader->get_paged_file());
        // Pages are brought into the shared memory by whole groups of this many bytes, so the
        // filled amount is compared with a group and not with the length of the tables.
        const std::uint64_t group = ofs::Cofs_paged_file::k_pages_per_view * ofs::Cofs_paged_file::k_page_size;
        if (paged.uses_shared_memory()) {
            EXPECT_EQ(paged.get_filled_bytes(), group) << what << ": only the front of the file";
        }
        // The symbol table is window a; the server gave its pages back.
        const unsigned char* table = reader->get_file_data_a(symtab_offset, symtab_size);
        ASSERT_NE(table, nullptr) << what;
        EXPECT_EQ(ofs_test::resident_pages(table, symtab_size), 0) << what;

        // The null section is not counted, so index 0 here is section 1 of the file, .text.
        ASSERT_EQ(info->get_num_sections(), 5u) << what;
        EXPECT_STREQ(info->get_section(0)->get_name(), ".text") << what;
        EXPECT_EQ(info->get_section(0)->get_file_offset(), row.code_offset) << what;
        ASSERT_EQ(info->get_num_load_sections(), 1u) << what;
        EXPECT_EQ(info->get_load_section(0)->get_load_address(), k_code_address) << what;
        EXPECT_EQ(info->get_load_section(0)->get_file_offset(), row.code_offset) << what;
        // Twice round: more symbols than the cache holds, so most answers of
        // the second pass are read again from the windows.
        std::uint32_t right = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (std::uint32_t i = 0; i < row.functions; ++i) {
                // Asks for an address 7 bytes into the function, so the lookup has to find the
                // function that contains it: 0x401027 must give function_00002, whose own address
                // is still 0x401020.
                const ofs::ofs_sym sym = info->get_symbol_lookup()->find_function(k_code_address + 16 * i + 7);
                right += sym != 0 && function_name(i) == info->get_sym_name(sym).c_str() &&
                         info->get_sym_address(sym) == k_code_address + 16 * i;
            }
        }
        EXPECT_EQ(right, 2 * row.functions) << what;
        EXPECT_GT(ofs_test::resident_pages(table, symtab_size), 0) << what << ": the table's pages came back";

        ofs::Cofs_section_info* code = info->get_section(0);
        const unsigned char* bytes = static_cast<const unsigned char*>(code->get_data());
        ASSERT_NE(bytes, nullptr) << what;
        // The expected byte is cast because a plain char may be signed, and 0xCC would then
        // compare as a negative number.
        EXPECT_EQ(bytes[0], static_cast<unsigned char>(k_code_byte)) << what;
        EXPECT_EQ(bytes[k_code_size - 1], static_cast<unsigned char>(k_code_byte)) << what;
        if (paged.uses_shared_memory()) {
            // The code's group is the file's last, cut short by its end.
            const std::uint64_t code_group = row.code_offset / group * group;
            const std::uint64_t file_end = row.code_offset + k_code_size;
            EXPECT_EQ(paged.get_filled_bytes(), group + std::min(group, file_end - code_group))
                << what << ": the code's group came in";
        }
    }
}

}  // namespace
