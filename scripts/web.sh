#!/usr/bin/env bash
# The browser build: installs what it needs, builds the page into
# build-web/page/ (static files any web server can host), and then
#   build  stops there;
#   test   plays it in headless Chromium against the native game, and on a
#          phone's screen with touch;
#   serve  serves it on http://127.0.0.1:${PORT:-8080}/ for a person to play;
#   bench  measures its transfer size, how fast the first hole shows and how
#          busy it keeps the browser's main thread.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-serve}
case "$what" in
  build|test|serve|bench) ;;
  *) echo "usage: $0 [build|test|serve|bench]" >&2; exit 2 ;;
esac

# Debian's emscripten (offline), Debian's Chromium for the checks, and node
# with npm for the test driver (playwright-core, pinned in package-lock.json).
browser=no
case "$what" in test|bench) browser=yes ;; esac
pkgs=(emscripten cmake make)
[ $browser = no ] || pkgs+=(chromium)
command -v node >/dev/null && command -v npm >/dev/null || pkgs+=(nodejs npm)
bash scripts/apt-install.sh "${pkgs[@]}"
if [ $browser = yes ] && [ ! -d tests/web/node_modules/playwright-core ]; then
  (cd tests/web && npm ci --no-audit --no-fund >&2)
fi

# Debian's emscripten finds its JavaScript optimizer's modules (acorn) only
# through NODE_PATH; without it any optimized link fails.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
jobs=$(nproc)
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >&2
cmake --build build-web -j"$jobs" >&2
page=build-web/page

case "$what" in
  build)
    echo "zarngolf: the page is in $page/" >&2
    ;;
  test)
    # The native game, headless with the same fixed clock, gives the frames
    # and the log that the page must match.
    bash scripts/deps.sh
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
    cmake --build build -j"$jobs" --target zarn_web_reference >&2
    mkdir -p build-web/reference
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
      build/tests/zarn_web_reference 1700000000 build-web/reference
    # The course 2026-12-15 (?course=2026-12-15) is the clock's 1797292800
    # for its first hole: the native game on that clock, without a code.
    mkdir -p build-web/reference-course
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
      build/tests/zarn_web_reference 1797292800 build-web/reference-course
    COURSE_REFERENCE=build-web/reference-course \
      node tests/web/web_test.mjs "$page" build-web/reference build-web/screenshot.png build-web/phone.png
    ;;
  serve)
    exec node tests/web/serve.mjs "$page" "${PORT:-8080}"
    ;;
  bench)
    node tests/web/bench.mjs "$page"
    ;;
esac
