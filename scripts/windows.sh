#!/usr/bin/env bash
# The Windows build, cross-built on Debian with mingw-w64 and checked under
# Wine:
#   deps   fetches and builds SDL 2 for Windows from Debian's source package,
#          and the SDL 1.2 headers the game is compiled against (cached in
#          build-windows/deps/, keyed by version);
#   build  builds the game and its tests into build-windows/;
#   test   runs the quick tests and the game itself under Wine on Xvfb;
#   zip    makes build-windows/zarngolf-<version>-windows-x86_64.zip;
#   setup  makes the zip and the installer beside it,
#          build-windows/zarngolf-<version>-windows-x86_64-setup.exe;
#   check  makes both and checks them under Wine: the game in the zip's
#          folder, and the installer (for the release, docs/release.md);
#   test   runs the quick tests under Wine, then does what check does.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-zip}
case "$what" in
  deps|build|test|zip|setup|check) ;;
  *) echo "usage: $0 [deps|build|test|zip|setup|check]" >&2; exit 2 ;;
esac
# shellcheck source-path=SCRIPTDIR source=reproducible.sh
. scripts/reproducible.sh
repro_env

root=$PWD
out=build-windows
deps=$out/deps
jobs=$(($(nproc) < 2 ? $(nproc) : 2))
triplet=x86_64-w64-mingw32

pkgs=(cmake ninja-build dpkg-dev g++ pkg-config libsdl1.2-compat-dev mingw-w64 g++-mingw-w64-x86-64-posix zip unzip)
case "$what" in
  build) pkgs+=(googletest) ;;
  setup) pkgs+=(nsis) ;;
  test) pkgs+=(googletest nsis wine64 wine xvfb xauth xdotool imagemagick libx11-dev) ;;
  check) pkgs+=(nsis wine64 wine xvfb xauth xdotool imagemagick libx11-dev) ;;
esac
bash scripts/apt-install.sh "${pkgs[@]}"

# --- Debian's source packages ------------------------------------------------
# A fresh machine lists only binary packages: the source entries are derived
# from those, beside them, so they name the same mirror and suites.
enable_sources() {
  if apt-get source --print-uris -qq libsdl2 >/dev/null 2>&1; then
    return
  fi
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    case "$f" in *-deb-src.sources) continue ;; esac
    grep -q '^Types:.*\bdeb\b' "$f" || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$f" |
      $sudo tee "${f%.sources}-deb-src.sources" >/dev/null
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
      $sudo tee /etc/apt/sources.list.d/zarngolf-deb-src.list >/dev/null
  fi
  $sudo apt-get update -qq
}

# The unpacked source of Debian package $1, in $deps; prints its folder.
fetch_source() {
  local pkg=$1 version dir
  version=$(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -V | tail -1)
  dir=$(ls -d "$deps/$pkg-src-$version"/*/ 2>/dev/null | head -1 || true)
  if [ -z "$dir" ]; then
    rm -rf "$deps/$pkg-src-$version"
    mkdir -p "$deps/$pkg-src-$version"
    (cd "$deps/$pkg-src-$version" && apt-get source -qq "$pkg" >&2)
    dir=$(ls -d "$deps/$pkg-src-$version"/*/ | head -1)
  fi
  echo "${dir%/}"
}

# --- SDL -----------------------------------------------------------------------
# SDL 2 for Windows, built from Debian's libsdl2 source once per version; and
# SDL 1.2's headers, from Debian's libsdl1.2 source, which the game and the
# project's SDL 1.2 subset (src/platform/sdl12/) compile against.
enable_sources
sdl2_src=$(fetch_source libsdl2)
sdl12_src=$(fetch_source libsdl1.2)
sdl2_version=$(sed -n 's/^set(SDL_\(MAJOR\|MINOR\|MICRO\)_VERSION \([0-9]*\))/\2/p' \
  "$sdl2_src/CMakeLists.txt" | paste -sd.)
sdl2=$root/$deps/sdl2-$sdl2_version
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
# No sound (the game plays none), no SDL2main (the game's main is the
# program's own), nothing else the game does not use; SDL2.dll carries its
# C runtime pieces. It is the same bytes from any folder at any time: no
# link time in its header, and no folder in it (SDL's assertions name their
# source files). What it was built with is kept beside it: other settings
# build it again.
sdl2_settings=(-DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=ON -DSDL_STATIC=OFF
  -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_AUDIO=OFF -DSDL_SENSOR=OFF
  -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_HAPTIC=OFF
  -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF
  "-DCMAKE_SHARED_LINKER_FLAGS=-static-libgcc -Wl,--no-insert-timestamp")
sdl2_maps="-ffile-prefix-map=$root/$sdl2_src=libsdl2 -ffile-prefix-map=$root/$deps/sdl2-build=."
if [ "$(cat "$sdl2/built" 2>/dev/null)" != "${sdl2_settings[*]} (folders mapped)" ]; then
  echo "zarngolf: building SDL $sdl2_version for Windows" >&2
  start=$SECONDS
  rm -rf "$deps/sdl2-build" "$sdl2"
  cmake -G Ninja -S "$sdl2_src" -B "$deps/sdl2-build" --toolchain "$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$sdl2" "${sdl2_settings[@]}" -DCMAKE_C_FLAGS="$sdl2_maps" >&2
  cmake --build "$deps/sdl2-build" -j"$jobs" >&2
  cmake --install "$deps/sdl2-build" >&2
  echo "${sdl2_settings[*]} (folders mapped)" >"$sdl2/built"
  echo "zarngolf: SDL $sdl2_version built in $((SECONDS - start))s" >&2
fi
[ "$what" = deps ] && exit 0

# --- The game and its tests ----------------------------------------------------
version=$(sed -n 's/^project(zarngolf VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# The zip, the installer and their checks need the game alone; the tests
# come with build and test.
tests=OFF
case "$what" in build | test) tests=ON ;; esac
# A folder configured by an older run with another generator starts afresh.
if [ -f "$out/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$out/CMakeCache.txt"; then
  rm -rf "$out/CMakeCache.txt" "$out/CMakeFiles"
fi
cmake -G Ninja -S . -B "$out" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DSDL2_DIR="$sdl2/lib/cmake/SDL2" -DZARN_SDL12_INCLUDE_DIR="$root/$sdl12_src/include" \
  -DZARN_TESTS=$tests >&2
start=$SECONDS
cmake --build "$out" -j"$jobs" >&2
echo "zarngolf: built in $((SECONDS - start))s" >&2

# The folder a player unpacks: the game, the SDL it runs on, the pictures,
# the licences and a README.
folder=$out/zarngolf-$version-windows-x86_64
rm -rf "$folder"
mkdir -p "$folder/images"
cp "$out/zarngolf.exe" "$sdl2/bin/SDL2.dll" "$folder/"
cp images/*.bmp "$folder/images/"
cp LICENSE "$folder/LICENSE.txt"
# SDL's licence and those of the code it carries, as Debian records them.
cp "$sdl2_src/debian/copyright" "$folder/LICENSE-SDL.txt"
# What a player needs of the programs: no symbols.
$triplet-strip --strip-unneeded "$folder/zarngolf.exe" "$folder/SDL2.dll"
cp "$out/README.txt" "$folder/"
# Windows' own editors want CR LF.
sed -i 's/$/\r/' "$folder/LICENSE.txt" "$folder/LICENSE-SDL.txt"

# Nothing but each other and what every Windows has: the C++ runtime and
# winpthread are inside.
for f in "$folder"/*.exe "$folder"/*.dll; do
  bad=$($triplet-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p' |
    grep -viE '^(SDL2|KERNEL32|USER32|GDI32|WINMM|IMM32|OLE32|OLEAUT32|VERSION|SETUPAPI|SHELL32|ADVAPI32|CFGMGR32|msvcrt|api-ms-win-.*)\.dll$' || true)
  [ -z "$bad" ] || { echo "zarngolf: $f imports $bad" >&2; exit 1; }
done

# The zip: the folder as it is, and nothing else.
make_zip() {
  zip=$out/zarngolf-$version-windows-x86_64.zip
  repro_zip "$out" "${folder##*/}" "$zip"
  local want have
  want=$(printf '%s\n' zarngolf.exe SDL2.dll README.txt LICENSE.txt LICENSE-SDL.txt \
    images/{fonts,control,power,images,hole,splash,instructs}.bmp | sort)
  have=$(unzip -Z1 "$zip" | grep -v '/$' | sed "s|^${folder##*/}/||" | sort)
  [ "$want" = "$have" ] || {
    echo "zarngolf: the zip holds other files than it should:" >&2
    diff <(echo "$want") <(echo "$have") >&2
    exit 1
  }
  echo "zarngolf: $zip" >&2
}

# The installer, beside the zip: the same folder, installed.
make_setup() {
  setup=$out/zarngolf-$version-windows-x86_64-setup.exe
  bash dist/windows/mksetup.sh "$folder" "$version" "$out/zarngolf.ico" "$setup"
  echo "zarngolf: $setup" >&2
}

# The installer under Wine, in a prefix of its own (tests/windows/setup_test.sh).
test_setup() {
  local start=$SECONDS
  xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    bash tests/windows/setup_test.sh "$setup" "$folder" "$version"
  echo "zarngolf: the installer under Wine took $((SECONDS - start))s" >&2
}

case "$what" in
  build)
    echo "zarngolf: the game is in $folder/" >&2
    ;;
  zip)
    make_zip
    ;;
  setup)
    make_zip
    make_setup
    ;;
  check)
    make_zip
    make_setup
    export WINEPREFIX=$root/$out/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    export ZARN_WINE=/usr/lib/wine/wine64
    rm -rf "$WINEPREFIX"
    trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
    # As for the tests below: a fresh prefix, crashes on stderr.
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
      "$ZARN_WINE" wineboot -i >&2 &&
        "$ZARN_WINE" reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog \
          /t REG_DWORD /d 0 /f >&2 && /usr/lib/wine/wineserver -w'
    start=$SECONDS
    bash tests/windows/game_test.sh "$folder" docs/screenshots/splash.png
    echo "zarngolf: the game under Wine took $((SECONDS - start))s" >&2
    test_setup
    ;;
  test)
    # Wine in a prefix of its own, made afresh; without its mono and gecko
    # prompts, and quiet.
    export WINEPREFIX=$root/$out/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    export ZARN_WINE=/usr/lib/wine/wine64
    rm -rf "$WINEPREFIX"
    # Wine wants an X server even for the headless tests.
    trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
    start=$SECONDS
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
      "$ZARN_WINE" wineboot -i >&2 || exit 1
      # A program that crashes ends with its backtrace on stderr, rather
      # than waiting for someone to close the crash window of Wine.
      "$ZARN_WINE" reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog \
        /t REG_DWORD /d 0 /f >&2 || exit 1
      echo "zarngolf: Wine prefix made in $((SECONDS))s" >&2
      status=0
      # A failed test runs once more: under Wine a test program now and then
      # ends at once with no output at all (docs/windows.md); a fault of the
      # game fails both times.
      ctest --test-dir "$1" -LE "full|window" -j"$2" --output-on-failure \
        --timeout 600 --repeat until-pass:2 || status=$?
      # Every program a test started ends with it (tests/spawn_child.cpp);
      # one left running would keep Wine, and this run, waiting for ever.
      if ! timeout 60 /usr/lib/wine/wineserver -w; then
        echo "zarngolf: Wine still runs a minute after the tests; left running:" >&2
        ps -eo pid,etime,args | grep -iE "[.]exe( |$)" >&2
        /usr/lib/wine/wineserver -k
        status=1
      fi
      exit $status
    ' windows-tests "$out" "$jobs"
    echo "zarngolf: the tests under Wine took $((SECONDS - start))s" >&2
    start=$SECONDS
    bash tests/windows/game_test.sh "$folder" docs/screenshots/splash.png
    bash tests/windows/fit_test.sh "$folder" docs/screenshots/splash.png
    echo "zarngolf: the game under Wine took $((SECONDS - start))s" >&2
    make_zip
    make_setup
    test_setup
    ;;
esac
