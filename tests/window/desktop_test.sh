#!/usr/bin/env bash
# The game's manners on a desktop, in a real window under a window manager:
# a normal start says nothing on stderr, the window carries the game's icon,
# shows the game again at once after it is minimised and restored or
# unmapped and mapped, and Alt+Enter and F11 switch to full screen (whole
# multiples, centred) and back without pressing any button of the game;
# started with --fullscreen it is full screen at once, and F11 brings the
# window.
#
#   desktop_test.sh GAME IMAGES-DIR ZARN_WM_CLOSE
set -u
game=$1 images=$2 wm_close=$3
here=$(dirname -- "$0")
# A screen that 320x240 does not fit at a whole multiple: 3 times, centred,
# leaves a border of 20 and 40; any other fit would stretch the pixels.
xvfb_screen=1000x800x24
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"

mkdir -p "$work/play/images"
cp -- "$images"/*.bmp "$work/play/images/" || fail "cannot copy the pictures from $images"

start_xvfb
start_wm
say "X server on $DISPLAY with a window manager"
# A machine whose sound set-up cannot even be read: a probe for sound would
# complain on stderr about it.
unset SDL_AUDIODRIVER XDG_RUNTIME_DIR
export ALSA_CONFIG_PATH=$work/no-such-alsa.conf
start_game "$work/play" "${emulator[@]}" "$game"
wait_line 20 "the title screen" '^joystick init$'
find_window

# The icon: 48x48, drawn as dist/zarngolf.svg draws it.
icon=$(xprop -id "$win" -notype 32c _NET_WM_ICON) || fail "cannot read the window's properties"
read -r -a cells < <(printf '%s\n' "${icon#*=}" | tr -d ',')
[ "${#cells[@]}" -ge 2 ] || fail "the window has no icon (_NET_WM_ICON): $icon"
[ "${cells[0]}x${cells[1]}" = 48x48 ] || fail "the icon is ${cells[0]}x${cells[1]}, not 48x48"
[ "${#cells[@]}" -eq $((2 + 48 * 48)) ] || fail "the icon holds ${#cells[@]} numbers"
icon_px() { printf '%08x' "${cells[$((2 + $2 * 48 + $1))]}"; }
expect_icon() {
  local got
  got=$(icon_px "$2" "$3")
  [ "$got" = "$4" ] || fail "icon pixel ($2,$3), $1: $got, expected $4"
}
expect_icon "outside the tile" 0 0 00000000
expect_icon "the tile" 8 24 ff003300
expect_icon "the frame" 4 24 ffc0c000
expect_icon "the green" 20 38 ff5cb85c
expect_icon "the cup" 27 35 ff101010
expect_icon "the flagstaff" 26 25 ffe0e0e0
expect_icon "the flag" 30 13 ffe02020
expect_icon "the ball" 13 32 ffffffff
say "icon 48x48 on the window"

# window_is WxH: the window's size now.
window_is() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "${WIDTH}x$HEIGHT" = "$1" ]
}
# same_as NAME PICTURE: a picture of the window now is PICTURE, pixel for pixel.
same_as() {
  shoot "$1" || return 1
  [ "$(compare -metric AE "$work/$1.png" "$2" null: 2>&1)" = 0 ]
}

wait_for 10 "the window at 3x" window_is 960x720
shoot title || fail "cannot take a picture of window $win"
title=$work/title.png

# Minimised and restored: the game at once, with no key pressed.
xdotool windowminimize --sync "$win" || fail "cannot minimise the window"
xdotool windowactivate --sync "$win" || fail "cannot restore the window"
wait_quiet 3 same_as restored "$title" || fail "after a restore the window shows" \
  "$(compare -metric AE "$work/restored.png" "$title" null: 2>&1) pixels other than the title screen"
# Unmapped and mapped again (a window covered and uncovered loses its
# pixels the same way).
xdotool windowunmap --sync "$win" || fail "cannot unmap the window"
xdotool windowmap --sync "$win" || fail "cannot map the window"
wait_quiet 3 same_as mapped "$title" || fail "after a map the window shows" \
  "$(compare -metric AE "$work/mapped.png" "$title" null: 2>&1) pixels other than the title screen"
say "redrawn after a restore and a map"

# Alt+Enter: full screen, the picture three times over, centred, crisp.
xdotool windowfocus --sync "$win"
press alt+Return
wait_for 10 "full screen" window_is 1000x800
shoot_full() {
  shoot full || return 1
  convert "$work/full.png" -crop 960x720+20+40 +repage "$work/full-middle.png" &&
    [ "$(compare -metric AE "$work/full-middle.png" "$title" null: 2>&1)" = 0 ]
}
wait_quiet 3 shoot_full || fail "full screen is not the title screen at 3x, centred:" \
  "$(compare -metric AE "$work/full-middle.png" "$title" null: 2>&1) pixels differ"
for xy in "5 5" "10 400" "990 400" "500 20" "500 780"; do
  read -r x y <<<"$xy"
  expect "border at ($x,$y)" "$x" "$y" 0 0 0
done
[ "$(log_count .)" = 3 ] || fail "Alt+Enter was taken as a button: $(cat "$out")"
say "Alt+Enter: full screen at 3x, centred; the title screen stays"

# F11: back to the window, as it was.
press F11
wait_for 10 "the window again" window_is 960x720
wait_quiet 3 same_as back "$title" || fail "back in the window it shows" \
  "$(compare -metric AE "$work/back.png" "$title" null: 2>&1) pixels other than the title screen"
[ "$(log_count .)" = 3 ] || fail "F11 was taken as a button: $(cat "$out")"
say "F11: back in a 960x720 window"

# The keys still play: B leaves the title screen.
press b
wait_line 20 "the first hole" '^PAR : '

"${emulator[@]}" "$wm_close" "$win" || fail "cannot ask window $win to close"
wait_game_end 10
[ "$game_status" = 0 ] || fail "the game ended with status $game_status"
[ ! -s "$err" ] || fail "a normal start said on stderr: $(cat "$err")"
say "nothing on stderr"

# Started with --fullscreen: full screen from the first frame, as Alt+Enter
# makes it, and F11 still gives the window.
start_game "$work/play" "${emulator[@]}" "$game" --fullscreen
wait_line 20 "the title screen" '^joystick init$'
find_window
wait_for 10 "full screen at the start" window_is 1000x800
wait_quiet 3 shoot_full || fail "--fullscreen: not the title screen at 3x, centred:" \
  "$(compare -metric AE "$work/full-middle.png" "$title" null: 2>&1) pixels differ"
for xy in "5 5" "990 400" "500 780"; do
  read -r x y <<<"$xy"
  expect "border at ($x,$y)" "$x" "$y" 0 0 0
done
press F11
wait_for 10 "the window after F11" window_is 960x720
[ "$(log_count .)" = 3 ] || fail "F11 was taken as a button: $(cat "$out")"
"${emulator[@]}" "$wm_close" "$win" || fail "cannot ask window $win to close"
wait_game_end 10
[ "$game_status" = 0 ] || fail "--fullscreen: the game ended with status $game_status"
[ ! -s "$err" ] || fail "--fullscreen: it said on stderr: $(cat "$err")"
say "--fullscreen: full screen at 3x, centred, from the start; F11 gives the window"
