// Symbol look-up speed and the cost of the sorted tables.
//  0. Read and index: the generated executable of 85 000 functions read
//     through the example ELF reader with the default settings (pages in
//     shared memory) and indexed by the first function look-up, against a
//     bare mmap, parse of .symtab and sort of the functions, alternately in
//     one benchmark that prints the ratio.
//  1. Function at address: 10^5 random addresses over that executable
//     answered by the symbol look-up and, as the yardstick, by a bare
//     std::upper_bound over a sorted vector of (start, end) of the same
//     functions, alternately, with the ratio.
//  2. Building: synthetic symbols (10% duplicates, one group of 10 000 at one
//     address) committed, then duplicate removal, address map, name index and
//     the first look-up; time and bytes per symbol.
//  3. Name look-up of every function of the executable by name, and the
//     sort of the functions' table that the first such question pays for.
#include "platform/bulk_memory.h"
#include "plugins/elf_image.h"
#include "server/plugin_loader.h"
#include "server/server_impl.h"
#include "symdb/file_info_impl.h"
#include "symdb/index_test_support.h"
#include "symdb/symbol_manager.h"

#include <ofs/ofs.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <vector>

// Live heap bytes, counted by the global allocation functions.
namespace {
std::atomic<long long> g_live_bytes{0};

// Out of line, so that the compiler does not pair the malloc of operator
// new with this free across an inlined new-expression and warn.
[[gnu::noinline]] void counted_free(void* p) noexcept {
    g_live_bytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    g_live_bytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
    if (p != nullptr) counted_free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
// Over-aligned types (the function segments) are counted too.
void* operator new(std::size_t n, std::align_val_t a) {
    const std::size_t align = static_cast<std::size_t>(a);
    void* p = std::aligned_alloc(align, (n + align - 1) / align * align);
    if (p == nullptr) throw std::bad_alloc();
    g_live_bytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p, std::align_val_t) noexcept {
    if (p != nullptr) counted_free(p);
}
void operator delete[](void* p, std::align_val_t a) noexcept { operator delete(p, a); }
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { operator delete(p, a); }
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept { operator delete(p, a); }

namespace {

constexpr std::size_t k_addresses = 100000;

// A directory holding only the ELF fixture reader: the build's plug-in
// directory also holds the trial variants, which would refuse or fail.
const std::string& plugin_dir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/ofs_lookup_bench_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) return std::string();
        std::filesystem::copy_file(std::string(LOOKUP_BENCH_PLUGIN_DIR) + "/qzofr_elf.dll",
                                   std::string(made) + "/qzofr_elf.dll");
        return std::string(made);
    }();
    return dir;
}

std::unique_ptr<TSRLibFinder> bench_finder() { return create_tsr_lib_finder_in(plugin_dir()); }

// The executable read once, its functions as the ELF parser sees them, and
// the random addresses every run uses.
struct Subject {
    Subject() : server(nullptr) {
        server.impl()->finder_factory = &bench_finder;
        info = server.read_object_file(LOOKUP_BENCH_SUBJECT);
        if (info == nullptr) {
            const char* message = nullptr;
            const int code = static_cast<int>(server.get_ofs_error_msg(message));
            std::fprintf(stderr, "reading %s failed: %d %s\n", LOOKUP_BENCH_SUBJECT, code, message ? message : "");
        }
        std::ifstream in(LOOKUP_BENCH_SUBJECT, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        elf_fixture::Image image;
        std::string why;
        if (info == nullptr || !elf_fixture::parse(bytes, image, why)) return;
        for (const elf_fixture::Symbol& s : image.symbols) {
            if (!s.function || s.size == 0) continue;
            ranges.push_back({s.address, s.address + s.size});
            names.push_back(s.name);
        }
        std::sort(ranges.begin(), ranges.end());
        std::mt19937_64 random(42);
        std::uniform_int_distribution<std::uint64_t> pick(ranges.front().first, ranges.back().second - 1);
        for (std::size_t i = 0; i < k_addresses; ++i) addresses.push_back(pick(random));
    }

    ~Subject() {
        std::error_code ec;
        std::filesystem::remove_all(plugin_dir(), ec);
    }

    ofs::Cobject_file_server server;
    ofs::Cofs_file_info* info = nullptr;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    std::vector<std::string> names;
    std::vector<std::uint64_t> addresses;
};

Subject& subject() {
    static Subject s;
    return s;
}

// The peer of a function look-up: whether a function covers the address.
bool bare_function_at(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges, std::uint64_t a) {
    auto it =
        std::upper_bound(ranges.begin(), ranges.end(), a,
                         [](std::uint64_t v, const std::pair<std::uint64_t, std::uint64_t>& r) { return v < r.first; });
    return it != ranges.begin() && a < (it - 1)->second;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median_of(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The peer of a read: map the file, walk .symtab for functions with an
// extent (start, end, name) and sort them by start. Bounds are checked as
// any reader must; the answer is the number of functions.
struct BareFunction {
    std::uint64_t start, end;
    const char* name;
};

std::size_t bare_read_and_sort(const char* path, std::vector<BareFunction>& out) {
    out.clear();
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return 0;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < 64) {
        close(fd);
        return 0;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return 0;
    const unsigned char* b = static_cast<const unsigned char*>(map);
    auto u = [&](std::uint64_t at, int n) {
        std::uint64_t v = 0;
        if (at + static_cast<std::uint64_t>(n) > size) return v;
        std::memcpy(&v, b + at, static_cast<std::size_t>(n));
        return v;
    };
    const std::uint64_t shoff = u(0x28, 8), shentsize = u(0x3A, 2), shnum = u(0x3C, 2);
    for (std::uint64_t i = 0; i < shnum; ++i) {
        const std::uint64_t h = shoff + i * shentsize;
        if (u(h + 4, 4) != 2) continue;  // SHT_SYMTAB
        const std::uint64_t off = u(h + 0x18, 8), len = u(h + 0x20, 8), link = u(h + 0x28, 4);
        const std::uint64_t sh = shoff + link * shentsize;
        const std::uint64_t str_off = u(sh + 0x18, 8), str_len = u(sh + 0x20, 8);
        if (off + len > size || str_off + str_len > size) break;
        out.reserve(len / 24);
        for (std::uint64_t e = off + 24; e + 24 <= off + len; e += 24) {
            const std::uint64_t info = b[e + 4], shndx = u(e + 6, 2), value = u(e + 8, 8), sz = u(e + 16, 8);
            const std::uint64_t name = u(e, 4);
            if ((info & 0xF) != 2 || sz == 0 || shndx == 0 || shndx >= 0xFF00 || name >= str_len) continue;
            out.push_back({value, value + sz, reinterpret_cast<const char*>(b + str_off + name)});
        }
        std::sort(out.begin(), out.end(),
                  [](const BareFunction& x, const BareFunction& y) { return x.start < y.start; });
        break;
    }
    const std::size_t n = out.size();
    munmap(map, size);
    return n;
}

// Read + index with the default settings against the bare read, in turn.
void BM_ReadAndIndex_VersusBare(benchmark::State& state) {
    Subject& s = subject();
    if (s.info == nullptr) return state.SkipWithError("the subject was not read");
    std::vector<double> ours, read, bare, teardown;
    std::vector<BareFunction> functions;
    std::size_t bare_count = 0, found = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        {
            auto server = std::make_unique<ofs::Cobject_file_server>(nullptr);
            server->impl()->finder_factory = &bench_finder;
            ofs::Cofs_file_info* info = server->read_object_file(LOOKUP_BENCH_SUBJECT);
            if (info == nullptr) return state.SkipWithError("the read failed");
            read.push_back(ms_since(t0));
            found += info->get_symbol_lookup()->find_function(s.addresses[0]) != 0;
            ours.push_back(ms_since(t0));
            t0 = std::chrono::steady_clock::now();
        }
        teardown.push_back(ms_since(t0));
        t0 = std::chrono::steady_clock::now();
        bare_count = bare_read_and_sort(LOOKUP_BENCH_SUBJECT, functions);
        bare.push_back(ms_since(t0));
    }
    benchmark::DoNotOptimize(found);
    state.counters["ours_ms"] = median_of(ours);
    state.counters["bare_ms"] = median_of(bare);
    state.counters["read_ms"] = median_of(read);
    state.counters["teardown_ms"] = median_of(teardown);
    state.counters["ratio"] = median_of(ours) / median_of(bare);
    state.counters["functions"] = static_cast<double>(bare_count);
}
BENCHMARK(BM_ReadAndIndex_VersusBare)->Unit(benchmark::kMillisecond)->Iterations(15);

// Function at address: the symbol look-up and a bare std::upper_bound over
// the same functions, one pass of every address each, in turn.
void BM_FunctionAtAddress_VersusBare(benchmark::State& state) {
    Subject& s = subject();
    if (s.info == nullptr) return state.SkipWithError("the subject was not read");
    ofs::Cofs_symbol_lookup* lookup = s.info->get_symbol_lookup();
    lookup->find_function(s.addresses[0]);  // builds the tables
    const auto& ranges = s.ranges;
    std::vector<double> ours, bare;
    std::uint64_t found = 0, bare_found = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (std::uint64_t a : s.addresses) found += lookup->find_function(a) != 0;
        ours.push_back(ms_since(t0));
        t0 = std::chrono::steady_clock::now();
        for (std::uint64_t a : s.addresses) bare_found += bare_function_at(ranges, a);
        bare.push_back(ms_since(t0));
    }
    benchmark::DoNotOptimize(found + bare_found);
    const double n = static_cast<double>(s.addresses.size());
    state.counters["ours_ns"] = median_of(ours) * 1e6 / n;
    state.counters["bare_ns"] = median_of(bare) * 1e6 / n;
    state.counters["ratio"] = median_of(ours) / median_of(bare);
}
BENCHMARK(BM_FunctionAtAddress_VersusBare)->Unit(benchmark::kMillisecond)->Iterations(31);

// The index part of the look-up alone: the function segments and the
// address map, without reading the function's information for nested
// functions (which, for a symbol the cache does not hold, asks the reader).
void BM_FunctionAtAddress_IndexOnly(benchmark::State& state) {
    Subject& s = subject();
    if (s.info == nullptr) return state.SkipWithError("the subject was not read");
    ofs::Cofs_file_info* info = s.info;
    std::uint64_t found = 0;
    for (auto _ : state) {
        for (std::uint64_t a : s.addresses) {
            const int p = info->find_func_address_index(a, 0xFFFFFFFFu);
            found += p >= 0 && info->get_sym_by_address_index(static_cast<std::uint32_t>(p)) != 0;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * s.addresses.size()));
    state.counters["found"] = static_cast<double>(found / state.iterations());
}
BENCHMARK(BM_FunctionAtAddress_IndexOnly)->Unit(benchmark::kMillisecond);

void BM_FunctionByName(benchmark::State& state) {
    Subject& s = subject();
    if (s.info == nullptr) return state.SkipWithError("the subject was not read");
    ofs::Cofs_symbol_lookup* lookup = s.info->get_symbol_lookup();
    std::uint64_t found = 0;
    for (auto _ : state) {
        for (const std::string& name : s.names) {
            std::uint32_t position = 0;
            found += lookup->find_function_by_name(name, position) != 0;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * s.names.size()));
    state.counters["found"] = static_cast<double>(found / state.iterations());
}
BENCHMARK(BM_FunctionByName)->Unit(benchmark::kMillisecond);

// The first question about the functions' table after the tables went
// stale (as get_num_functions meets it after the read): the functions
// collected and sorted by name, case-insensitively first.
void BM_FunctionTableSort(benchmark::State& state) {
    Subject& s = subject();
    if (s.info == nullptr) return state.SkipWithError("the subject was not read");
    ofs::Cofs_symbol_manager* manager = s.server.impl()->file_info->get_symbol_manager();
    std::uint64_t count = 0;
    for (auto _ : state) {
        manager->categories().mark_stale();
        count += s.info->get_num_functions();
    }
    benchmark::DoNotOptimize(count);
    state.SetItemsProcessed(static_cast<std::int64_t>(count));
}
BENCHMARK(BM_FunctionTableSort)->Unit(benchmark::kMillisecond);

// Synthetic symbols as a reader would commit them: unique functions, groups
// of a function, its numbered copy and an object at one address (the copy
// is a duplicate), and one group of 10 000 at a single address.
struct Synthetic {
    const char* name;  // interned
    std::uint32_t symbol_class;
    std::uint64_t start, end;
};

std::vector<Synthetic> describe_synthetic(ofs::test::IndexFixture& f, std::size_t n) {
    const std::size_t big = 10000;
    const std::size_t big_functions = big / 2;
    const std::size_t copies = n / 10;
    const std::size_t small_groups = copies - (big_functions - 1);
    const std::size_t unique = n - big - 3 * small_groups;
    std::vector<Synthetic> out;
    out.reserve(n);
    std::uint64_t address = 0x10000;
    auto add = [&](const std::string& name, std::uint32_t symbol_class, std::uint64_t at, std::uint64_t size) {
        out.push_back({f.intern(name.c_str()), symbol_class, at, at + size});
    };
    add("anchor", ofs::OFS_SYMBOL_CLASS_OBJECT, 0x1000, 0);
    for (std::size_t k = 0; k < big_functions; ++k) add("big_" + std::to_string(k), 4, 0x1000, 0x40);
    for (std::size_t k = 0; k + 1 < big_functions; ++k) add("big_" + std::to_string(k) + ".1", 4, 0x1000, 0x40);
    for (std::size_t i = 0; i < small_groups; ++i, address += 0x40) {
        const std::string name = "dup_" + std::to_string(i);
        add(name, 4, address, 0x40);
        add(name + ".1", 4, address, 0x40);
        add("obj_" + std::to_string(i), ofs::OFS_SYMBOL_CLASS_OBJECT, address, 0);
    }
    for (std::size_t i = 0; i < unique; ++i, address += 0x20) add("fn_" + std::to_string(i), 4, address, 0x20);
    return out;
}

// What the reader's add_symbol and commit_sym do for each symbol.
void commit_all(ofs::test::IndexFixture& f, const std::vector<Synthetic>& symbols) {
    ofs::ofs_sym handle = 1;
    for (const Synthetic& s : symbols) {
        ofs::Cofs_symbol_description d;
        d.handle = handle;
        d.name = s.name;
        d.section_number = 1;
        d.symbol_class = s.symbol_class;
        d.value = s.start;
        f.manager->store_symbol_info(
            d, ofs::test::range_of(s.start, s.end, ofs::test::address_location(s.start, nullptr)));
        f.manager->commit_symbol(handle++);
    }
}

double ms_between(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void BM_BuildTables(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    double bytes_per_symbol = 0, records = 0, commit_ms = 0, tables_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long long before = g_live_bytes.load() + static_cast<long long>(ofs_platform::bulk_mapped_bytes());
        auto f = std::make_unique<ofs::test::IndexFixture>();
        f->globals->set_optional_enhancements(true);
        f->add_section(true);
        f->manager->set_symbol_info_cache_kind(0);  // as during a read
        // The reader interns its names while it parses, before committing.
        const std::vector<Synthetic> symbols = describe_synthetic(*f, n);
        const long long description_bytes = static_cast<long long>(symbols.capacity() * sizeof(Synthetic));
        state.ResumeTiming();

        const auto t0 = std::chrono::steady_clock::now();
        commit_all(*f, symbols);
        const auto t1 = std::chrono::steady_clock::now();
        f->manager->sort_and_remove_duplicates();
        f->manager->set_symbol_info_cache_kind(1);
        f->manager->address_map().build(true);
        f->manager->name_index().build();
        benchmark::DoNotOptimize(f->function_at(0x10000 + 0x40 * 7 + 3));
        const auto t2 = std::chrono::steady_clock::now();

        state.PauseTiming();
        commit_ms = ms_between(t0, t1);
        tables_ms = ms_between(t1, t2);
        records = f->manager->get_num_records();
        // Everything the server holds for the symbols on the heap and in
        // bulk memory, the interned names included; the benchmark's own
        // description list is not.
        const long long after = g_live_bytes.load() + static_cast<long long>(ofs_platform::bulk_mapped_bytes());
        bytes_per_symbol = static_cast<double>(after - before - description_bytes) / static_cast<double>(n);
        f.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_symbol"] = bytes_per_symbol;
    state.counters["records_after_removal"] = records;
    state.counters["commit_ms"] = commit_ms;
    state.counters["tables_ms"] = tables_ms;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_BuildTables)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
