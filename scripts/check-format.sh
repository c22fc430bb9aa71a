#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format makes of
# it with the committed .clang-format. Prints the offending places.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h')
else
  mapfile -t files < <(find modules bench tools -name '*.cpp' -o -name '*.hpp' -o -name '*.h')
fi
clang-format --style=file --dry-run -Werror "${files[@]}"
echo "Format: ${#files[@]} files match .clang-format."
