#!/usr/bin/env bash
# Formats the C++ sources with the checkout's .clang-format: src/, tests/,
# bench/ and any tools/*.cpp (needs Debian's clang-format). Usage: scripts/format.sh [--check]
# (--check changes nothing and fails when a file would change).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src tests bench tools -maxdepth 3 \( -name '*.cpp' -o -name '*.h' \) \
  -not -path 'tools/*/*/*' 2>/dev/null | sort)
[ "${#files[@]}" -gt 0 ] || exit 0
if [ "${1:-}" = "--check" ]; then
  clang-format --style=file --dry-run --Werror "${files[@]}"
else
  clang-format --style=file -i "${files[@]}"
fi
