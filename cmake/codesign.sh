#!/usr/bin/env bash
# codesign.sh <osslsigncode> <in.exe> <out.exe> <certificate.pfx> <site> [<time-stamp server>]
# Signs in.exe into out.exe with the certificate (see codesign.cmake). The
# passphrase comes from TORVELUND_CODESIGN_PASSPHRASE and reaches
# osslsigncode through a pipe, so that it shows in no command line. out.exe
# appears only once it is signed whole, and a failed signing leaves none (not
# even that of an older build).
set -euo pipefail
osslsigncode=$1 in=$2 out=$3 pfx=$4 site=$5 timestamp=${6:-}
partial="$out.partial"
rm -f "$out" "$partial"

if [ -z "${TORVELUND_CODESIGN_PASSPHRASE+set}" ]; then
  echo "codesign: set TORVELUND_CODESIGN_PASSPHRASE to the passphrase of $pfx (empty for none)" >&2
  exit 1
fi
options=(-pkcs12 "$pfx" -h sha256 -n Torvelund -i "$site")
# osslsigncode reads no empty passphrase from a file: an unprotected
# certificate is opened without one.
if [ -n "$TORVELUND_CODESIGN_PASSPHRASE" ]; then
  options+=(-readpass /dev/stdin)
fi
if [ -n "$timestamp" ]; then
  options+=(-ts "$timestamp")
fi

mkdir -p "$(dirname "$out")"
if ! printf '%s' "$TORVELUND_CODESIGN_PASSPHRASE" |
  "$osslsigncode" sign "${options[@]}" -in "$in" -out "$partial"; then
  rm -f "$partial"
  echo "codesign: osslsigncode could not sign $in with $pfx (is the passphrase right?)" >&2
  exit 1
fi
mv -f "$partial" "$out"
