#!/usr/bin/env bash
# Installs what building, playing and testing zarngolf need on Debian 12.
set -euo pipefail
exec bash "$(dirname "$0")/apt-install.sh" \
  g++ cmake make pkg-config libsdl1.2-compat-dev libgtest-dev libgmock-dev \
  libbenchmark-dev xvfb xauth xdotool x11-utils imagemagick \
  desktop-file-utils dpkg-dev file libx11-dev lintian mandoc appstream \
  libsdl2-dev jwm shared-mime-info xdg-utils libglib2.0-bin
