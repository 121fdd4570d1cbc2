#!/usr/bin/env bash
# The Wine benchmark: builds the Windows launcher (demo build: the stand-in
# Prism and the demo signing key) and wine_bench, generates a 3,000-entry
# pack (make_pack.py), signs it, serves it with nginx on loopback, and runs
# wine_bench under Wine and Xvfb, which times the launcher's first install,
# up-to-date start and re-verification against the plain program, each going
# first in every other round.
# Usage: bench/wine/run.sh [rounds]   (default 5)
# With LINE_RTT_MS and LINE_MBIT set, both programs reach nginx through
# line_sim (bench/line_sim.cpp), a player's line of that round trip and
# bandwidth, and the end prints ours' first install against the line's limit
# and against curl fetching the same files through the line, 32 at once.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
rounds=${1:-5}
native=$root/build/native-release
windows=$root/build/windows-bench
work=$windows/wine-bench

cmake --preset native-release -B "$native" -DTORVELUND_BENCH=ON >/dev/null
cmake --build "$native" -j4 --target torvelund-sign line_sim
cmake --preset windows -B "$windows" -DTORVELUND_DEMO=ON -DTORVELUND_BENCH=ON \
  -DTORVELUND_TESTS=OFF >/dev/null
cmake --build "$windows" -j4 --target torvelund-launcher wine_bench

rm -rf "$work"
mkdir -p "$work/site/download" "$work/nginx"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port=$(free_port)
origin=http://127.0.0.1:$port
if [ -n "${LINE_RTT_MS:-}" ]; then
  line_port=$(free_port)
  origin=http://127.0.0.1:$line_port
fi
python3 bench/wine/make_pack.py "$work/site" "$origin"
cp "$windows/demo-prism/PrismLauncher-Windows-MinGW-w64-Portable-12.0.0.zip" "$work/site/download/"
TORVELUND_SIGN_PASSPHRASE="" "$native/tools/sign/torvelund-sign" pack "$work/site/pack/pack.toml" \
  --key "$windows/demo-signing/demo-key.pem"

# A web server as the real site runs one: static files, keep-alive. Started
# by root, its workers stay root, since "nobody" may not enter the checkout.
user_line=""
[ "$(id -u)" = 0 ] && user_line="user $(id -un) $(id -gn);"
cat >"$work/nginx/nginx.conf" <<CONF
$user_line
worker_processes 4;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  tcp_nodelay on;
  keepalive_requests 100000;
  default_type application/octet-stream;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/site;
  }
}
CONF
nginx -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
line_pid=""
trap 'kill "$nginx_pid" $line_pid 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true' EXIT
if [ -n "${LINE_RTT_MS:-}" ]; then
  "$native/bench/line_sim" --upstream "$port" --port "$line_port" --rtt-ms "$LINE_RTT_MS" \
    --mbit "${LINE_MBIT:-100}" >"$work/line_sim.out" &
  line_pid=$!
fi
for _ in $(seq 50); do
  curl --silent --fail "$origin/pack/pack.toml" >/dev/null && break
  sleep 0.1
done

export WINEPREFIX="$windows/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
# A display no other job holds: xvfb-run -a starts at :99, which other jobs
# on a shared machine take too (and kill).
display=$((200 + RANDOM % 700))
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
  display=$((display + 1))
done
xvfb-run -n "$display" -s "-screen 0 1280x1024x24" \
  wine "$windows/bench/wine/wine_bench.exe" run "$(winpath "$windows/torvelund-launcher.exe")" \
  "$origin" "$(winpath "$work/data")" "$(winpath "$work/plain")" "$rounds" | tee "$work/wine_bench.out"

[ -n "${LINE_RTT_MS:-}" ] || exit 0
# On a line: ours' first install against what the line can carry (every byte
# the site serves ÷ the bandwidth, plus three round trips) and against curl
# fetching the same files through the same line, 32 at once, as many rounds.
(cd "$work/site" && find . -type f ! -name '*.sig' | sed 's|^\./||') >"$work/files.txt"
bytes=$(cd "$work/site" && xargs -a "$work/files.txt" -d '\n' stat -c %s | awk '{s += $1} END {print s}')
limit=$(awk -v b="$bytes" -v mbit="${LINE_MBIT:-100}" -v rtt="$LINE_RTT_MS" \
  'BEGIN {printf "%.3f", b * 8 / (mbit * 1e6) + 3 * rtt / 1e3}')
awk -v o="$origin" -v out="$work/curl" '{printf "url = \"%s/%s\"\noutput = \"%s/%s\"\n", o, $0, out, $0}' \
  "$work/files.txt" >"$work/curl.list"
curl_times=()
for _ in $(seq "$rounds"); do
  rm -rf "$work/curl"
  start=$(date +%s.%N)
  curl --silent --no-progress-meter --fail --create-dirs --parallel --parallel-max 32 -K "$work/curl.list"
  curl_times+=("$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN {printf "%.3f", e - s}')")
done
curl_median=$(printf '%s\n' "${curl_times[@]}" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
# The first "median" row of wine_bench's report is the first install's; its
# second column is ours in ms.
ours=$(awk '$1 == "median" {printf "%.3f", $2 / 1e3; exit}' "$work/wine_bench.out")
echo "line ${LINE_RTT_MS} ms / ${LINE_MBIT:-100} Mbit/s, $bytes bytes: the line's limit ${limit} s," \
  "curl-32 ${curl_median} s (rounds: ${curl_times[*]}), ours ${ours} s"
awk -v o="$ours" -v l="$limit" -v c="$curl_median" \
  'BEGIN {printf "first install: ours / the line'"'"'s limit %.2f (target <= 1.25), ours / curl-32 %.2f\n", o / l, o / c}'
