#!/usr/bin/env bash
# A pack with two mods from CurseForge, named only by their ids as the pack
# tool writes them: one the launcher downloads through the stand-in API and
# CDN, one whose author keeps it off other tools (downloadUrl null). The
# first start shows the blocked file's screen before anything is downloaded;
# the file saved by the "browser" into the prefix's Downloads folder (its
# known folder) under a renamed name is found, checked and put in place byte-exact, and the run
# completes. The key reaches the stand-in, never the pack's own site; the
# next start is up to date and asks CurseForge nothing.
source "$(dirname "$0")/e2e.sh"
fresh_work
tree="$E2E_WORK/tree"
site_state="$E2E_WORK/site"
cf_state="$E2E_WORK/curseforge"
cf_files="$E2E_WORK/cf-files"
cp -r "$E2E_SOURCE/../../demo/site" "$tree"
mkdir -p "$cf_files"
# Binary bodies: a line-ending or text-mode fault would show as a changed byte.
printf 'PK\003\004 north compass\r\n\000\377 end\n' >"$cf_files/north-compass-1.0.jar"
printf 'PK\003\004 ice caves\r\n\000\001\377 end\n' >"$cf_files/ice-caves-2.1.jar"

add_curseforge() { # <key> <name> <file> <file id> <project id>
  local hash
  hash=$(sha1sum "$cf_files/$3" | cut -d' ' -f1)
  printf 'name = "%s"\nfilename = "%s"\nside = "both"\n\n[download]\nhash-format = "sha1"\nhash = "%s"\nmode = "metadata:curseforge"\n\n[update]\n[update.curseforge]\nfile-id = %s\nproject-id = %s\n' \
    "$2" "$3" "$hash" "$4" "$5" >"$tree/pack/$1"
  printf '\n[[files]]\nfile = "%s"\nmetafile = true\n' "$1" >>"$tree/pack/index.toml"
}
add_curseforge mods/north-compass.pw.toml "Северный компас" north-compass-1.0.jar 5433036 699872
add_curseforge mods/ice-caves.pw.toml "Ледяные пещеры" ice-caves-2.1.jar 5433037 699873

"$E2E_SITE" start "$site_state" --root "$tree" --prism "$E2E_PRISM_ARCHIVE" \
  --signing-key "$E2E_SIGNING_KEY" >/dev/null || fail "the site did not start"
"$E2E_CURSEFORGE" start "$cf_state" --key "$E2E_CURSEFORGE_KEY" \
  --file 5433036 699872 "$cf_files/north-compass-1.0.jar" open \
  --file 5433037 699873 "$cf_files/ice-caves-2.1.jar" blocked \
  --mod 699872 "Северный компас" "https://www.curseforge.com/minecraft/mc-mods/north-compass" \
  --mod 699873 "Ледяные пещеры" "https://www.curseforge.com/minecraft/mc-mods/ice-caves" ||
  fail "the stand-in CurseForge did not start"
# The player's Downloads folder: the prefix's known folder is pointed at a
# folder of this test (Cyrillic letters and a blank in its path) for the
# run, instead of the prefix's link into the Linux home.
downloads="$E2E_WORK/Мои загрузки"
mkdir -p "$downloads"
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
downloads_id='{374DE290-123F-4565-9164-39C4925E467B}'
wine reg add "$shell_folders" /v "$downloads_id" /t REG_EXPAND_SZ /d "$(winpath "$downloads")" /f >/dev/null ||
  fail "cannot point the Downloads folder at $downloads"
trap 'cleanup; wine reg delete "$shell_folders" /v "$downloads_id" /f >/dev/null 2>&1; "$E2E_SITE" stop "$site_state" >/dev/null 2>&1; "$E2E_CURSEFORGE" stop "$cf_state"' EXIT
site=$(site_url "$site_state")
curseforge=$(site_url "$cf_state")
cf_requests() { curl -s "$curseforge/stand-in/requests" | grep '^requests=' | cut -d= -f2; }
data="$E2E_WORK/Игрок CurseForge"
mc="$data/prism/instances/Torvelund/minecraft"
shot="$E2E_WORK/браузер.png"
store_account "$data"

start_launcher "$E2E_WORK/launcher.out" "$LAUNCHER" --dir "$(winpath "$data")" \
  --site "$site" --prism-url "$site$PRISM_PATH" --curseforge-api "$curseforge" \
  --no-self-update --shot "$(winpath "$shot")"
wait_for 60 log_has "$data" "файлы из браузера: жду 1, папка загрузок " || fail "the blocked file was not asked for"
[ ! -e "$mc/mods/airship-lamps-1.2.0.jar" ] || fail "a mod was downloaded before the blocked file's screen"
[ ! -e "$mc/mods/north-compass-1.0.jar" ] || fail "a CurseForge file was downloaded before the blocked file's screen"
fresh_shot "$shot"
cp "$shot" "$E2E_WORK/браузер-до.png"
# The screen in place of the main one: the title, the card with the mod's
# name and file name, «Отмена».
check_shot "$shot" size=880x552 px=430,300,#10243A redface=680,480 anynear=36,40,300,76,#E9EEF5 \
  anynear=72,160,240,180,#E9EEF5 anynear=72,183,180,198,#9FB0C4

# The folder the launcher watches is the one it logs: the known folder of
# the registry set above, not a guessed path.
expect_log_lines "$data" "файлы из браузера: жду 1, папка загрузок $(winpath "$downloads")"
# A file of the blocked one's name with other bytes is not taken; the real
# one under the name a browser gives a second copy is.
wrong="$downloads/ice-caves-2.1.jar"
renamed="$downloads/ice-caves-2.1 (1).jar"
printf 'PK\003\004 not the ice caves\n' >"$wrong"
cp "$cf_files/ice-caves-2.1.jar" "$renamed"

wait_for 60 log_has "$data" "на экране: Сборка обновлена. Можно играть!" || fail "the run did not complete"
cmp -s "$cf_files/ice-caves-2.1.jar" "$mc/mods/ice-caves-2.1.jar" || fail "the blocked file is not in place byte-exact"
cmp -s "$cf_files/north-compass-1.0.jar" "$mc/mods/north-compass-1.0.jar" || fail "the CurseForge file is not in place byte-exact"
[ -f "$mc/mods/airship-lamps-1.2.0.jar" ] || fail "the site's own mod was not installed"
! grep -q ' x-api-key$' "$site_state/access.log" || fail "the CurseForge key reached the pack's site"
# The files' addresses and the mods' pages: one request each.
[ "$(cf_requests)" = 2 ] || fail "the stand-in CurseForge was asked $(cf_requests) times"
stop_launcher

start_launcher "$E2E_WORK/launcher2.out" "$LAUNCHER" --dir "$(winpath "$data")" \
  --site "$site" --prism-url "$site$PRISM_PATH" --curseforge-api "$curseforge" \
  --no-self-update --shot "$(winpath "$shot")"
wait_for 60 log_has "$data" "на экране: Сборка актуальна. Можно играть!" || fail "the second start did not end up to date"
! log_has "$data" "файлы из браузера" || fail "the second start asked for the blocked file again"
[ "$(cf_requests)" = 2 ] || fail "the up-to-date start asked CurseForge"
stop_launcher
echo "curseforge blocked file: ok"
