#!/usr/bin/env bash
# The program as Explorer sees it: the airship icon at 16 to 256 pixels, the
# manifest (per-monitor DPI awareness, long paths, Windows 10 and 11) and the
# version record.
source "$(dirname "$0")/e2e.sh"
fresh_work
wine "$E2E_HELPER" resources "$(winpath "$LAUNCHER")" | tr -d '\r' >"$E2E_WORK/resources.txt" ||
  fail "cannot read the program's resources"
expected="icon=16
icon=24
icon=32
icon=48
icon=64
icon=256
icon-groups=1
manifest-dpiAware=1
manifest-PerMonitorV2=1
manifest-longPathAware=1
manifest-8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a=1
ProductName=Torvelund
ProductVersion=1.0.0"
[ "$(cat "$E2E_WORK/resources.txt")" = "$expected" ] || fail "resources:
$(cat "$E2E_WORK/resources.txt")"
# The embedded icon is the built-in accent's, whatever the building
# machine's environment says.
TORVELUND_ACCENT=green wine "$E2E_BUILD/src/app/torvelund-make-icon.exe" "$(winpath "$E2E_WORK/green.ico")" ||
  fail "the icon tool failed"
cmp -s "$E2E_WORK/green.ico" "$E2E_BUILD/generated/torvelund.ico" || fail "TORVELUND_ACCENT coloured the icon"
echo "resources: ok"
