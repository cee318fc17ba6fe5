#!/usr/bin/env bash
# Builds the libFuzzer target of the example ELF reader with clang-14 (the
# server and the plug-in instrumented, under ASan and UBSan) and runs it
# for a bounded number of executions from small ELF files compiled here: an
# object, a C++ object, a static executable, a position-independent
# executable and a shared object, each once read in pages and once whole.
# RUNS overrides the count.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build/fuzz-elf
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOFS_BUILD_BENCH=OFF -DOFS_ELF_FUZZ=ON -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$dir" -j "${JOBS:-6}" --target ofs_elf_fuzz

seeds="$dir/seeds"
rm -rf "$seeds" "$dir/corpus" "$dir/src"
mkdir -p "$seeds" "$dir/corpus" "$dir/src"
cat >"$dir/src/unit.c" <<'C'
int counter;
static int twice(int x) { return 2 * x + counter; }
int entry(int a) { return twice(a) + 1; }
int _start(void) { return entry(3); }
C
cat >"$dir/src/unit.cpp" <<'CXX'
namespace ns {
int f(int x) { return x + 1; }
struct S { int g(long) const; };
int S::g(long v) const { return (int)v; }
}
CXX
small="-Os -fno-asynchronous-unwind-tables -Wl,--build-id=none"
gcc -Os -fno-asynchronous-unwind-tables -c "$dir/src/unit.c" -o "$dir/src/object"
g++ -Os -fno-asynchronous-unwind-tables -c "$dir/src/unit.cpp" -o "$dir/src/cxx-object"
gcc $small -nostdlib -static -no-pie -fno-pie -Wl,-n "$dir/src/unit.c" -o "$dir/src/static" 2>/dev/null
gcc $small -nostdlib -pie -fPIE -Wl,-z,max-page-size=16 -Wl,-z,norelro "$dir/src/unit.c" -o "$dir/src/pie"
gcc $small -nostdlib -shared -fPIC -Wl,-z,max-page-size=16 "$dir/src/unit.c" -o "$dir/src/shared"
# The first byte of an input chooses paged (below 0x40) or whole reads.
for f in object cxx-object static pie shared; do
  { printf '\x00'; cat "$dir/src/$f"; } >"$seeds/$f-paged"
  { printf '\x80'; cat "$dir/src/$f"; } >"$seeds/$f-whole"
done
# The target writes each input to /tmp/ofs-fuzz-<its pid>.elf; that file
# goes when the run ends.
ASAN_OPTIONS=detect_leaks=1 "$PWD/$dir/elf-fuzz/ofs_elf_fuzz" -runs="${RUNS:-8000}" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -seed=1 -print_final_stats=1 "$dir/corpus" "$seeds" &
fuzzer=$!
status=0
wait "$fuzzer" || status=$?
rm -f "/tmp/ofs-fuzz-$fuzzer.elf"
exit "$status"
