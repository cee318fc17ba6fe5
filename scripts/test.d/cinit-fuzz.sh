#!/usr/bin/env bash
# Builds the libFuzzer target of the special-section tables (".cinit", page
# and section information) in the shared fuzz build and runs it for a
# bounded number of executions from a few seeds written here. RUNS overrides
# the count.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/fuzz-build.sh ofs_special_sections_fuzz
dir=build/fuzz-cinit

# Seeds: the worked magic-151 table with a relocation list, a magic-157 far
# record, and version-2 page and section tables.
seeds="$dir/seeds"
rm -rf "$seeds" "$dir/corpus"
mkdir -p "$seeds" "$dir/corpus"
printf '\x02\x22\x2c\x00\x00\x00%b' \
  '\x08\x00\x00\x00\x00\x10\x00\x00\x01\x02\x03\x04\x05\x06\x07\x08\xfc\xff\xff\xff\x04\x10\x00\x00\x04\x00\x00\x00\x00\x20\x00\x00\xa1\xa2\xa3\xa4\x00\x00\x00\x00\x00\x00\x00\x00' \
  > "$seeds/cinit-151"
printf '\x06\x61\x0c\x00\x00\x00%b' '\xfe\xff\x00\x20\x01\x00\x01\x02\x03\x04\x00\x00' > "$seeds/cinit-157"
printf '\x02\x02\x00\x00\x18\x00%b%b' \
  '\x02\x00\x00\x00\x01\x00\x00\x00\x03\x00\x0e\x00\x00\x00RAM\x00b\x00c\x00\x07\x00' \
  '\x02\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x10\x00\x00\x00\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x01\x01\x00\x10\x00\x00\x00\x04\x00' \
  > "$seeds/tables-v2"
build/fuzz/bin/ofs_special_sections_fuzz -runs="${RUNS:-20000}" -max_len=1024 -timeout=10 -rss_limit_mb=2048 \
  -seed=1 -print_final_stats=1 "$dir/corpus" "$seeds"
