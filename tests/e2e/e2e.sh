# Shared by the end-to-end scripts: runs the real launcher under Wine against
# the demo site and looks at what it left on disk. Sourced, not run.
#
# From ctest (tests/e2e/CMakeLists.txt): E2E_BUILD (the Windows build),
# E2E_SITE (the native demo site program), E2E_SITE_STATE (the fixture's
# site), E2E_PRISM_ARCHIVE, E2E_HELPER (torvelund-e2e-window.exe), E2E_WORK
# (this test's own folder), E2E_DATA (the shared data folder: Cyrillic
# letters and blanks in its path), E2E_SOURCE (this folder), E2E_SHOT_CHECK
# (the native picture checker), E2E_NGINX_SITE (the native tv-nginx-site).
set -euo pipefail

# One X server for the whole script, so that every copy of the launcher and
# the helper share a display.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

export WINEPREFIX="$E2E_BUILD/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

LAUNCHER="$E2E_BUILD/torvelund-launcher.exe"
PRISM_PATH=/download/PrismLauncher-Windows-MinGW-w64-Portable-12.0.0.zip
SERVER_ADDRESS=demo.torvelund.local:25565
STARTED_PIDS=()

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Stops every process this script started that still runs, by its id.
cleanup() {
  local pid
  for pid in "${STARTED_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${STARTED_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

# The Windows form of a Unix path through Wine's Z: drive.
winpath() {
  local p=$1
  printf 'Z:%s' "${p//\//\\}"
}

site_url() {
  grep '^url=' "${1:-$E2E_SITE_STATE}/site.txt" | cut -d= -f2-
}

fresh_work() {
  rm -rf "$E2E_WORK"
  mkdir -p "$E2E_WORK"
}

# An account in Prism's store, as left by a player who signed in once.
store_account() {
  mkdir -p "$1/prism"
  printf '{\n  "accounts": [ { "type": "MSA", "profile": { "name": "DemoPlayer" } } ],\n  "formatVersion": 3\n}\n' \
    >"$1/prism/accounts.json"
}

# start_launcher <output file> <exe> <args...>: starts a copy in the
# background; its process id is in LAUNCHER_PID.
start_launcher() {
  local out=$1
  shift
  wine "$@" >"$out" 2>&1 &
  LAUNCHER_PID=$!
  STARTED_PIDS+=("$LAUNCHER_PID")
}

# wait_for <seconds> <command...>: polls every 0.2 s until the command succeeds.
# The command's words are expanded once, by the caller: anything that must be
# read anew on each try belongs in a function.
wait_for() {
  local tenths=$(($1 * 5))
  shift
  local i
  for ((i = 0; i < tenths; ++i)); do
    if "$@" 2>/dev/null; then return 0; fi
    sleep 0.2
  done
  return 1
}

# wait_exit <pid> <seconds>: waits for the process to end; its status is in EXIT_STATUS.
wait_exit() {
  local pid=$1
  if ! wait_for "$2" bash -c "! kill -0 $pid"; then
    return 1
  fi
  EXIT_STATUS=0
  wait "$pid" || EXIT_STATUS=$?
}

stop_launcher() {
  kill "$LAUNCHER_PID" 2>/dev/null || true
  wait "$LAUNCHER_PID" 2>/dev/null || true
}

# The last block of the stand-in Prism's launches.txt: "cwd=..." and "arg=..." lines.
last_launch() {
  awk '/^cwd=/{block=""} {block=block $0 "\n"} /^end$/{last=block} END{printf "%s", last}' \
    "$1/prism/launches.txt"
}

# expect_game_launch <data folder>: the last start of Prism was exactly the
# game start into the server, in the Prism folder.
expect_game_launch() {
  local expected="cwd=$(winpath "$1/prism")
arg=--launch
arg=Torvelund
arg=--server
arg=$SERVER_ADDRESS
end"
  [ "$(last_launch "$1")" = "$expected" ] || fail "Prism started as:
$(last_launch "$1")"
}

launch_count() {
  if [ -f "$1/prism/launches.txt" ]; then grep -c '^end$' "$1/prism/launches.txt"; else echo 0; fi
}

# launched_more_than <data folder> <n>: Prism has been started more than n times.
launched_more_than() {
  [ "$(launch_count "$1")" -gt "$2" ]
}

# current_log <data folder>: the lines of the newest start; each start
# appends to the log.
current_log() {
  awk '/^[0-9\/]+ [0-9:]+ Torvelund launcher /{block=""} {block=block $0 "\n"} END{printf "%s", block}' \
    "$1/launcher.log"
}

# log_count_at_least <data folder> <text> <n>: the newest start's log holds n lines with the text.
log_count_at_least() {
  [ "$(current_log "$1" | grep -cF -- "$2")" -ge "$3" ]
}

# expect_log_lines <data folder> <text>...: the newest start's log holds a
# line with each text, in this order.
expect_log_lines() {
  local data=$1
  shift
  local log rest text
  log=$(current_log "$data")
  rest=$log
  for text in "$@"; do
    case "$rest" in
      *"$text"*) rest=${rest#*"$text"} ;;
      *) fail "no log line with \"$text\" in its place; the log:
$log" ;;
    esac
  done
}

# Waits for a snapshot written after this call, so it shows the current state.
fresh_shot() {
  local shot=$1
  local mark="$E2E_WORK/.shot-mark"
  touch "$mark"
  sleep 1
  wait_for 10 test "$shot" -nt "$mark" || fail "no new snapshot in $shot"
}

check_shot() {
  "$E2E_SHOT_CHECK" "$@" || fail "the snapshot $1 looks wrong"
}

press_play() {
  wine "$E2E_HELPER" press 709 360 || fail "no launcher window to press"
}

log_has() {
  current_log "$1" | grep -qF -- "$2"
}
