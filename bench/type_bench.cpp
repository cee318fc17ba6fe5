// The type package under load: a reader builds 10^4 or 10^5 distinct types
// on demand, then a mixed query load (kind, size, name, predicates) runs
// over a working set five times the cache's 10000 records.
#include <benchmark/benchmark.h>

#include "types/type_test_support.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr std::uint64_t k_first_id = 1000;

// Types refer to the one before them: structs, pointers, typedefs, arrays
// and qualified types in turn.
class GeneratingReader final : public ofs_test::NullReader {
public:
    bool load_type(std::uint64_t id) override {
        ++loads;
        if (id < k_first_id || id >= k_first_id + count) return false;
        const std::uint64_t before = id == k_first_id ? 7 : id - 1;
        switch (id % 5) {
        case 0: package->mk_struct(id, pool->intern(("S" + std::to_string(id)).c_str()), 64, 0); break;
        case 1: package->mk_ptr(id, before, 0, 0, 0); break;
        case 2: package->mk_typedef(id, before, pool->intern(("T" + std::to_string(id)).c_str()), 0); break;
        case 3: package->mk_array(id, 4, before, 0, 0); break;
        default: package->mk_qual(id, ofs::QUAL_CONST, before); break;
        }
        return true;
    }

    // The struct k_first_id has 20 data members, all int.
    bool load_data_member(std::uint64_t id, std::uint64_t index) override {
        // Returning false at index 20 ends the member list; other structs have no members at all.
        if (id != k_first_id || index >= 20) return false;
        package->set_data_member(member_names[index], 7, 0, static_cast<std::uint32_t>(index * 4), 0, 0, 0, 0, 0);
        return true;
    }

    // The pointers are borrowed: Bench sets them, and both must be in place before the first query
    // reaches load_type.
    ofs::TYPE_PKG* package = nullptr;
    ofs::Cofs_string_pool* pool = nullptr;
    ofs::Cofs_string member_names[20];
    std::uint64_t count = 0;
    std::uint64_t loads = 0;
};

// Ties reader, host and package together. The reader is declared before the package and so
// destroyed after it, which keeps the host's pointer to it valid for the package's whole life.
struct Bench {
    GeneratingReader reader;
    std::unique_ptr<ofs::OFSTypePkgImpl> package;

    explicit Bench(std::uint64_t count) {
        std::unique_ptr<ofs_test::TableHost> host(new ofs_test::TableHost());
        host->the_reader = &reader;
        // The pool lives inside the host. Moving the unique_ptr below passes on ownership without
        // moving the host, so this address stays good.
        reader.pool = &host->pool;
        reader.count = count;
        package.reset(new ofs::OFSTypePkgImpl(151, 0, std::move(host)));
        reader.package = package.get();
        // Member names are interned up front, so load_data_member builds no strings while a print
        // is being timed.
        for (int i = 0; i < 20; ++i) reader.member_names[i] = reader.pool->intern(("m" + std::to_string(i)).c_str());
    }
};

// Each iteration starts with an empty package, so asking for the kind is what makes the reader
// create the type. Setting up and destroying the Bench is part of the measured time.
void BM_BuildTypes(benchmark::State& state) {
    const std::uint64_t count = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        Bench bench(count);
        for (std::uint64_t id = k_first_id; id < k_first_id + count; ++id)
            benchmark::DoNotOptimize(bench.package->type_kind(id));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_BuildTypes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MixedQueries(benchmark::State& state) {
    const std::uint64_t count = static_cast<std::uint64_t>(state.range(0));
    // With 10000 types the working set is all of them; with 100000 it is the first 50000.
    const std::uint64_t working_set = std::min<std::uint64_t>(count, 50000);
    Bench bench(count);
    for (std::uint64_t id = k_first_id; id < k_first_id + count; ++id) bench.package->type_kind(id);
    ofs::TYPE_PKG& p = *bench.package;
    std::uint64_t seed = 12345;
    std::uint64_t queries = 0;
    // Read after the warming pass, so the loads that first created the types stay out of
    // reloads_per_query.
    const std::uint64_t loads_before = bench.reader.loads;
    for (auto _ : state) {
        // A linear congruential step modulo 2^64 from a fixed seed, so every run draws the same
        // ids. The shift by 33 keeps the upper 31 bits, as the low bits of such a generator repeat
        // with short periods.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const std::uint64_t id = k_first_id + (seed >> 33) % working_set;
        // Five queries go to the same id, so at most the first has to change type. One load per id
        // drawn would show as 0.2 reloads per query.
        benchmark::DoNotOptimize(p.type_kind(id));
        benchmark::DoNotOptimize(p.type_size(id));
        benchmark::DoNotOptimize(p.type_name(id));
        benchmark::DoNotOptimize(p.is_pointer(id));
        benchmark::DoNotOptimize(p.is_const(id));
        queries += 5;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(queries));
    // Subtracts the warming loads; the fallback to 1 avoids a division by zero when no query ran.
    state.counters["reloads_per_query"] =
        static_cast<double>(bench.reader.loads - loads_before) / static_cast<double>(queries ? queries : 1);
}
BENCHMARK(BM_MixedQueries)->Arg(10000)->Arg(100000);

// A query on the type asked last reads current without a look-up; the peer
// alternates between two cached types, so every query looks its id up.
void BM_CurrentHit(benchmark::State& state) {
    Bench bench(100);
    ofs::TYPE_PKG& p = *bench.package;
    // Makes the type current before timing, so the first iteration is already a hit.
    p.type_kind(k_first_id + 10);
    for (auto _ : state) benchmark::DoNotOptimize(p.type_kind(k_first_id + 10));
}
BENCHMARK(BM_CurrentHit);

void BM_CachedLookUp(benchmark::State& state) {
    Bench bench(100);
    ofs::TYPE_PKG& p = *bench.package;
    std::uint64_t i = 0;
    // The low bit of i alternates between ids 1011 and 1010, so no query repeats the previous
    // type.
    for (auto _ : state) benchmark::DoNotOptimize(p.type_kind(k_first_id + 10 + (++i & 1)));
}
BENCHMARK(BM_CachedLookUp);

// Names of 10^5 types: each built once from the types it refers to, then
// (second pass, names kept in the records that are still cached) looked up.
void BM_TypeNameAll(benchmark::State& state) {
    // The Bench is rebuilt in each iteration, so no name survives from the one before and every
    // pass builds them anew.
    const std::uint64_t count = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        Bench bench(count);
        for (std::uint64_t id = k_first_id; id < k_first_id + count; ++id)
            benchmark::DoNotOptimize(bench.package->type_name(id));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_TypeNameAll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TypeNameCached(benchmark::State& state) {
    Bench bench(5000);
    ofs::TYPE_PKG& p = *bench.package;
    // Builds all the names before timing; 5000 types fit within the cache's 10000 records, so the
    // loop finds them kept.
    for (std::uint64_t id = k_first_id; id < k_first_id + 5000; ++id) p.type_name(id);
    std::uint64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(p.type_name(k_first_id + (++i % 5000)));
}
BENCHMARK(BM_TypeNameCached);

void BM_PrintAll(benchmark::State& state) {
    const std::uint64_t count = static_cast<std::uint64_t>(state.range(0));
    // The package outlives the iterations: the first pass also pays for creating the types, later
    // ones only for those no longer cached.
    Bench bench(count);
    for (auto _ : state) {
        for (std::uint64_t id = k_first_id; id < k_first_id + count; ++id)
            benchmark::DoNotOptimize(bench.package->print(id, 0));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_PrintAll)->Arg(100000)->Unit(benchmark::kMillisecond);

// Prints id 1000, the only one for which load_data_member supplies members, so the cost is
// dominated by one struct's member list.
void BM_PrintStruct20Members(benchmark::State& state) {
    Bench bench(10);
    ofs::TYPE_PKG& p = *bench.package;
    for (auto _ : state) benchmark::DoNotOptimize(p.print(k_first_id, 1));
}
BENCHMARK(BM_PrintStruct20Members);

}  // namespace

BENCHMARK_MAIN();
