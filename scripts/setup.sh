#!/usr/bin/env bash
# Installs the Debian packages that the builds and tests need; only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang lld clang-format clang-tidy libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  nlohmann-json3-dev libtomlplusplus-dev libstb-dev zlib1g-dev
  libcurl4-openssl-dev libssl-dev libcpp-httplib-dev
  googletest libgtest-dev libbenchmark-dev
  wine wine64 xvfb xauth openssl curl unzip zip file python3 osslsigncode
  nginx
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
