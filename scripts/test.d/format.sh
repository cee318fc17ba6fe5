#!/usr/bin/env bash
# The whole tree keeps one format (.clang-format at the top): every C++
# source and header git tracks must come out of clang-format-14 unchanged.
# To reformat after an edit: git ls-files '*.cpp' '*.cc' '*.h' | xargs clang-format-14 -i
set -euo pipefail
cd "$(dirname "$0")/../.."
git ls-files -z '*.cpp' '*.cc' '*.h' | xargs -0 clang-format-14 --dry-run -Werror
echo "format: every source is formatted"
