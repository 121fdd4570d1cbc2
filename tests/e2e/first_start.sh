#!/usr/bin/env bash
# A first start with --autoplay and a stored account: installs Prism,
# synchronises the signed pack, writes the instance, starts Prism straight into the
# server, then minimises and closes itself. The data folder's path holds
# Cyrillic letters and blanks; the next tests start from what this one left.
source "$(dirname "$0")/e2e.sh"
fresh_work
rm -rf "$E2E_DATA"
store_account "$E2E_DATA"
site=$(site_url)
shot="$E2E_WORK/снимок.png"

start_launcher "$E2E_WORK/launcher.out" "$LAUNCHER" --dir "$(winpath "$E2E_DATA")" \
  --site "$site" --prism-url "$site$PRISM_PATH" --autoplay --shot "$(winpath "$shot")"
# The update, the game start, 4 s to the minimise and 20 s to the close.
wait_for 60 launched_more_than "$E2E_DATA" 0 || fail "Prism was not started"
wine "$E2E_HELPER" iconic 15 || fail "the window was not minimised after the game start"
wait_exit "$LAUNCHER_PID" 60 || fail "the launcher did not close itself"
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"

prism="$E2E_DATA/prism"
mc="$prism/instances/Torvelund/minecraft"
[ "$(cat "$prism/.torvelund-prism")" = "12.0.0" ] || fail "no Prism marker"
[ -f "$prism/prismlauncher.exe" ] || fail "Prism not unpacked"
for f in config/torvelund-client.toml config/welcome.txt options.txt \
  resourcepacks/torvelund-sky.txt mods/airship-lamps-1.2.0.jar .torvelund-state.json; do
  [ -f "$mc/$f" ] || fail "missing $f in the game folder"
done
[ ! -e "$mc/mods/server-watchdog-0.9.jar" ] || fail "a server-only mod was installed"
[ ! -e "$mc/options-default.txt" ] || fail "an aliased file was placed under its own name"
grep -q '1.21.1' "$prism/instances/Torvelund/mmc-pack.json" || fail "mmc-pack.json lacks Minecraft 1.21.1"
grep -q '21.1.77' "$prism/instances/Torvelund/mmc-pack.json" || fail "mmc-pack.json lacks NeoForge"
[ -f "$prism/instances/Torvelund/instance.cfg" ] || fail "no instance.cfg"

# The demo build carries the demo key and the site signs: the pack was
# taken only after its signature checked, and its signing time is kept.
grep -qE '^[0-9]+$' "$E2E_DATA/pack-signed.txt" || fail "no signing time of the installed pack"
grep -q '^GET /pack/pack.toml.sig 200' "$E2E_SITE_STATE/access.log" || fail "pack.toml.sig was not read"
[ "$(launch_count "$E2E_DATA")" = 1 ] || fail "Prism was started $(launch_count "$E2E_DATA") times"
expect_game_launch "$E2E_DATA"
log_has "$E2E_DATA" "запуск игры, сервер $SERVER_ADDRESS" || fail "no game start in the log"
log_has "$E2E_DATA" "Torvelund launcher 1.0.0, dir=$(winpath "$E2E_DATA")" || fail "no start line"
# What a helper needs to read of a first start, in order, with the
# player's profile path as it is.
expect_log_lines "$E2E_DATA" \
  "Torvelund launcher 1.0.0, dir=$(winpath "$E2E_DATA"), pack=$site/pack/pack.toml" \
  "самообновление: новее 1.0.0 на сайте нет" \
  "Prism 12.0.0 не установлен, ставлю из $site$PRISM_PATH" \
  "Prism 12.0.0 установлен: скачано " \
  "сборка 1.4-demo: записей в index.toml 6, скачать файлов 5" \
  "скачано файлов 5, " \
  "сборка 1.4-demo: скачано 5, удалено 0, актуальна=false" \
  "на экране: Сборка обновлена. Можно играть!" \
  "запуск игры, сервер $SERVER_ADDRESS" \
  "запуск Prism: \"$(winpath "$E2E_DATA/prism/prismlauncher.exe")\" --launch Torvelund --server $SERVER_ADDRESS"
log_has "$E2E_DATA" "сайт: /api/info прочитан, адрес сервера $SERVER_ADDRESS" || fail "the site's record is not in the log"
log_has "$E2E_DATA" "сайт: /api/status прочитан" || fail "the status read is not in the log"

# The last picture shows the game start: the play button is off.
check_shot "$shot" size=880x552 px=580,330,#16304B px=400,300,#2E4560 px=300,250,#0D1A2B \
  sky=700,30 anynear=595,105,605,115,#F4F0E8
echo "first start: ok"
