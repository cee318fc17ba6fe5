// Throughput of IA-64 demangling on one corpus of real names: our front end
// (driver, decoder, interning), our driver alone, the C++ runtime's
// abi::__cxa_demangle and, when available, LLVM's itaniumDemangle. Each
// benchmark demangles every name of the corpus once per iteration; the
// figure to read is items_per_second (names/s).
#include <benchmark/benchmark.h>
#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demangle/decode_driver.h"
#include "demangle/decoder.h"
#include "demangle/demangler.h"
#include "fileio/string_pool.h"
#include "demangle/hostile_names.h"

#ifdef OFS_BENCH_WITH_LLVM
#include <llvm/Demangle/Demangle.h>
#endif

namespace {

// Unique "_Z" names of `nm -D --defined-only` output.
const std::vector<std::string>& corpus() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        std::ifstream in(OFS_BENCH_DEMANGLE_CORPUS);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string field, last;
            while (fields >> field) last = field;
            // Versioned names ("name@@GLIBCXX_3.4") are listed without the version.
            last = last.substr(0, last.find('@'));
            if (last.compare(0, 2, "_Z") == 0) out.push_back(last);
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }();
    return names;
}

bool have_corpus(benchmark::State& state) {
    if (!corpus().empty()) return true;
    state.SkipWithError("no corpus: " OFS_BENCH_DEMANGLE_CORPUS);
    return false;
}

void finish(benchmark::State& state, size_t failed) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(corpus().size()));
    state.counters["names"] = static_cast<double>(corpus().size());
    state.counters["failed"] = static_cast<double>(failed);
}

void BM_OfsFrontEnd(benchmark::State& state) {
    if (!have_corpus(state)) return;
    ofs::Cofs_string_pool_impl pool;
    ofs::Cofs_demangler_impl demangler(&pool);
    demangler.set_ia64_mode(true);
    size_t failed = 0;
    for (auto _ : state) {
        failed = 0;
        for (const std::string& name : corpus()) {
            ofs::Cofs_string out;
            demangler.demangle(out, name.c_str(), true, 0);
            benchmark::DoNotOptimize(out);
        }
    }
    // A name that comes back unchanged was not decoded.
    for (const std::string& name : corpus()) {
        const char* text = ofs::decode_symbol_name(name.c_str(), true, ofs::Cofs_decode_scheme::ia64);
        if (text == nullptr || name == text) ++failed;
    }
    finish(state, failed);
}
BENCHMARK(BM_OfsFrontEnd)->Unit(benchmark::kMillisecond);

void BM_OfsDriver(benchmark::State& state) {
    if (!have_corpus(state)) return;
    for (auto _ : state) {
        for (const std::string& name : corpus()) {
            const char* text = ofs::decode_symbol_name(name.c_str(), true, ofs::Cofs_decode_scheme::ia64);
            benchmark::DoNotOptimize(text);
        }
    }
    finish(state, 0);
}
BENCHMARK(BM_OfsDriver)->Unit(benchmark::kMillisecond);

// The decoder entry alone, on a working copy and a reused buffer.
void BM_OfsDecoderEntry(benchmark::State& state) {
    if (!have_corpus(state)) return;
    std::vector<char> out(1 << 16);
    std::vector<char> work;
    size_t failed = 0;
    for (auto _ : state) {
        failed = 0;
        for (const std::string& name : corpus()) {
            work.assign(name.begin(), name.end());
            work.push_back('\0');
            work.push_back('\0');
            std::uint32_t error = 0, overflow = 0;
            size_t required = 0;
            ofs::decode_ia64_name(work.data(), out.data(), out.size(), &error, &overflow, &required, 1);
            failed += error != 0;
            benchmark::DoNotOptimize(out.data());
        }
    }
    finish(state, failed);
}
BENCHMARK(BM_OfsDecoderEntry)->Unit(benchmark::kMillisecond);

// The external demanglers share one calling form: a malloc'ed buffer that
// they may grow, its size, and a status.
typedef char* (*external_demangler)(const char*, char*, size_t*, int*);

void run_external(benchmark::State& state, external_demangler demangle) {
    if (!have_corpus(state)) return;
    size_t size = 1024;
    char* buffer = static_cast<char*>(std::malloc(size));
    size_t failed = 0;
    for (auto _ : state) {
        failed = 0;
        for (const std::string& name : corpus()) {
            int status = 0;
            char* text = demangle(name.c_str(), buffer, &size, &status);
            if (text != nullptr) buffer = text;
            failed += status != 0;
            benchmark::DoNotOptimize(text);
        }
    }
    std::free(buffer);
    finish(state, failed);
}

void BM_CxaDemangle(benchmark::State& state) { run_external(state, &abi::__cxa_demangle); }
BENCHMARK(BM_CxaDemangle)->Unit(benchmark::kMillisecond);

#ifdef OFS_BENCH_WITH_LLVM
void BM_LlvmItaniumDemangle(benchmark::State& state) { run_external(state, &llvm::itaniumDemangle); }
BENCHMARK(BM_LlvmItaniumDemangle)->Unit(benchmark::kMillisecond);
#endif

#ifdef OFS_BENCH_WITH_LLVM
// The names both sides demangle: the corpus's names shorter than the
// front end's limit of 256 characters (a file info's own limit), so that
// both decode every one.
const std::vector<std::string>& limited_corpus() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const std::string& name : corpus())
            if (name.size() < 256) out.push_back(name);
        return out;
    }();
    return names;
}

// One pass of the front end over the names, as one file info makes it: its
// own fresh string pool, names shorter than 256 characters.
void front_end_pass() {
    ofs::Cofs_string_pool_impl pool;
    ofs::Cofs_demangler_impl demangler(&pool);
    demangler.set_ia64_mode(true);
    for (const std::string& name : limited_corpus()) {
        ofs::Cofs_string out;
        demangler.demangle(out, name.c_str(), true, 256);
        benchmark::DoNotOptimize(out);
    }
}

// The same names through the decoding driver alone (no pool): what the
// front end adds is the difference between this and front_end_pass.
void driver_pass() {
    for (const std::string& name : limited_corpus()) {
        const char* text = ofs::decode_symbol_name(name.c_str(), true, ofs::Cofs_decode_scheme::ia64);
        benchmark::DoNotOptimize(text);
    }
}

// One pass of LLVM's demangler over the same names, reusing one buffer.
void peer_pass() {
    size_t size = 1024;
    char* buffer = static_cast<char*>(std::malloc(size));
    for (const std::string& name : limited_corpus()) {
        int status = 0;
        char* text = llvm::itaniumDemangle(name.c_str(), buffer, &size, &status);
        if (text != nullptr) buffer = text;
        benchmark::DoNotOptimize(text);
    }
    std::free(buffer);
}

// Seconds `threads` threads take to make one pass each, started together,
// on threads made for this pass alone.
double timed_passes_on_fresh_threads(int threads, void (*pass)()) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back([&] {
            ready.fetch_add(1);
            while (!go.load()) std::this_thread::yield();
            pass();
        });
    while (ready.load() != threads - 1) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true);
    pass();
    for (std::thread& w : workers) w.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Threads that stay for a whole benchmark, as a debugger's worker threads
// do: each round, every one of them (the calling thread included) makes one
// pass, all started together.
class Pass_threads {
public:
    explicit Pass_threads(int threads) {
        for (int t = 1; t < threads; ++t)
            m_workers.emplace_back([this] {
                for (unsigned seen = 0;;) {
                    unsigned round;
                    while ((round = m_round.load()) == seen) std::this_thread::yield();
                    seen = round;
                    if (m_stop.load()) return;
                    m_pass();
                    m_done.fetch_add(1);
                }
            });
    }
    ~Pass_threads() {
        m_stop.store(true);
        m_round.fetch_add(1);
        for (std::thread& w : m_workers) w.join();
    }

    // Seconds from the start of the round until every thread made its pass.
    double timed_passes(void (*pass)()) {
        m_pass = pass;
        m_done.store(0);
        const auto start = std::chrono::steady_clock::now();
        m_round.fetch_add(1);
        pass();
        while (m_done.load() != static_cast<int>(m_workers.size())) std::this_thread::yield();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    std::vector<std::thread> m_workers;
    std::atomic<unsigned> m_round{0};
    std::atomic<int> m_done{0};
    std::atomic<bool> m_stop{false};
    void (*m_pass)() = nullptr;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// `our_pass` and LLVM's itaniumDemangle side by side on the same names, on
// 1 or 8 threads (each with its own pool and buffer), in alternating passes,
// on threads that stay for the whole benchmark or on threads made for each
// pass. `ratio` is our names/s over theirs, from the medians of the passes.
void versus_llvm(benchmark::State& state, void (*our_pass)(), bool fresh_threads) {
    if (!have_corpus(state)) return;
    const int threads = static_cast<int>(state.range(0));
    std::unique_ptr<Pass_threads> group(fresh_threads ? nullptr : new Pass_threads(threads));
    auto timed = [&](void (*pass)()) {
        return group ? group->timed_passes(pass) : timed_passes_on_fresh_threads(threads, pass);
    };
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        ours.push_back(timed(our_pass));
        theirs.push_back(timed(peer_pass));
    }
    const double names = static_cast<double>(limited_corpus().size()) * threads;
    const double our_time = median(ours), their_time = median(theirs);
    state.counters["names"] = static_cast<double>(limited_corpus().size());
    state.counters["ours_M/s"] = names / our_time / 1e6;
    state.counters["llvm_M/s"] = names / their_time / 1e6;
    state.counters["ratio"] = their_time / our_time;
}

void BM_FrontEndVersusLlvm(benchmark::State& state) { versus_llvm(state, front_end_pass, false); }
BENCHMARK(BM_FrontEndVersusLlvm)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// The driver alone against LLVM, the same way: the front end's ceiling.
void BM_DriverVersusLlvm(benchmark::State& state) { versus_llvm(state, driver_pass, false); }
BENCHMARK(BM_DriverVersusLlvm)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// On threads made for each pass: every pool but the calling thread's is
// then the first of its thread and takes all its memory fresh from the
// system.
void BM_FrontEndVersusLlvmFreshThreads(benchmark::State& state) { versus_llvm(state, front_end_pass, true); }
BENCHMARK(BM_FrontEndVersusLlvmFreshThreads)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
#endif

// Each name and clause built to be slow, through the front end (the clause
// through its expansion): every one must take less than `bound_ms`.
void BM_HostileInput(benchmark::State& state, const ofs_test::Hostile_input& row) {
    ofs::Cofs_string_pool_impl pool;
    ofs::Cofs_demangler_impl demangler(&pool);
    demangler.set_ia64_mode(row.kind == ofs_test::Hostile_kind::ia64);
    for (auto _ : state) {
        if (row.kind == ofs_test::Hostile_kind::clause) {
            std::string text = row.input;
            ofs::expand_with_clause(text);
            benchmark::DoNotOptimize(text);
        } else {
            ofs::Cofs_string out;
            demangler.demangle(out, row.input.c_str(), true, 0);
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["bound_ms"] = 5;
    state.counters["chars"] = static_cast<double>(row.input.size());
}

const bool hostile_registered = [] {
    static const std::vector<ofs_test::Hostile_input> rows = ofs_test::hostile_inputs();
    for (const ofs_test::Hostile_input& row : rows)
        benchmark::RegisterBenchmark((std::string("BM_HostileInput/") + row.label).c_str(), BM_HostileInput, row)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
