#!/usr/bin/env bash
# Builds the demangler's libFuzzer target (in the shared fuzz build) and runs
# it for a bounded number of executions from the seed corpus. RUNS overrides
# the count.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/fuzz-build.sh ofs_demangle_fuzz
dir=build/fuzz-demangle
rm -rf "$dir/corpus"
mkdir -p "$dir/corpus"
# New inputs go to the build directory; the checked-in seeds stay as they are.
build/fuzz/bin/ofs_demangle_fuzz -runs="${RUNS:-20000}" -max_len=512 -timeout=10 -rss_limit_mb=2048 \
  -seed=1 -print_final_stats=1 "$dir/corpus" tests/demangle/fuzz/corpus
