#!/usr/bin/env bash
# small_disk.sh <test program> <mount point> [<gtest filter> [<size>]]:
# runs the cases of the filter (SmallDisk.*) against a real small drive, a
# tmpfs of the size (4m) mounted in a user and mount namespace of their own
# (no root needed, nothing seen outside; a tmpfs takes memory only for what
# is written to it). Exits 77 (skipped) where the system allows no such
# namespace.
set -euo pipefail
test_program=$1
mount_point=$2
filter=${3:-SmallDisk.*}
size=${4:-4m}
mkdir -p "$mount_point"
if ! unshare -rm true 2>/dev/null; then
  echo "no user namespaces here: skipped"
  exit 77
fi
exec unshare -rm sh -c 'mount -t tmpfs -o size="$3" tv-small-disk "$1" &&
  TV_SMALL_DISK="$1" exec "$2" --gtest_filter="$4"' sh "$mount_point" "$test_program" "$size" "$filter"
