#!/usr/bin/env bash
# The launcher against nginx serving the exported demo site as static files,
# with the operator's configuration (tests/support/nginx_site.conf): a first
# start killed in the middle of a large download, a second start that asks
# only for the rest of it with a byte range, documents that travel
# compressed, and an up-to-date start that costs one request answered 304.
source "$(dirname "$0")/e2e.sh"
fresh_work
tree="$E2E_WORK/tree"
root="$E2E_WORK/root"
state="$E2E_WORK/nginx"
data="$E2E_WORK/Игрок nginx"
mc="$data/prism/instances/Torvelund/minecraft"
shot="$E2E_WORK/shot.png"
log="$state/access.log"

# The demo pack with one more plain file, large enough to be cut midway.
cp -r "$E2E_SOURCE/../../demo/site" "$tree"
head -c 3145728 /dev/urandom >"$tree/pack/resourcepacks/torvelund-maps.zip"
printf '\n[[files]]\nfile = "resourcepacks/torvelund-maps.zip"\n' >>"$tree/pack/index.toml"
mkdir -p "$root"

# nginx_start [directives]: nginx on the port of the last start (a free one
# the first time), so that the exported addresses stay right.
port_option=()
nginx_start() {
  "$E2E_NGINX_SITE" start "$state" --root "$root" "${port_option[@]}" --directives "${1:-}" \
    >/dev/null || fail "nginx did not start: $(cat "$state/error.log" 2>/dev/null)"
  port_option=(--port "$(grep '^port=' "$state/site.txt" | cut -d= -f2)")
}
trap '"$E2E_NGINX_SITE" stop "$state"; cleanup' EXIT

# nginx_settled: every request answered so far is in the access log (its one
# worker logs a request once the answer is out, in order).
nginx_settled() {
  local mark="/.log-mark?$RANDOM$RANDOM"
  curl -s -o /dev/null "$site$mark" || true
  wait_for 10 grep -qF "	$mark	" "$log" || fail "nginx did not log $mark"
}

# requests_since <line count>: the access log's requests after that many lines, marks left out.
requests_since() {
  tail -n +"$(($1 + 1))" "$log" | grep -v '	/\.log-mark' || true
}

# The first MiB of any answer goes at once, the rest at 64 KiB a second.
nginx_start "limit_rate_after 1m; limit_rate 64k;"
site=$(grep '^url=' "$state/site.txt" | cut -d= -f2-)
"$E2E_SITE" export "$root" --base-url "$site" --root "$tree" --prism "$E2E_PRISM_ARCHIVE" \
  --signing-key "$E2E_SIGNING_KEY" >/dev/null || fail "the demo site did not export"

# First start, killed once the large file's partial download holds more than a MiB.
partial_over_a_mib() {
  find "$mc" -name '*.part' -size +1024k 2>/dev/null | grep -q .
}
start_launcher "$E2E_WORK/first.out" "$LAUNCHER" --dir "$(winpath "$data")" --site "$site" \
  --prism-url "$site$PRISM_PATH"
wait_for 90 partial_over_a_mib || fail "no partial download of the large file"
stop_launcher
[ ! -e "$mc/resourcepacks/torvelund-maps.zip" ] || fail "the cut file is in place"
partial=$(find "$mc" -name '*.part' -size +1024k)
kept=$(stat -c %s "$partial")

# Second start, nginx back at full speed on the same port: the large file
# continues from what the first start kept.
"$E2E_NGINX_SITE" stop "$state"
before=$(wc -l <"$log")
nginx_start
start_launcher "$E2E_WORK/second.out" "$LAUNCHER" --dir "$(winpath "$data")" --site "$site" \
  --prism-url "$site$PRISM_PATH"
wait_for 90 log_has "$data" "сборка 1.4-demo: скачано " || fail "the second start did not finish the pack"
log_has "$data" "актуальна=false" || fail "the pack did not update"
stop_launcher
cmp -s "$mc/resourcepacks/torvelund-maps.zip" "$tree/pack/resourcepacks/torvelund-maps.zip" ||
  fail "the continued file differs from the site's"
for f in config/torvelund-client.toml config/welcome.txt options.txt \
  resourcepacks/torvelund-sky.txt mods/airship-lamps-1.2.0.jar; do
  [ -f "$mc/$f" ] || fail "missing $f in the game folder"
done
nginx_settled
maps=$(requests_since "$before" | grep -P '^GET\t/pack/resourcepacks/torvelund-maps\.zip\t') ||
  fail "the large file was not asked for again"
[ "$(printf '%s\n' "$maps" | wc -l)" = 1 ] || fail "the large file was asked for more than once:
$maps"
# Fields: method, uri, status, bytes sent, body bytes, If-None-Match,
# If-Modified-Since, Accept-Encoding, Range, If-Range, Content-Encoding, User-Agent.
IFS=$'\t' read -r _ _ status _ body _ _ _ range if_range _ _ <<<"$maps"
[ "$status" = 206 ] || fail "the rest of the large file came with status $status"
from=${range#bytes=}
from=${from%-}
[ "$from" = "$kept" ] || fail "the continued request asked for \"$range\" with $kept bytes kept"
[ "$if_range" != - ] || fail "the continued request named no validator"
[ "$body" = $((3145728 - kept)) ] || fail "nginx sent $body bytes for \"$range\""

# Third start: up to date, nothing downloaded.
before=$(wc -l <"$log")
start_launcher "$E2E_WORK/third.out" "$LAUNCHER" --dir "$(winpath "$data")" --site "$site" \
  --prism-url "$site$PRISM_PATH" --shot "$(winpath "$shot")"
wait_for 60 log_has "$data" "актуальна=true" || fail "the third start did not find the pack up to date"
nginx_settled
# One request for the pack: pack.toml, asked with the validator of its last
# answer and answered 304, a few hundred bytes.
pack_requests=$(requests_since "$before" | grep -P '^GET\t/(pack|files)/' || true)
[ "$(printf '%s\n' "$pack_requests" | grep -c .)" = 1 ] || fail "an up-to-date start asked for more than pack.toml:
$pack_requests"
IFS=$'\t' read -r _ uri status sent _ inm _ <<<"$pack_requests"
[ "$uri" = /pack/pack.toml ] && [ "$status" = 304 ] && [ "$inm" != - ] ||
  fail "pack.toml was not answered 304 to a conditional request: $pack_requests"
[ "$sent" -le 2048 ] || fail "the up-to-date start cost $sent bytes"

# The documents were asked for compressed and came compressed.
for doc in /pack/index.toml /pack/mods/airship-lamps.pw.toml; do
  grep -P "^GET\t${doc//./\\.}\t200\t" "$log" | awk -F'\t' '$8 ~ /gzip/ && $11 == "gzip"' | grep -q . ||
    fail "$doc did not come gzip-compressed"
done

# Pack files and archives went out as stored, every time.
stored=$(grep -P '^GET\t/(files/|download/[^\t]*\.zip\t|pack/(config/|options-default|resourcepacks/))' "$log")
[ -n "$stored" ] || fail "no pack file in the access log"
if printf '%s\n' "$stored" | awk -F'\t' '$11 != "-"' | grep -q .; then
  fail "a pack file went out with a content encoding:
$stored"
fi
fresh_shot "$shot"
check_shot "$shot" size=880x552 redface=580,330 px=400,512,#2E4560
stop_launcher
echo "nginx site: ok"
