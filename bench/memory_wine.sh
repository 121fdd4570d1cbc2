#!/usr/bin/env bash
# The memory of the real launcher under Wine over a first install of a
# generated pack, served by nginx on loopback (keep-alive, as a real web
# server answers). The pack has N entries (one in eight a metafile, the rest
# plain files in folders of up to 1,000, each file 1 to FILE_KIB KiB, 8 by
# default, in steps of 1 KiB) and is signed
# with the demo key, which the Windows demo build trusts.
#
#   bench/memory_wine.sh [entries]          (default 3000)
#
# WINDOWS_BUILD names the Windows demo build (default build/windows,
# configured with -DTORVELUND_DEMO=ON); SIGN_TOOL the native torvelund-sign
# (default build/native-release/tools/sign/torvelund-sign). It samples the
# resident memory (VmRSS) of the launcher's process and the files in the game
# folder every half second (RATE=<n>k makes nginx send each response at n KiB/s;
# PLAIN_HTTP=1 serves plain http instead of TLS), and prints the peak (VmHWM), the resident memory
# at a tenth and at the end of the downloads, and the growth per download.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
entries=${1:-3000}
windows=${WINDOWS_BUILD:-$root/build/windows}
sign=${SIGN_TOOL:-$root/build/native-release/tools/sign/torvelund-sign}
exe=$windows/torvelund-launcher.exe
key=$windows/demo-signing/demo-key.pem
archive=$windows/demo-prism/PrismLauncher-Windows-MinGW-w64-Portable-12.0.0.zip
for need in "$exe" "$key" "$archive" "$sign"; do
  [ -e "$need" ] || { echo "memory_wine: $need is missing (see the head of this script)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/tv-memory-wine.XXXXXX)
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
scheme=https
[ -n "${PLAIN_HTTP:-}" ] && scheme=http
# Wine matches a certificate to a host name, not to an address.
host=127.0.0.1
[ "$scheme" = https ] && host=localhost
site=$scheme://$host:$port

# The site's tree: the records, the Prism archive, the pack and its files.
python3 - "$work/site" "$site" "$entries" "${FILE_KIB:-8}" <<'EOF'
import hashlib, os, sys
top, site, entries, kib = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
def put(rel, data):
    path = os.path.join(top, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
def body(i):
    size = 1024 * (1 + i % kib)
    seed = hashlib.sha256(str(i).encode()).digest()
    return (seed * (size // len(seed) + 1))[:size]
put("api/info.json", b'{"name": "Torvelund", "address": "demo.torvelund.local:25565"}')
put("api/status.json", b'{"online": true, "players": 0, "max": 20}')
put("api/news.json", b'[]')
index = ['hash-format = "sha256"\n']
for i in range(entries):
    data = body(i)
    if i % 8 == 7:
        name = "mod%06d-1.0.jar" % i
        put("files/" + name, data)
        doc = ('name = "%s"\nfilename = "%s"\nside = "both"\n[download]\nurl = "%s/files/%s"\n'
               'hash-format = "sha1"\nhash = "%s"\n' % (name, name, site, name,
                                                         hashlib.sha1(data).hexdigest())).encode()
        key = "mods/mod%06d.pw.toml" % i
        put("pack/" + key, doc)
        index.append('[[files]]\nfile = "%s"\nhash = "%s"\nmetafile = true\n'
                     % (key, hashlib.sha256(doc).hexdigest()))
    else:
        key = "config/part%03d/c%06d.toml" % (i // 1000, i)
        put("pack/" + key, data)
        index.append('[[files]]\nfile = "%s"\nhash = "%s"\n' % (key, hashlib.sha256(data).hexdigest()))
index = "".join(index).encode()
put("pack/index.toml", index)
put("pack/pack.toml", ('name = "memory"\nversion = "1"\n[index]\nfile = "index.toml"\n'
                       'hash-format = "sha256"\nhash = "%s"\n[versions]\nminecraft = "1.21.1"\n'
                       'neoforge = "21.1.1"\n' % hashlib.sha256(index).hexdigest()).encode())
EOF
"$sign" pack "$work/site/pack/pack.toml" --key "$key" >/dev/null 2>&1
mkdir -p "$work/site/download"
cp "$archive" "$work/site/download/"

mkdir -p "$work/nginx/logs"
tls=
if [ "$scheme" = https ]; then
  # A throw-away CA for this run, trusted in the Wine prefix's user ROOT
  # store (as the Windows tests trust theirs), and the site's certificate.
  tlsdir=$work/tls
  mkdir -p "$tlsdir"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$tlsdir/ca.key" -out "$tlsdir/ca.pem" \
    -days 2 -subj "/CN=Torvelund memory bench CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$tlsdir/site.key" -out "$tlsdir/site.csr" \
    -subj "/CN=127.0.0.1" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
    >"$tlsdir/site.ext"
  openssl x509 -req -in "$tlsdir/site.csr" -CA "$tlsdir/ca.pem" -CAkey "$tlsdir/ca.key" \
    -CAcreateserial -out "$tlsdir/site.pem" -days 2 -extfile "$tlsdir/site.ext" 2>/dev/null
  x86_64-w64-mingw32-g++-posix -O2 -s -static -o "$tlsdir/trust_ca_win.exe" \
    "$root/bench/trust_ca_win.cpp" -lcrypt32
  tls="ssl_certificate $tlsdir/site.pem; ssl_certificate_key $tlsdir/site.key;"
fi
cat >"$work/nginx/nginx.conf" <<EOF
worker_processes 2;
user root;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 256; }
http {
  access_log off;
  keepalive_requests 100000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$port${tls:+ ssl};
    $tls
    root $work/site;
    ${RATE:+limit_rate $RATE;}
    location /api/ { rewrite ^/api/(.*)\$ /api/\$1.json break; }
  }
}
EOF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
started+=($!)
for _ in $(seq 100); do
  curl -sfk "$scheme://127.0.0.1:$port/pack/pack.toml" >/dev/null && break
  sleep 0.1
done

winpath() { printf 'Z:%s' "${1//\//\\}"; }
export WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -n "$tls" ]; then
  wine "$tlsdir/trust_ca_win.exe" "$(winpath "$tlsdir/ca.pem")"
  # The prefix's processes that this start left (without a display) end
  # first, so that the launcher's window comes up on the X server below.
  wineserver -w
fi
data=$work/data
game=$data/prism/instances/Torvelund/minecraft
mkdir -p "$data"

xvfb-run -a -s "-screen 0 1280x1024x24" wine "$exe" --no-self-update --site "$site" \
  --prism-url "$site/download/$(basename "$archive")" --dir "$(winpath "$data")" \
  >"$work/launcher.out" 2>&1 &
started+=($!)

# The launcher's own process: Wine runs it as a Linux process whose command
# line is the .exe and its arguments, which name this run's data folder.
tag=$(basename "$work")
pid=
for _ in $(seq 600); do
  for candidate in $(pgrep -f "$tag" || true); do
    if tr '\0' ' ' <"/proc/$candidate/cmdline" 2>/dev/null | grep -q '^[^ ]*torvelund-launcher\.exe '; then
      pid=$candidate
    fi
  done
  [ -n "$pid" ] && break
  sleep 0.1
done
[ -n "$pid" ] || { echo "memory_wine: the launcher did not start" >&2; cat "$work/launcher.out" >&2; ps -ef | grep "$tag" >&2; exit 1; }
started+=("$pid")

# Samples "files rss" until the log says how the pack ended.
samples=$work/samples.txt
: >"$samples"
log=$data/launcher.log
start=$(date +%s.%N)
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  files=$( (find "$game" -type f 2>/dev/null || true) | wc -l)
  echo "$files $rss" >>"$samples"
  # SMAPS=1 keeps the process's mappings at every sample, to see what grew.
  [ -n "${SMAPS:-}" ] && cp "/proc/$pid/smaps" "$work/smaps.$(wc -l <"$samples")" 2>/dev/null
  if grep -q -e 'скачано [0-9]*, удалено' -e 'ошибка:' "$log" 2>/dev/null; then break; fi
  sleep "${SAMPLE_SECONDS:-0.5}"
done
end=$(date +%s.%N)
peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
grep -e 'ошибка:' "$log" && { echo "memory_wine: the launcher failed" >&2; exit 1; }

python3 - "$samples" "$entries" "$peak" "$start" "$end" <<'EOF'
import sys
samples = [tuple(map(int, l.split())) for l in open(sys.argv[1]) if l.strip()]
entries, peak = int(sys.argv[2]), int(sys.argv[3])
seconds = float(sys.argv[5]) - float(sys.argv[4])
# The first sample past a tenth of the downloads, and the last one short of
# nine tenths (the end lets go of the plan and writes the state).
tenth = next((s for s in samples if s[0] >= entries // 10), samples[0])
last = [s for s in samples if s[0] <= entries * 9 // 10][-1]
growth = (last[1] - tenth[1]) / max(1, last[0] - tenth[0])
print("%d entries under Wine, first install: %.0f s, peak %.1f MiB, resident %.1f MiB at %d files "
      "and %.1f MiB at %d files, %.2f KiB per download"
      % (entries, seconds, peak / 1024, tenth[1] / 1024, tenth[0], last[1] / 1024, last[0], growth))
EOF
