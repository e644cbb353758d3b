#!/usr/bin/env bash
# The release (docs/release.md): every file a player or a packager
# downloads, in release/zarngolf-<version>/, with SHA256SUMS and NOTES.md;
# the same bytes from the same commit, in any folder, at any time.
#
#   bash scripts/release.sh [--only PARTS] [--unchecked] [--keep-going]
#   bash scripts/release.sh --twice [--only PARTS] [--unchecked]
#
# PARTS, separated by commas (all of them when not given): source,
# deb-amd64, deb-armhf, deb-arm64, handheld-armhf, handheld-arm64,
# windows, web. Everything is built from the source tarball, unpacked in
# release/work/ (kept: a second run of the same commit reuses its builds).
# Each file is checked by its home's own checks before it goes in;
# --unchecked leaves out those that can be left out (the test suites, the
# browser, Wine), for the reproducibility check. --twice makes the release
# in two fresh clones of HEAD, in folders of different names, under
# another time zone, umask and locale, and compares every file.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# Every file is compiled here, from the commit alone: no compiler cache
# (CI keeps one for its checks).
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
export CCACHE_DISABLE=1
all_parts=(source deb-amd64 deb-armhf deb-arm64 handheld-armhf handheld-arm64 windows web)

usage() {
  sed -n '5,6p' "$0" >&2
  exit 2
}
parts=("${all_parts[@]}")
checked=yes
twice=no
pass=()
while [ $# -gt 0 ]; do
  case $1 in
  --only)
    [ $# -ge 2 ] || usage
    IFS=, read -r -a parts <<<"$2"
    pass+=("$1" "$2")
    shift
    ;;
  --unchecked)
    checked=no
    pass+=("$1")
    ;;
  --twice) twice=yes ;;
  *) usage ;;
  esac
  shift
done
for p in "${parts[@]}"; do
  [[ " ${all_parts[*]} " == *" $p "* ]] || { echo "release.sh: no part '$p' (${all_parts[*]})" >&2 && exit 2; }
done
wants() { [[ " ${parts[*]} " == *" $1 "* ]]; }

fail() {
  echo "release.sh: $*" >&2
  exit 1
}
say() { echo "release.sh: $*" >&2; }

# shellcheck source-path=SCRIPTDIR source=reproducible.sh
. scripts/reproducible.sh

# --- Twice --------------------------------------------------------------------
# Two fresh clones of HEAD in folders of different names and depths, made
# one after the other under another time zone, umask and locale; their
# SHA256SUMS must be the same, and where a file differs diffoscope (or cmp)
# says where.
if [ $twice = yes ]; then
  [ -z "$(git status --porcelain --untracked-files=no)" ] ||
    say "uncommitted changes are not in the clones: this compares HEAD"
  base=$(mktemp -d "${TMPDIR:-/tmp}/zarn-twice.XXXXXX")
  first=$base/first/zarngolf
  second=$base/the-second-run/of/zg-clone
  start=$SECONDS
  for dir in "$first" "$second"; do
    mkdir -p "$(dirname "$dir")"
    git clone -q --no-local --no-checkout "$root" "$dir"
    git -C "$dir" checkout -q --detach "$(git rev-parse HEAD)"
  done
  # Caches of what the release fetches (not of what it builds) may be
  # shared: Debian's source packages for Windows, the npm packages.
  if ! (cd "$first" && TZ=UTC LC_ALL=C.UTF-8 && umask 022 && export TZ LC_ALL &&
    bash scripts/release.sh "${pass[@]}") 2>&1 | sed -u 's/^/first: /' >&2; then
    fail "the first run failed; it is in $first"
  fi
  one=$SECONDS
  if ! (cd "$second" && TZ=Pacific/Kiritimati LANG=C LC_ALL= && umask 077 && export TZ LANG LC_ALL &&
    bash scripts/release.sh "${pass[@]}") 2>&1 | sed -u 's/^/second: /' >&2; then
    fail "the second run failed; it is in $second"
  fi
  a=$(echo "$first"/release/zarngolf-*/)
  b=$(echo "$second"/release/zarngolf-*/)
  say "the first run took $((one - start)) s, the second $((SECONDS - one)) s"
  if cmp -s "$a/SHA256SUMS" "$b/SHA256SUMS"; then
    cat "$a/SHA256SUMS"
    say "the same bytes twice: $(wc -l <"$a/SHA256SUMS") files; both runs are in $base"
    rm -rf "$base"
    exit 0
  fi
  diff "$a/SHA256SUMS" "$b/SHA256SUMS" >&2 || true
  while read -r sum name; do
    grep -qx "$sum  $name" "$b/SHA256SUMS" && continue
    if command -v diffoscope >/dev/null; then
      diffoscope --text "$base/$name.diffoscope.txt" "$a/$name" "$b/$name" >/dev/null 2>&1 || true
      say "$name differs: $base/$name.diffoscope.txt"
    else
      say "$name differs ($(cmp "$a/$name" "$b/$name" 2>&1 | head -n1)); install diffoscope to see where"
    fi
  done <"$a/SHA256SUMS"
  fail "the two runs made different files; both are in $base"
fi

# --- The version --------------------------------------------------------------
# Written once, in CMakeLists.txt; the changelog's newest entry (which the
# configure step holds to it) and NEWS.md must name it.
repro_env
version=$(sed -n 's/^project(zarngolf VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "CMakeLists.txt names no version"
changelog=$(sed -n '1s/^zarngolf (\([^)]*\)).*/\1/p' dist/changelog)
[ "$changelog" = "$version" ] || fail "dist/changelog's newest entry is '$changelog', the version is $version"
news_entry() {
  awk -v v="$version" '/^## / { on = ($2 == v); next } on' NEWS.md | sed -e '/./,$!d' | tac | sed -e '/./,$!d' | tac
}
[ -n "$(news_entry)" ] || fail "NEWS.md has no entry '## $version'"
say "zarngolf $version, reference time $SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T') UTC)"

out=release/zarngolf-$version
work=release/work
rm -rf "$out"
mkdir -p "$out" "$work"
times=()
timed() { # WHAT COMMAND...: runs it, and keeps how long it took
  local what=$1 t=$SECONDS
  shift
  "$@"
  times+=("$what: $((SECONDS - t)) s")
  say "$what: $((SECONDS - t)) s"
}

# --- The source ---------------------------------------------------------------
# git archive: one top folder, the commit's files with the commit's time,
# the commit's id in the tar header (git get-tar-commit-id), and the
# commit's time in dist/source-date-epoch, so that a build from the tarball
# needs no git.
tarball=$out/zarngolf-$version.tar.gz
make_source() {
  git -c tar.umask=022 archive --format=tar --prefix="zarngolf-$version/" HEAD | gzip -9n >"$tarball"
  [ -z "$(git status --porcelain --untracked-files=no)" ] ||
    say "uncommitted changes are left out: the release is HEAD's"
}
timed "source tarball" make_source

# The tree everything is built from: the tarball unpacked. Kept between runs
# of the same tarball, so their builds are reused; for another tarball the
# builds go, and the caches of what the scripts fetch and of SDL for Windows
# stay (each script rebuilds those when their own key changes).
tree=$work/zarngolf-$version
caches=(build-windows/deps build-armhf/bare build-arm64/bare tests/web/node_modules)
unpack() {
  local sum
  sum=$(sha256sum <"$tarball" | cut -d' ' -f1)
  if [ "$(cat "$work/unpacked" 2>/dev/null)" != "$sum" ]; then
    rm -rf "$work/caches" "$work/unpacked"
    local c
    for c in "${caches[@]}"; do
      [ -e "$tree/$c" ] || continue
      mkdir -p "$(dirname "$work/caches/$c")"
      mv "$tree/$c" "$work/caches/$c"
    done
    rm -rf "$tree"
  fi
  tar -C "$work" -xzf "$tarball"
  for c in "${caches[@]}"; do
    [ -e "$work/caches/$c" ] || continue
    mkdir -p "$(dirname "$tree/$c")"
    mv "$work/caches/$c" "$tree/$c"
  done
  rm -rf "$work/caches"
  # SDL for Windows takes minutes to build: a build of it in the clone
  # serves too (its key is its version and settings, not its folder).
  if wants windows && [ ! -d "$tree/build-windows/deps" ] && [ -d build-windows/deps ] &&
    [ "${ZARN_RELEASE_SEED-yes}" = yes ]; then
    mkdir -p "$tree/build-windows"
    cp -a build-windows/deps "$tree/build-windows/deps"
  fi
  echo "$sum" >"$work/unpacked"
}
timed "unpacking" unpack

# in_tree COMMAND...: runs it in the unpacked source, where git finds no
# repository (the clone around it is out of its sight).
in_tree() { (cd "$tree" && GIT_CEILING_DIRECTORIES=$root/$work "$@"); }

# The tarball builds and passes the quick test suite without git (and the
# amd64 package's own checks: lintian, the install in a scratch prefix).
check_source() {
  [ ! -e "$tree/.git" ] || fail "the source tarball holds .git"
  [[ $(cat "$tree/dist/source-date-epoch") == "$(git log -1 --format=%ct)" ]] ||
    fail "the source tarball's dist/source-date-epoch is not the commit's time"
  in_tree bash scripts/deps.sh
  in_tree cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DZARN_TESTS=ON >&2
  in_tree cmake --build build -j2 >&2
  in_tree env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    ctest --test-dir build --output-on-failure -j2 -LE full >&2 ||
    fail "the source tarball's quick test suite failed (in $tree/build)"
}
if wants source && [ $checked = yes ]; then timed "source checked (built, quick tests)" check_source; fi

# --- The Debian packages ------------------------------------------------------
# amd64: the game alone, packaged; checked by lintian, its fields, and the
# packaged game itself.
deb_amd64() {
  in_tree bash scripts/deps.sh
  in_tree cmake -S . -B build-release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >&2
  in_tree cmake --build build-release -j2 >&2
  rm -rf "$tree/build-release/package"
  in_tree cpack --config build-release/CPackConfig.cmake -B build-release/package >&2
  deb=$tree/build-release/package/zarngolf_${version}_amd64.deb
  [ -f "$deb" ] || fail "cpack made no $deb"
}
check_deb_amd64() {
  local dir
  lintian --fail-on error,warning "$deb" >&2 || fail "lintian: $deb"
  dir=$(mktemp -d "${TMPDIR:-/tmp}/zarn-release-deb.XXXXXX")
  dpkg-deb -x "$deb" "$dir/root"
  mkdir -p "$dir/play/images"
  ln -s "$dir"/root/usr/share/zarngolf/images/*.bmp "$dir/play/images/"
  # It waits on its title for a button: ended once it says it is there (a
  # minute at most, however busy the machine).
  (cd "$dir/play" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    exec timeout 60 "$dir/root/usr/libexec/zarngolf/zarngolf" >out 2>err) &
  local game=$!
  until grep -qx 'joystick init' "$dir/play/out" 2>/dev/null || ! kill -0 "$game" 2>/dev/null; do
    sleep 0.1
  done
  kill "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
  if [ "$(head -n1 "$dir/play/out")" != "init done" ] || ! grep -qx 'joystick init' "$dir/play/out"; then
    fail "$deb: the packaged game did not reach its title screen within a minute (see $dir/play)"
  fi
  [ "$("$dir/root/usr/libexec/zarngolf/zarngolf" --version)" = "zarngolf $version" ] ||
    fail "$deb: the packaged game's --version is not $version"
  rm -rf "$dir"
  say "$deb: lintian clean; the packaged game starts and waits on its title"
}
# Every .deb: its version field and its manual page's header.
check_deb_version() {
  local deb=$1 field
  field=$(dpkg-deb -f "$deb" Version)
  [ "$field" = "$version" ] || fail "$deb: Version is '$field', not $version"
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man6/zarngolf.6.gz | gzip -dc |
    grep -q "^\.TH ZARNGOLF 6 .* \"zarngolf $version\"" || fail "$deb: the manual page is not of $version"
}
if wants deb-amd64; then
  timed "deb amd64" deb_amd64
  [ $checked = no ] || timed "deb amd64 checked" check_deb_amd64
  check_deb_version "$deb"
  cp "$deb" "$out/"
fi

# ARM: the game alone, cross-built; scripts/arm.sh packages and inspects it
# (the packaged game started under qemu), and makes and checks the handheld
# folder (started through its launcher on a bare SDL 2 system).
arm_configure() {
  local arch=$1
  in_tree cmake -S . -B "build-$arch" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/$tree/cmake/toolchains/$arch.cmake" >&2
}
for arch in armhf arm64; do
  if wants "deb-$arch"; then
    timed "deb $arch (configure)" arm_configure "$arch"
    timed "deb $arch (built, inspected)" in_tree bash scripts/arm.sh deb "$arch" >&2
    deb=$tree/build-$arch/package/zarngolf_${version}_$arch.deb
    check_deb_version "$deb"
    cp "$deb" "$out/"
  fi
  if wants "handheld-$arch"; then
    [ -f "$tree/build-$arch/CMakeCache.txt" ] || timed "handheld $arch (configure)" arm_configure "$arch"
    timed "handheld $arch (built, checked)" in_tree bash scripts/arm.sh bundle "$arch" >&2
    bundle=$tree/build-$arch/handheld/zarngolf-$version-$arch-handheld.tar.gz
    tar -xOzf "$bundle" zarngolf/README.txt | grep -q "$version" ||
      fail "$bundle: README.txt does not name $version"
    cp "$bundle" "$out/"
  fi
done

# --- Windows --------------------------------------------------------------------
# The zip and the installer; checked under Wine (the game in the zip's
# folder, the installer installed over an older one and uninstalled).
# Both programs carry the version in their version information.
pe_version() { # FILE: the ProductVersion string of its version information
  strings -el "$1" | sed -n '/^ProductVersion$/{n;p;q}'
}
if wants windows; then
  if [ $checked = yes ]; then
    timed "windows (built, checked under Wine)" in_tree bash scripts/windows.sh check >&2
  else
    timed "windows" in_tree bash scripts/windows.sh setup >&2
  fi
  zip=$tree/build-windows/zarngolf-$version-windows-x86_64.zip
  setup=$tree/build-windows/zarngolf-$version-windows-x86_64-setup.exe
  [ "$(unzip -p "$zip" "zarngolf-$version-windows-x86_64/zarngolf.exe" >"$work/zarngolf.exe" &&
    pe_version "$work/zarngolf.exe")" = "$version" ] || fail "$zip: zarngolf.exe's version information is not $version"
  [ "$(pe_version "$setup")" = "$version" ] || fail "$setup: its version information is not $version"
  cp "$zip" "$setup" "$out/"
fi

# --- The page -----------------------------------------------------------------
# The page checked in the browsers against the native game, then zipped as
# its folder (scripts/web.sh zip); the zip unpacked must be that folder,
# file for file.
if wants web; then
  if [ $checked = yes ]; then
    timed "web (built, checked in the browsers)" in_tree bash scripts/web.sh test >&2
  fi
  timed "web zip" in_tree bash scripts/web.sh zip >&2
  zip=$tree/build-web/zarngolf-$version-web.zip
  rm -rf "$work/web-check"
  mkdir -p "$work/web-check"
  unzip -q "$zip" -d "$work/web-check"
  diff -r "$tree/build-web/page" "$work/web-check/zarngolf-$version-web" >&2 ||
    fail "$zip does not hold the page that was built"
  grep -qx "// Zarn Golf $version" "$work/web-check/zarngolf-$version-web/sw.js" ||
    fail "$zip: the page's worker does not name $version"
  cp "$zip" "$out/"
fi

# --- Notes and sums -------------------------------------------------------------
# NOTES.md: NEWS.md's entry for this version, and which file is whose.
{
  echo "# Zarn Golf $version"
  echo
  news_entry
  echo
  echo "## Which file"
  echo
  echo "| You have | Take |"
  echo "|---|---|"
  echo "| Windows (64-bit) | \`zarngolf-$version-windows-x86_64-setup.exe\` (installs for you alone, no administrator rights), or \`zarngolf-$version-windows-x86_64.zip\` (unpack anywhere, double-click \`zarngolf.exe\`) |"
  echo "| Debian, Ubuntu and the like, on a PC | \`zarngolf_${version}_amd64.deb\`: \`sudo apt-get install ./zarngolf_${version}_amd64.deb\` |"
  echo "| Debian on ARM (Raspberry Pi OS and the like) | \`zarngolf_${version}_armhf.deb\` (32-bit) or \`zarngolf_${version}_arm64.deb\` (64-bit) |"
  echo "| An ARM handheld whose firmware has SDL 2 (no Debian) | \`zarngolf-$version-armhf-handheld.tar.gz\` or \`zarngolf-$version-arm64-handheld.tar.gz\`: the \`zarngolf\` folder onto the card, start \`zarngolf.sh\` |"
  echo "| A web server, for any browser and phones | \`zarngolf-$version-web.zip\`: the folder's files at any path of the server (https, for installing and offline play) |"
  echo "| The source | \`zarngolf-$version.tar.gz\` |"
  echo
  echo "Check a download against \`SHA256SUMS\`: \`sha256sum -c --ignore-missing SHA256SUMS\`."
} >"$out/NOTES.md"
(cd "$out" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort |
  xargs -d '\n' sha256sum -- >"../SHA256SUMS.$version" && mv "../SHA256SUMS.$version" SHA256SUMS)
(cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check"
cat "$out/SHA256SUMS"
printf 'release.sh: %s\n' "${times[@]}" >&2
say "$out: $(($(wc -l <"$out/SHA256SUMS"))) files, in $SECONDS s"
