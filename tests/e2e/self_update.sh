#!/usr/bin/env bash
# Self-update: the site offers 1.0.1 in a record signed with the demo key;
# the running 1.0.0 checks the record, downloads and checks the build, swaps it in, restarts it with its own arguments plus --after-update and
# ends. The new copy waits for the old one, removes the ".old" file, runs the
# whole cycle and, with --autoplay, plays and closes itself.
source "$(dirname "$0")/e2e.sh"
fresh_work
state="$E2E_WORK/site"
"$E2E_SITE" start "$state" --prism "$E2E_PRISM_ARCHIVE" --signing-key "$E2E_SIGNING_KEY" \
  --launcher "$E2E_LAUNCHER_NEW" --launcher-version 1.0.1 >/dev/null
trap '"$E2E_SITE" stop "$state"; cleanup' EXIT
site=$(site_url "$state")

program="$E2E_WORK/Программа лаунчера"
mkdir -p "$program"
exe="$program/torvelund-launcher.exe"
cp "$LAUNCHER" "$exe"
data="$E2E_WORK/данные"
store_account "$data"

start_launcher "$E2E_WORK/old.out" "$exe" -dir "$(winpath "$data")" --site "$site" \
  --prism-url "$site$PRISM_PATH" --autoplay
wait_exit "$LAUNCHER_PID" 60 || fail "the old launcher kept running"
[ "$EXIT_STATUS" = 0 ] || fail "the old launcher ended with $EXIT_STATUS"
cmp -s "$exe" "$E2E_LAUNCHER_NEW" || fail "the executable was not replaced"
[ ! -e "$exe.new" ] || fail "the download was left beside the executable"

# The restarted copy: the new version, the same folder and site, and autoplay.
wait_for 60 log_has "$data" "Torvelund launcher 1.0.1, dir=$(winpath "$data")" ||
  fail "the new version did not start"
wait_for 20 bash -c "[ ! -e '$exe.old' ]" || fail "the .old file stayed"
wait_for 10 log_has "$data" "Лаунчер обновлён до 1.0.1" || fail "the new copy did not say it was updated"
# The restarted copy appends: the log still says why it was restarted.
grep -qF "лаунчер обновлён, перезапуск" "$data/launcher.log" || fail "the restart emptied the update's log"
wait_for 60 launched_more_than "$data" 0 || fail "the restarted launcher did not play"
wine "$E2E_HELPER" wait-gone 60 || fail "the restarted launcher did not close itself"
[ "$(grep -c '^GET /download/torvelund-launcher.exe 200' "$state/access.log")" = 1 ] ||
  fail "the new launcher was not downloaded exactly once"
echo "self-update: ok"
