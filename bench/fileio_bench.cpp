// Reading one 256 MiB file through the paged reader, the whole-file reader
// and a plain read-only mapping, sequentially and at random 4 KiB offsets;
// opening and reading a ~100 MB file from scratch; interning a million names.
// The files are generated once per run in a temporary directory.
#include "fileio/file_reader.h"
#include "fileio/path_utils.h"
#include "fileio/string_pool.h"
#include "platform/file_mapping.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::uint64_t kFileSize = 256ull << 20;
const std::uint64_t kBlock = 4096;
const int kRandomReads = 16384;  // 64 MiB of random 4 KiB blocks per iteration

const std::uint64_t kOpenFileSize = 96ull << 20;

const boost::filesystem::path& bench_dir() {
    static const boost::filesystem::path dir = [] {
        const boost::filesystem::path made =
            boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("ofs-bench-%%%%%%%%");
        boost::filesystem::create_directories(made);
        std::atexit([] { boost::filesystem::remove_all(bench_dir()); });
        return made;
    }();
    return dir;
}

std::string make_file(const char* name, std::uint64_t size) {
    const std::string file = (bench_dir() / name).string();
    std::ofstream out(file, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    for (std::uint64_t at = 0; at < size; at += chunk.size()) {
        for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((at + i) * 131u >> 3);
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    return file;
}

const std::string& bench_file() {
    static const std::string path = make_file("input.bin", kFileSize);
    return path;
}

const std::string& open_file() {
    static const std::string path = make_file("open.bin", kOpenFileSize);
    return path;
}

std::vector<std::uint64_t> random_offsets() {
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> offsets(kRandomReads);
    for (std::uint64_t& offset : offsets) offset = random() % (kFileSize - kBlock);
    return offsets;
}

template <class Read>
void sequential(benchmark::State& state, Read read) {
    std::vector<unsigned char> buffer(kBlock);
    unsigned sum = 0;
    for (auto _ : state) {
        for (std::uint64_t at = 0; at < kFileSize; at += kBlock) {
            if (read(at, buffer.data())) state.SkipWithError("read failed");
            sum += buffer[kBlock - 1];
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

template <class Read>
void at_random(benchmark::State& state, Read read) {
    const std::vector<std::uint64_t> offsets = random_offsets();
    std::vector<unsigned char> buffer(kBlock);
    unsigned sum = 0;
    for (auto _ : state) {
        for (std::uint64_t at : offsets) {
            if (read(at, buffer.data())) state.SkipWithError("read failed");
            sum += buffer[0];
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * offsets.size() * kBlock));
}

// The paged reader as the globals make it; arg 1: pages in shared memory.
void BM_Paged(benchmark::State& state, bool random) {
    setenv("QZ_WX_OFS_USE_SHM", state.range(0) ? "1" : "0", 1);
    ofs::PagedFileReader reader(nullptr, bench_file());
    unsetenv("QZ_WX_OFS_USE_SHM");
    if (reader.is_bad()) return state.SkipWithError("paged reader is bad");
    auto read = [&](std::uint64_t at, unsigned char* to) { return reader.read_data(at, kBlock, to); };
    random ? at_random(state, read) : sequential(state, read);
}

void BM_Raw(benchmark::State& state, bool random) {
    ofs::RawFileReader reader(nullptr, ofs::archive_member_path{bench_file(), ""});
    if (reader.is_bad()) return state.SkipWithError("raw reader is bad");
    auto read = [&](std::uint64_t at, unsigned char* to) { return reader.read_data(at, kBlock, to); };
    random ? at_random(state, read) : sequential(state, read);
}

// A plain mapping of the whole file, made afresh for every pass so that its
// pages are faulted in as the paged reader's are.
void BM_Mapping(benchmark::State& state, bool random) {
    ofs_platform::read_only_file file(bench_file());
    std::unique_ptr<ofs_platform::mapped_view> view;
    std::uint64_t done = 0;
    const std::uint64_t pass = random ? kRandomReads : kFileSize / kBlock;
    auto read = [&](std::uint64_t at, unsigned char* to) {
        if (done++ % pass == 0) view = file.map(0, kFileSize);
        std::memcpy(to, view->address() + at, kBlock);
        return false;
    };
    random ? at_random(state, read) : sequential(state, read);
}

// A ~100 MB file opened by a fresh paged reader (the registry keeps nothing
// between passes) and read once from end to end, as a server reading a file
// for the first time does; arg 1: pages in shared memory.
void BM_OpenAndReadPaged(benchmark::State& state) {
    const std::string& path = open_file();
    setenv("QZ_WX_OFS_USE_SHM", state.range(0) ? "1" : "0", 1);
    std::vector<unsigned char> buffer(kBlock);
    unsigned sum = 0;
    for (auto _ : state) {
        ofs::PagedFileReader reader(nullptr, path);
        if (reader.is_bad()) {
            state.SkipWithError("paged reader is bad");
            break;
        }
        for (std::uint64_t at = 0; at < kOpenFileSize; at += kBlock) {
            if (reader.read_data(at, kBlock, buffer.data())) state.SkipWithError("read failed");
            sum += buffer[kBlock - 1];
        }
    }
    unsetenv("QZ_WX_OFS_USE_SHM");
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOpenFileSize));
}

// Only opening it: what a server pays before it reads its first byte.
void BM_OpenPaged(benchmark::State& state) {
    const std::string& path = open_file();
    setenv("QZ_WX_OFS_USE_SHM", state.range(0) ? "1" : "0", 1);
    for (auto _ : state) {
        ofs::PagedFileReader reader(nullptr, path);
        if (reader.is_bad()) {
            state.SkipWithError("paged reader is bad");
            break;
        }
    }
    unsetenv("QZ_WX_OFS_USE_SHM");
}

// A million distinct symbol-like names interned into a fresh pool, which is
// then torn down; the names are made once, outside the timing. Arg 1: the
// pool is told the count first, as a reader that knows its symbol count can.
void BM_InternMillion(benchmark::State& state) {
    const std::size_t count = 1000000;
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        names.push_back("_ZN4core6detail8function" + std::to_string(i * 7919) + "Ev");
    for (auto _ : state) {
        auto* pool = new ofs::Cofs_string_pool_impl();
        if (state.range(0)) pool->reserve(count);
        for (const std::string& name : names) benchmark::DoNotOptimize(pool->intern(name.c_str()));
        delete pool;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

void BM_PagedSequential(benchmark::State& state) { BM_Paged(state, false); }
void BM_PagedRandom(benchmark::State& state) { BM_Paged(state, true); }
void BM_RawSequential(benchmark::State& state) { BM_Raw(state, false); }
void BM_RawRandom(benchmark::State& state) { BM_Raw(state, true); }
void BM_MappingSequential(benchmark::State& state) { BM_Mapping(state, false); }
void BM_MappingRandom(benchmark::State& state) { BM_Mapping(state, true); }

}  // namespace

BENCHMARK(BM_PagedSequential)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PagedRandom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSequential)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawRandom)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MappingSequential)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MappingRandom)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_OpenAndReadPaged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenPaged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InternMillion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
