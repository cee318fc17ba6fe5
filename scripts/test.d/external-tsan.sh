#!/usr/bin/env bash
# External object files opened, shared, queried, evicted and released by eight threads
# through a staged copy of the library, and the external host on a compiled
# program, under ThreadSanitizer: a separate build of the external test
# program with the library and fixture readers it stages.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build/tsan-external
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOFS_TSAN=ON -DOFS_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${JOBS:-8}" --target ofs_external_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$dir/bin/ofs_external_tests" --gtest_filter='ObjectFileThreadsTest.*:*SharedObjectFile*:ObjectFileCacheTest.*:*ExternalHostTest.*'
