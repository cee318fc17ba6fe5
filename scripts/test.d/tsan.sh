#!/usr/bin/env bash
# Everything that runs on several threads at once, under ThreadSanitizer:
# one instrumented build of the library, its plug-ins and the test programs
# below, each run with the tests that exercise its threads.
#
#   demangler        decoding on eight threads at once, no lock around it
#   file access      one file read by several readers while openings
#                    rebalance the page budget, files rewritten while read,
#                    eight servers on plain, paged, ar and ZIP files
#   example reader   eight servers, each reading through the example plug-in
#   external objects objects opened, shared, queried, evicted and released by
#                    eight threads, opens racing a change of write time
#   type package     printing types of several files from several threads
#   bulk memory      pieces taken and given back by eight threads at once
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build/tsan

# program | extra build targets | gtest filter | suppressions file (or -)
table=(
  "ofs_demangle_tests||DemanglerThreads.*:DecodingDriver.*|-"
  "ofs_fileio_tests||RegistryTest.*:PagedFileTest.*:ChangingFileTest.*:ServerThreadsTest.*|scripts/test.d/fileio-tsan.supp"
  "ofs_examples_tests|ofs_test_fixtures|ElfReaderTest.ServersOnEightThreads*|-"
  "ofs_external_tests||ObjectFileThreadsTest.*:*SharedObjectFile*:ObjectFileCacheTest.*:*ExternalHostTest.*|-"
  "ofs_types_tests||TypePrint.ThreadsPrintIntoTheirOwnText|-"
  "ofs_platform_tests||BulkMemory.*|-"
)

targets=()
for row in "${table[@]}"; do
  IFS='|' read -r program extra _ _ <<<"$row"
  targets+=("$program")
  if [ -n "$extra" ]; then targets+=($extra); fi
done
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOFS_TSAN=ON -DOFS_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"

for row in "${table[@]}"; do
  IFS='|' read -r program _ filter supp <<<"$row"
  options="halt_on_error=1 second_deadlock_stack=1"
  if [ "$supp" != - ]; then options="$options suppressions=$PWD/$supp"; fi
  echo "-- $program: $filter"
  TSAN_OPTIONS="$options" "$dir/bin/$program" --gtest_filter="$filter"
done
