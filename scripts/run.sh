#!/usr/bin/env bash
# Runs the launcher under Wine against the demo site on loopback.
#
#   scripts/run.sh [extra launcher options...]
#
# Installs what is missing, builds what is missing (the native demo site,
# the Windows launcher of the demo build, which installs the demo site's
# stand-in Prism and trusts the demo signing key), starts the site, which
# signs pack.toml and launcher.json with that key, and then the launcher:
# in a window on your display when DISPLAY is set; otherwise under Xvfb
# with --shot for RUN_SECONDS seconds (default 30), after which it says
# where the picture is.
# The launcher's data folder is build/demo-run/data (DATA_DIR overrides it);
# NATIVE_BUILD and WINDOWS_BUILD name other build folders than build/native
# and build/windows. DEMO_SLOW_MS=<n> makes the site send its files slowly,
# n ms per 8 KiB, to watch the progress.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
native=${NATIVE_BUILD:-$root/build/native}
windows=${WINDOWS_BUILD:-$root/build/windows}
run_dir=$root/build/demo-run
data=${DATA_DIR:-$run_dir/data}
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/setup.sh

if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake --preset native -B "$native"
fi
cmake --build "$native" -j "$jobs" --target torvelund-demo-site

if ! grep -q '^TORVELUND_DEMO:BOOL=ON' "$windows/CMakeCache.txt" 2>/dev/null; then
  cmake --preset windows -B "$windows" -DTORVELUND_NATIVE_BUILD="$native" -DTORVELUND_DEMO=ON
fi
cmake --build "$windows" -j "$jobs" --target torvelund-launcher

archive=$windows/demo-prism/PrismLauncher-Windows-MinGW-w64-Portable-12.0.0.zip
site_program=$native/demo/torvelund-demo-site
mkdir -p "$run_dir" "$data"
# The demo build carries the public half of the demo key (made by its
# configure step); the site signs pack.toml and launcher.json with the other.
signing_key=$windows/demo-signing/demo-key.pem
"$site_program" start "$run_dir/site" --prism "$archive" --signing-key "$signing_key" \
  ${DEMO_SLOW_MS:+--slow-ms "$DEMO_SLOW_MS"} >/dev/null
trap '"$site_program" stop "$run_dir/site"' EXIT
site=$(grep '^url=' "$run_dir/site/site.txt" | cut -d= -f2-)
echo "run: demo site at $site (requests in $run_dir/site/access.log)"
echo "run: the site signs with $signing_key; the launcher takes only what that key signed"

winpath() { printf 'Z:%s' "${1//\//\\}"; }
export WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
args=(--site "$site" --prism-url "$site/download/PrismLauncher-Windows-MinGW-w64-Portable-12.0.0.zip"
  --dir "$(winpath "$data")" "$@")

if [ -n "${DISPLAY:-}" ]; then
  echo "run: starting the launcher on $DISPLAY (log: $data/launcher.log)"
  wine "$windows/torvelund-launcher.exe" "${args[@]}"
  exit 0
fi

shot=$run_dir/shot.png
seconds=${RUN_SECONDS:-30}
echo "run: no display; the launcher runs under Xvfb for $seconds s with --shot"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  timeout --signal=TERM "$seconds" wine "$windows/torvelund-launcher.exe" "${args[@]}" \
  --shot "$(winpath "$shot")" || true
if [ -f "$shot" ]; then
  echo "run: the window's picture is $shot"
else
  echo "run: no picture was written; see $data/launcher.log" >&2
  exit 1
fi
