#!/usr/bin/env bash
# Builds the demangler's libFuzzer target and runs it for a bounded number
# of executions from the seed corpus. RUNS overrides the count.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build/fuzz-demangle
rm -rf "$dir/corpus"
mkdir -p "$dir/corpus"
clang++-14 -std=c++17 -O1 -g -Wall -Wextra -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I include -I . \
  tests/demangle/fuzz/demangle_fuzz.cpp demangle/*.cpp fileio/string_pool.cpp \
  -lboost_thread -lpthread -o "$dir/demangle_fuzz"
# New inputs go to the build directory; the checked-in seeds stay as they are.
"$dir/demangle_fuzz" -runs="${RUNS:-20000}" -max_len=512 -timeout=10 -rss_limit_mb=2048 \
  -seed=1 -print_final_stats=1 "$dir/corpus" tests/demangle/fuzz/corpus
