#!/usr/bin/env bash
# The instrumented build the fuzz stages share: the library, its plug-ins and
# every fuzz target of the tree, compiled with clang-14 for libFuzzer's
# coverage under ASan and UBSan. Configured once with all targets on, so a
# stage that runs after another builds only its own target.
# Usage: scripts/fuzz-build.sh TARGET... (from the top of the tree).
set -euo pipefail
dir=build/fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOFS_BUILD_BENCH=OFF -DOFS_FUZZ=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$dir" -j "${JOBS:-6}" --target "$@"
