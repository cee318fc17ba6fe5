#!/usr/bin/env bash
# Servers on eight threads, each reading through the example reader plug-in,
# under ThreadSanitizer: a separate build of the examples' test program, the
# library and the plug-in only.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build/tsan-examples
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOFS_TSAN=ON -DOFS_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${JOBS:-8}" --target ofs_examples_tests ofs_test_fixtures
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$dir/bin/ofs_examples_tests" --gtest_filter='ElfReaderTest.ServersOnEightThreads*'
