#!/usr/bin/env bash
# File access from several threads under ThreadSanitizer: one file read by
# several readers while openings rebalance the page budget, files rewritten
# while they are read, and eight servers reading plain, paged, ar and ZIP
# files at once. A separate build of the file-access test program only.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build/tsan-fileio
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOFS_TSAN=ON -DOFS_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${JOBS:-8}" --target ofs_fileio_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/test.d/fileio-tsan.supp" \
  "$dir/bin/ofs_fileio_tests" --gtest_filter='RegistryTest.*:PagedFileTest.*:ChangingFileTest.*:ServerThreadsTest.*'
