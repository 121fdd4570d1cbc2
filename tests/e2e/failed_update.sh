#!/usr/bin/env bash
# An update that fails with the pack installed still offers "Играть", and
# pressing it plays the pack already in the game folder.
source "$(dirname "$0")/e2e.sh"
fresh_work
site=$(site_url)
shot="$E2E_WORK/shot.png"
launches=$(launch_count "$E2E_DATA")

start_launcher "$E2E_WORK/launcher.out" "$LAUNCHER" --dir "$(winpath "$E2E_DATA")" \
  --site "$site" --prism-url "$site$PRISM_PATH" --pack "$site/pack/missing.toml" \
  --shot "$(winpath "$shot")"
wait_for 60 log_has "$E2E_DATA" "ошибка: не удалось получить сборку:" || fail "the update did not fail"
fresh_shot "$shot"
check_shot "$shot" size=880x552 redface=580,330 anynear=566,414,852,452,#E4665A
# A click on the error shows its whole text in a window of its own.
wine "$E2E_HELPER" press 590 459 || fail "no launcher window to press"
wine "$E2E_HELPER" shown TorvelundDetails 10 || fail "the details window did not open"
wine "$E2E_HELPER" capture TorvelundDetails "$(winpath "$E2E_WORK/details.bmp")" ||
  fail "the details window could not be captured"

press_play
wait_for 30 launched_more_than "$E2E_DATA" "$launches" || fail "pressing play started nothing"
expect_game_launch "$E2E_DATA"
wait_for 10 log_has "$E2E_DATA" "повторная сверка:" || fail "no second sync in the log"
stop_launcher
echo "failed update: ok"
