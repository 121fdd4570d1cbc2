#!/usr/bin/env bash
# A first start while the site is down ends with an error and "Повторить";
# pressing it runs the update once more instead of starting a game.
source "$(dirname "$0")/e2e.sh"
fresh_work
data="$E2E_WORK/Нет сайта"
shot="$E2E_WORK/shot.png"
down=http://127.0.0.1:9   # the discard port: nothing listens there

start_launcher "$E2E_WORK/launcher.out" "$LAUNCHER" --dir "$(winpath "$data")" \
  --site "$down" --prism-url "$down/prism.zip" --shot "$(winpath "$shot")"
wait_for 60 log_has "$data" "ошибка: Prism Launcher:" || fail "no error in the log"
fresh_shot "$shot"
check_shot "$shot" size=880x552 redface=580,330 anynear=566,414,852,452,#E4665A

press_play
wait_for 60 log_count_at_least "$data" "ошибка:" 2 || fail "pressing Повторить did not retry"
[ ! -e "$data/prism/launches.txt" ] || fail "a game was started"
[ ! -e "$data/prism/.torvelund-prism" ] || fail "Prism counts as installed"
stop_launcher
echo "site down: ok"
