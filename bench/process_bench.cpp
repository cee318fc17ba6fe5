// Whole processes side by side: the example host ofs-inspect against the
// tools a debugger's user would run instead, each started afresh (fork and
// exec, output to /dev/null), in alternating order within every iteration.
//  - BM_Symbolize: ofs-inspect reading the look-up benchmark's generated
//    executable and answering one address, against llvm-symbolizer-14 on the
//    same file and address (the file has no debug information, so it answers
//    from the symbol table).
//  - BM_ReadAndFirstLookup: a small host (bench/tools/first_lookup) that
//    reads the generated executable and asks one address, against
//    bare_symtab doing the same with a bare map, .symtab walk and sort.
//  - BM_SymbolizeRealBinary/I: the same on real binaries of the machine
//    (the node executable without its debug sections, libLLVM-14.so.1).
//  - BM_ManyAddressesRealBinary/I: 100 000 addresses of those binaries read
//    from standard input by both.
// The generated executable's rows and the relocatable files' rows also run
// bare_symtab (bench/tools/): a bare map, .symtab walk and sort by start.
//  - BM_ListSymbols/N: ofs-inspect reading a generated relocatable file of N
//    functions (and printing its counts), against nm and llvm-nm-14 listing
//    the same file.
//  - BM_Growth: ofs-inspect and the bare peer on such files of 10, 10^5 and
//    10^6 symbols, and how the time of each grows from 10^5 to 10^6, with
//    and without the program's start-up.
// Every row reports the median wall time of each process, the ratio ours
// over the peer's, and the peak resident memory (getrusage's ru_maxrss) per
// symbol of the file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Run {
    double seconds = 0;
    double max_rss_bytes = 0;
    bool ok = false;
};

// One process from start to exit; standard output and error go to /dev/null,
// standard input comes from the file input names (or /dev/null).
Run run_process(const std::vector<std::string>& argv, const std::string& input) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    Run r;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        if (in >= 0) dup2(in, STDIN_FILENO);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.max_rss_bytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A little-endian ELF64 relocatable file for x86-64: .text with `count`
// functions of 16 bytes each, global and named fn_<i>, in .symtab/.strtab.
void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool write_relocatable(const std::string& path, std::size_t count) {
    const std::uint64_t fn_size = 16;
    std::string strtab(1, '\0');
    std::string symtab(24, '\0');  // the null symbol
    symtab.reserve(24 * (count + 1));
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t name = strtab.size();
        strtab += "fn_" + std::to_string(i);
        strtab.push_back('\0');
        put(symtab, name, 4);
        put(symtab, 0x12, 1);  // STB_GLOBAL, STT_FUNC
        put(symtab, 0, 1);
        put(symtab, 1, 2);  // .text
        put(symtab, i * fn_size, 8);
        put(symtab, fn_size, 8);
    }
    const std::string shstrtab = std::string("\0.text\0.symtab\0.strtab\0.shstrtab\0", 33);
    const std::uint64_t text_size = count * fn_size;
    const std::uint64_t text_off = 64;
    const std::uint64_t symtab_off = text_off + text_size;
    const std::uint64_t strtab_off = symtab_off + symtab.size();
    const std::uint64_t shstrtab_off = strtab_off + strtab.size();
    std::uint64_t shoff = shstrtab_off + shstrtab.size();
    shoff = (shoff + 7) & ~std::uint64_t(7);

    std::string out;
    out.reserve(shoff + 5 * 64);
    out += std::string(
        "\x7f"
        "ELF\x02\x01\x01",
        7);
    out.append(9, '\0');
    put(out, 1, 2);   // ET_REL
    put(out, 62, 2);  // EM_X86_64
    put(out, 1, 4);   // EV_CURRENT
    put(out, 0, 8);   // entry
    put(out, 0, 8);   // phoff
    put(out, shoff, 8);
    put(out, 0, 4);                 // flags
    put(out, 64, 2);                // ehsize
    put(out, 0, 2);                 // phentsize
    put(out, 0, 2);                 // phnum
    put(out, 64, 2);                // shentsize
    put(out, 5, 2);                 // shnum
    put(out, 4, 2);                 // shstrndx
    out.append(text_size, '\xc3');  // ret
    out += symtab;
    out += strtab;
    out += shstrtab;
    out.append(shoff - out.size(), '\0');
    auto section = [&](std::uint32_t name, std::uint32_t type, std::uint64_t flags, std::uint64_t offset,
                       std::uint64_t size, std::uint32_t link, std::uint32_t info, std::uint64_t align,
                       std::uint64_t entsize) {
        put(out, name, 4);
        put(out, type, 4);
        put(out, flags, 8);
        put(out, 0, 8);  // address
        put(out, offset, 8);
        put(out, size, 8);
        put(out, link, 4);
        put(out, info, 4);
        put(out, align, 8);
        put(out, entsize, 8);
    };
    section(0, 0, 0, 0, 0, 0, 0, 0, 0);
    section(1, 1, 0x6, text_off, text_size, 0, 0, 16, 0);          // .text: PROGBITS, AX
    section(7, 2, 0, symtab_off, symtab.size(), 3, 1, 8, 24);      // .symtab, first global 1
    section(15, 3, 0, strtab_off, strtab.size(), 0, 0, 1, 0);      // .strtab
    section(23, 3, 0, shstrtab_off, shstrtab.size(), 0, 0, 1, 0);  // .shstrtab
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

// The generated files, made once per run in a temporary directory.
struct Inputs {
    Inputs() {
        char pattern[] = "/tmp/ofs_process_bench_XXXXXX";
        if (const char* made = mkdtemp(pattern)) dir = made;
    }
    ~Inputs() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    const std::string& relocatable(std::size_t count) {
        auto it = files.find(count);
        if (it != files.end()) return it->second;
        const std::string path = dir + "/symbols_" + std::to_string(count) + ".o";
        return files[count] = write_relocatable(path, count) ? path : std::string();
    }
    std::string dir;
    std::map<std::size_t, std::string> files;
};

Inputs& inputs() {
    static Inputs i;
    return i;
}

// The address both processes are asked about: main's, read once with nm.
std::string subject_address() {
    static const std::string address = [] {
        std::string out;
        const std::string command = std::string("nm --defined-only ") + PROCESS_BENCH_SUBJECT + " | grep ' T main$'";
        if (std::FILE* p = popen(command.c_str(), "r")) {
            char line[256];
            if (std::fgets(line, sizeof line, p) != nullptr) out = std::string("0x") + std::strtok(line, " ");
            pclose(p);
        }
        return out;
    }();
    return address;
}

// Runs every command once per iteration, in turn, and reports per command
// the median seconds, its ratio to the first's, and max RSS per symbol.
void compare(benchmark::State& state, const std::vector<std::pair<std::string, std::vector<std::string>>>& commands,
             double symbols, const std::string& input = std::string()) {
    std::vector<std::vector<double>> seconds(commands.size());
    std::vector<double> rss(commands.size(), 0);
    for (auto _ : state) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const Run r = run_process(commands[c].second, input);
            if (!r.ok) {
                state.SkipWithError((commands[c].first + " failed").c_str());
                return;
            }
            seconds[c].push_back(r.seconds);
            rss[c] = std::max(rss[c], r.max_rss_bytes);
        }
    }
    const double ours = median(seconds[0]);
    state.counters[commands[0].first + "_ms"] = ours * 1e3;
    state.counters[commands[0].first + "_B/sym"] = rss[0] / symbols;
    for (std::size_t c = 1; c < commands.size(); ++c) {
        const double peer = median(seconds[c]);
        state.counters[commands[c].first + "_ms"] = peer * 1e3;
        state.counters[commands[c].first + "_B/sym"] = rss[c] / symbols;
        state.counters["ratio_" + commands[c].first] = peer > 0 ? ours / peer : 0;
    }
}

void BM_Symbolize(benchmark::State& state) {
    const std::string address = subject_address();
    if (address.empty()) return state.SkipWithError("no address of main in the subject");
    const std::string subject = PROCESS_BENCH_SUBJECT;
    compare(state,
            {{"ours", {PROCESS_BENCH_INSPECT, subject, address}},
             {"llvm_symbolizer", {"llvm-symbolizer-14", "--obj=" + subject, address}},
             {"bare", {PROCESS_BENCH_BARE, subject, address}}},
            static_cast<double>(PROCESS_BENCH_FUNCTIONS));
}
// Read + first look-up of the generated executable, in fresh processes: the
// server with the example reader against the bare map, walk and sort.
void BM_ReadAndFirstLookup(benchmark::State& state) {
    const std::string address = subject_address();
    if (address.empty()) return state.SkipWithError("no address of main in the subject");
    const std::string subject = PROCESS_BENCH_SUBJECT;
    compare(
        state,
        {{"ours", {PROCESS_BENCH_FIRST_LOOKUP, subject, address}}, {"bare", {PROCESS_BENCH_BARE, subject, address}}},
        static_cast<double>(PROCESS_BENCH_FUNCTIONS));
}
BENCHMARK(BM_ReadAndFirstLookup)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

BENCHMARK(BM_Symbolize)->Unit(benchmark::kMillisecond)->Iterations(11)->UseRealTime();

// Real binaries of the machine, as a user meets them: the node executable
// with its debug sections removed (written once per run with objcopy), and
// the LLVM shared library, which has only a dynamic symbol table. The
// address asked is the first function either symbol table lists.
struct RealBinary {
    const char* label;
    const char* path;
    bool strip_debug;
    const char* nm_flags;
};
constexpr RealBinary k_real_binaries[] = {
    {"node-without-debug", "/usr/bin/node", true, "--defined-only"},
    {"libLLVM-14", "/usr/lib/x86_64-linux-gnu/libLLVM-14.so.1", false, "-D --defined-only"},
};

std::string first_line_of(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char line[512];
        if (std::fgets(line, sizeof line, p) != nullptr) out = line;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// The file a row reads: the binary itself, or its copy without debug
// sections; empty when it cannot be had.
std::string real_binary_file(const RealBinary& binary) {
    if (!std::filesystem::exists(binary.path)) return std::string();
    if (!binary.strip_debug) return binary.path;
    const std::string file = inputs().dir + "/" + binary.label;
    if (!std::filesystem::exists(file) &&
        std::system(("objcopy --strip-debug " + std::string(binary.path) + " " + file).c_str()) != 0)
        return std::string();
    return file;
}

void BM_SymbolizeRealBinary(benchmark::State& state) {
    const RealBinary& binary = k_real_binaries[state.range(0)];
    state.SetLabel(binary.label);
    const std::string file = real_binary_file(binary);
    if (file.empty()) return state.SkipWithError("the binary (or its copy without debug sections) is not here");
    const std::string address = first_line_of("nm " + std::string(binary.nm_flags) + " " + file +
                                              " | awk '$2 == \"T\" { print \"0x\" $1; exit }'");
    if (address.empty()) return state.SkipWithError("no function in the binary's symbol table");
    const double functions = std::atof(first_line_of("nm " + std::string(binary.nm_flags) + " " + file +
                                                     " | awk 'NF == 3 && ($2 == \"T\" || $2 == \"t\")' | wc -l")
                                           .c_str());
    compare(state,
            {{"ours", {PROCESS_BENCH_INSPECT, file, address}},
             {"llvm_symbolizer", {"llvm-symbolizer-14", "--obj=" + file, address}}},
            functions > 0 ? functions : 1);
}
BENCHMARK(BM_SymbolizeRealBinary)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(9)->UseRealTime();

// 100 000 addresses of a real binary, one a line on standard input, as a
// host asks them: the starts of its functions plus a small offset, in a
// fixed random order. The counters' _B/sym is per address here.
void BM_ManyAddressesRealBinary(benchmark::State& state) {
    const RealBinary& binary = k_real_binaries[state.range(0)];
    state.SetLabel(binary.label);
    const std::string file = real_binary_file(binary);
    if (file.empty()) return state.SkipWithError("the binary (or its copy without debug sections) is not here");
    const std::string input = inputs().dir + "/" + binary.label + ".addresses";
    constexpr std::size_t k_addresses = 100000;
    if (!std::filesystem::exists(input)) {
        std::vector<std::uint64_t> starts;
        const std::string command = "nm " + std::string(binary.nm_flags) + " " + file +
                                    " | awk 'NF == 3 && ($2 == \"T\" || $2 == \"t\") { print $1 }'";
        if (std::FILE* p = popen(command.c_str(), "r")) {
            char line[64];
            while (std::fgets(line, sizeof line, p) != nullptr) starts.push_back(std::strtoull(line, nullptr, 16));
            pclose(p);
        }
        if (starts.empty()) return state.SkipWithError("no function in the binary's symbol table");
        std::ofstream out(input, std::ios::trunc);
        std::uint64_t random = 88172645463325252ull;
        for (std::size_t i = 0; i < k_addresses; ++i) {
            random ^= random << 13, random ^= random >> 7, random ^= random << 17;
            out << "0x" << std::hex << starts[random % starts.size()] + (random >> 60) << '\n';
        }
        if (!out) return state.SkipWithError("the addresses were not written");
    }
    compare(
        state,
        {{"ours", {PROCESS_BENCH_INSPECT, file, "-"}}, {"llvm_symbolizer", {"llvm-symbolizer-14", "--obj=" + file}}},
        static_cast<double>(k_addresses), input);
}
BENCHMARK(BM_ManyAddressesRealBinary)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ListSymbols(benchmark::State& state) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    const std::string& file = inputs().relocatable(count);
    if (file.empty()) return state.SkipWithError("the relocatable file was not written");
    // Ours and the bare peer read the file and answer one address; nm and
    // llvm-nm list every symbol, sorted by name.
    compare(state,
            {{"ours", {PROCESS_BENCH_INSPECT, file, "0x10"}},
             {"bare", {PROCESS_BENCH_BARE, file, "0x10"}},
             {"nm", {"nm", file}},
             {"llvm_nm", {"llvm-nm-14", file}}},
            static_cast<double>(count));
}
BENCHMARK(BM_ListSymbols)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

// How the time of ours and of the bare peer grows from 10^5 to 10^6
// symbols, measured in the same iterations: the plain growth
// (time at 10^6 over time at 10^5, `*_growth`) and the growth of the time
// past each program's start-up (`*_net_growth`, with the time on a file of
// 10 symbols taken off both), and ours over the bare's for each. A program
// that starts in a larger share of its time at 10^5 grows less in the plain
// figure without scaling any better, so the net figure is the one that
// says how the work itself grows.
void BM_Growth(benchmark::State& state) {
    const std::size_t counts[] = {10, 100000, 1000000};
    const char* programs[] = {PROCESS_BENCH_INSPECT, PROCESS_BENCH_BARE};
    std::vector<double> seconds[2][3];
    for (auto _ : state) {
        for (int c = 0; c < 3; ++c) {
            const std::string& file = inputs().relocatable(counts[c]);
            if (file.empty()) return state.SkipWithError("the relocatable file was not written");
            for (int p = 0; p < 2; ++p) {
                const Run r = run_process({programs[p], file, "0x10"}, std::string());
                if (!r.ok) return state.SkipWithError("a run failed");
                seconds[p][c].push_back(r.seconds);
            }
        }
    }
    double growth[2], net[2];
    for (int p = 0; p < 2; ++p) {
        const double start = median(seconds[p][0]), t5 = median(seconds[p][1]), t6 = median(seconds[p][2]);
        const char* who = p == 0 ? "ours" : "bare";
        state.counters[std::string(who) + "_start_ms"] = start * 1e3;
        growth[p] = t5 > 0 ? t6 / t5 : 0;
        net[p] = t5 > start ? (t6 - start) / (t5 - start) : 0;
        state.counters[std::string(who) + "_growth"] = growth[p];
        state.counters[std::string(who) + "_net_growth"] = net[p];
    }
    state.counters["ratio_growth"] = growth[1] > 0 ? growth[0] / growth[1] : 0;
    state.counters["ratio_net_growth"] = net[1] > 0 ? net[0] / net[1] : 0;
}
BENCHMARK(BM_Growth)->Unit(benchmark::kMillisecond)->Iterations(9)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
