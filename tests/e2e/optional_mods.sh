#!/usr/bin/env bash
# A pack with optional mods, one on and one off by default: the first start
# shows the choice screen before anything is downloaded, the keyboard ticks
# the second box and continues, exactly the chosen mods are installed, and
# the next start asks nothing.
source "$(dirname "$0")/e2e.sh"
fresh_work
tree="$E2E_WORK/tree"
site_state="$E2E_WORK/site"
cp -r "$E2E_SOURCE/../../demo/site" "$tree"
printf 'MAP MOD\n' >"$tree/files/world-map-2.0.jar"
printf 'SHADERS MOD\n' >"$tree/files/sky-shaders-1.1.jar"
add_optional() { # <key> <name> <file> <default> <description>
  printf 'name = "%s"\nfilename = "%s"\n\n[download]\nurl = "@SITE@/files/%s"\nhash-format = "sha256"\nmode = "url"\n\n[option]\noptional = true\ndefault = %s\ndescription = "%s"\n' \
    "$2" "$3" "$3" "$4" "$5" >"$tree/pack/$1"
  printf '\n[[files]]\nfile = "%s"\nmetafile = true\n' "$1" >>"$tree/pack/index.toml"
}
add_optional mods/world-map.pw.toml "Карта мира" world-map-2.0.jar true \
  "Карта всего мира с метками, путевыми точками и общими метками игроков сервера"
add_optional mods/sky-shaders.pw.toml "Шейдеры неба" sky-shaders-1.1.jar false \
  "Шейдеры: красивее, но тяжелее для видеокарты. Облака, закаты и свет дирижабля выглядят живее, но слабым видеокартам лучше обойтись без них."

"$E2E_SITE" start "$site_state" --root "$tree" --prism "$E2E_PRISM_ARCHIVE" \
  --signing-key "$E2E_SIGNING_KEY" >/dev/null || fail "the site did not start"
trap 'cleanup; "$E2E_SITE" stop "$site_state" >/dev/null 2>&1' EXIT
site=$(site_url "$site_state")
data="$E2E_WORK/Игрок с модами"
mc="$data/prism/instances/Torvelund/minecraft"
shot="$E2E_WORK/выбор.png"
store_account "$data"

start_launcher "$E2E_WORK/launcher.out" "$LAUNCHER" --dir "$(winpath "$data")" \
  --site "$site" --prism-url "$site$PRISM_PATH" --no-self-update --shot "$(winpath "$shot")"
wait_for 60 log_has "$data" "моды по выбору: спрашиваю о 2" || fail "the player was not asked"
[ ! -e "$mc/mods/airship-lamps-1.2.0.jar" ] || fail "a mod was downloaded before the choice"
fresh_shot "$shot"
cp "$shot" "$E2E_WORK/выбор-до.png"
# The choice screen in place of the main one: the card of rows, the divider
# under it and the title.
check_shot "$shot" size=880x552 px=430,300,#10243A px=400,462,#2E4560 anynear=36,40,300,76,#E9EEF5

# The rows are in key order: the shaders (off by default), then the map.
# Tab takes the first row and Space ticks it; two more Tabs reach
# «Продолжить», and Enter presses it.
wine "$E2E_HELPER" key 9 || fail "no launcher window for the keys"
wine "$E2E_HELPER" key 32
fresh_shot "$shot"
cp "$shot" "$E2E_WORK/выбор-после.png"
wine "$E2E_HELPER" key 9
wine "$E2E_HELPER" key 9
wine "$E2E_HELPER" key 13
wait_for 60 log_has "$data" "на экране: Сборка обновлена. Можно играть!" || fail "the pack was not installed"
[ -f "$mc/mods/sky-shaders-1.1.jar" ] || fail "the shaders chosen on were not installed"
[ -f "$mc/mods/world-map-2.0.jar" ] || fail "the map on by default was not installed"
[ -f "$mc/mods/airship-lamps-1.2.0.jar" ] || fail "the required mod was not installed"
grep -q '"asked": true' "$data/optional-mods.json" || fail "the choices were not kept"
stop_launcher

start_launcher "$E2E_WORK/launcher2.out" "$LAUNCHER" --dir "$(winpath "$data")" \
  --site "$site" --prism-url "$site$PRISM_PATH" --no-self-update --shot "$(winpath "$shot")"
wait_for 60 log_has "$data" "на экране: Сборка актуальна. Можно играть!" || fail "the second start did not end up to date"
! log_has "$data" "моды по выбору: спрашиваю" || fail "the second start asked again"
stop_launcher
echo "optional mods: ok"
