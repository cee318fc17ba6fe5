// ofs-inspect's command line as users know it from the binary tools: -h and
// --help, --version, unknown options, "--" ending the options, and queries
// from standard input ("-", or no query while standard input is no
// terminal), each answered as soon as it is read; and a relocatable C++
// object compiled here, whose functions it names as nm -C does.
#include "examples/examples_fixture.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include <cctype>
#include <chrono>
#include <map>

namespace {

using examples_test::hex;

// Compiles small C and C++ units into relocatable objects, asks ofs-inspect about them and takes
// nm and readelf as the reference for its answers. One test runs a table of command lines to their
// end, one talks over pipes to a process that keeps running, and one compares demangled names and
// load sections before putting the same object through ofs_external_host. Each test makes its own
// temporary directory, so they can run in any order. The unit below serves the first two and is
// compiled with -fno-inline, so that first_scale stays a function of its own for nm to list.
const char k_unit[] =
    "int first_counter;\n"
    "static int first_scale(int x) { return x * 5 + first_counter; }\n"
    "int first_entry(int a) { return first_scale(a) + 1; }\n"
    "long first_sum(const int* v, int n) { long s = 0; while (n-- > 0) s += first_scale(*v++); return s; }\n";

// Gives the address in the spelling of hex(), the one the expected answer lines use. A name nm
// does not list yields text that is no address, so a line built from it matches no answer and the
// failure message shows why.
std::string address_of(const std::vector<ofs_test::NmSymbol>& functions, const std::string& name) {
    for (const auto& f : functions)
        if (f.name == name) return hex(f.address);
    return "(not in nm)";
}

TEST(InspectCommandLineTest, OptionsOperandsAndStandardInputFollowTheUsualConventions) {
    ofs_test::TempDir dir;
    const std::string object = dir.path() + "/unit.o";
    ASSERT_TRUE(ofs_test::compile_source(k_unit, object, "-O1 -c -fno-inline"));
    const std::vector<ofs_test::NmSymbol> functions = ofs_test::nm_text_symbols(object);
    // The expected lines take their addresses from nm, since the layout is the compiler's choice.
    // The closing newline matters: without it an expected 0x1 would also be found in an answer of
    // 0x10.
    const std::string entry = "symbol first_entry: " + address_of(functions, "first_entry") + "\n";
    const std::string sum = "symbol first_sum: " + address_of(functions, "first_sum") + "\n";
    const std::string usage = "usage: ofs-inspect FILE [QUERY...]\n";
    const std::string version = std::string("ofs-inspect (qzofr11) ") + OFS_TEST_PROJECT_VERSION +
                                "\nexternal object-file interface version 1\n";
    // The leading newline ties "functions: " to the start of a line, and the trailing one ends the
    // number, so a count of 3 is not found in 30.
    const std::string summary = "\nfunctions: " + std::to_string(functions.size()) + "\n";
    // Each row is one complete run. The statuses the rows expect are 0 when the queries were
    // answered, even if a symbol was not found, 1 when the file could not be opened, and 2 for an
    // unknown option or a bad address.
    const struct {
        const char* what;
        std::vector<std::string> args;
        // run_inspect redirects this from a file, so standard input is not a terminal in these
        // rows; a row with no query therefore has its input read, and an empty string is immediate
        // end of file.
        std::string input;
        int status;
        std::vector<std::string> out;  // each part of standard output, in this order
        std::string err;               // part of standard error ("" : it stays empty)
        // Texts that must appear nowhere in standard output. With "file: " a row shows that no
        // answer about a file was begun, and with the usage text that it went to standard error
        // instead.
        std::vector<std::string> not_out;
    } rows[] = {
        {"-h", {"-h"}, "", 0, {usage, "ofs-inspect -h | --help | --version\n", "Options:\n"}, "", {"file: "}},
        {"--help", {"--help"}, "", 0, {usage, "--version"}, "", {"file: "}},
        {"--help after the file", {object, "first_entry", "--help"}, "", 0, {usage}, "", {"file: "}},
        {"--version", {"--version"}, "", 0, {version}, "", {usage}},
        {"an unknown long option", {"--bogus"}, "", 2, {}, "ofs-inspect: unknown option '--bogus'\n" + usage, {usage}},
        {"an unknown short option", {"-x", object}, "", 2, {}, "unknown option '-x'\n" + usage, {"file: "}},
        {"an unknown option after the file", {object, "--bogus"}, "", 2, {}, "unknown option '--bogus'", {"file: "}},
        {"\"--\" ends the options: -h is a file", {"--", "-h"}, "", 1, {}, "-h: error 1: Could not open file", {usage}},
        {"after \"--\" an option is a query",
         {object, "--", "--version", "first_entry"},
         "",
         0,
         {summary, "symbol --version: not found\n", entry},
         "",
         {version}},
        {"\"-\" reads standard input", {object, "-"}, "first_entry\n", 0, {summary, entry}, "", {}},
        {"no query: standard input is read", {object}, "first_entry\nfirst_sum\n", 0, {summary, entry, sum}, "", {}},
        {"no query and nothing on standard input", {object}, "", 0, {summary}, "", {"symbol ", "address "}},
        {"\"-\" where it stands among the queries",
         {object, "first_sum", "-", "0x0"},
         "first_entry\n",
         0,
         {summary, sum, entry, "address 0x0: "},
         "",
         {}},
        {"blanks, carriage returns and empty lines",
         {object, "-"},
         "  first_entry \r\n\n\t\n\tfirst_sum",
         0,
         {summary, entry, sum},
         "",
         {"symbol : "}},
        {"a bad address on standard input",
         {object},
         "0x12g\nfirst_entry\n",
         2,
         {summary, entry},
         "bad address '0x12g'",
         {}},
        {"queries given: standard input is left alone", {object, "first_sum"}, "first_entry\n", 0, {sum}, "", {entry}},
    };
    for (const auto& row : rows) {
        const examples_test::Run run = examples_test::run_inspect(dir, row.args, row.input);
        EXPECT_EQ(run.status, row.status) << row.what << "\n" << run.out << run.err;
        // Offset just past the last part found. Searching from here enforces the order: with the
        // parts summary, entry and sum, an output that answers first_sum before first_entry fails
        // at the last part.
        std::size_t at = 0;
        for (const std::string& part : row.out) {
            const std::size_t found = run.out.find(part, at);
            EXPECT_NE(found, std::string::npos) << row.what << ": no '" << part << "' after offset " << at << " in\n"
                                                << run.out;
            // A part that was not found leaves the offset alone, so the parts after it are still
            // checked and reported in the same run.
            if (found != std::string::npos) at = found + part.size();
        }
        // The empty case needs a comparison of its own, because find("") succeeds at offset 0 in
        // whatever text it searches and would accept unexpected messages.
        if (row.err.empty())
            EXPECT_EQ(run.err, "") << row.what;
        else
            EXPECT_NE(run.err.find(row.err), std::string::npos) << row.what << ": " << run.err;
        for (const std::string& part : row.not_out)
            EXPECT_EQ(run.out.find(part), std::string::npos) << row.what << ": '" << part << "' in\n" << run.out;
    }
}

// ofs-inspect at the other end of two pipes, as a debugger's front end
// would drive it.
class Coprocess {
public:
    // Starts the process with args after its own path. On an early return the members keep their
    // initial -1, so started() is false and the destructor has nothing to close or kill; check
    // started() before the other calls.
    explicit Coprocess(const std::vector<std::string>& args) {
        // Named from the child's side: in carries queries to its standard input, out carries its
        // answers back. Element 0 of each pair is the read end, element 1 the write end.
        int in[2], out[2];
        if (::pipe(in) != 0) return;
        // The destructor knows only m_to and m_from, which are not set yet, so the first pipe has
        // to be closed here by hand.
        if (::pipe(out) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        std::vector<std::string> argv_text = args;
        argv_text.insert(argv_text.begin(), std::string(OFS_TEST_INSPECT_DIR) + "/ofs-inspect");
        std::vector<char*> argv;
        // These pointers go into the strings of argv_text, so they are taken only after the
        // insertion above, which may move the strings. Nothing may be added to argv_text from here
        // until execv.
        for (std::string& a : argv_text) argv.push_back(&a[0]);
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        m_pid = ::fork();
        // The child closes the original descriptors after dup2, above all in[1]: while it held a
        // write end of its own input, it would never see end of file there. _exit(127) is reached
        // only if execv fails, and leaves without running the exit handlers copied from the test
        // process.
        if (m_pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[0]);
            ::close(in[1]);
            ::close(out[0]);
            ::close(out[1]);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The parent keeps only the two ends it uses. Its copy of out[1] is closed just above, so
        // that read() in wait_for can report end of file once the process has gone. If fork
        // failed, both ends are still stored here and closed by the destructor.
        m_to = in[1];
        m_from = out[0];
    }
    // Cleans up also when an ASSERT leaves the test half way. The process is killed and reaped
    // only if wait_exit has not collected it, since its number may belong to another process by
    // then; the check for a positive m_pid matters because kill(-1) signals every process it may.
    ~Coprocess() {
        close_input();
        if (m_from >= 0) ::close(m_from);
        if (m_pid > 0 && !m_waited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool started() const { return m_pid > 0 && m_to >= 0 && m_from >= 0; }
    // Sends the line and its newline in a single write, and counts a partial write as failure. The
    // answer is not read here; wait_for collects it.
    bool ask(const std::string& line) {
        const std::string text = line + "\n";
        return ::write(m_to, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // Everything written so far, once it holds text (at most 20 s).
    bool wait_for(const std::string& text) {
        // One deadline for the whole call, on a clock that changes of the system time do not move.
        // Output that trickles in without the wanted text cannot extend the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Searches all output since the start, so text that has already arrived satisfies the call
        // without reading. A caller waiting for a new answer must ask for text that has not
        // appeared before.
        while (m_seen.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{m_from, POLLIN, 0};
            // Zero means that the remaining time ran out, a negative value that poll failed; both
            // end the wait. Polling first keeps the read below from blocking beyond the deadline.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[4096];
            const ssize_t n = ::read(m_from, buffer, sizeof buffer);
            // A result of 0 is end of file: the process has closed its output, and no more text
            // can come.
            if (n <= 0) return m_seen.find(text) != std::string::npos;
            // A read may end in the middle of a line. Appending to m_seen and searching the whole
            // again finds text that was split between two reads.
            m_seen.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    // Gives the process end of file on its standard input. Resetting m_to makes a second call,
    // such as the destructor's, do nothing; otherwise it could close a descriptor that has since
    // been given the same number.
    void close_input() {
        if (m_to >= 0) ::close(m_to);
        m_to = -1;
    }
    // Blocks with no time limit, so call close_input first: a process still waiting for queries
    // would not end. The result follows Run::status, with -1 for a process that did not exit
    // normally.
    int wait_exit() {
        int status = 0;
        // Set only when this very process was reaped; it tells the destructor that nothing is left
        // to kill.
        m_waited = ::waitpid(m_pid, &status, 0) == m_pid;
        return m_waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& seen() const { return m_seen; }

private:
    pid_t m_pid = -1;
    // -1 stands for not open, in both.
    int m_to = -1, m_from = -1;
    bool m_waited = false;
    // All output read so far; it is never shortened, and the failure messages print it through
    // seen().
    std::string m_seen;
};

TEST(InspectCommandLineTest, EachQueryOfStandardInputIsAnsweredBeforeTheNextIsRead) {
    ofs_test::TempDir dir;
    const std::string object = dir.path() + "/unit.o";
    ASSERT_TRUE(ofs_test::compile_source(k_unit, object, "-O1 -c -fno-inline"));
    const std::vector<ofs_test::NmSymbol> functions = ofs_test::nm_text_symbols(object);
    // first_scale, first_entry and first_sum; fewer would mean that one was inlined away or that
    // nm was not understood.
    ASSERT_GE(functions.size(), 3u);

    Coprocess inspect({object});
    ASSERT_TRUE(inspect.started());
    // The summary comes first, before any query is asked.
    ASSERT_TRUE(inspect.wait_for("\nfunctions: " + std::to_string(functions.size()) + "\n")) << inspect.seen();
    // Asks one query at a time and waits for its answer before sending the next. A tool that read
    // all its input first, or left answers in a buffer, would keep wait_for waiting until its
    // deadline.
    for (const auto& f : functions) {
        // The pipe stays open: only an answer flushed at once arrives.
        ASSERT_TRUE(inspect.ask(f.name));
        ASSERT_TRUE(inspect.wait_for("symbol " + f.name + ": " + hex(f.address) + "\n")) << inspect.seen();
        ASSERT_TRUE(inspect.ask(hex(f.address)));
        ASSERT_TRUE(inspect.wait_for("address " + hex(f.address) + ": " + f.name + "\n")) << inspect.seen();
    }
    // End of file is the only signal to finish; the process must then leave by itself with status
    // 0.
    inspect.close_input();
    EXPECT_EQ(inspect.wait_exit(), 0) << inspect.seen();
}

// nm -C's names, and the sections readelf marks allocatable.
std::map<std::uint64_t, std::string> nm_demangled_text(const std::string& path) {
    std::map<std::uint64_t, std::string> out;
    std::string listing;
    // When nm cannot be run the map stays empty, and the comparison of sizes in the test fails.
    if (!ofs_test::run_command("nm -C --defined-only " + examples_test::quote(path), &listing)) return out;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // nm prints 16 hex digits, a blank, the type letter at index 17, a blank, and the name
        // from index 19, as in "0000000000000010 T demo::Counter::add(int)". Size 20 is the least
        // that leaves a name. T and t are global and local functions in a text section.
        if (line.size() < 20 || (line[17] != 'T' && line[17] != 't')) continue;
        // The rest of the line is taken whole, because demangled names contain blanks. A second
        // function at the same address would replace the first, which the test rules out by
        // comparing sizes.
        out[std::stoull(line.substr(0, 16), nullptr, 16)] = line.substr(19);
    }
    return out;
}

// Filled from readelf's listing and from that of ofs-inspect alike, so the two can be compared
// entry by entry.
struct Section {
    std::string name;
    std::uint64_t address = 0, size = 0;
};

std::vector<Section> allocatable_sections(const std::string& path) {
    std::vector<Section> out;
    std::string listing;
    if (!ofs_test::run_command("readelf -SW " + examples_test::quote(path), &listing)) return out;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // Fields are read after the bracket because the index is padded: "[ 1]" would split into
        // two words, "[10]" would not.
        const std::size_t close = line.find(']');
        if (line.find("  [") != 0 || close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 1));
        std::string name, type, address, offset, size, entry, flags;
        if (!(fields >> name >> type >> address >> offset >> size >> entry >> flags)) continue;
        // Where the flags column is blank, the seventh word is the number of the next column.
        // Asking for a letter first, and for an A among the flags, leaves out such rows.
        if (type == "NULL" || flags.find('A') == std::string::npos ||
            !std::isalpha(static_cast<unsigned char>(flags[0])))
            continue;
        out.push_back(Section{name, std::stoull(address, nullptr, 16), std::stoull(size, nullptr, 16)});
    }
    return out;
}

// Blanks and the place of a qualifier are the style of a demangler, not its
// answer: both names without blanks and without the words const and
// volatile, and how many of each they held.
std::string common_form(const std::string& name) {
    std::string words, flat;
    int consts = 0, volatiles = 0;
    std::string token;
    // Ends the current word. Only a whole word counts as a qualifier, so an identifier such as
    // constant stays in the name. As an example, "const char*" and "char const*" both become
    // "char* #const 1 #volatile 0".
    auto flush = [&] {
        if (token == "const")
            ++consts;
        else if (token == "volatile")
            ++volatiles;
        else
            flat += token;
        token.clear();
    };
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            token += c;
            continue;
        }
        // The word goes out before the character that ended it, which keeps the name in order.
        flush();
        if (c != ' ') flat += c;
    }
    // A name may end in a word: without this call the const of "demo::Counter::get() const" would
    // be lost.
    flush();
    return flat + " #const " + std::to_string(consts) + " #volatile " + std::to_string(volatiles);
}

// Covers the forms of name a demangler must handle: member, static member, operator, const member,
// a std::string parameter, a nested namespace and a volatile pointer. plain_c and main have names
// that are not mangled.
const char k_cxx_unit[] =
    "#include <string>\n"
    "namespace demo {\n"
    "struct Counter { int n = 0; int add(int k); static long twice(long v); Counter& operator+=(int k);\n"
    "                 int get() const; };\n"
    "int Counter::add(int k) { n += k; return n; }\n"
    "long Counter::twice(long v) { return 2 * v; }\n"
    "Counter& Counter::operator+=(int k) { n += k; return *this; }\n"
    "int Counter::get() const { return n; }\n"
    "__attribute__((noinline)) int count_words(const std::string& text) {\n"
    "    int words = 0; bool inside = false;\n"
    "    for (char c : text) { const bool letter = c != ' '; words += letter && !inside; inside = letter; }\n"
    "    return words; }\n"
    "namespace inner { unsigned long scale(const char* p, unsigned long n, volatile int* sink) {\n"
    "    *sink = p[0]; return n * 3; } }\n"
    "}\n"
    "extern \"C\" int plain_c(int x) { return x + 1; }\n"
    "int main(int argc, char** argv) { demo::Counter c; c += argc; return demo::count_words(argv[0]) + c.get(); }\n";

// Runs ofs-inspect once with the address of each function, splits its output into demangled names
// and load sections, and compares them with nm and readelf. The same sections are then expected
// from ofs_external_host.
TEST(InspectRelocatableObjectTest, NamesAreThoseOfNmAndLoadSectionsTheAllocatableSections) {
    ofs_test::TempDir dir;
    const std::string object = dir.path() + "/demo.o";
    ASSERT_TRUE(ofs_test::compile_source(k_cxx_unit, object, "-O1 -c", true));
    const std::vector<ofs_test::NmSymbol> functions = ofs_test::nm_text_symbols(object);
    const std::map<std::uint64_t, std::string> demangled = nm_demangled_text(object);
    ASSERT_GE(functions.size(), 7u);
    // Addresses in a relocatable object count from the start of a section, so functions in two
    // sections can coincide. Equal sizes show that each address stands for one function, which the
    // lookups by address below depend on.
    ASSERT_EQ(demangled.size(), functions.size()) << "two functions share an address";
    std::vector<std::string> args = {object};
    for (const auto& f : functions) args.push_back(hex(f.address));
    const examples_test::Run run = examples_test::run_inspect(dir, args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    std::map<std::string, std::string> answers;
    std::istringstream lines(run.out);
    std::string last;
    std::vector<Section> loads;
    bool in_loads = false;
    for (std::string line; std::getline(lines, line);) {
        // Cuts the address out of the answer: in "address 0x10: name" the colon is at 12, and 12 -
        // 8 gives the four characters "0x10". The demangled line that follows carries no address
        // and is filed under this one.
        if (line.rfind("address ", 0) == 0) last = line.substr(8, line.find(':') - 8);
        if (line.rfind("  demangled: ", 0) == 0) answers[last] = line.substr(13);
        // Only these two headings switch the state; the first letter l tells which one it is.
        // Indented lines outside the load section list, such as those of the address answers, are
        // thus not taken for sections.
        if (line.rfind("load sections: ", 0) == 0 || line.rfind("symbols: ", 0) == 0) in_loads = line[0] == 'l';
        if (in_loads && line.rfind("  ", 0) == 0) {
            std::istringstream fields(line);
            std::string name, load, address, run_word, run_address, size_word, size;
            fields >> name >> load >> address >> run_word >> run_address >> size_word >> size;
            loads.push_back(Section{name, std::stoull(address, nullptr, 16), std::stoull(size, nullptr, 16)});
        }
    }
    for (const auto& f : functions) {
        const std::string theirs = demangled.at(f.address);
        EXPECT_NE(run.out.find("address " + hex(f.address) + ": " + f.name + "\n"), std::string::npos) << f.name;
        // An answer with no demangled line reads as an empty string here, which equals no name of
        // nm's, so it fails too.
        EXPECT_EQ(common_form(answers[hex(f.address)]), common_form(theirs))
            << f.name << ": ours '" << answers[hex(f.address)] << "', nm -C '" << theirs << "'";
    }

    const std::vector<Section> allocatable = allocatable_sections(object);
    ASSERT_GE(allocatable.size(), 3u);
    // The loop below indexes both lists with one counter, so a difference in length has to stop
    // the test here.
    ASSERT_EQ(loads.size(), allocatable.size()) << run.out;
    for (std::size_t i = 0; i < loads.size(); ++i) {
        EXPECT_EQ(loads[i].name, allocatable[i].name) << i;
        EXPECT_EQ(loads[i].address, allocatable[i].address) << loads[i].name;
        EXPECT_EQ(loads[i].size, allocatable[i].size) << loads[i].name;
    }

    // Through the external interface, the load blocks are those sections,
    // numbered from 0 in their order.
    ofs_test::Staging staging({"elf"});
    // The host runs from the staging directory, so it is copied there and made executable for its
    // owner. The command starts it in /, where the test's own working directory cannot help it
    // find anything.
    const boost::filesystem::path host = boost::filesystem::path(staging.dir()) / "ofs_external_host";
    boost::filesystem::copy_file(boost::filesystem::path(OFS_TEST_BIN_DIR) / "ofs_external_host", host);
    boost::filesystem::permissions(host, boost::filesystem::owner_all);
    const std::string queries = dir.write_file("queries.txt", hex(functions[0].address) + "\n");
    std::string output;
    ASSERT_TRUE(ofs_test::run_command("cd / && " + examples_test::quote(host.string()) + " " +
                                          examples_test::quote(object) + " " + examples_test::quote(queries),
                                      &output))
        << output;
    // Comparing the records as one text checks their number, order, numbering and names together;
    // a first section .text gives "LOAD|0|.text".
    std::string expected_blocks;
    for (std::size_t i = 0; i < allocatable.size(); ++i)
        expected_blocks += "LOAD|" + std::to_string(i) + "|" + allocatable[i].name + "\n";
    std::string blocks;
    std::istringstream records(output);
    for (std::string line; std::getline(records, line);)
        if (line.rfind("LOAD|", 0) == 0) blocks += line + "\n";
    EXPECT_EQ(blocks, expected_blocks) << output;
    // The record has the address without its prefix, so substr(2) turns 0x1a into 1a. The bar
    // after the name keeps a longer name from matching.
    EXPECT_NE(output.find("FN|" + hex(functions[0].address).substr(2) + "|" + functions[0].name + "|"),
              std::string::npos)
        << output;
}

}  // namespace
