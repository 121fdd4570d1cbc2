#!/usr/bin/env bash
# A site that serves a pack.toml changed after it was signed (as a hijacked
# site would): the launcher refuses it before it touches the game folder,
# says why, and still plays the pack installed before.
source "$(dirname "$0")/e2e.sh"
fresh_work
state="$E2E_WORK/site"
"$E2E_SITE" start "$state" --prism "$E2E_PRISM_ARCHIVE" --signing-key "$E2E_SIGNING_KEY" --tamper-pack >/dev/null
trap '"$E2E_SITE" stop "$state"; cleanup' EXIT
site=$(site_url "$state")
shot="$E2E_WORK/shot.png"
mc="$E2E_DATA/prism/instances/Torvelund/minecraft"
before=$(cd "$mc" && find . -type f -exec sha256sum {} + | sort)
signed_before=$(cat "$E2E_DATA/pack-signed.txt")
launches=$(launch_count "$E2E_DATA")

start_launcher "$E2E_WORK/launcher.out" "$LAUNCHER" --dir "$(winpath "$E2E_DATA")" \
  --site "$site" --prism-url "$site$PRISM_PATH" --shot "$(winpath "$shot")"
wait_for 60 log_has "$E2E_DATA" "ошибка: подпись pack.toml неверна" ||
  fail "the tampered pack.toml was not refused: $(cat "$E2E_DATA/launcher.log")"
! grep -q '^GET /pack/index.toml' "$state/access.log" || fail "the launcher read past the tampered pack.toml"
[ "$(cd "$mc" && find . -type f -exec sha256sum {} + | sort)" = "$before" ] || fail "the game folder changed"
[ "$(cat "$E2E_DATA/pack-signed.txt")" = "$signed_before" ] || fail "the signing time changed"
fresh_shot "$shot"
check_shot "$shot" size=880x552 redface=580,330 anynear=566,414,852,452,#E4665A

# The pack installed before still plays.
press_play
wait_for 30 launched_more_than "$E2E_DATA" "$launches" || fail "pressing play started nothing"
expect_game_launch "$E2E_DATA"
stop_launcher
echo "tampered pack: ok"
