#!/usr/bin/env bash
# The style checks of the test command: every C++ file formatted as
# .clang-format says, and clang-tidy's checks (.clang-tidy) clean on the
# project's own sources, warnings as errors. clang-tidy reads the compile
# commands of a native build (default build/native, made by scripts/test.sh).
# Usage: scripts/style.sh [native build folder]
#        scripts/style.sh --fix   (formats the tree in place, then checks)
set -uo pipefail
cd "$(dirname "$0")/.."
build=build/native
fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) build=$1 ;;
esac
jobs=$(nproc 2>/dev/null || echo 2)
failed=0

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "$fix" = 1 ]; then
  clang-format -i "${sources[@]}"
fi
echo "== clang-format: ${#sources[@]} files"
if ! clang-format --dry-run --Werror "${sources[@]}" 2>/tmp/torvelund-format.$$; then
  head -n 60 /tmp/torvelund-format.$$
  echo "== clang-format: files differ from .clang-format (scripts/style.sh --fix formats them)"
  failed=1
fi
rm -f /tmp/torvelund-format.$$

if [ ! -f "$build/compile_commands.json" ]; then
  echo "== clang-tidy: no $build/compile_commands.json (configure the native preset first)"
  exit 1
fi
# Windows-only files are not in a native build's compile commands.
mapfile -t units < <(git ls-files 'src/*.cpp' 'tools/*.cpp' 'demo/*.cpp' | grep -v '_win\.cpp$')
echo "== clang-tidy: ${#units[@]} files"
log=$(mktemp)
printf '%s\n' "${units[@]}" |
  xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet >"$log" 2>/dev/null
if grep -q 'error:\|warning:' "$log"; then
  grep -A3 'error:\|warning:' "$log" | head -n 80
  echo "== clang-tidy: findings above"
  failed=1
fi
rm -f "$log"
exit $failed
