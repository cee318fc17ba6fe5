#!/usr/bin/env bash
# Builds the libFuzzer targets of the ar and ZIP paths with clang-14 (the
# whole library instrumented, under ASan and UBSan) and runs each for a
# bounded number of executions from seeds written at run time. RUNS
# overrides the count.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/fuzz-build.sh ofs_ar_fuzz ofs_zip_fuzz
dir=build/fuzz
work=build/fuzz-fileio
rm -rf "$work/seeds" "$work/corpus"
mkdir -p "$work/corpus/ar" "$work/corpus/zip"
python3 tests/fileio/fuzz/make_seeds.py "$work/seeds/ar" "$work/seeds/zip"
# The LZMA coder behind the ZIP kit reserves the dictionary a member's header
# declares (up to 4 GiB) before it decodes a byte; the reservation is virtual
# and only what the data fills is touched, so single allocations may exceed
# the memory actually used, which -rss_limit_mb keeps bounded.
for kind in ar zip; do
  "$dir/bin/ofs_${kind}_fuzz" -runs="${RUNS:-10000}" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=8192 \
    -seed=1 -print_final_stats=1 "$work/corpus/$kind" "$work/seeds/$kind"
done
