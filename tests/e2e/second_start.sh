#!/usr/bin/env bash
# A second start finds everything up to date and offers "Играть"; a copy
# started meanwhile hands over to it (restores its minimised window) and
# ends at once, leaving its log alone.
source "$(dirname "$0")/e2e.sh"
fresh_work
site=$(site_url)
shot="$E2E_WORK/shot.png"
launches=$(launch_count "$E2E_DATA")

start_launcher "$E2E_WORK/first.out" "$LAUNCHER" --dir "$(winpath "$E2E_DATA")" \
  --site "$site" --prism-url "$site$PRISM_PATH" --shot "$(winpath "$shot")"
first=$LAUNCHER_PID
wait_for 60 log_has "$E2E_DATA" "актуальна=true" || fail "the pack was not up to date"
# The first start's lines are still there: each start appends.
[ "$(grep -c 'Torvelund launcher 1.0.0' "$E2E_DATA/launcher.log")" -ge 2 ] || fail "the log of the first start is gone"
expect_log_lines "$E2E_DATA" "Prism 12.0.0 уже установлен" "сборка 1.4-demo: без изменений, файлов "
log_before=$(cat "$E2E_DATA/launcher.log")

# The second copy: no log, no clean-up, status 0, and quickly.
wine "$E2E_HELPER" minimize || fail "cannot minimise the first copy"
begin=$(date +%s)
start_launcher "$E2E_WORK/second.out" "$LAUNCHER" --dir "$(winpath "$E2E_DATA")" --site "$site"
wait_exit "$LAUNCHER_PID" 30 || fail "the second copy kept running"
[ "$EXIT_STATUS" = 0 ] || fail "the second copy ended with $EXIT_STATUS"
[ $(($(date +%s) - begin)) -lt 20 ] || fail "the second copy took too long"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"
[ "$(cat "$E2E_DATA/launcher.log")" = "$log_before" ] || fail "the second copy touched the log"
wine "$E2E_HELPER" restored 5 || fail "the first copy's window was not restored"

# Ready: the play button is on, nothing was started.
fresh_shot "$shot"
check_shot "$shot" size=880x552 redface=580,330 px=400,512,#2E4560
[ "$(launch_count "$E2E_DATA")" = "$launches" ] || fail "Prism was started without a click"
# Tab puts the keyboard's mark on the play button.
wine "$E2E_HELPER" key 9 || fail "no launcher window for the key"
fresh_shot "$shot"
check_shot "$shot" px=561,360,#E9EEF5 px=856,330,#E9EEF5 redface=580,330
[ "$(launch_count "$E2E_DATA")" = "$launches" ] || fail "Tab started something"
LAUNCHER_PID=$first
stop_launcher
echo "second start: ok"
