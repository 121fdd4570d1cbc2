#!/usr/bin/env bash
# An update that must replace a mod the game holds open (shared for reading
# only, as a running game holds its mods): the screen names the file held by
# another program and what to do, the installed pack stays playable, and the
# next start once the file is let go replaces it.
source "$(dirname "$0")/e2e.sh"
fresh_work
root="$E2E_WORK/root"
cp -r "$E2E_SOURCE/../../demo/site" "$root"
state="$E2E_WORK/site"
start_site() {
  "$E2E_SITE" start "$state" --root "$root" --prism "$E2E_PRISM_ARCHIVE" \
    --signing-key "$E2E_SIGNING_KEY" >/dev/null
}
start_site
trap '"$E2E_SITE" stop "$state"; cleanup' EXIT
data="$E2E_WORK/Профиль игрока"
jar="$data/prism/instances/Torvelund/minecraft/mods/airship-lamps-1.2.0.jar"
run_launcher() {
  local site
  site=$(site_url "$state")
  start_launcher "$E2E_WORK/launcher.out" "$LAUNCHER" --dir "$(winpath "$data")" --site "$site" \
    --prism-url "$site$PRISM_PATH" --no-self-update
}

run_launcher
wait_for 60 log_has "$data" "сборка 1.4-demo: скачано " || fail "the first start did not install the pack"
stop_launcher
wine "$E2E_HELPER" wait-gone 10 || fail "the launcher did not close"
[ -f "$jar" ] || fail "no mod in the game folder"

# A new build of the mod in a new pack version (the site hashes what it serves).
"$E2E_SITE" stop "$state"
printf 'rebuilt' >>"$root/files/airship-lamps-1.2.0.jar"
sed -i 's/^version = "1.4-demo"/version = "1.5-demo"/' "$root/pack/pack.toml"
start_site

held="$E2E_WORK/held"
wine "$E2E_BUILD/tests/pack/tv-hold-file.exe" "$(winpath "$jar")" 120000 "$(winpath "$held")" &
holder=$!
STARTED_PIDS+=("$holder")
wait_for 30 test -f "$held" || fail "the mod could not be held open"

run_launcher
wait_for 90 log_has "$data" "на экране: Не удалось обновить сборку" || fail "the update did not fail"
expect_log_lines "$data" \
  "не удалось заменить mods/airship-lamps-1.2.0.jar: файл занят другой программой" \
  "на экране: Не удалось обновить сборку: файл занят другой программой / Закройте игру или программу, которая держит файл. «Играть» попробует снова или запустит прежнюю."
stop_launcher
wine "$E2E_HELPER" wait-gone 10 || fail "the launcher did not close"
cmp -s "$jar" "$root/files/airship-lamps-1.2.0.jar" && fail "the held mod was replaced"

# Let go, the next start replaces it.
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
run_launcher
wait_for 60 log_has "$data" "сборка 1.5-demo: скачано " || fail "the mod was not replaced once let go"
stop_launcher
cmp -s "$jar" "$root/files/airship-lamps-1.2.0.jar" || fail "the mod is not the new build"
echo "held file: ok"
