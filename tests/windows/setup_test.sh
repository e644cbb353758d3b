#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix of its own, as a
# player or a script uses it: an older version installed silently (/S),
# the player's handicap beside it, then this version over it without an
# uninstall first; the game where the user's own programs go, a Start menu
# shortcut with the game's icon whose target starts the game ("init done"),
# an entry in the user's installed programs list; then the silent
# uninstaller: no program file, shortcut or entry left, the handicap kept.
# Replays: the user's own association of .zarnreplay with the game, made by
# the installer and given back by the uninstaller, but left to a program that
# took the extension since.
#
#   setup_test.sh SETUP.exe GAME-FOLDER VERSION
# with an X server on DISPLAY (Wine wants one) and wine64 at $ZARN_WINE.
set -u
setup=$(realpath "$1") folder=$(realpath "$2") version=$3
here=$(dirname -- "$(realpath "$0")")
# shellcheck source-path=SCRIPTDIR source=../window/common.sh
. "$here/../window/common.sh"
wine=${ZARN_WINE:-/usr/lib/wine/wine64}
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No mono or gecko prompts; no menu entries written into this machine's own
# desktop for the shortcut.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap '"$wineserver" -k 2>/dev/null; cleanup' EXIT

"$wine" wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot: $(cat "$work/wineboot.log")"
"$wineserver" -w
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\zarngolf'

# run_setup EXE ARGS...: runs it and waits until every program it started has ended.
run_setup() {
  "$wine" "$@" >>"$work/setup.log" 2>&1 || fail "$* ended with $?: $(cat "$work/setup.log")"
  "$wineserver" -w
}
# reg_value NAME [KEY]: the value of NAME in KEY (the uninstall entry if
# none), or nothing; NAME '' is the key's default value.
reg_value() {
  local name=$1 at=${2:-$key}
  if [ -z "$name" ]; then
    "$wine" reg query "$at" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_[A-Z_]* *//p'
  else
    "$wine" reg query "$at" /v "$name" 2>/dev/null | tr -d '\r' |
      sed -n "s/^ *$name *REG_[A-Z_]* *//p"
  fi
}
classes='HKCU\Software\Classes'
progid=Zarngolf.Replay
# check_association PLACE: .zarnreplay opens in the game installed in PLACE.
check_association() {
  local got
  got=$(reg_value '' "$classes\\.zarnreplay")
  [ "$got" = "$progid" ] || fail ".zarnreplay leads to '$got', not $progid"
  got=$(reg_value 'Content Type' "$classes\\.zarnreplay")
  [ "$got" = application/x-zarngolf-replay ] || fail ".zarnreplay's Content Type is '$got'"
  "$wine" reg query "$classes\\.zarnreplay\\OpenWithProgids" /v "$progid" >/dev/null 2>&1 ||
    fail ".zarnreplay's OpenWithProgids does not name $progid"
  got=$(reg_value '' "$classes\\$progid")
  [ "$got" = "Zarn Golf replay" ] || fail "$progid is called '$got'"
  got=$(reg_value '' "$classes\\$progid\\DefaultIcon")
  [ "$got" = "$1\\zarngolf.exe,0" ] || fail "$progid's icon is '$got'"
  got=$(reg_value '' "$classes\\$progid\\shell\\open\\command")
  [ "$got" = "\"$1\\zarngolf.exe\" --replay \"%1\"" ] || fail "$progid opens with '$got'"
}
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r\0'; }
files=$(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)

# An older version, with a file that this one no longer has.
cp -R "$folder" "$work/older"
echo "from an older version" >"$work/older/old-only.txt"
bash "$here/../../dist/windows/mksetup.sh" "$work/older" 0.9.0 \
  "$(dirname "$setup")/zarngolf.ico" "$work/older-setup.exe" 2>"$work/older.log" ||
  fail "cannot make the older installer: $(cat "$work/older.log")"
run_setup "$work/older-setup.exe" /S
[ "$(reg_value DisplayVersion)" = 0.9.0 ] || fail "the older version's entry says '$(reg_value DisplayVersion)'"
place=$(reg_value InstallLocation)
dir=$(unix_path "$place")
[[ $place == *'\AppData\Local\Programs\zarngolf' ]] || fail "installed in $place, not the user's programs folder"
[ -f "$dir/old-only.txt" ] || fail "the older version is not in $dir"
check_association "$place"
say "the older version installed silently in $place; .zarnreplay opens in it"
# The handicap, as a player of the older version left it.
printf '#17#' >"$dir/images/Zarn.cfg"

run_setup "$setup" /S
[ "$(reg_value DisplayVersion)" = "$version" ] || fail "after the new install the entry says '$(reg_value DisplayVersion)'"
[ "$(reg_value InstallLocation)" = "$place" ] || fail "the new version went to $(reg_value InstallLocation), not $place"
[ ! -e "$dir/old-only.txt" ] || fail "the older version's own file stayed"
while IFS= read -r f; do
  cmp -s "$folder/$f" "$dir/$f" || fail "$f is not installed as the zip has it"
done <<<"$files"
[ -f "$dir/uninstall.exe" ] || fail "no uninstall.exe in $dir"
[ "$(cat "$dir/images/Zarn.cfg")" = '#17#' ] || fail "the new install touched the handicap: $(cat "$dir/images/Zarn.cfg")"
say "version $version installed over it, silently: every file, the older one's own gone, the handicap kept"

# The installed programs list.
[ "$(reg_value DisplayName)" = "Zarn Golf" ] || fail "DisplayName is '$(reg_value DisplayName)'"
[ "$(reg_value Publisher)" = "The zarngolf developers" ] || fail "Publisher is '$(reg_value Publisher)'"
[ "$(reg_value DisplayIcon)" = "$place\\zarngolf.exe,0" ] || fail "DisplayIcon is '$(reg_value DisplayIcon)'"
[ "$(reg_value UninstallString)" = "\"$place\\uninstall.exe\"" ] || fail "UninstallString is '$(reg_value UninstallString)'"
[ "$(reg_value QuietUninstallString)" = "\"$place\\uninstall.exe\" /S" ] ||
  fail "QuietUninstallString is '$(reg_value QuietUninstallString)'"
size=$(reg_value EstimatedSize)
kib=$(du -sk --apparent-size "$dir" | cut -f1)
[[ $size =~ ^0x[0-9a-f]+$ ]] && [ $((size)) -ge $((kib / 2)) ] && [ $((size)) -le $((kib * 2)) ] ||
  fail "EstimatedSize is '$size' for $kib KiB installed"
say "the uninstall entry: name, version $version, publisher, icon, uninstall commands, $((size)) KiB"
check_association "$place"
say ".zarnreplay opens in the game: $(reg_value '' "$classes\\$progid\\shell\\open\\command")"

# The Start menu shortcut, its target and icon the installed game.
lnk=$(unix_path "$("$wine" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r\0')")/Microsoft/Windows/Start\ Menu/Programs/Zarn\ Golf.lnk
[ -f "$lnk" ] || fail "no Start menu shortcut at $lnk"
python3 "$here/lnk.py" "$lnk" >"$work/lnk.txt" || fail "cannot read $lnk"
target=$(sed -n 's/^target=//p' "$work/lnk.txt")
[ "$target" = "$place\\zarngolf.exe" ] || fail "the shortcut leads to '$target': $(cat "$work/lnk.txt")"
grep -Fqx "icon=$place\\zarngolf.exe" "$work/lnk.txt" || fail "the shortcut's icon: $(cat "$work/lnk.txt")"
grep -Fqx "workdir=$place" "$work/lnk.txt" || fail "the shortcut's folder: $(cat "$work/lnk.txt")"
# Started from the shortcut's target, from elsewhere, headless.
mkdir -p "$work/elsewhere"
export SDL_VIDEODRIVER=dummy
start_game "$work/elsewhere" "$wine" "$(unix_path "$target")"
wait_line 90 "the installed game to start" '^init done$'
"$wineserver" -k
wait_game_end 60
say "the shortcut leads to $target, with its icon; the game started from it reached init done"

# The silent uninstall: nothing installed left, the handicap kept.
printf '#17#' >"$dir/images/Zarn.cfg"
run_setup "$dir/uninstall.exe" /S
[ -f "$dir/images/Zarn.cfg" ] || fail "the uninstaller removed the handicap file"
left=$(cd "$dir" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
[ "$left" = "./images ./images/Zarn.cfg " ] || fail "the uninstaller left $left in $dir"
[ "$(cat "$dir/images/Zarn.cfg")" = '#17#' ] || fail "the uninstaller changed the handicap: $(cat "$dir/images/Zarn.cfg")"
[ ! -e "$lnk" ] || fail "the uninstaller left the shortcut"
"$wine" reg query "$key" >/dev/null 2>&1 && fail "the uninstaller left the uninstall entry"
"$wine" reg query "$classes\\.zarnreplay" >/dev/null 2>&1 && fail "the uninstaller left .zarnreplay"
"$wine" reg query "$classes\\$progid" >/dev/null 2>&1 && fail "the uninstaller left $progid"
say "uninstalled silently: no program file, shortcut, entry or association left; images\\Zarn.cfg kept"

# Installed again, and another program takes .zarnreplay before the game is
# uninstalled: the extension stays that program's, the game's type goes.
run_setup "$setup" /S
check_association "$place"
"$wine" reg add "$classes\\.zarnreplay" /ve /d Other.Replay /f >/dev/null 2>&1 &&
  "$wine" reg add "$classes\\.zarnreplay\\OpenWithProgids" /v Other.Replay /d '' /f >/dev/null 2>&1 ||
  fail "cannot give .zarnreplay to another program"
run_setup "$dir/uninstall.exe" /S
[ "$(reg_value '' "$classes\\.zarnreplay")" = Other.Replay ] ||
  fail "the uninstaller took .zarnreplay from the program that had it: '$(reg_value '' "$classes\\.zarnreplay")'"
"$wine" reg query "$classes\\.zarnreplay\\OpenWithProgids" /v Other.Replay >/dev/null 2>&1 ||
  fail "the uninstaller removed the other program from .zarnreplay's OpenWithProgids"
"$wine" reg query "$classes\\.zarnreplay\\OpenWithProgids" /v "$progid" >/dev/null 2>&1 &&
  fail "the uninstaller left $progid in .zarnreplay's OpenWithProgids"
"$wine" reg query "$classes\\$progid" >/dev/null 2>&1 && fail "the uninstaller left $progid"
say "a .zarnreplay taken by another program is left to it; $progid removed"
