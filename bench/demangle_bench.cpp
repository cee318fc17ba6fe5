// Throughput of IA-64 demangling on one corpus of real names: our front end
// (driver, decoder, interning), our driver alone, the C++ runtime's
// abi::__cxa_demangle and, when available, LLVM's itaniumDemangle. Each
// benchmark demangles every name of the corpus once per iteration; the
// figure to read is items_per_second (names/s).
#include <benchmark/benchmark.h>
#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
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
