#!/usr/bin/env bash
# Decoding from eight threads at once on both schemes, with no lock around
# the decoding, under ThreadSanitizer: a separate build of the demangler's
# test program only.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build/tsan-demangle
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOFS_TSAN=ON -DOFS_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${JOBS:-8}" --target ofs_demangle_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$dir/bin/ofs_demangle_tests" --gtest_filter='DemanglerThreads.*:DecodingDriver.*'
