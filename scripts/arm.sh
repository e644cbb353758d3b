#!/usr/bin/env bash
# Builds zarngolf for the ARM handhelds with Debian's cross compilers, runs
# every quick test under qemu-user, and makes and inspects the Debian package
# for each architecture. Installs what is missing first (Debian 12).
#
#   bash scripts/arm.sh [armhf|arm64|all]          (all when not given)
#   bash scripts/arm.sh bundle [armhf|arm64|all]   the handheld folder
#   bash scripts/arm.sh deb [armhf|arm64|all]      only the package, inspected
#
# Builds in build-armhf/ and build-arm64/; the packages land in
# build-<arch>/package/. `bundle` builds (or reuses) the same build, makes
# build-<arch>/handheld/zarngolf-<version>-<arch>-handheld.tar.gz for
# firmwares that have SDL 2 and nothing of Debian's, and starts it through
# its launcher on a bare system of SDL 2 and what it needs (docs/arm.md).
# `deb` builds (or reuses) build-<arch> and makes and inspects the package
# without running the test suite (for the release, docs/release.md).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source-path=SCRIPTDIR source=reproducible.sh
. scripts/reproducible.sh
repro_env

usage() {
  echo "usage: bash scripts/arm.sh [armhf|arm64|all] | bundle|deb [armhf|arm64|all]" >&2
  exit 2
}
mode=suites
case ${1-} in
bundle | deb)
  mode=$1
  shift
  ;;
esac
[ $# -le 1 ] || usage
case ${1-all} in
armhf | arm64) arches=("$1") ;;
all) arches=(armhf arm64) ;;
*) usage ;;
esac

fail() {
  echo "arm.sh: $*" >&2
  exit 1
}

triplet() { case $1 in armhf) echo arm-linux-gnueabihf ;; arm64) echo aarch64-linux-gnu ;; esac }
qemu() { case $1 in armhf) echo qemu-arm-static ;; arm64) echo qemu-aarch64-static ;; esac }
# What file(1) says about a program of the architecture.
machine() { case $1 in armhf) echo "32-bit LSB .* ARM, EABI5" ;; arm64) echo "64-bit LSB .* ARM aarch64" ;; esac }

# --- What the builds need -----------------------------------------------------
# The build machine's own tools (cmake, pkg-config, Xvfb, xdotool, ImageMagick,
# dpkg-dev) come from deps.sh; here the cross compilers, qemu-user, and the
# target's libraries. libstdc++6:<arch> is where the target's loader looks
# (the cross toolchain's copy is not). Without libudev1:<arch>, SDL 2 tries to
# load it again at every event poll, which under qemu makes a test run last a
# hundred times longer.
install_missing() {
  bash scripts/deps.sh
  local sudo="" a pkgs=()
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  for a in "${arches[@]}"; do
    if ! dpkg --print-foreign-architectures | grep -qx "$a"; then
      echo "adding the $a architecture to dpkg" >&2
      $sudo dpkg --add-architecture "$a"
    fi
    pkgs+=("crossbuild-essential-$a" "libsdl1.2-compat-dev:$a" "libgtest-dev:$a"
      "libgmock-dev:$a" "libstdc++6:$a" "libudev1:$a" "libx11-dev:$a")
  done
  # Anything missing means an apt-get update first, a new architecture's too.
  bash scripts/apt-install.sh qemu-user-static "${pkgs[@]}"
}

# --- The package --------------------------------------------------------------
# inspect_deb ARCH DEB: the fields, the game binary's architecture, and the
# packaged game itself started under qemu up to its title screen.
inspect_deb() {
  local arch=$1 deb=$2 field depends
  field=$(dpkg-deb -f "$deb" Architecture)
  [ "$field" = "$arch" ] || fail "$deb: Architecture is '$field', not $arch"
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "$deb: Architecture: $field; Depends: $depends"
  for p in libsdl1.2-compat-shim libc6; do
    [[ ", $depends," == *", $p"[\ ,]* ]] || fail "$deb: Depends does not name $p"
  done
  [[ $depends != *:* ]] || fail "$deb: Depends names a foreign architecture"

  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/zarn-deb-$arch.XXXXXX")
  dpkg-deb -x "$deb" "$dir/root"
  local game=$dir/root/usr/libexec/zarngolf/zarngolf
  [ -x "$game" ] || fail "$deb holds no usr/libexec/zarngolf/zarngolf"
  file -b "$game" | grep -Eq "$(machine "$arch")" ||
    fail "$deb: the game is not an $arch program: $(file -b "$game")"

  # The packaged (stripped) game, with the packaged pictures, headless: it
  # must start and reach its title screen, then wait there for a button.
  mkdir -p "$dir/play/images"
  ln -s "$dir"/root/usr/share/zarngolf/images/*.bmp "$dir/play/images/"
  (cd "$dir/play" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    exec "$(command -v "$(qemu "$arch")")" -L / "$game" >out 2>err) &
  local pid=$! waited=0
  until grep -q '^joystick init$' "$dir/play/out" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 600 ]; then
      kill "$pid" 2>/dev/null
      fail "$deb: the packaged game did not reach its title screen;" \
        "its output is in $dir/play"
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  [ "$(head -n1 "$dir/play/out")" = "init done" ] ||
    fail "$deb: the packaged game's log does not start with 'init done' (see $dir/play)"
  rm -rf "$dir"
  echo "$deb: the packaged game starts under $(qemu "$arch") and waits on its title screen"
}

# --- A packager's own cross file ---------------------------------------------
# plain_cross ARCH BUILD: a build configured with a toolchain file that only
# names Debian's compilers and qemu, as a packager might write, still makes
# a package for ARCH: the architecture follows the compiler's target.
plain_cross() {
  local arch=$1 dir=$2/plain-cross t field
  t=$(triplet "$arch")
  mkdir -p "$dir"
  cat >"$dir/toolchain.cmake" <<EOT
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER $t-gcc)
set(CMAKE_CXX_COMPILER $t-g++)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/$t/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_CROSSCOMPILING_EMULATOR $(command -v "$(qemu "$arch")") -L /)
EOT
  cmake -S . -B "$dir/build" -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$dir/toolchain.cmake" >"$dir/configure.log" ||
    fail "a plain $arch cross file does not configure: see $dir/configure.log"
  field=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' \
    "$dir/build/CPackConfig.cmake")
  [ "$field" = "$arch" ] ||
    fail "with a plain $arch cross file the package's architecture is '$field'"
  echo "a plain $arch cross file: the package's architecture is $field"
}

# --- Build, test, package -----------------------------------------------------
# configure ARCH: the release build in build-ARCH, configured once.
configure() {
  local arch=$1 build=build-$1 compiler
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/$arch.cmake"
  compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' \
    "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake)
  [[ $compiler == *"$(triplet "$arch")-g++" ]] ||
    fail "$build was first configured for $compiler; remove it and run again"
}

# package ARCH: the Debian package from build-ARCH, in build-ARCH/package/,
# inspected; its path in $deb.
package() {
  local arch=$1 build=build-$1 debs
  rm -rf "$build/package"
  cpack --config "$build/CPackConfig.cmake" -B "$build/package"
  debs=("$build"/package/zarngolf_*_"$arch".deb)
  [ -f "${debs[0]}" ] || fail "cpack made no $arch package in $build/package"
  deb=${debs[0]}
  inspect_deb "$arch" "$deb"
}

install_missing
jobs=$(nproc)
if [ "$mode" = deb ]; then
  for arch in "${arches[@]}"; do
    configure "$arch"
    cmake --build "build-$arch" -j"$jobs"
    package "$arch"
  done
  exit 0
fi
summary=()
if [ "$mode" = bundle ]; then
  # shellcheck source-path=SCRIPTDIR source=arm-bundle.sh
  . scripts/arm-bundle.sh
  for arch in "${arches[@]}"; do
    start=$SECONDS
    configure "$arch"
    cmake --build "build-$arch" -j"$jobs" --target zarngolf
    built=$SECONDS
    make_bundle "$arch"
    made=$SECONDS
    check_bundle "$arch"
    summary+=("$arch: built in $((built - start)) s, bundled in $((made - built)) s, checked in $((SECONDS - made)) s")
  done
  printf 'arm.sh: %s\n' "${summary[@]}" "all done in $SECONDS s"
  exit 0
fi

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
for arch in "${arches[@]}"; do
  start=$SECONDS
  build=build-$arch
  configure "$arch"
  cmake --build "$build" -j"$jobs"
  built=$SECONDS
  # Everything but the full-size runs, each test and each child it starts
  # through qemu; sanitizer builds stay native (scripts/test.sh).
  ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE full
  # A skipped test says why; CTest itself only says that it was skipped.
  grep -h '^[a-z_]*: skipped: ' "$build/Testing/Temporary/LastTest.log" | sort -u || true
  tested=$SECONDS
  package "$arch"
  plain_cross "$arch" "$build"
  summary+=("$arch: built in $((built - start)) s, tested in $((tested - built)) s, packaged in $((SECONDS - tested)) s")
done
printf 'arm.sh: %s\n' "${summary[@]}" "all done in $SECONDS s"
