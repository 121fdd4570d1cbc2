#!/usr/bin/env bash
# The style checks of the test command: every C++ file formatted as
# .clang-format says, and clang-tidy's checks (.clang-tidy) clean on the
# project's own sources and the headers they include, warnings as errors.
# clang-tidy reads the compile commands of a native build (default
# build/native, made by scripts/test.sh) and, when a Windows build folder is
# given, checks the Windows-only sources (*_win.cpp, and the portable files
# with _WIN32 branches) again with that build's compile commands, as clang
# targeting MinGW-w64 sees them.
# Usage: scripts/style.sh [native build folder] [windows build folder]
#        scripts/style.sh --fix [...]   (formats the tree in place, then checks)
set -uo pipefail
cd "$(dirname "$0")/.."
fix=0
if [ "${1:-}" = --fix ]; then
  fix=1
  shift
fi
build=${1:-build/native}
windows=${2:-}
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

[ -n "$windows" ] || exit $failed
if [ ! -f "$windows/compile_commands.json" ]; then
  echo "== clang-tidy (Windows): no $windows/compile_commands.json (configure the windows preset first)"
  exit 1
fi
# clang finds no MinGW C++ library of its own here and would fall back on
# the host's /usr/include, so the system folders are the cross compiler's:
# its libstdc++ first, then the MinGW-w64 headers after clang's builtin ones
# (GCC's own builtin headers are GCC's business).
cross=$(grep -m1 -o '"command": "[^ ]*' "$windows/compile_commands.json" | sed 's/.*"//')
tidy_args=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdlibinc)
while read -r dir; do
  dir=$(realpath -m "$dir")
  case "$dir" in
    */include/c++*) tidy_args+=("--extra-arg=-isystem$dir") ;;
    */lib/gcc/*) ;;
    *) tidy_args+=("--extra-arg=-idirafter$dir") ;;
  esac
done < <(echo | "$cross" -x c++ -E -v - 2>&1 | sed -n '/^#include <\.\.\.>/,/^End of/{/^ /s/^ //p}')
mapfile -t units < <(
  git ls-files 'src/*_win.cpp' 'tools/*_win.cpp' 'demo/*_win.cpp'
  git grep -l '_WIN32' -- 'src/*.cpp' 'tools/*.cpp' 'demo/*.cpp' | grep -v '_win\.cpp$'
)
echo "== clang-tidy (Windows): ${#units[@]} files"
log=$(mktemp)
printf '%s\n' "${units[@]}" |
  xargs -P "$jobs" -n 2 clang-tidy -p "$windows" --quiet "${tidy_args[@]}" >"$log" 2>/dev/null
if grep -q 'error:\|warning:' "$log"; then
  grep -A3 'error:\|warning:' "$log" | head -n 80
  echo "== clang-tidy (Windows): findings above"
  failed=1
fi
rm -f "$log"
exit $failed
