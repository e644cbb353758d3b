#!/usr/bin/env bash
# The window fits the screen it opens on, under a window manager that keeps a
# panel (jwm): on screens of today's sizes it opens at three times the
# console's display, or at the largest whole multiple whose window, frame
# included, fits the screen less the panel; --scale N opens at N times where
# that fits, else at the largest that does; a resize to a size between two
# multiples shows the smaller multiple, centred, pixel for pixel; maximised,
# the picture is the largest multiple that fits, and the window comes back
# as it was; full screen and back gives the resized window again.
#
#   fit_test.sh GAME IMAGES-DIR ZARN_WM_CLOSE NATIVE-SPLASH.png
set -u
game=$1 images=$2 wm_close=$3 splash=$4
here=$(dirname -- "$0")
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"

mkdir -p "$work/play/images"
cp -- "$images"/*.bmp "$work/play/images/" || fail "cannot copy the pictures from $images"
# The title screen at 1x, from the native window's 3x picture.
convert "$splash" -sample 320x240 "$work/native.png" || fail "cannot read $splash"

# stop_x: ends the window manager and the X server of the last screen.
stop_x() {
  kill "$wm_pid" "$xvfb_pid" 2>/dev/null
  wait "$wm_pid" "$xvfb_pid" 2>/dev/null
  wm_pid='' xvfb_pid=''
}

# geometry: the game window's size ($W x $H), where its inside is ($X, $Y),
# its frame (_NET_FRAME_EXTENTS: $FL $FR $FT $FB), and the usable area of
# the screen (_NET_WORKAREA: $AX $AY $AW $AH).
geometry() {
  local info extents area
  info=$(xwininfo -id "$win") || return 1
  W=$(sed -n 's/^ *Width: //p' <<<"$info")
  H=$(sed -n 's/^ *Height: //p' <<<"$info")
  X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  extents=$(xprop -id "$win" -notype _NET_FRAME_EXTENTS) || return 1
  read -r FL FR FT FB _ < <(sed 's/.*= *//; s/,//g' <<<"$extents")
  area=$(xprop -root -notype _NET_WORKAREA) || return 1
  read -r AX AY AW AH _ < <(sed 's/.*= *//; s/,//g' <<<"$area")
  [ -n "$W" ] && [ -n "$FB" ] && [ -n "$AH" ]
}

window_is() { geometry && [ "${W}x$H" = "$1" ]; }

# open_game ARGS...: the game started with ARGS, its window found.
open_game() {
  start_game "$work/play" "${emulator[@]}" "$game" "$@"
  wait_line 20 "the title screen" '^joystick init$'
  find_window
}

close_game() {
  "${emulator[@]}" "$wm_close" "$win" || fail "cannot ask window $win to close"
  wait_game_end 10
  [ "$game_status" = 0 ] || fail "the game ended with status $game_status"
  [ ! -s "$err" ] || fail "the game said on stderr: $(cat "$err")"
}

# shows SCALE LEFT TOP: the window shows the title screen at SCALE times,
# its top left corner at (LEFT, TOP) of the window, and black around it.
shows() {
  local s=$1 left=$2 top=$3 pw=$((320 * $1)) ph=$((240 * $1))
  shoot "shown$run" || return 1
  convert "$work/native.png" -sample "$((100 * s))%" "$work/expected.png" || return 1
  convert "$work/shown$run.png" -crop "${pw}x$ph+$left+$top" +repage "$work/middle.png" || return 1
  [ "$(compare -metric AE "$work/middle.png" "$work/expected.png" null: 2>&1)" = 0 ] || return 1
  # The black around it, where there is any.
  if [ "$left" -gt 0 ]; then
    near 0 $((shot_h / 2)) 0 0 0 && near $((left - 1)) $((shot_h / 2)) 0 0 0 &&
      near $((left + pw)) $((shot_h / 2)) 0 0 0 || return 1
  fi
  if [ "$top" -gt 0 ]; then
    near $((shot_w / 2)) $((top - 1)) 0 0 0 && near $((shot_w / 2)) $((top + ph)) 0 0 0 || return 1
  fi
}

# expect_shows WHAT SCALE: the picture at SCALE, centred in the window.
expect_shows() {
  local what=$1 s=$2
  geometry || fail "$what: cannot read the window's geometry"
  local left=$(((W - 320 * s) / 2)) top=$(((H - 240 * s) / 2))
  wait_quiet 3 shows "$s" "$left" "$top" ||
    fail "$what: the ${W}x$H window does not show the title screen at ${s}x at ($left,$top):" \
      "$(compare -metric AE "$work/middle.png" "$work/expected.png" null: 2>&1) pixels differ;" \
      "picture kept in $work/shown$run.png"
}

# expect_fits WHAT [largest]: the window, frame and all, lies in the usable
# area; with "largest", the next whole multiple would not have fitted there.
expect_fits() {
  local what=$1 s=$((W / 320))
  ((X - FL >= AX && Y - FT >= AY && X + W + FR <= AX + AW && Y + H + FB <= AY + AH)) ||
    fail "$what: the window's frame ($((X - FL)),$((Y - FT)) $((W + FL + FR))x$((H + FT + FB))) is not inside the usable area ($AX,$AY ${AW}x$AH)"
  if [ "${2-}" = largest ] && (((s + 1) * 320 + FL + FR <= AW && (s + 1) * 240 + FT + FB <= AH)); then
    fail "$what: ${s}x opened, but $((s + 1))x and its frame would fit ${AW}x$AH"
  fi
}

# The size each screen opens at: 3x unless the window with the panel and its
# title bar does not fit (jwm's panel is 25 pixels, its frame 27 above and
# 4 at the other sides: 3x needs 720 + 31 + 25 = 776 rows).
for case in "1280x720 2" "1366x768 2" "1920x1080 3" "3840x2160 3"; do
  read -r screen scale <<<"$case"
  xvfb_screen=${screen}x24
  start_xvfb
  start_wm
  open_game
  want=$((320 * scale))x$((240 * scale))
  wait_quiet 10 window_is "$want" || fail "on $screen the window is ${W-?}x${H-?}, not $want (${scale}x)"
  ((FT > 0 && FB > 0)) || fail "on $screen the window manager gave no frame: $FL $FR $FT $FB"
  ((AH < ${screen#*x})) || fail "on $screen the window manager keeps no panel: work area ${AW}x$AH"
  expect_fits "on $screen" "$([ "$scale" -lt 3 ] && echo largest)"
  expect_shows "on $screen" "$scale"
  say "on a $screen screen (usable ${AW}x$AH, frame $FT/$FL/$FB/$FR): ${scale}x"

  case $screen in
  1366x768)
    # A resize between two multiples: 2x, centred, the rest black.
    xdotool windowsize --sync "$win" 1001 701 || fail "cannot resize the window"
    wait_quiet 5 window_is 1001x701 || fail "the window manager did not resize the window: ${W}x$H"
    expect_shows "resized to 1001x701" 2
    say "resized to 1001x701: 2x at (180,110)"
    # Full screen and back gives the resized window again.
    xdotool windowfocus --sync "$win"
    press F11
    wait_for 10 "full screen" window_is 1366x768
    expect_shows "full screen" 3
    press F11
    wait_for 10 "the resized window again" window_is 1001x701
    expect_shows "back from full screen" 2
    say "full screen and back: 1001x701 again"
    # Maximised: the usable area less the frame; back, the size before.
    "${emulator[@]}" "$wm_close" --maximise "$win" || fail "cannot ask to maximise window $win"
    wait_quiet 10 window_is "$((AW - FL - FR))x$((AH - FT - FB))" ||
      fail "maximised, the window is ${W}x$H, not $((AW - FL - FR))x$((AH - FT - FB))"
    expect_shows "maximised" $(((H / 240) < (W / 320) ? H / 240 : W / 320))
    "${emulator[@]}" "$wm_close" --restore "$win" || fail "cannot ask to restore window $win"
    wait_quiet 10 window_is 1001x701 || fail "restored, the window is ${W}x$H, not 1001x701"
    expect_shows "restored" 2
    say "maximised (${W}x$H) and restored"
    # None of it was a button of the game's: the title screen is still up.
    [ "$(log_count .)" = 3 ] || fail "resizing pressed a button: $(cat "$out")"
    ;;
  esac
  close_game

  # --scale at its edges: the largest that fits here, one past it, and 1.
  if [ "$screen" = 1920x1080 ]; then
    for asked in "1 1" "4 4 largest" "5 4 largest"; do
      read -r n scale largest <<<"$asked"
      open_game --scale "$n"
      want=$((320 * scale))x$((240 * scale))
      wait_quiet 10 window_is "$want" || fail "--scale $n on $screen: the window is ${W}x$H, not $want"
      expect_fits "--scale $n" "$largest"
      expect_shows "--scale $n" "$scale"
      close_game
      say "--scale $n on $screen: ${scale}x"
    done
  fi
  stop_x
done
