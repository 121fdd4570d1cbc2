#!/usr/bin/env bash
# release_build.sh <source folder> <work folder>
# Builds the release .exe twice from copies of the sources in two folders of
# different paths: once plainly, once with SOURCE_DATE_EPOCH set and signing
# with a throw-away self-signed certificate. Then checks that both .exe are
# the same bytes, that the signature verifies and comes off again to the
# same bytes, that the signed .exe runs, and that signing fails cleanly
# without the right passphrase, which is stored nowhere.
set -euo pipefail
source_dir=$1
work=$2
digest=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
passphrase="throw-away $$ passphrase"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs a step with its output in a log, shown only when the step fails.
logged() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -40 "$log" >&2
    return 1
  fi
}

rm -rf "$work"
mkdir -p "$work"
copy_sources() {
  mkdir -p "$1"
  tar -C "$source_dir" --exclude=./build --exclude=./.git --exclude=./.cache -cf - . | tar -C "$1" -xf -
}
one=$work/one/src
two=$work/second-tree/sources
copy_sources "$one"
copy_sources "$two"

echo "== configure without TORVELUND_PRISM_SHA256 fails"
if (cd "$one" && cmake --preset release -B "$work/no-digest") >"$work/no-digest.log" 2>&1; then
  fail "the release preset configured without TORVELUND_PRISM_SHA256"
fi
grep -q "A release build needs TORVELUND_PRISM_SHA256" "$work/no-digest.log" ||
  { cat "$work/no-digest.log" >&2; fail "configure failed for another reason"; }

echo "== a throw-away code-signing certificate"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Torvelund throw-away test" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
CODESIGN_PASS=$passphrase openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" \
  -passout env:CODESIGN_PASS -out "$work/cert.pfx"

# Build one: the preset's own build folder, no date, not signed.
build_one() (
  unset SOURCE_DATE_EPOCH TORVELUND_CODESIGN_PASSPHRASE
  # errexit does not hold in a tested command: && does.
  cd "$one" &&
    cmake --preset release -DTORVELUND_PRISM_SHA256="$digest" &&
    cmake --build build/release
)
echo "== build one: $one/build/release"
logged "$work/one.log" build_one || fail "build one failed"
exe_one=$one/build/release/torvelund-launcher.exe

# Build two: a build folder outside the sources, a date, signed.
out=$work/second-tree/out
build_two() (
  export SOURCE_DATE_EPOCH=1700000000 TORVELUND_CODESIGN_PASSPHRASE=$passphrase
  cd "$two" &&
    cmake --preset release -B "$out" -DTORVELUND_PRISM_SHA256="$digest" -DTORVELUND_CODESIGN_PFX="$work/cert.pfx" &&
    cmake --build "$out"
)
echo "== build two, signed: $out"
logged "$work/two.log" build_two || fail "build two failed"
exe_two=$out/torvelund-launcher.exe
signed=$out/signed/torvelund-launcher.exe

echo "== the two unsigned .exe are the same bytes"
if ! cmp -s "$exe_one" "$exe_two"; then
  cmp -l "$exe_one" "$exe_two" | head -20 >&2 || true
  fail "two builds of the same sources differ (offset, then the octal bytes of each)"
fi

echo "== the signed .exe verifies against the certificate"
[ -f "$signed" ] || fail "no $signed"
cmp -s "$signed" "$exe_two" && fail "$signed is the unsigned .exe"
logged "$work/verify.log" osslsigncode verify -CAfile "$work/cert.pem" -in "$signed" ||
  fail "osslsigncode verify refuses the signed .exe"
cp "$signed" "$work/tampered.exe"
printf 'X' | dd of="$work/tampered.exe" bs=1 seek=4096 conv=notrunc status=none
if osslsigncode verify -CAfile "$work/cert.pem" -in "$work/tampered.exe" >"$work/tampered.log" 2>&1; then
  fail "osslsigncode verify takes a signed .exe changed after signing"
fi

echo "== without its signature the signed .exe is the unsigned build"
logged "$work/remove.log" osslsigncode remove-signature -in "$signed" -out "$work/unsigned-again.exe"
cmp -s "$work/unsigned-again.exe" "$exe_one" || fail "the signed .exe less its signature differs from build one"

echo "== the signed .exe runs under Wine"
if ! (cd "$work" && "$source_dir/cmake/wine-run.sh" "$signed" --help) >"$work/help.out" 2>&1; then
  cat "$work/help.out" >&2
  fail "the signed .exe --help failed"
fi
grep -q -- "-no-self-update" "$work/help.out" || { cat "$work/help.out" >&2; fail "no usage from the signed .exe"; }

echo "== the passphrase is stored nowhere in the build tree"
if grep -rlF --exclude-dir=wineprefix -- "$passphrase" "$out" >&2; then
  fail "the passphrase is stored in the files above"
fi

echo "== without the right passphrase the build fails and leaves no signed .exe"
rm -f "$signed"
if env -u TORVELUND_CODESIGN_PASSPHRASE cmake --build "$out" >"$work/no-pass.log" 2>&1; then
  fail "the build signed without TORVELUND_CODESIGN_PASSPHRASE"
fi
grep -q "set TORVELUND_CODESIGN_PASSPHRASE" "$work/no-pass.log" || { cat "$work/no-pass.log" >&2; fail "no word of the passphrase"; }
cp "$exe_two" "$signed"  # an earlier signed .exe must not survive a failed signing
touch "$exe_two"
if TORVELUND_CODESIGN_PASSPHRASE="not $passphrase" cmake --build "$out" >"$work/bad-pass.log" 2>&1; then
  fail "the build signed with a wrong passphrase"
fi
grep -q "osslsigncode could not sign" "$work/bad-pass.log" || { cat "$work/bad-pass.log" >&2; fail "no word of the failed signing"; }
[ ! -e "$signed" ] || fail "a failed signing left $signed"
[ ! -e "$signed.partial" ] || fail "a failed signing left $signed.partial"

echo "release build: reproducible and signed"
