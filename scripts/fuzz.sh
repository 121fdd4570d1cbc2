#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz", clang) and runs each for a short
# while on the seeds in fuzz/seeds/<target>/, so that an input that once
# crashed a target, kept there, is tried again at every test run. The
# targets run side by side. New inputs found during the run go to a
# temporary corpus, not the tree; an input that makes a target fail is kept
# in build/fuzz/crashes/.
# Usage: scripts/fuzz.sh [seconds per target, default 20]
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-20}
jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset fuzz -B build/fuzz >/dev/null || exit 1
cmake --build build/fuzz -j "$jobs" || exit 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build/fuzz/crashes

run_one() {
  local name=$1 seeds=$2
  mkdir -p "$work/$name"
  (cd "$work" && "$root/build/fuzz/fuzz/$name" -max_total_time="$seconds" -max_len=4096 \
     -print_final_stats=0 -artifact_prefix="$root/build/fuzz/crashes/$name-" \
     "$work/$name" "$root/$seeds") >"$work/$name.log" 2>&1
}

names=()
pids=()
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  seeds=fuzz/seeds/$name
  if [ ! -d "$seeds" ]; then
    echo "== fuzz: $name has no seeds in $seeds"
    exit 1
  fi
  echo "== fuzz $name for $seconds s"
  run_one "$name" "$seeds" &
  names+=("$name")
  pids+=($!)
done

failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    name=${names[$i]}
    tail -n 40 "$work/$name.log"
    echo "== fuzz $name failed; the input is in build/fuzz/crashes/: once fixed, add it to fuzz/seeds/$name/"
    failed=1
  fi
done
exit $failed
