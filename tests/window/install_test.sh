#!/usr/bin/env bash
# Installs the game into a scratch prefix and plays it as its users would:
# from /, through the installed launcher, each with a home of their own. Then
# checks that every handicap lands in that user's own directory, that a moved
# installation is followed, and that nothing under the prefix was written.
# Last, if dpkg-deb is here, makes the Debian package, looks inside it and
# plays the game unpacked from it.
#
#   install_test.sh CMAKE BUILD-DIR ZARN_WM_CLOSE SOURCE-IMAGES-DIR [CPACK]
set -u
cmake=$1 build=$2 wm_close=$3 source_images=$4 cpack=${5-}
here=$(dirname -- "$0")
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"

pictures=(control fonts hole images instructs power splash)
# Where the launcher is: bin/ when installed from source, games/ in the
# Debian package.
bindir=bin

# check_layout ROOT: what an installation under ROOT must hold, and no more
# on PATH than the launcher.
check_layout() {
  local root=$1 p
  [ -f "$root/$bindir/zarngolf" ] && [ -x "$root/$bindir/zarngolf" ] ||
    fail "no launcher at $root/$bindir/zarngolf"
  [ "$(head -n1 "$root/$bindir/zarngolf")" = '#!/bin/sh' ] ||
    fail "$root/$bindir/zarngolf is not a POSIX shell script"
  [ "$(ls -A "$root/$bindir")" = zarngolf ] ||
    fail "$root/$bindir holds more than the launcher: $(ls -A "$root/$bindir" | xargs)"
  [ -x "$root/libexec/zarngolf/zarngolf" ] &&
    [ "$(od -An -c -N4 "$root/libexec/zarngolf/zarngolf" | xargs)" = '177 E L F' ] ||
    fail "no game binary at $root/libexec/zarngolf/zarngolf"
  for p in "${pictures[@]}"; do
    cmp -s "$source_images/$p.bmp" "$root/share/zarngolf/images/$p.bmp" ||
      fail "$root/share/zarngolf/images/$p.bmp is missing or not $source_images/$p.bmp"
  done
  [ "$(ls -A "$root/share/zarngolf/images" | wc -l)" = "${#pictures[@]}" ] ||
    fail "$root/share/zarngolf/images holds more than the pictures:" \
      "$(ls -A "$root/share/zarngolf/images" | xargs)"
  local f
  for f in share/applications/zarngolf.desktop \
    share/icons/hicolor/scalable/apps/zarngolf.svg share/mime/packages/zarngolf.xml \
    share/man/man6/zarngolf.6.gz \
    share/metainfo/io.github.zarngolf.zarngolf.metainfo.xml \
    share/doc/zarngolf/copyright share/doc/zarngolf/changelog.gz; do
    [ -s "$root/$f" ] || fail "$root/$f is missing"
  done
}

# A listing of everything under a tree with sizes, modes, times and sums.
snapshot() {
  (
    cd "$1" || exit 1
    find . -mindepth 1 -printf '%y %m %s %T@ %p -> %l\n' | LC_ALL=C sort
    find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum
  )
}

# play ROOT DIR ENV...: starts the launcher under ROOT from / with `env ENV`,
# checks that the game running is ROOT's and runs in the user's directory DIR,
# goes past the title screen to the first hole and closes the window.
play() {
  local root=$1 dir=$2 pid
  shift 2
  start_game / env "$@" "$root/$bindir/zarngolf"
  wait_line 20 "the title screen" '^joystick init$'
  find_window
  pid=$(xdotool getwindowpid "$win") || fail "window $win names no process"
  [ "$(readlink -f "/proc/$pid/exe")" = "$(readlink -f "$root/libexec/zarngolf/zarngolf")" ] ||
    fail "the game running is $(readlink -f "/proc/$pid/exe"), not the one under $root"
  [ "$(readlink -f "/proc/$pid/cwd")" = "$(readlink -f "$dir")" ] ||
    fail "the game runs in $(readlink -f "/proc/$pid/cwd"), not in $dir"
  press b
  wait_line 20 "the first hole" '^X : '
  "$wm_close" "$win" || fail "cannot ask window $win to close"
  wait_game_end 10
  [ "$game_status" = 0 ] ||
    fail "the game ended with status $game_status; its stderr: $(cat "$err")"
  [ "$(head -n1 "$out")" = "init done" ] ||
    fail "standard output does not start with the game's log: $(head -n1 "$out")"
}

# check_user_dir DIR ROOT: DIR is a user's zarngolf directory, its pictures
# linking to those installed under ROOT, its handicap the start-up one.
check_user_dir() {
  local dir=$1 root=$2 p link
  [ -f "$dir/images/Zarn.cfg" ] || fail "no handicap file in $dir/images"
  [ "$(cat "$dir/images/Zarn.cfg")" = '#28#' ] ||
    fail "$dir/images/Zarn.cfg holds '$(cat "$dir/images/Zarn.cfg")', not '#28#'"
  for p in "${pictures[@]}"; do
    link=$dir/images/$p.bmp
    [ -L "$link" ] || fail "$link is not a link"
    [ "$(readlink -f "$link")" = "$(readlink -f "$root/share/zarngolf/images/$p.bmp")" ] ||
      fail "$link leads to $(readlink -f "$link"), not into $root"
  done
}

# play_as HOME ROOT: a user with that HOME and no XDG_DATA_HOME plays the
# installation under ROOT; their directory is checked afterwards.
play_as() {
  play "$2" "$1/.local/share/zarngolf" -u XDG_DATA_HOME HOME="$1"
  check_user_dir "$1/.local/share/zarngolf" "$2"
}

# launch_bare ENV...: the launcher with no display, for its own checks; the
# game, if reached, says there is no display and ends with status 1.
launch_bare() {
  (cd / && timeout 30 env -u DISPLAY -u SDL_VIDEODRIVER "$@" "$prefix/bin/zarngolf") \
    >"$work/bare.out" 2>"$work/bare.err"
}

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"
check_layout "$prefix"
say "installed into $prefix"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/zarngolf.desktop" >"$work/desktop.log" 2>&1 &&
    [ ! -s "$work/desktop.log" ] ||
    fail "desktop-file-validate: $(cat "$work/desktop.log")"
fi
if command -v groff >/dev/null; then
  zcat "$prefix/share/man/man6/zarngolf.6.gz" | groff -man -t -ww -z >"$work/man.log" 2>&1 &&
    [ ! -s "$work/man.log" ] || fail "the man page has faults: $(cat "$work/man.log")"
fi
if command -v xmllint >/dev/null; then
  xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/zarngolf.svg" 2>"$work/svg.log" ||
    fail "the icon is not well-formed: $(cat "$work/svg.log")"
fi
snapshot "$prefix" >"$work/before.txt"

# The launcher's own refusals and fall-backs, without a display.
launch_bare -u HOME -u XDG_DATA_HOME
[ $? = 1 ] && [ ! -s "$work/bare.out" ] && grep -q 'HOME' "$work/bare.err" ||
  fail "with neither HOME nor XDG_DATA_HOME the launcher should refuse on stderr" \
    "(stdout: $(cat "$work/bare.out"); stderr: $(cat "$work/bare.err"))"
home0=$work/home0
mkdir -p "$home0/.local/share/zarngolf/images/splash.bmp"
launch_bare HOME="$home0" XDG_DATA_HOME=relative/data
[ $? = 1 ] && grep -q 'splash.bmp is a directory' "$work/bare.err" ||
  fail "a directory in place of a picture should be reported" \
    "(stderr: $(cat "$work/bare.err"))"
[ ! -e /relative/data ] || fail "a relative XDG_DATA_HOME was used"
rmdir "$home0/.local/share/zarngolf/images/splash.bmp"
launch_bare HOME="$home0" XDG_DATA_HOME=relative/data
grep -q 'no display' "$work/bare.err" ||
  fail "without a display the game should say so (stderr: $(cat "$work/bare.err"))"
[ -L "$home0/.local/share/zarngolf/images/splash.bmp" ] ||
  fail "with a relative XDG_DATA_HOME the launcher should use HOME/.local/share"

start_xvfb
say "X server on $DISPLAY"

# A first start with nothing of the user's yet.
home1=$work/home1
mkdir -p "$home1"
play_as "$home1" "$prefix"
say "first start: handicap in $home1/.local/share/zarngolf"

# Another user, with XDG_DATA_HOME, a handicap of their own and leftovers in
# their images: a stray file, a dangling link, a link to a directory.
home2=$work/home2 xdg=$work/xdg decoy=$work/decoy
mkdir -p "$home2" "$xdg/zarngolf/images" "$decoy"
printf '#12#' >"$xdg/zarngolf/images/Zarn.cfg"
echo 'not a picture' >"$xdg/zarngolf/images/fonts.bmp"
ln -s /nonexistent/hole.bmp "$xdg/zarngolf/images/hole.bmp"
ln -s "$decoy" "$xdg/zarngolf/images/control.bmp"
play "$prefix" "$xdg/zarngolf" HOME="$home2" XDG_DATA_HOME="$xdg"
grep -qx 'HANDICAP:12' "$out" ||
  fail "the game did not read the user's own handicap: $(grep HANDICAP "$out")"
check_user_dir "$xdg/zarngolf" "$prefix"
[ -z "$(ls -A "$decoy")" ] || fail "the launcher wrote into a linked directory"
[ -z "$(ls -A "$home2")" ] || fail "with XDG_DATA_HOME set, HOME was written to"
say "XDG_DATA_HOME: handicap in $xdg/zarngolf, leftovers replaced"

# The installation moved elsewhere: the first user's links follow it.
moved=$work/elsewhere/deeper/prefix
mkdir -p "${moved%/*}"
mv "$prefix" "$moved"
play_as "$home1" "$moved"
say "moved installation followed"

snapshot "$moved" >"$work/after.txt"
diff "$work/before.txt" "$work/after.txt" >"$work/prefix.diff" ||
  fail "files under the prefix changed: $(cat "$work/prefix.diff")"
say "nothing under the prefix was written"

if ! command -v dpkg-deb >/dev/null || [ -z "$cpack" ]; then
  say "dpkg-deb or cpack not found: the Debian package is not checked"
  exit 0
fi
make_deb "$cpack" "$build"

dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/deb.list"
grep -v -e '^\./$' -e '^\./usr/' "$work/deb.list" &&
  fail "the package installs outside /usr"
! grep -q 'Zarn\.cfg' "$work/deb.list" || fail "the package holds a handicap file"
# What an installation from source holds, the launcher in /usr/games rather
# than /usr/bin, where Debian keeps the commands of games.
(cd "$moved" && find . ! -type d) | sed 's|^\./bin/|./games/|; s|^\./|./usr/|' |
  LC_ALL=C sort >"$work/expected.list"
grep -v '/$' "$work/deb.list" | LC_ALL=C sort | diff "$work/expected.list" - >"$work/deb.diff" ||
  fail "the package's files differ from an installation's (< installed, > package):" \
    "$(cat "$work/deb.diff")"
[ "$(dpkg-deb -f "$deb" Package)" = zarngolf ] || fail "the package is not called zarngolf"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "the package is for $(dpkg-deb -f "$deb" Architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
# The shim on its own, not only as an alternative to classic SDL 1.2.
tr ',' '\n' <<<"$depends" | sed 's/^ *//' | grep -q '^libsdl1\.2-compat-shim\( (.*)\)\?$' ||
  fail "Depends does not ask for libsdl1.2-compat-shim by itself: $depends"
if command -v dpkg-shlibdeps >/dev/null; then
  grep -q 'libc6' <<<"$depends" || fail "Depends lacks the C library: $depends"
fi
say "package $(basename "$deb"): Depends: $depends"

# Unpacked anywhere, the package's tree plays like an installed one.
dpkg-deb -x "$deb" "$work/debroot"
bindir=games
check_layout "$work/debroot/usr"
home3=$work/home3
mkdir -p "$home3"
play_as "$home3" "$work/debroot/usr"
say "the package's tree plays"
