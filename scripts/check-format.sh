#!/usr/bin/env bash
# Fails, naming each file, when a C++ source of the tree differs from what
# clang-format makes of it with the tree's .clang-format.
set -uo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
mapfile -t bad < <(clang-format --dry-run --Werror "${existing[@]}" 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if ((${#bad[@]})); then
  printf 'check-format: not formatted (run clang-format -i on it): %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check-format: ${#existing[@]} files formatted"
