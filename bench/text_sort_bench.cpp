// Sorting a functions table of real C++ names, beside the time to read
// them. The names are the functions of a large C++ binary of the machine,
// listed by nm at the start of the run in symbol-table order (the order the
// table is built in): OFS_BENCH_SORT_FILE if set, else the first of
// /usr/bin/node and libLLVM-14.so.1 found (its dynamic symbols when it has
// no symbol table). Each record's name is the symbol's name and it has no
// mangled name, as the example reader describes symbols.
//  - BM_ReadNames: strlen of every name, and BM_CopyNames: every name copied
//    into one buffer: what reading the table's texts costs at least.
//  - BM_SortByKeysThenComparison: the twelve-byte keys' radix sort with the
//    full comparison wherever the keys tie (sort_by_key), as the tables were
//    sorted before the sort read on past the keys.
//  - BM_SortByText: sort_by_folded_text, the radix continued from the texts.
//  - BM_StableSort: std::stable_sort by the full comparison, for reference.
//  - BM_NameIndex{ByKeys,ByText}: the same names in byte order, as the name
//    index sorts them.
// Every sort starts from the table in symbol-table order; the figure to
// compare is the time per iteration (and the ratio to BM_ReadNames).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "symdb/key_sort.h"
#include "symdb/name_order.h"
#include "symdb/symbol_store.h"
#include "symdb/text_sort.h"

namespace {

using ofs::Cofs_key_sort_entry;
using ofs::Cofs_symbol_record;

struct Names {
    std::string file;
    std::vector<std::string> texts;
    std::vector<Cofs_symbol_record> records;
    std::vector<Cofs_symbol_record*> table;  // symbol-table order
    std::size_t bytes = 0;
};

std::string subject_file() {
    if (const char* f = std::getenv("OFS_BENCH_SORT_FILE")) return f;
    for (const char* f : {"/usr/bin/node", "/usr/lib/x86_64-linux-gnu/libLLVM-14.so.1"}) {
        struct stat st {};
        if (stat(f, &st) == 0) return f;
    }
    return "";
}

// The function names nm lists (types t, T, w, W), in symbol-table order.
std::vector<std::string> function_names(const std::string& file, const char* options) {
    std::vector<std::string> out;
    const std::string command = std::string("nm -p --defined-only ") + options + " '" + file + "' 2>/dev/null";
    std::FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    std::string line;
    char buffer[1 << 16];
    while (std::fgets(buffer, sizeof buffer, p)) {
        line.assign(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // "<value> <type> <name>"; a name may hold spaces.
        const std::size_t type_at = line.find(' ');
        if (type_at == std::string::npos || type_at + 3 > line.size()) continue;
        const char type = line[type_at + 1];
        if (type != 't' && type != 'T' && type != 'w' && type != 'W') continue;
        out.push_back(line.substr(type_at + 3));
    }
    pclose(p);
    return out;
}

const Names& names() {
    static const Names n = [] {
        Names out;
        out.file = subject_file();
        if (out.file.empty()) return out;
        out.texts = function_names(out.file, "");
        if (out.texts.empty()) out.texts = function_names(out.file, "-D");
        out.records.resize(out.texts.size());
        for (std::size_t i = 0; i < out.texts.size(); ++i) {
            out.records[i].name = out.texts[i].c_str();
            out.records[i].handle = i + 1;
            out.bytes += out.texts[i].size();
        }
        for (Cofs_symbol_record& r : out.records) out.table.push_back(&r);
        return out;
    }();
    return n;
}

bool have_names(benchmark::State& state) {
    if (!names().table.empty()) return true;
    state.SkipWithError("no function names: set OFS_BENCH_SORT_FILE to a binary with symbols");
    return false;
}

void finish(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(names().table.size()));
    state.counters["names"] = static_cast<double>(names().table.size());
    state.counters["bytes"] = static_cast<double>(names().bytes);
    state.SetLabel(names().file);
}

const char* name_of(const Cofs_symbol_record* r) { return r->name; }

// The tables' sort before it read on past the keys: twelve folded bytes,
// then the full comparison from the first byte.
void sort_by_keys_then_comparison(std::vector<Cofs_symbol_record*>& v) {
    std::vector<Cofs_key_sort_entry> entries(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        entries[i] = ofs::key_sort_entry(ofs::folded_prefix_key(v[i]->name), static_cast<std::uint32_t>(i));
    ofs::sort_by_key(entries.data(), entries.size(),
                     [&v](std::uint32_t a, std::uint32_t b) { return ofs::category_compare(v[a], v[b]); });
    std::vector<Cofs_symbol_record*> sorted(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) sorted[i] = v[entries[i].position];
    v.swap(sorted);
}

void BM_ReadNames(benchmark::State& state) {
    if (!have_names(state)) return;
    for (auto _ : state) {
        std::size_t total = 0;
        for (const Cofs_symbol_record* r : names().table) total += std::strlen(r->name);
        benchmark::DoNotOptimize(total);
    }
    finish(state);
}

void BM_CopyNames(benchmark::State& state) {
    if (!have_names(state)) return;
    std::vector<char> buffer(names().bytes + names().table.size());
    for (auto _ : state) {
        char* at = buffer.data();
        for (const Cofs_symbol_record* r : names().table) {
            const std::size_t length = std::strlen(r->name) + 1;
            std::memcpy(at, r->name, length);
            at += length;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    finish(state);
}

template <typename Sort>
void sort_each_iteration(benchmark::State& state, Sort sort) {
    if (!have_names(state)) return;
    std::vector<Cofs_symbol_record*> table;
    for (auto _ : state) {
        state.PauseTiming();
        table = names().table;
        state.ResumeTiming();
        sort(table);
        benchmark::DoNotOptimize(table.data());
    }
    finish(state);
}

void BM_SortByKeysThenComparison(benchmark::State& state) { sort_each_iteration(state, sort_by_keys_then_comparison); }

void BM_SortByText(benchmark::State& state) {
    sort_each_iteration(state, [](std::vector<Cofs_symbol_record*>& v) {
        ofs::sort_by_folded_text(v, name_of, ofs::category_compare);
    });
}

void BM_StableSort(benchmark::State& state) {
    sort_each_iteration(
        state, [](std::vector<Cofs_symbol_record*>& v) { std::stable_sort(v.begin(), v.end(), ofs::category_less); });
}

// The name index's order: bytes, then position.
int bytes_compare(const Cofs_symbol_record* a, const Cofs_symbol_record* b) { return std::strcmp(a->name, b->name); }

void BM_NameIndexByKeys(benchmark::State& state) {
    if (!have_names(state)) return;
    const std::vector<Cofs_symbol_record*>& v = names().table;
    std::vector<Cofs_key_sort_entry> entries(v.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < v.size(); ++i)
            entries[i] = ofs::key_sort_entry(ofs::exact_prefix_key(v[i]->name), static_cast<std::uint32_t>(i));
        ofs::sort_by_key(entries.data(), entries.size(),
                         [&v](std::uint32_t a, std::uint32_t b) { return bytes_compare(v[a], v[b]); });
        benchmark::DoNotOptimize(entries.data());
    }
    finish(state);
}

void BM_NameIndexByText(benchmark::State& state) {
    if (!have_names(state)) return;
    const std::vector<Cofs_symbol_record*>& v = names().table;
    std::vector<ofs::Cofs_text_sort_entry> entries(v.size());
    for (auto _ : state) {
        ofs::sort_by_text(
            entries.data(), static_cast<std::uint32_t>(v.size()), ofs::Text_letters::exact,
            [&v](std::uint32_t p) { return v[p]->name; },
            [&v](std::uint32_t a, std::uint32_t b) { return bytes_compare(v[a], v[b]); });
        benchmark::DoNotOptimize(entries.data());
    }
    finish(state);
}

BENCHMARK(BM_ReadNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByKeysThenComparison)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameIndexByKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameIndexByText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
