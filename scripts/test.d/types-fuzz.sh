#!/usr/bin/env bash
# Builds the type package's libFuzzer target in the shared fuzz build (the
# library instrumented, under ASan and UBSan) and runs it for a bounded number of
# executions and a bounded time from seeds written here: a small graph of
# every kind, pointers to members over two copies of the next, a type that
# is its own member type, an id answered with another type's record, an
# endless member list, and chains longer than the cache. The target itself
# bounds each operation (a few seconds) and runs on a 256 KiB stack.
# RUNS and SECONDS_BOUND override the bounds.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build/fuzz
work=build/fuzz-types
scripts/fuzz-build.sh ofs_types_fuzz
rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus"
# One setup byte (bits 0-3 the target magic, 4 enhancements, 5 and 6 the
# file flags, 7 finalise the index), then records {op, a, b, c, d, e}; the
# operations are numbered as in tests/types/fuzz/types_fuzz.cpp (a chain,
# op 0x17, is long only with bit 7 of d).
seed() { local name=$1; shift; printf "$(printf '\\x%s' "$@")" >"$work/seeds/$name"; }
# Every kind once: a pointer, an array of it, a struct with two members, a
# typedef of the struct, a const of that, a function with two parameters,
# an enum with an enumerator, a pointer to member, a template instance, a
# cl_vector and an index-only struct of the same name.
seed kinds 80 \
  00 20 07 00 00 00  03 21 20 ff ff 03  06 22 00 00 01 0c  13 22 21 06 00 00  13 22 07 05 04 07 \
  07 23 22 02 00 00  08 24 23 01 00 00  05 25 24 00 00 00  15 25 07 00 00 00  15 25 20 01 00 00 \
  10 25 02 00 00 00  04 26 07 03 00 00  14 26 01 05 00 00  02 27 07 22 00 00  06 28 00 00 03 08 \
  0c 28 07 00 00 00  0d 28 06 00 00 00  0e 28 07 05 00 00  0a 29 03 10 00 00  06 22 01 00 01 00 \
  19 23 00 00 00 00  16 22 21 03 04 05  01 2a 20 00 00 00  09 2b 00 06 16 00
# 21 pointers to members, each over two copies of the next, ending in a
# pointer to a typedef chain of 20 000 (chain 1).
seed ptm-tree 00 \
  17 00 00 14 04 20  00 20 fd 20 20 00  17 01 4e 1f 80 07
# Pointers to members of themselves; a struct whose members are them.
seed ptm-self 00 \
  02 20 20 07 20 20  02 21 07 21 20 20  02 22 22 22 20 20  06 23 00 00 01 08 \
  13 23 20 06 00 00  13 23 22 06 00 00
# A loader that builds another id than the one asked for (top bits of op),
# another that answers false after building, and one that answers true only.
seed substitutes 00 \
  26 21 00 00 01 08  03 30 21 ff ff 02  12 30 00 00 00 00  00 30 07 00 00 00 \
  13 31 21 06 00 00  06 31 00 00 01 08  3a 40 00 00 00 00
# An enum and a struct whose reader answers every member index.
seed endless 00 \
  04 20 07 03 00 00  18 20 01 00 00 00  06 21 00 00 01 08  18 21 00 07 00 00
# 65 536 typedefs (chain 2), 1 100 arrays of one element (chain 3), 4 000
# qualifiers ending in a cycle back to the chain's start (chain 0).
seed chains 00 \
  17 02 ff ff 80 07  17 03 04 4b 82 07  17 00 0f 9f 81 fc  00 20 fe 00 00 00  00 21 ff 00 00 00
# A reader that queries while it loads, and sizes that the constructors
# work out from other types.
seed reentrant 91 \
  1a 20 00 21 00 00  03 20 00 21 00 00  03 21 05 22 00 00  00 22 20 00 00 00 \
  1a 21 02 20 00 00  0a 23 1f 04 00 00  09 1f 00 00 16 00
"$dir/bin/ofs_types_fuzz" -runs="${RUNS:-20000}" -max_total_time="${SECONDS_BOUND:-40}" -max_len=512 \
  -timeout=10 -rss_limit_mb=2048 -seed=1 -print_final_stats=1 "$work/corpus" "$work/seeds"
