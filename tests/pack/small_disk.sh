#!/usr/bin/env bash
# small_disk.sh <pack_test> <mount point>: runs the SmallDisk cases of
# pack_test against a real full drive, a 4 MiB tmpfs mounted in a user and
# mount namespace of their own (no root needed, nothing seen outside).
# Exits 77 (skipped) where the system allows no such namespace.
set -euo pipefail
test_program=$1
mount_point=$2
mkdir -p "$mount_point"
if ! unshare -rm true 2>/dev/null; then
  echo "no user namespaces here: skipped"
  exit 77
fi
exec unshare -rm sh -c 'mount -t tmpfs -o size=4m tv-small-disk "$1" &&
  TV_SMALL_DISK="$1" exec "$2" --gtest_filter="SmallDisk.*"' sh "$mount_point" "$test_program"
