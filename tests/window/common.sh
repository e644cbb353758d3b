# shellcheck shell=bash
# Shared by the window tests (sourced by bash): a scratch directory, a private
# X server, the game started with its log captured, waits that give up after
# a deadline, keys, pictures of the window, and clean-up on every way out.

name=${0##*/}
name=${name%.sh}
work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-$name.XXXXXX") || exit 1
# No process started here outlives this, even if the test is killed hard
# (on a busy machine the fit test took 228 s).
cap=600
xvfb_pid=
run=0

# A real window at the game's own scale and scaling method; no sound device.
unset SDL_VIDEODRIVER SDL12COMPAT_WINDOW_SCALING SDL12COMPAT_SCALE_METHOD
export SDL_AUDIODRIVER=dummy
# In a sanitizer build, leaks are the harness tests' business: on a real
# display the system's libraries (D-Bus, those SDL 2 loads and unloads) keep
# memory at exit that is none of the game's and that cannot be told apart.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# The game and the helper programs built for another architecture run through
# its emulator, named word by word in ZARN_EMULATOR (set by the build for the
# tests of a cross build): "${emulator[@]}" goes in front of each of them.
read -r -a emulator <<<"${ZARN_EMULATOR-}"

say() { printf '%s: %s\n' "$name" "$*"; }

fail() {
  printf '%s: FAILED: %s\n' "$name" "$*" >&2
  exit 1
}

# Ends the game of the latest run if it is still going: timeout passes the
# signal on; a game that does not end on it (Wine's) is killed itself, not
# only the timeout in front of it, so that none outlives the test.
stop_game() {
  local pid game
  [ -s "$work/run$run.pid" ] || return 0
  pid=$(cat "$work/run$run.pid")
  game=$(pgrep -P "$pid" 2>/dev/null)
  if [ ! -e "$work/run$run.status" ] && kill "$pid" 2>/dev/null; then
    wait_quiet 5 game_ended || kill -KILL "$pid" $game 2>/dev/null
  fi
  wait "$game_sub" 2>/dev/null
}

cleanup() {
  local status=$?
  trap - EXIT
  game_live=0
  stop_game
  if [ -n "${wm_pid-}" ]; then
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  if [ "$status" -eq 0 ]; then
    rm -rf "$work"
  else
    printf '%s: logs and pictures kept in %s\n' "$name" "$work" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# wait_quiet SECONDS COMMAND...: runs COMMAND every tenth of a second until it
# succeeds (status 0) or SECONDS have gone by (status 1). While a game is
# meant to be running, its end fails the test at once with what it said.
game_live=0
wait_quiet() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    if [ "$game_live" = 1 ] && [ -e "$work/run$run.status" ]; then
      game_live=0
      fail "the game ended early with status $(cat "$work/run$run.status");" \
        "its stderr: $(cat "$work/run$run.err")"
    fi
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# wait_for SECONDS WHAT COMMAND...: the same, failing the test on time-out.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  wait_quiet "$seconds" "$@" || fail "waited ${seconds}s for $what in vain"
}

xvfb_ready() {
  kill -0 "$xvfb_pid" 2>/dev/null ||
    fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  grep -q '^[0-9]' "$work/display"
}

# A private X server on the first free display number; sets DISPLAY. Its
# screen is $xvfb_screen if set.
start_xvfb() {
  : >"$work/display"
  timeout -k 5 "$cap" Xvfb -displayfd 3 -screen 0 "${xvfb_screen:-1280x1024x24}" -nolisten tcp \
    -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for 30 "Xvfb to start" xvfb_ready
  DISPLAY=:$(head -n1 "$work/display")
  export DISPLAY
  unset XAUTHORITY
}

# A window manager (jwm) on the X server: minimising, restoring and full
# screen are its business.
start_wm() {
  timeout -k 5 "$cap" jwm >"$work/wm.log" 2>&1 &
  wm_pid=$!
  wait_for 20 "the window manager" wm_ready
}
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# start_game DIR COMMAND...: runs COMMAND in DIR, standard output into $out,
# standard error into $err; its exit status lands in $work/runN.status.
start_game() {
  local dir=$1
  shift
  run=$((run + 1))
  out=$work/run$run.out
  err=$work/run$run.err
  (
    cd "$dir" || exit 1
    timeout -k 5 "$cap" "$@" >"$out" 2>"$err" &
    echo $! >"$work/run$run.pid"
    wait $!
    echo $? >"$work/run$run.status.tmp"
    mv "$work/run$run.status.tmp" "$work/run$run.status"
  ) &
  game_sub=$!
  wait_for 10 "the game to be started" test -s "$work/run$run.pid"
  game_live=1
}

game_ended() { [ -e "$work/run$run.status" ]; }

# wait_game_end SECONDS: waits for the game to end; sets $game_status.
wait_game_end() {
  game_live=0
  wait_for "$1" "the game to end" game_ended
  game_status=$(cat "$work/run$run.status")
}

# Lines of the game's log matching an extended regular expression.
log_count() { grep -c -E -- "$1" "$out"; }
log_has_at_least() { [ "$(log_count "$1")" -ge "$2" ]; }

# wait_line SECONDS WHAT REGEX [N]: waits for the Nth log line matching REGEX.
wait_line() {
  wait_for "$1" "$2 (log line /$3/)" log_has_at_least "$3" "${4:-1}"
}

window_there() {
  win=$(xdotool search --name '^Zarn Golf$' 2>/dev/null | head -n1)
  [ -n "$win" ]
}

# Finds the game's window by its title and gives it the keyboard; sets $win.
# A busy machine (Wine on one above all) may take its time over mapping it.
find_window() {
  wait_for 90 "the game's window" window_there
  xdotool windowfocus --sync "$win" ||
    fail "cannot give the keyboard to window $win"
}

# press KEY...: key presses, as typed, into the window with the focus.
press() { xdotool key --delay 40 "$@" || fail "xdotool cannot press $*"; }

# shoot NAME: a picture of the window into $work/NAME.png, its raw RGB bytes
# into $work/NAME.rgb; sets $shot, $shot_w and $shot_h.
shoot() {
  import -silent -window "$win" "$work/$1.png" 2>>"$work/import.log" || return 1
  read -r shot_w shot_h < <(identify -format '%w %h\n' "$work/$1.png") || return 1
  convert "$work/$1.png" -depth 8 "rgb:$work/$1.rgb" || return 1
  shot=$work/$1.rgb
}

# pixel X Y: "R G B" of window pixel (X, Y) of the last picture.
pixel() {
  od -An -tu1 -v -j $((($2 * shot_w + $1) * 3)) -N3 "$shot" | xargs
}

# near X Y R G B: window pixel (X, Y) is within 8 of (R, G B) in every
# channel. The game draws in 16 bits, so its colours come back rounded.
near() {
  local r g b
  read -r r g b < <(pixel "$1" "$2")
  [ -n "$b" ] && (((r - $3) ** 2 <= 64 && (g - $4) ** 2 <= 64 && (b - $5) ** 2 <= 64))
}

# expect WHAT X Y R G B: as near, failing the test with the colour found.
expect() {
  local what=$1
  shift
  if ! near "$@"; then
    local found
    found=$(pixel "$1" "$2")
    fail "$what: window pixel ($1,$2) is (${found// /,}), expected about ($3,$4,$5)"
  fi
}

# expect_game WHAT X Y R G B: the same for game pixel (X, Y), read at the
# middle of the 3x3 block of window pixels that shows it.
expect_game() {
  local what=$1 x=$2 y=$3
  shift 3
  expect "$what (game pixel $x,$y)" $((3 * x + 1)) $((3 * y + 1)) "$@"
}

# make_deb CPACK BUILD-DIR: the Debian package of BUILD-DIR, made in
# $work/pkg; sets $deb.
make_deb() {
  # Under the release's umask (scripts/reproducible.sh): CPack gives the
  # package's folders the modes they are made with, and a tree under umask
  # 077 would make them root's alone.
  (umask 022 && "$1" --config "$2/CPackConfig.cmake" -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
  local debs=("$work"/pkg/zarngolf_*.deb)
  [ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no zarngolf_*.deb: $(ls "$work/pkg")"
  deb=${debs[0]}
}
