#!/usr/bin/env bash
# Dependencies run one way: platform < fileio < {symdb, types, demangle} <
# server < external. A folder includes its own files and those of folders
# below it, never one above; the three middle folders stay apart, except
# where a pair is listed below. Nothing outside server/ reaches into the
# server's implementation object through impl().
#
# With a directory argument the check runs on that tree only (the stage
# first proves on a small tree of its own that it catches what it guards).
set -euo pipefail
cd "$(dirname "$0")/../.."

rank_of() {
  case "$1" in
    platform) echo 0 ;;
    fileio) echo 1 ;;
    symdb | types | demangle) echo 2 ;;
    server) echo 3 ;;
    external) echo 4 ;;
    *) echo "" ;;
  esac
}

# Includes between folders of the same rank that are right as they are:
# the file info owns the demangler its demangling operations answer with.
allowed_sideways() {
  case "$1>$2" in
    "symdb>demangle") return 0 ;;
    *) return 1 ;;
  esac
}

check_tree() {
  local root=$1 failures=0 dir file line target from to
  for dir in platform fileio symdb types demangle server external; do
    [ -d "$root/$dir" ] || continue
    from=$(rank_of "$dir")
    while IFS= read -r file; do
      while IFS= read -r line; do
        target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$line")
        # A path that climbs out of the file's own folder names the folder
        # it lands in.
        if [[ $target == ../* ]]; then
          target=$(realpath -m --relative-to="$root" "$(dirname "$file")/$target")
        fi
        to=$(rank_of "${target%%/*}")
        [ -n "$to" ] || continue
        [ "${target%%/*}" = "$dir" ] && continue
        if ((to > from)) || { ((to == from)) && ! allowed_sideways "$dir" "${target%%/*}"; }; then
          echo "upward include: ${file#"$root"/}: #include \"$target\"" >&2
          failures=$((failures + 1))
        fi
      done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
      if [ "$dir" != server ]; then
        while IFS= read -r line; do
          echo "server implementation reached outside server/: ${file#"$root"/}: $line" >&2
          failures=$((failures + 1))
        done < <(grep -nE '(->|\.)[[:space:]]*impl[[:space:]]*\(\)' "$file" | grep -vE '^[0-9]+:[[:space:]]*//' || true)
      fi
    done < <(find "$root/$dir" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' \))
  done
  return $((failures > 0))
}

if [ $# -gt 0 ]; then
  check_tree "$1"
  exit $?
fi

# The check itself: a tree that breaks each rule once must fail with one
# report per break, and the same tree without the breaks must pass.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{platform,fileio,symdb,demangle,server,external/sub}
printf '#include "platform/log.h"\n#include <ofs/ofs.h>\n' >"$scratch/fileio/ok.cpp"
printf '#include "fileio/x.h"\n#include "demangle/demangler.h"\n' >"$scratch/symdb/ok.cpp"
printf '#include "server/x.h"\n#include "../symdb/y.h"\n' >"$scratch/external/sub/ok.cpp"
printf '// server->impl() in a comment\n' >"$scratch/symdb/comment.cpp"
if ! check_tree "$scratch" 2>/dev/null; then
  echo "layers: the check refuses a tree that keeps every rule" >&2
  exit 1
fi
printf '#include "server/server_impl.h"\n' >"$scratch/fileio/up.cpp"
printf '#include   "../server/x.h"\n' >"$scratch/platform/up.h"
printf '#include "symdb/x.h"\n' >"$scratch/demangle/sideways.cpp"
printf 'auto* p = server->impl();\n' >"$scratch/symdb/back_door.cpp"
reports=$(check_tree "$scratch" 2>&1 >/dev/null || true)
if [ "$(grep -c . <<<"$reports")" -ne 4 ]; then
  echo "layers: the check missed a break on its own tree:" >&2
  echo "$reports" >&2
  exit 1
fi

check_tree .
echo "layers: every include runs downward"
