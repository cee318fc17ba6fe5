#!/usr/bin/env bash
# Installs the release build into a temporary prefix and checks what the
# library exports; then, outside the source tree and against that prefix
# alone, builds the installed tiny host with find_package(qzofr11) and with
# pkg-config, the installed example reader plug-in and the installed
# ofs-inspect source; stages the plug-in beside the installed library and
# checks the hosts' answers against nm, with nothing set in the environment.
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=build/release
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "${JOBS:-8}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install stage: $*" >&2; exit 1; }

# The layout a host relies on.
for f in include/ofs/ofs.h include/ofs/demangler.h include/qz_logger/logging.h include/debugger/address.h \
         include/brenvik/target_accessor.h lib/libqz_logger.so lib/cmake/qzofr11/qzofr11Config.cmake \
         lib/pkgconfig/qzofr11.pc bin/ofs-inspect share/qzofr11/examples/elf_reader/elf_reader.cpp \
         share/qzofr11/examples/tiny_host/tiny_host.cpp share/qzofr11/examples/tiny_host/CMakeLists.txt; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
[ -d "$src/include/ofs_external" ] && { [ -d "$prefix/include/ofs_external" ] || fail "missing include/ofs_external"; }
soname=$(readelf -d "$prefix/lib/libqzofr11.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ -n "$soname" ] && [ -e "$prefix/lib/$soname" ] || fail "libqzofr11.so has no soname file ($soname)"
[ -L "$prefix/lib/libqzofr11.so" ] || fail "libqzofr11.so is not the link name of a versioned library"
logger_soname=$(readelf -d "$prefix/lib/libqz_logger.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$logger_soname" = libqz_logger.so.1 ] && [ -e "$prefix/lib/$logger_soname" ] && [ -L "$prefix/lib/libqz_logger.so" ] \
  || fail "libqz_logger.so has no versioned soname ($logger_soname)"

# The dynamic symbol table holds the interface and nothing else: every
# defined symbol is under the release's version node, and each is a
# function declared OFS_API or a member (or table) of classes that all are
# declared OFS_API in the installed headers; no std, Boost or internal class.
node=QZOFR11_1.0
api_classes=$(grep -rhoE '(class|struct) OFS_API [A-Za-z_0-9]+' "$prefix/include" | awk '{ print $3 }' | sort -u)
api_functions=$(grep -rhE '^OFS_API ' "$prefix/include" | sed -E 's/\(.*//; s/.*[^A-Za-z_0-9]([A-Za-z_0-9]+)$/\1/' | sort -u)
[ -n "$api_classes" ] && [ -n "$api_functions" ] || fail "no OFS_API declaration found in the installed headers"
nm -D --defined-only "$prefix/lib/libqzofr11.so" >"$work/dynsym"
grep -q " A $node\$" "$work/dynsym" || fail "libqzofr11.so has no version node $node"
unversioned=$(grep -v " A $node\$" "$work/dynsym" | grep -v "@@$node\$" || true)
[ -z "$unversioned" ] || fail "symbols outside the version node $node: $(echo "$unversioned" | head -5)"
grep -v " A $node\$" "$work/dynsym" | awk '{ print $3 }' | sed "s/@@$node\$//" | c++filt >"$work/exported"
[ "$(wc -l <"$work/exported")" -gt 100 ] || fail "too few exported symbols: $(wc -l <"$work/exported")"
stray=$(awk -v classes="$api_classes" -v functions="$api_functions" '
  BEGIN { n = split(classes, c, "\n"); for (i = 1; i <= n; ++i) cls[c[i]] = 1
          n = split(functions, f, "\n"); for (i = 1; i <= n; ++i) fn[f[i]] = 1 }
  {
    name = $0; table = 0
    if (sub(/^(typeinfo name for |typeinfo for |vtable for |VTT for )/, "", name)) table = 1
    sub(/^(non-virtual thunk to |virtual thunk to )/, "", name)
    sub(/\(.*/, "", name)
    if (name ~ /[<>]/) { print; next }
    n = split(name, part, "::")
    if (n == 1) { if (!(part[1] in fn)) print; next }
    if (part[1] != "ofs" && part[1] != "ofs_external") { print; next }
    last = table ? n : n - 1
    if (!table && last == 1) { if (!(part[n] in fn)) print; next }
    for (i = 2; i <= last; ++i) if (!(part[i] in cls)) { print; next }
  }' "$work/exported")
[ -z "$stray" ] || fail "exported but not the interface: $(echo "$stray" | head -5)"
for c in $api_classes; do
  grep -qE "(^|::| )$c(::|\$)" "$work/exported" || fail "class $c is declared OFS_API but nothing of it is exported"
done
for f in $api_functions; do
  grep -qE "(^|::)$f(\(|\$)" "$work/exported" || fail "function $f is declared OFS_API but not exported"
done

# The example plug-in is installed as source, never into the plug-in directory.
ls "$prefix"/lib/qzofr_*.dll >/dev/null 2>&1 && fail "a reader plug-in was installed beside the library"

# Everything below sees the prefix only. The tiny host is built as a
# newcomer would, from its installed source and CMake file, and installed
# into a prefix of its own; again by the stage's own project (warnings as
# errors, the package's targets checked); and with pkg-config and an rpath.
examples=$prefix/share/qzofr11/examples
cmake -S "$examples/tiny_host" -B "$work/host-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_INSTALL_PREFIX="$work/host-prefix" >/dev/null
cmake --build "$work/host-cmake" >/dev/null
cmake --install "$work/host-cmake" >/dev/null
cmake -S "$src/tests/install" -B "$work/host-check" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DTINY_HOST_DIR="$examples/tiny_host" >/dev/null
cmake --build "$work/host-check" >/dev/null
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --exists --print-errors qzofr11
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Wextra -Werror "$examples/tiny_host/tiny_host.cpp" -o "$work/tiny_host_pc" \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs qzofr11) -Wl,-rpath,"$prefix/lib"
cmake -S "$prefix/share/qzofr11/examples/elf_reader" -B "$work/plugin" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/plugin" >/dev/null
cmake -S "$prefix/share/qzofr11/examples/inspect" -B "$work/inspect" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/inspect" >/dev/null

# A subject compiled here, and what nm says of it.
cat >"$work/subject.c" <<'C'
static int helper(int x) { return x * 3 + 1; }
int exported_one(int y) { return helper(y) + 2; }
long exported_two(const int* v, int n) { long s = 0; while (n-- > 0) s += helper(*v++); return s; }
int main(void) { return exported_one(1); }
C
cc -O1 -fno-inline -c "$work/subject.c" -o "$work/subject.o"
functions=$(nm --defined-only "$work/subject.o" | awk '$2 == "T" || $2 == "t" { print $3 }')
count=$(echo "$functions" | wc -l)

# Without the plug-in no reader accepts the file.
if "$work/host-cmake/tiny_host" "$work/subject.o" 2>/dev/null; then fail "a read succeeded without any plug-in"; fi

cp "$work/plugin/qzofr_elf.dll" "$prefix/lib/"
# Every host runs with nothing set in the environment for it: each finds the
# libraries through the run path its build recorded.
hosts=("$work/host-cmake/tiny_host" "$work/host-prefix/bin/tiny_host" "$work/host-check/tiny_host" "$work/tiny_host_pc")
for host in "${hosts[@]}"; do
  # shellcheck disable=SC2086
  out=$(env -u LD_LIBRARY_PATH "$host" "$work/subject.o" $functions) || fail "$host could not read the subject"
  echo "$out" | grep -qx "functions $count" || fail "$host: wrong function count: $out"
  echo "$out" | grep -q "^reader ." || fail "$host: no reader version: $out"
  for f in $functions; do
    want=$(nm --defined-only "$work/subject.o" | awk -v f="$f" '$3 == f { sub(/^0+/, "", $1); print ($1 == "" ? "0" : $1) }')
    echo "$out" | grep -qx "$f $want $f" || fail "$host: $f should be at $want and found there: $out"
  done
done
main=$(nm "$work/subject.o" | awk '$3 == "main" { sub(/^0+/, "", $1); print ($1 == "" ? "0" : $1) }')
for inspect in "$work/inspect/ofs-inspect" "$prefix/bin/ofs-inspect"; do
  out=$(env -u LD_LIBRARY_PATH "$inspect" "$work/subject.o" main "0x$main") || fail "$inspect failed"
  reader=$(echo "$out" | sed -n 's/^reader: \(.*\) (.*)$/\1/p')
  [ "$(readlink -f "$(dirname "$reader")")" = "$(readlink -f "$prefix/lib")" ] && [ "$(basename "$reader")" = qzofr_elf.dll ] \
    || fail "$inspect: the plug-in was not found beside the installed library: $out"
  echo "$out" | grep -qx "functions: $count" || fail "$inspect: wrong function count: $out"
  echo "$out" | grep -qx "symbol main: 0x$main" || fail "$inspect: main not found by name: $out"
  echo "$out" | grep -qx "address 0x$main: main" || fail "$inspect: main not found at its address: $out"
done
echo "install stage: passed ($prefix: exported symbols, tiny host by find_package and pkg-config, example plug-in, ofs-inspect)"
