// Commits synthetic symbols through the symbol manager, as a reader does
// while it reads a file (single-entry cache, function information on every
// tenth symbol), then reads every record back by global index and, after
// the rebuild that duplicate removal ends with, by handle.
#include <benchmark/benchmark.h>

#include "platform/bulk_memory.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "symdb/func_info.h"
#include "symdb/symbol_manager.h"
#include "symdb/symbol_test_fakes.h"

namespace {

// Heap accounting for the peak-bytes figure: every global allocation
// carries its size in a header. The bulk memory the records take is counted
// beside it.
std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};

// The size sits in the first 16 bytes and the caller gets the address after them. Using 16 rather
// than sizeof(std::size_t) keeps the 16-byte alignment malloc gives on x86-64. The counters see
// only the requested size, not the header.
void* counted_alloc(std::size_t size) {
    void* p = std::malloc(size + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = size;
    // fetch_add returns the total before this block, so size is added again to get the total with
    // it.
    std::size_t now = g_current.fetch_add(size) + size;
    std::size_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + 16;
}

void counted_free(void* p) {
    // Deleting null is legal, and there is no header in front of it to read.
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    g_current.fetch_sub(*reinterpret_cast<std::size_t*>(base));
    std::free(base);
}

}  // namespace

// The plain, array and sized forms must share this one pair: counted_free steps back 16 bytes, so
// a block without the header would give it a wrong size and a wrong address to free.
void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace {

using Clock = std::chrono::steady_clock;

double ns_since(Clock::time_point start) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

// Gives a non-null pointer that is the same on every call. No Cofs_file_info lives there, so it
// must not be read through.
ofs::Cofs_file_info* some_owner() {
    static int dummy;
    return reinterpret_cast<ofs::Cofs_file_info*>(&dummy);
}

// Each phase is timed by its own clock reading and reported as a counter, because the benchmark's
// own time also covers building and destroying the manager.
void BM_CommitAndReadBack(benchmark::State& state) {
    const std::uint64_t n = static_cast<std::uint64_t>(state.range(0));
    double commit_ns = 0, index_ns = 0, rebuild_ns = 0, handle_ns = 0;
    std::size_t peak_bytes = 0;
    for (auto _ : state) {
        const std::size_t base = g_current.load();
        const std::size_t bulk_base = ofs_platform::bulk_mapped_bytes();
        std::size_t bulk_peak = bulk_base;
        // Starts the peak again from the present level, so an earlier iteration's high mark does
        // not count in this one.
        g_peak.store(base);
        {
            auto manager = std::make_unique<ofs::Cofs_symbol_manager>(std::make_unique<ofs::test::FakeHost>(), nullptr);
            manager->set_symbol_info_cache_kind(0);

            auto t = Clock::now();
            for (std::uint64_t h = 1; h <= n; ++h) {
                const bool function = h % 10 == 0;
                ofs::Cofs_symbol_description d = ofs::test::describe(h, function ? 4 : 5, 0, 1);
                // Handles 4, 8, 12 and so on go to the second bundle; handle 20 is also a
                // function, so the two traits overlap.
                d.second_bundle = h % 4 == 0;
                // Ranges start 16 apart and are 8 long, so none overlap: handle 3 covers 48 to 56.
                ofs::Cofs_symbol_info_wrapper* w = manager->store_symbol_info(
                    d, ofs::test::range_of(h * 16, h * 16 + 8, ofs::test::address_location(h * 16, nullptr)));
                if (function) {
                    auto* info = new ofs::Cofs_symbol_func_info(some_owner());
                    info->add_function_range({0, 8}, h, nullptr, nullptr);
                    w->set_func_info(info);
                }
                benchmark::DoNotOptimize(manager->commit_symbol(h));
            }
            commit_ns += ns_since(t);

            t = Clock::now();
            std::uint64_t sum = 0;
            const std::uint32_t count = manager->get_num_records();
            for (std::uint32_t i = 0; i < count; ++i) sum += manager->record_at_index(i)->handle;
            benchmark::DoNotOptimize(sum);
            index_ns += ns_since(t);

            t = Clock::now();
            // The records are split over both bundles, so both indexes are rebuilt before the
            // look-ups by handle.
            manager->records().first_bundle().rebuild_index();
            manager->records().second_bundle().rebuild_index();
            rebuild_ns += ns_since(t);

            t = Clock::now();
            for (std::uint64_t h = 1; h <= n; ++h) sum += manager->find_record(h)->start;
            benchmark::DoNotOptimize(sum);
            handle_ns += ns_since(t);

            // Handles start at 1, so a sum of zero means nothing was read.
            if (count != n || sum == 0) state.SkipWithError("records lost");
            // The records' bulk memory only grows while the manager lives.
            bulk_peak = std::max(bulk_peak, ofs_platform::bulk_mapped_bytes());
        }
        // Heap and bulk memory, each at its own peak.
        peak_bytes = std::max(peak_bytes, g_peak.load() - base + (bulk_peak - bulk_base));
    }
    // Times add up over the iterations and are divided by iterations times n, 300000 for three
    // runs of 100000. The peak is a maximum over them, so it is divided by n alone.
    const double per = static_cast<double>(state.iterations()) * static_cast<double>(n);
    state.counters["commit_ns_per_sym"] = commit_ns / per;
    state.counters["index_read_ns_per_sym"] = index_ns / per;
    state.counters["rebuild_ns_per_sym"] = rebuild_ns / per;
    state.counters["handle_read_ns_per_sym"] = handle_ns / per;
    state.counters["peak_bytes_per_sym"] = static_cast<double>(peak_bytes) / static_cast<double>(n);
    state.SetItemsProcessed(static_cast<std::int64_t>(per));
}

BENCHMARK(BM_CommitAndReadBack)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every global index read once, the access pattern of an index build.
void BM_ReadEveryIndex(benchmark::State& state) {
    const std::uint64_t n = static_cast<std::uint64_t>(state.range(0));
    ofs::Cofs_symbol_bundle bundle;
    ofs::Cofs_symbol_record r;
    // Filled before the timed loop, so only the reads are measured. Handles run from 1 to n,
    // positions from 0 to n - 1.
    for (std::uint64_t h = 1; h <= n; ++h) {
        r.handle = h;
        r.start = h;
        bundle.add_record(r);
    }
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint64_t p = 0; p < n; ++p) sum += bundle.record_at(p)->start;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

BENCHMARK(BM_ReadEveryIndex)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
