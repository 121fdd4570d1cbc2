#!/usr/bin/env bash
# A first start whose pack names a file the site does not serve: the
# download is tried three times, and the log says each retry's reason and
# the error the screen shows in red, in plain words (the whole of it stays
# in the log).
source "$(dirname "$0")/e2e.sh"
fresh_work
root="$E2E_WORK/root"
cp -r "$E2E_SOURCE/../../demo/site" "$root"
# The metafile's digest is taken from root/unserved, which the site never serves.
mkdir -p "$root/unserved"
cp "$root/files/airship-lamps-1.2.0.jar" "$root/unserved/"
sed -i 's|@SITE@/files/airship-lamps-1.2.0.jar|@SITE@/unserved/airship-lamps-1.2.0.jar|' \
  "$root/pack/mods/airship-lamps.pw.toml"
state="$E2E_WORK/site"
"$E2E_SITE" start "$state" --root "$root" --prism "$E2E_PRISM_ARCHIVE" \
  --signing-key "$E2E_SIGNING_KEY" >/dev/null
trap '"$E2E_SITE" stop "$state"; cleanup' EXIT
site=$(site_url "$state")
data="$E2E_WORK/Профиль игрока"
shot="$E2E_WORK/shot.png"

start_launcher "$E2E_WORK/launcher.out" "$LAUNCHER" --dir "$(winpath "$data")" --site "$site" \
  --prism-url "$site$PRISM_PATH" --no-self-update --shot "$(winpath "$shot")"
wait_for 60 log_has "$data" "ошибка: airship-lamps-1.2.0.jar:" || fail "the download did not fail"
missing="${site#http://}/unserved/airship-lamps-1.2.0.jar: ответ 404"
expect_log_lines "$data" \
  "Torvelund launcher 1.0.0, dir=$(winpath "$data")" \
  "самообновление выключено (--no-self-update)" \
  "Prism 12.0.0 установлен: скачано " \
  "сборка 1.4-demo: записей в index.toml 6, скачать файлов 5" \
  "повтор скачивания mods/airship-lamps-1.2.0.jar (попытка 2 из 3): $missing" \
  "повтор скачивания mods/airship-lamps-1.2.0.jar (попытка 3 из 3): $missing" \
  "ошибка: airship-lamps-1.2.0.jar: $missing" \
  "на экране: Ошибка: airship-lamps-1.2.0.jar: сайт ответил ошибкой 404"
[ "$(grep -c '^GET /unserved/airship-lamps-1.2.0.jar 404' "$state/access.log")" = 3 ] ||
  fail "the file was not asked for three times"
log_has "$data" "скачано файлов" && fail "totals written for a failed download"

# The error is red in the phase's place, and its end is marked, not lost.
fresh_shot "$shot"
check_shot "$shot" size=880x552 redface=580,330 anynear=566,414,852,452,#E4665A
stop_launcher
echo "failed download: ok"
