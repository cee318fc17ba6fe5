#!/usr/bin/env bash
# Builds the libFuzzer target of the example ELF reader with clang-14 (the
# server and the plug-in instrumented, under ASan and UBSan) and runs it
# for a bounded number of executions from small ELF files compiled here: an
# object, a C++ object, a static executable, a position-independent
# executable and a shared object, each once read in pages and once whole.
# RUNS overrides the count.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/fuzz-build.sh ofs_elf_fuzz
dir=build/fuzz
work=build/fuzz-elf

seeds="$work/seeds"
rm -rf "$seeds" "$work/corpus" "$work/src"
mkdir -p "$seeds" "$work/corpus" "$work/src"
cat >"$work/src/unit.c" <<'C'
int counter;
static int twice(int x) { return 2 * x + counter; }
int entry(int a) { return twice(a) + 1; }
int _start(void) { return entry(3); }
C
cat >"$work/src/unit.cpp" <<'CXX'
namespace ns {
int f(int x) { return x + 1; }
struct S { int g(long) const; };
int S::g(long v) const { return (int)v; }
}
CXX
small="-Os -fno-asynchronous-unwind-tables -Wl,--build-id=none"
gcc -Os -fno-asynchronous-unwind-tables -c "$work/src/unit.c" -o "$work/src/object"
g++ -Os -fno-asynchronous-unwind-tables -c "$work/src/unit.cpp" -o "$work/src/cxx-object"
gcc $small -nostdlib -static -no-pie -fno-pie -Wl,-n "$work/src/unit.c" -o "$work/src/static" 2>/dev/null
gcc $small -nostdlib -pie -fPIE -Wl,-z,max-page-size=16 -Wl,-z,norelro "$work/src/unit.c" -o "$work/src/pie"
gcc $small -nostdlib -shared -fPIC -Wl,-z,max-page-size=16 "$work/src/unit.c" -o "$work/src/shared"
# The first byte of an input chooses paged (below 0x40) or whole reads.
for f in object cxx-object static pie shared; do
  { printf '\x00'; cat "$work/src/$f"; } >"$seeds/$f-paged"
  { printf '\x80'; cat "$work/src/$f"; } >"$seeds/$f-whole"
done
# The target writes each input to /tmp/ofs-fuzz-<its pid>.elf; that file
# goes when the run ends.
ASAN_OPTIONS=detect_leaks=1 "$PWD/$dir/elf-fuzz/ofs_elf_fuzz" -runs="${RUNS:-8000}" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -seed=1 -print_final_stats=1 "$work/corpus" "$seeds" &
fuzzer=$!
status=0
wait "$fuzzer" || status=$?
rm -f "/tmp/ofs-fuzz-$fuzzer.elf"
exit "$status"
