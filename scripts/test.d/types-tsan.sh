#!/usr/bin/env bash
# Printing types of several files from several threads at once, under
# ThreadSanitizer: a separate build of the type package's test program only.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build/tsan-types
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOFS_TSAN=ON -DOFS_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${JOBS:-8}" --target ofs_types_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$dir/bin/ofs_types_tests" --gtest_filter='TypePrint.ThreadsPrintIntoTheirOwnText'
