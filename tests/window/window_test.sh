#!/usr/bin/env bash
# Plays the start of a round in a real window on a private X server, as a
# player would: B past the title screen, aim right and Y, X to stop the power
# meter, then looks at the window showing where the ball came to rest, and
# closes it the way a window manager does.
#
#   window_test.sh GAME IMAGES-DIR ZARN_WM_CLOSE
set -u
game=$1 images=$2 wm_close=$3
here=$(dirname -- "$0")
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"

frame=(192 192 0)  # message box frame
ground=(0 51 0)    # box background and the information band

mkdir -p "$work/play/images"
cp -- "$images"/*.bmp "$work/play/images/" || fail "cannot copy the pictures from $images"

start_xvfb
say "X server on $DISPLAY"
start_game "$work/play" "${emulator[@]}" "$game"
wait_line 20 "the title screen" '^joystick init$'
find_window
press b
wait_line 20 "the first hole" '^X : '

# Aim right, take the aim, and stop the meter after a short swing. A meter
# stopped below about 7 leaves the ball on the tee with no message, and an X
# that comes before the aim is taken is not seen: each is tried again.
type_lines=0
for shot in 1 2 3; do
  press Right y
  sin_lines=$(log_count 'SIN:')
  type_lines=$(log_count '^TYPE:')
  played=0
  for _ in 1 2 3; do
    sleep 0.3
    press x
    if wait_quiet 10 log_has_at_least 'SIN:' $((sin_lines + 1)); then
      played=1
      break
    fi
  done
  [ "$played" = 1 ] || fail "X never played the shot"
  # The box of where the ball lies is announced right after the shot's sums
  # (a busy machine may take seconds over it).
  if wait_quiet 5 log_has_at_least '^TYPE:' $((type_lines + 1)); then
    break
  fi
  say "shot $shot left the ball on the tee; another"
  balls=$(log_count '^X : ')
  press b
  wait_line 10 "the next shot" '^X : ' $((balls + 1))
done
log_has_at_least '^TYPE:' $((type_lines + 1)) || fail "no shot left the tee"

# The box's place and size by its kind, as the game draws them.
kind=$(grep -E '^TYPE:' "$out" | tail -n1)
kind=${kind#TYPE:}
case $kind in
1) box=(80 100 160 20) ;;   # one line: where the ball lies
2) box=(80 95 160 30) ;;    # two lines: a penalty
4) box=(5 100 310 20) ;;    # a wide line: rebound or miss-hit
*) fail "unexpected message box kind '$kind' after the first shot" ;;
esac
bx=${box[0]} by=${box[1]} bw=${box[2]} bh=${box[3]}
say "message box $kind at ${box[*]}"

# The box is on the screen at the next presentation after the log line.
box_shown() { shoot message && near $((3 * (bx + bw / 2) + 1)) $((3 * (by + 1) + 1)) "${frame[@]}"; }
if ! wait_quiet 5 box_shown; then
  [ -n "${shot-}" ] || fail "cannot take a picture of window $win: $(cat "$work/import.log")"
fi
[ "$shot_w"x"$shot_h" = 960x720 ] || fail "the window is ${shot_w}x$shot_h, not 960x720"

# The frame: a line one pixel wide, one pixel in from the box's edge.
midx=$((bx + bw / 2)) midy=$((by + bh / 2))
expect_game "box frame, top" $midx $((by + 1)) "${frame[@]}"
expect_game "box frame, bottom" $midx $((by + bh - 2)) "${frame[@]}"
expect_game "box frame, left" $((bx + 1)) $midy "${frame[@]}"
expect_game "box frame, right" $((bx + bw - 2)) $midy "${frame[@]}"
expect_game "box frame, top left" $((bx + 1)) $((by + 1)) "${frame[@]}"
expect_game "box frame, bottom right" $((bx + bw - 2)) $((by + bh - 2)) "${frame[@]}"
expect_game "box edge outside the frame, top" $midx "$by" "${ground[@]}"
expect_game "box edge outside the frame, left" "$bx" $midy "${ground[@]}"
expect_game "box edge outside the frame, right" $((bx + bw - 1)) $midy "${ground[@]}"
expect_game "box inside the frame, left" $((bx + 2)) $midy "${ground[@]}"
expect_game "box inside the frame, right" $((bx + bw - 3)) $midy "${ground[@]}"

# Three window pixels to a game pixel, with hard edges: the top frame line is
# exactly window rows 3y..3y+2, and the rows either side are background.
wx=$((3 * midx + 1)) wy=$((3 * (by + 1)))
expect "window row above the frame line" $wx $((wy - 1)) "${ground[@]}"
for row in 0 1 2; do
  expect "window row $row of the frame line" $wx $((wy + row)) "${frame[@]}"
done
expect "window row below the frame line" $wx $((wy + 3)) "${ground[@]}"

# The information band under the play field, above and below its text.
for x in 2 160 317; do
  for y in 221 238; do
    expect_game "information band" $x $y "${ground[@]}"
  done
done

# Closing the window ends the game at once, with status 0.
"${emulator[@]}" "$wm_close" "$win" || fail "cannot ask window $win to close"
wait_game_end 10
[ "$game_status" = 0 ] || fail "the game ended with status $game_status after its window was closed;" \
  "its stderr: $(cat "$err")"
! grep -q '^bye bye$' "$out" || fail "closing the window went through the quit path"
say "message box $kind seen, window closed, status 0"
