#!/usr/bin/env bash
# The Windows game under Wine on a private X server, as a player has it: the
# unpacked folder (zarngolf.exe, SDL2.dll, images/), started from another
# folder with its output redirected. Its log says "init done", its window is
# 960 x 720 and shows the native game's title screen pixel for pixel; F11
# gives full screen with the picture at the largest whole multiple that
# fits, centred, pixel for pixel the native frame, and F11 again the window;
# B gives the first hole, closing the window ends it with status 0, and the
# handicap file it names on standard error holds the handicap the round
# began with. However the test ends, the game does not outlive it.
#
#   game_test.sh GAME-FOLDER NATIVE-SPLASH.png
# with WINEPREFIX ready (wineboot done) and wine64 at $ZARN_WINE.
set -u
folder=$1 splash=$2
here=$(dirname -- "$0")
# A screen that no multiple of 320x240 fills: 4 times (1280x960) is the
# largest that fits, with 60 and 45 pixels left on each side; a picture
# stretched to fit, or a multiple too few or too many, shows.
xvfb_screen=1400x1050x24
# shellcheck source-path=SCRIPTDIR source=../window/common.sh
. "$here/../window/common.sh"
wine=${ZARN_WINE:-/usr/lib/wine/wine64}

# The window manager's close button, as the Linux window tests press it.
g++ -O1 -o "$work/wm_close" "$here/../window/wm_close.cpp" -lX11 2>"$work/wm_close.log" ||
  fail "cannot build wm_close: $(cat "$work/wm_close.log")"

mkdir -p "$work/elsewhere"
cp -R -- "$folder" "$work/game" || fail "cannot copy $folder"
[ -f "$work/game/zarngolf.exe" ] || fail "no zarngolf.exe in $folder"

start_xvfb
say "X server on $DISPLAY"
start_game "$work/elsewhere" "$wine" "$work/game/zarngolf.exe"
wait_line 90 "the game to start" '^init done$'
find_window

# The title screen once it has been presented: the window's picture equals
# the native game's, every pixel of it.
same_as_native() {
  shoot splash || return 1
  [ "$shot_w"x"$shot_h" = 960x720 ] || return 1
  differ=$(compare -metric AE "$work/splash.png" "$splash" null: 2>&1) || true
  [ "$differ" = 0 ]
}
if ! wait_quiet 60 same_as_native; then
  [ -n "${shot-}" ] || fail "cannot take a picture of window $win: $(cat "$work/import.log")"
  fail "the window (${shot_w}x$shot_h) differs from the native title screen" \
    "in ${differ:-?} pixels; picture kept in $work/splash.png"
fi
say "title screen equal to the native game's"

# Full screen: the native frame (the 3x screenshot sampled back to 320x240)
# at 4x in the middle of a black screen, every pixel of it.
convert "$splash" -sample 320x240 -sample 1280x960 "$work/native4.png" &&
  convert -size 1400x1050 xc:black "$work/native4.png" -geometry +60+45 -composite \
    "$work/full-expected.png" || fail "cannot draw the expected full screen"
full_as_native() {
  shoot full || return 1
  [ "$shot_w"x"$shot_h" = 1400x1050 ] || return 1
  differ=$(compare -metric AE "$work/full.png" "$work/full-expected.png" null: 2>&1) || true
  [ "$differ" = 0 ]
}
press F11
if ! wait_quiet 60 full_as_native; then
  fail "full screen (${shot_w-?}x${shot_h-?}) differs from the native frame at 4x, centred," \
    "in ${differ:-?} pixels; picture kept in $work/full.png"
fi
press F11
wait_quiet 60 same_as_native || fail "back from full screen the window (${shot_w}x$shot_h)" \
  "differs from the native title screen in ${differ:-?} pixels"
[ "$(grep -c . "$out")" = 3 ] || fail "F11 was taken as a button: $(cat "$out")"
say "F11: full screen at 4x, centred, equal to the native frame; F11 again: the window"

press b
wait_line 60 "the first hole" '^X : '

"$work/wm_close" "$win" || fail "cannot ask window $win to close"
wait_game_end 60
[ "$game_status" = 0 ] || fail "the game ended with status $game_status after its window was closed;" \
  "its stderr: $(cat "$err")"
! grep -q '^bye bye$' "$out" || fail "closing the window went through the quit path"

# Where the game said it keeps the handicap, a Windows path.
kept=$(sed -n 's/^zarngolf: the handicap is kept in \(.*\)$/\1/p' "$err" | tr -d '\r')
[ -n "$kept" ] || fail "the game did not say where it keeps the handicap; its stderr: $(cat "$err")"
[ "$(grep -c 'handicap is kept' "$err")" = 1 ] || fail "the game said where the handicap is kept more than once"
file=$("$wine" winepath -u "$kept" 2>/dev/null | tr -d '\r')
[ -f "$file" ] || fail "no handicap file at $kept ($file)"
grep -q '#28#' "$file" || fail "the handicap file $kept holds '$(cat "$file")', not #28#"
say "init done, title screen, first hole, closed with status 0, handicap #28# in $kept"
