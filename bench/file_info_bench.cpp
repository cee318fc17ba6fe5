// Adding sections to a file info: every addition asks whether the section is
// already owned, so the cost per section must stay flat as files grow to the
// largest section numbers. And the location factory with its pool.
#include "server/file_info_host.h"
#include "server/server_impl.h"
#include "symdb/file_info_impl.h"
#include "symdb/section_info_impl.h"

#include <ofs/location.h>
#include <ofs/object_file_server.h>

#include <benchmark/benchmark.h>

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

namespace {

void BM_AddSections(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto server = std::make_unique<ofs::Cobject_file_server>(nullptr);
        server->impl()->file_info = ofs::create_file_info(server.get());
        ofs::Cofs_file_info_impl* info = server->impl()->file_info.get();
        std::vector<ofs::Cofs_section_info*> made;
        made.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            made.push_back(new ofs::Cofs_section_info_impl(boost::shared_ptr<ofs::SectionDataLoaderFactory>()));
        state.ResumeTiming();
        for (ofs::Cofs_section_info* section : made) benchmark::DoNotOptimize(info->add_section(section));
        state.PauseTiming();
        server.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddSections)->Arg(1000)->Arg(65533)->Unit(benchmark::kMillisecond);

// Make and release one location at a time: after the first, every one comes
// from the pool.
void BM_LocationMakeRelease(benchmark::State& state) {
    ofs::Cobject_file_server server(nullptr);
    ofs::Cofs_file_info_impl info(ofs::make_file_info_host(&server));
    for (auto _ : state) {
        ofs::Cofs_location* location = info.create_offset_location(3, 0x10, 0, 0x1000, 0x2000);
        benchmark::DoNotOptimize(location);
        info.release_location(location);
    }
}
BENCHMARK(BM_LocationMakeRelease);

}  // namespace

BENCHMARK_MAIN();
