#!/usr/bin/env bash
# The Windows game under Wine: the size its window opens at on screens of
# two sizes and two scales (Wine's LogPixels: 96 is 100 %, 144 is 150 %),
# and what a player sees when it cannot start. Started the way Explorer
# starts it (`start /unix`: no standard error to read), a game with no
# images folder beside it shows why in a message box titled "Zarn Golf"
# and ends with status 1 once it is closed; with standard error redirected
# there is no box, the same words go to the file, and the status is the
# same.
#
#   fit_test.sh GAME-FOLDER NATIVE-SPLASH.png
# with WINEPREFIX ready (wineboot done) and wine64 at $ZARN_WINE.
set -u
folder=$1 splash=$2
here=$(dirname -- "$0")
# shellcheck source-path=SCRIPTDIR source=../window/common.sh
. "$here/../window/common.sh"
wine=${ZARN_WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname -- "$wine")/wineserver

g++ -O1 -o "$work/wm_close" "$here/../window/wm_close.cpp" -lX11 2>"$work/wm_close.log" ||
  fail "cannot build wm_close: $(cat "$work/wm_close.log")"
mkdir -p "$work/elsewhere"
cp -R -- "$folder" "$work/game" || fail "cannot copy $folder"
# The zip unpacked without its pictures.
mkdir "$work/bare"
cp -- "$work/game/zarngolf.exe" "$work/game/SDL2.dll" "$work/bare/" || fail "no program in $folder"
convert "$splash" -sample 320x240 "$work/native.png" || fail "cannot read $splash"

# Wine's screen scale, for the programs started after this.
log_pixels() {
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
    >"$work/reg.log" 2>&1 || fail "cannot set LogPixels: $(cat "$work/reg.log")"
}
# A screen of its own for each case: Wine's processes end with it.
stop_x() {
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=''
}
# Whatever happens, the prefix is left at 100 %.
trap 'status=$?
  "$wine" reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
  "$wineserver" -k 2>/dev/null
  (exit $status)
  cleanup' EXIT

# The picture in the window, at SCALE times, pixel for pixel.
shows_at() {
  shoot "at$1" || return 1
  [ "$shot_w"x"$shot_h" = $((320 * $1))x$((240 * $1)) ] || return 1
  convert "$work/native.png" -sample "$((100 * $1))%" "$work/expected.png" &&
    [ "$(compare -metric AE "$work/at$1.png" "$work/expected.png" null: 2>&1)" = 0 ]
}

# No pictures: with standard error in a file, no box, the words there.
xvfb_screen=1280x1024x24
start_xvfb
start_game "$work/elsewhere" env WINEDEBUG=trace+msgbox "$wine" "$work/bare/zarngolf.exe"
wait_game_end 90
[ "$game_status" = 1 ] || fail "with no pictures and stderr in a file, status $game_status, not 1"
grep -q 'zarngolf: no images folder beside .*bare, so no pictures to show' "$err" ||
  fail "the words are not in the file: $(cat "$err")"
! grep -q MSGBOX_OnInit "$err" || fail "a message box was shown with stderr in a file"
words=$(grep -v '^[0-9a-f]*:' "$err" | tr -d '\r')
say "no pictures, stderr in a file: no box, the words there, status 1"

# The same from Explorer: the words in a box, then the same status.
start_game "$work/elsewhere" env WINEDEBUG=trace+msgbox "$wine" start /wait /unix "$work/bare/zarngolf.exe"
box_there() { [ -n "$(xdotool search --name '^Zarn Golf$' 2>/dev/null)" ]; }
wait_for 90 "the message box" box_there
find_window
# The box's text as Wine traces it: the words, \ and line ends escaped.
escaped=$(printf '%s' "$words" | sed 's/\\/\\\\/g' | awk 'NR > 1 { printf "\\n" } { printf "%s", $0 }')
wait_for 10 "the box's text in Wine's trace" grep -q MSGBOX_OnInit "$err"
grep -qF "MSGBOX_OnInit L\"$escaped\"" "$err" ||
  fail "the box does not say the words; expected $escaped, Wine traced: $(grep MSGBOX_OnInit "$err")"
shoot box || fail "cannot take a picture of the box"
[ "$shot_w" -lt 640 ] || fail "the window named Zarn Golf is ${shot_w}x$shot_h, not a message box"
press Return
wait_game_end 30
[ "$game_status" = 1 ] || fail "after the box the status is $game_status, not 1"
say "no pictures, started as Explorer starts it: a box with the same words, status 1"

# A bad option the same way: status 2 after the box.
start_game "$work/elsewhere" env WINEDEBUG=trace+msgbox "$wine" start /wait /unix "$work/game/zarngolf.exe" --scale 0
wait_for 90 "the message box" box_there
find_window
wait_for 10 "the box's text in Wine's trace" grep -q MSGBOX_OnInit "$err"
grep -qF "MSGBOX_OnInit L\"zarngolf: --scale takes a whole number from 1 to 100, not '0'\\nTry 'zarngolf --help'" "$err" ||
  fail "the box does not say what was wrong: $(grep MSGBOX_OnInit "$err")"
press Return
wait_game_end 30
[ "$game_status" = 2 ] || fail "after the box the status is $game_status, not 2"
say "--scale 0, started as Explorer starts it: a box, status 2"
stop_x

# screen, dots an inch, the whole multiple it opens at: 3 x 1.5 = 4.5 is 4
# where it fits; on 1366 x 768 4x is too tall and 3x is the largest, as is
# 2x on 800 x 600 with Wine's title bar.
for case in "800x600 96 2" "1600x1200 144 4" "1366x768 144 3"; do
  read -r screen dpi scale <<<"$case"
  xvfb_screen=${screen}x24
  start_xvfb
  log_pixels "$dpi"
  # A new scale takes with Wine started afresh.
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  start_game "$work/elsewhere" "$wine" "$work/game/zarngolf.exe"
  wait_line 90 "the game to start" '^joystick init$'
  find_window
  wait_quiet 60 shows_at "$scale" ||
    fail "on $screen at $dpi dpi the window is ${shot_w-?}x${shot_h-?}, not ${scale}x" \
      "$((320 * scale))x$((240 * scale)) showing the title screen; picture kept in $work/at$scale.png"
  "$work/wm_close" "$win" || fail "cannot ask window $win to close"
  wait_game_end 30
  [ "$game_status" = 0 ] || fail "the game ended with status $game_status"
  say "$screen at $dpi dpi: ${scale}x, the title screen pixel for pixel"
  stop_x
done

