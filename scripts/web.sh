#!/usr/bin/env bash
# The browser build: installs what it needs, builds the page into
# build-web/page/ (static files any web server can host), and then
#   build  stops there;
#   test   plays it in headless Chromium against the native game, and on a
#          phone's screen with touch; then in Firefox and WebKit;
#   serve  serves it on http://127.0.0.1:${PORT:-8080}/ for a person to play;
#   bench  measures its transfer size, how fast the first hole shows, how
#          busy it keeps the browser's main thread, and Lighthouse's
#          performance score;
#   zip    makes build-web/zarngolf-<version>-web.zip of the page's folder,
#          the same bytes from any clone, folder, time zone or hour (its
#          times are SOURCE_DATE_EPOCH, by default the commit's).
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-serve}
case "$what" in
  build|test|serve|bench|zip) ;;
  *) echo "usage: $0 [build|test|serve|bench|zip]" >&2; exit 2 ;;
esac

# Debian's emscripten (offline), Debian's Chromium for the checks (and for
# the tests Firefox ESR, and WebKitGTK's WebDriver with its MiniBrowser on a
# private X server), and node with npm for the test drivers (playwright-core,
# puppeteer-core and lighthouse, pinned in package-lock.json).
browser=no
case "$what" in test|bench) browser=yes ;; esac
pkgs=(emscripten cmake make)
[ $browser = no ] || pkgs+=(chromium)
[ "$what" != test ] || pkgs+=(firefox-esr webkit2gtk-driver xvfb)
command -v node >/dev/null && command -v npm >/dev/null || pkgs+=(nodejs npm)
case "$what" in test|zip) pkgs+=(zip unzip) ;; esac
bash scripts/apt-install.sh "${pkgs[@]}"
if [ $browser = yes ] && { [ ! -d tests/web/node_modules/playwright-core ] ||
                           [ ! -d tests/web/node_modules/puppeteer-core ] ||
                           [ ! -d tests/web/node_modules/lighthouse ]; }; then
  (cd tests/web && npm ci --no-audit --no-fund >&2)
fi

# Debian's emscripten finds its JavaScript optimizer's modules (acorn) only
# through NODE_PATH; without it any optimized link fails.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
jobs=$(nproc)
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >&2
cmake --build build-web -j"$jobs" >&2
page=build-web/page

# The zip a site unpacks: the page's folder as zarngolf-<version>-web/. Its
# bytes depend on the page's files alone: members in one order, every time
# SOURCE_DATE_EPOCH (in UTC), the same permissions, no owners.
version=$(sed -n 's/^project(zarngolf VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=build-web/zarngolf-$version-web.zip
make_zip() { # <page folder> <zip>
  local epoch name=zarngolf-$version-web stage out
  epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}
  out=$(realpath -m "$2")
  stage=$(mktemp -d)
  mkdir "$stage/$name"
  cp "$1"/* "$stage/$name/"
  chmod 755 "$stage/$name"
  chmod 644 "$stage/$name"/*
  touch -d "@$epoch" "$stage/$name"/* "$stage/$name"
  rm -f "$out"
  (cd "$stage" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D -9 "$out" -@)
  rm -rf "$stage"
}

case "$what" in
  build)
    echo "zarngolf: the page is in $page/" >&2
    ;;
  zip)
    make_zip "$page" "$zip"
    echo "zarngolf: $zip" >&2
    ;;
  test)
    # The native game, headless with the same fixed clock, gives the frames
    # and the log that the page must match.
    bash scripts/deps.sh
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
    cmake --build build -j"$jobs" --target zarn_web_reference zarngolf >&2
    mkdir -p build-web/reference
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
      build/tests/zarn_web_reference 1700000000 build-web/reference
    # Linked again, the page is the same bytes: its worker, which lists
    # every file's hash, is the same.
    cp "$page/sw.js" build-web/sw.js.before
    rm "$page/zarngolf.js"
    cmake --build build-web -j"$jobs" >&2
    cmp build-web/sw.js.before "$page/sw.js" || { echo "zarngolf: the page differs when linked again" >&2; exit 1; }
    rm build-web/sw.js.before
    # The recorded rounds, replayed by the browser build's game under node,
    # and their replays as the page records them, played back on the page
    # and natively; the round on a course code recorded for the engines.
    cmake --build build-web -j"$jobs" --target zarn_web_replay >&2
    node tests/web/replay_test.mjs build-web/tests/web/zarn_web_replay.js \
      --native build/zarngolf --coded build-web/round-coded.zarnreplay
    # The course 2026-12-15 (?course=2026-12-15) is the clock's 1797292800
    # for its first hole: the native game on that clock, without a code.
    mkdir -p build-web/reference-course
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
      build/tests/zarn_web_reference 1797292800 build-web/reference-course
    COURSE_REFERENCE=build-web/reference-course \
      node tests/web/web_test.mjs "$page" build-web/reference build-web/screenshot.png build-web/phone.png
    # The page as Lighthouse's phone run audits it (its report kept).
    node tests/web/audit_test.mjs "$page" build-web/audit.json
    node tests/web/engines_test.mjs "$page" build-web/reference
    node tests/web/worker_test.mjs "$page" build-web/reference
    # Replays on the page in the three engines.
    node tests/web/replay_page_test.mjs "$page" build/zarngolf build-web/round-coded.zarnreplay
    # The zip: the same bytes again from a copy of the page elsewhere, with
    # other file times, another mask and another time zone; then unpacked,
    # it plays at a subpath of a site.
    make_zip "$page" "$zip"
    copy=$(mktemp -d)
    cp -p "$page"/* "$copy/"
    touch "$copy"/*
    (umask 077 && TZ=Asia/Tokyo make_zip "$copy" build-web/again.zip)
    rm -rf "$copy"
    cmp "$zip" build-web/again.zip || { echo "zarngolf: the zip differs when made again" >&2; exit 1; }
    rm -f build-web/again.zip
    rm -rf build-web/unpacked
    unzip -q "$zip" -d build-web/unpacked
    node tests/web/subpath_test.mjs "build-web/unpacked/zarngolf-$version-web" build-web/reference
    ;;
  serve)
    exec node tests/web/serve.mjs "$page" "${PORT:-8080}"
    ;;
  bench)
    node tests/web/bench.mjs "$page"
    ;;
esac
