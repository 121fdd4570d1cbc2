#!/usr/bin/env bash
# Runs every test: the native build with ASan and UBSan, the concurrent
# parts again under ThreadSanitizer, the clang build, a short fuzz run, the
# style checks (once the Windows build is configured), then the Windows
# build under Wine (and Xvfb when there is no display). Installs what is
# missing first.
# The exit status is non-zero when anything fails; ctest's summary of the
# Windows run ends the output.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/setup.sh || exit 1

failed=0
step() {
  echo "== $*"
  "$@" || { echo "== failed: $*"; failed=1; }
}

# Native: everything portable, against real local servers.
step cmake --preset native -B build/native
step cmake --build build/native -j "$jobs"
step ctest --test-dir build/native -LE tsan -j "$jobs" --output-on-failure --timeout 600

# ThreadSanitizer for the worker pools and contexts (tests labelled tsan).
step cmake --preset native-tsan -B build/native-tsan
step cmake --build build/native-tsan -j "$jobs" --target tsan_tests
step ctest --test-dir build/native-tsan -L tsan -j "$jobs" --output-on-failure --timeout 600

# The same tree with clang 14, which warns about other things than g++.
step cmake --preset native-clang -B build/native-clang
step cmake --build build/native-clang -j "$jobs"
step ctest --test-dir build/native-clang -LE tsan -j "$jobs" --output-on-failure --timeout 600

# Each fuzz target for a short while on the seeds kept in fuzz/seeds.
step bash scripts/fuzz.sh 20

# Windows: the product .exe and the Windows-side tests under Wine, with the
# native demo and test sites serving them over loopback.
step cmake --preset windows -B build/windows -DTORVELUND_NATIVE_BUILD="$root/build/native" -DTORVELUND_DEMO=ON

# The style: clang-format, and clang-tidy on the native build's compile
# commands and on the Windows build's (which its configure has just
# written), warnings as errors.
step bash scripts/style.sh build/native build/windows

step cmake --build build/windows -j "$jobs"
step ctest --test-dir build/windows --output-on-failure --timeout 900

exit $failed
