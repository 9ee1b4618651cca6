#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12; quiet when all is present.
set -euo pipefail
# llvm-19 holds the symbolizer that makes the reports of Clang's sanitizers name files and lines.
pkgs=(g++ cmake ninja-build ccache pkg-config python3
  libsdl2-dev libsdl2-mixer-dev libgl1-mesa-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  xvfb xauth x11-apps openbox imagemagick libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libpng-dev libjpeg62-turbo-dev libgif-dev zlib1g-dev libzip-dev zipcmp zipmerge ziptool
  libcurl4-openssl-dev libssl-dev libfmt-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang-19 libclang-rt-19-dev llvm-19 lld sox unzip zip openssl)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
