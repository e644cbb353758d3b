#!/usr/bin/env bash
# Installs what building, playing and testing zarngolf need on Debian 12.
set -euo pipefail
pkgs=(g++ cmake make pkg-config libsdl1.2-compat-dev libgtest-dev libgmock-dev
      libbenchmark-dev xvfb xauth xdotool x11-utils imagemagick
      desktop-file-utils dpkg-dev file libx11-dev lintian mandoc appstream)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
