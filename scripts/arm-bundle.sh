# shellcheck shell=bash
# The handheld folder (sourced by scripts/arm.sh, which supplies fail,
# triplet and qemu): make_bundle ARCH packs the game from build-ARCH with
# what a firmware that has SDL 2 and nothing of Debian's may lack;
# check_bundle ARCH unpacks it into an empty folder and starts it through its
# launcher on a bare system made of Debian's libsdl2-2.0-0:ARCH and what that
# needs, with the build machine's own ARCH libraries out of sight.

pictures=(control fonts hole images instructs power splash)

# needed FILE: the libraries an ELF file names (DT_NEEDED), one a line.
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'; }

# glibc_needed FILE...: the newest GLIBC_x.y symbol version the files ask for.
glibc_needed() {
  local f
  for f in "$@"; do readelf -V --wide "$f"; done |
    sed -n 's/.*Name: GLIBC_\([0-9][0-9.]*\) .*/\1/p' | sort -uV | tail -n1
}

# --- The bare system ----------------------------------------------------------
# bare_system ARCH: build-ARCH/bare/root, Debian's libsdl2-2.0-0:ARCH and its
# dependency closure (apt's own choice among alternatives, no recommends),
# less libudev1, libstdc++6 and SDL 1.2, each unpacked with dpkg -x. Kept
# between runs; made again when the list of packages changes.
bare_system() {
  local arch=$1 bare=build-$1/bare list p
  list=$(apt-get -s -o Dir::State::status=/dev/null -o APT::Install-Recommends=false \
    install "libsdl2-2.0-0:$arch" | sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) [^[]*\[\([a-z0-9]*\)\]).*/\1 \2 \3/p' |
    awk -v a="$arch" '$3 == a || $3 == "all" { print $1 "=" $2 }' |
    grep -Ev '^(libudev1|libstdc\+\+6|libsdl1\.2[^=]*)[:=]' | sort)
  [[ $list == *"libsdl2-2.0-0:$arch="* ]] || fail "apt finds no libsdl2-2.0-0:$arch"
  if [ -f "$bare/packages" ] && [ "$(cat "$bare/packages")" = "$list" ]; then
    return 0
  fi
  echo "making the bare $arch system in $bare/root"
  rm -rf "$bare"
  mkdir -p "$bare/debs" "$bare/root"
  local names
  read -r -d '' -a names <<<"$list" || true
  (cd "$bare/debs" && apt-get download "${names[@]}") >"$bare/download.log" 2>&1 ||
    fail "cannot download the bare $arch system's packages: see $bare/download.log"
  for p in "$bare"/debs/*.deb; do dpkg-deb -x "$p" "$bare/root"; done
  # Links that name an absolute path would lead out of the bare system.
  local link target
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    [[ $target == /* ]] || continue
    ln -sfn "$(realpath -m -s --relative-to="$(dirname "$link")" "$bare/root$target")" "$link"
  done < <(find "$bare/root" -type l -print0)
  echo "$list" >"$bare/packages"
}

# --- The folder ---------------------------------------------------------------
make_bundle() {
  local arch=$1 build=build-$1 t version top lib glibc
  t=$(triplet "$arch")
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  [ -n "$version" ] || fail "$build/CMakeCache.txt names no project version"
  rm -rf "$build/handheld"
  top=$build/handheld/zarngolf
  lib=$top/lib
  mkdir -p "$lib" "$top/images"
  "$t-strip" -o "$top/zarngolf" "$build/zarngolf"
  # What such a firmware lacks: SDL 1.2 (Debian's sdl12-compat, which runs
  # on the firmware's SDL 2) and the C++ runtime; the rest (SDL 2, the C
  # library, libgcc_s) it has.
  cp -L "/usr/lib/$t/libSDL-1.2.so.0" "$lib/libSDL-1.2.so.0"
  cp "/usr/share/doc/libsdl1.2-compat/copyright" "$lib/libSDL-1.2.copyright"
  cp -L "/usr/lib/$t/libstdc++.so.6" "$lib/libstdc++.so.6"
  cp "/usr/share/doc/libstdc++6/copyright" "$lib/libstdc++.copyright"
  # libudev, for a firmware without one: the launcher puts it on the path
  # only then (see zarngolf.sh).
  mkdir -p "$lib/udev"
  cp -L "/usr/lib/$t/libudev.so.1" "$lib/udev/libudev.so.1"
  cp "/usr/share/doc/libudev1/copyright" "$lib/udev/libudev.copyright"
  local p
  for p in "${pictures[@]}"; do cp "images/$p.bmp" "$top/images/"; done
  cp LICENSE "$top/LICENSE"
  sed -e "s/@TRIPLET@/$t/g" -e '/^@ZARN_LAUNCHER_ARGS@$/{r dist/launcher_args.sh' -e 'd;}' \
    dist/handheld/zarngolf.sh >"$top/zarngolf.sh"
  chmod 755 "$top/zarngolf.sh" "$top/zarngolf"
  glibc=$(glibc_needed "$top/zarngolf" "$lib"/*.so.* "$lib"/udev/*.so.*)
  [ -n "$glibc" ] || fail "no GLIBC symbol versions found in the $arch game"
  {
    sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@GLIBC@/$glibc/" \
      dist/handheld/README.txt.in
    # The keys and the pad layout, as the game itself lists them.
    "$(command -v "$(qemu "$arch")")" -L / "$top/zarngolf" --help |
      sed -n '/^Keys:/,$p'
  } >"$top/README.txt"
  bundle=$build/handheld/zarngolf-$version-$arch-handheld.tar.gz
  repro_tar_gz "$build/handheld" zarngolf "$bundle"
  echo "$bundle: $(du -k "$bundle" | cut -f1) KiB; the game and lib/ need glibc $glibc or newer"
}

# --- The check ----------------------------------------------------------------
# find_lib NAME DIR...: the first DIR/NAME that exists.
find_lib() {
  local name=$1 d
  shift
  for d in "$@"; do
    if [ -e "$d/$name" ]; then
      echo "$d/$name"
      return 0
    fi
  done
  return 1
}

check_bundle() {
  local arch=$1 build=build-$1 t q dir top root
  t=$(triplet "$arch")
  q=$(command -v "$(qemu "$arch")")
  bare_system "$arch"
  root=$PWD/$build/bare/root
  local f
  for f in libudev.so.1 libstdc++.so.6 libSDL-1.2.so.0; do
    [ -z "$(find "$root" -name "$f")" ] || fail "the bare $arch system holds $f"
  done
  dir=$(mktemp -d "${TMPDIR:-/tmp}/zarn-bundle-$arch.XXXXXX")
  tar -C "$dir" -xzf "$bundle"
  [ "$(ls -A "$dir")" = zarngolf ] || fail "$bundle: not one top folder zarngolf/"
  top=$dir/zarngolf
  for f in zarngolf zarngolf.sh README.txt LICENSE lib/libSDL-1.2.so.0 \
    lib/libSDL-1.2.copyright lib/libstdc++.so.6 lib/libstdc++.copyright \
    lib/udev/libudev.so.1 lib/udev/libudev.copyright; do
    [ -e "$top/$f" ] || fail "$bundle holds no zarngolf/$f"
  done
  for f in "${pictures[@]}"; do
    [ -f "$top/images/$f.bmp" ] || fail "$bundle holds no zarngolf/images/$f.bmp"
  done
  file -b "$top/zarngolf" | grep -Eq "$(machine "$arch").*, stripped" ||
    fail "$bundle: the game is not a stripped $arch program: $(file -b "$top/zarngolf")"
  grep -q "glibc $(glibc_needed "$top/zarngolf" "$top"/lib/*.so.* "$top"/lib/udev/*.so.*)" "$top/README.txt" ||
    fail "$bundle: README.txt does not name the glibc the game needs"
  sh -n "$top/zarngolf.sh" || fail "$bundle: zarngolf.sh is not a POSIX sh script"
  ! grep -q @TRIPLET@ "$top/zarngolf.sh" || fail "$bundle: zarngolf.sh names no architecture"
  ! grep -q @ZARN_ "$top/zarngolf.sh" || fail "$bundle: zarngolf.sh lacks what it does with file names"

  # Every library the game and lib/ need, and those need, is in lib/ or in
  # the bare system; the loader is the bare system's.
  local dirs=("$top/lib" "$root/lib/$t" "$root/usr/lib/$t" "$root/lib" "$root/usr/lib")
  local todo=("$top/zarngolf" "$top"/lib/*.so.* "$top"/lib/udev/*.so.*) seen=" " name path
  while [ ${#todo[@]} -gt 0 ]; do
    f=${todo[0]}
    todo=("${todo[@]:1}")
    while IFS= read -r name; do
      [[ $seen == *" $name "* ]] && continue
      seen+="$name "
      path=$(find_lib "$name" "${dirs[@]}") ||
        fail "$bundle: $name (needed by ${f##*/}) is neither in lib/ nor in the bare system"
      todo+=("$path")
    done < <(needed "$f")
  done
  echo "$bundle: every library needed is in lib/ or the bare system:$seen"

  # The launcher, run as the firmware runs it, with the emulator put in
  # front of the game: the game moves aside and a stand-in records how it
  # was started, then starts it through qemu on the bare system.
  mv "$top/zarngolf" "$dir/game"
  cat >"$top/zarngolf" <<EOT
#!/bin/sh
{ pwd; echo "\$LD_LIBRARY_PATH"; echo "\${SDL_GAMECONTROLLERCONFIG_FILE-}"; echo "\$*"; } >"$dir/started"
echo \$\$ >"$dir/pid"
exec "$q" -L "$root" "$dir/game" "\$@"
EOT
  chmod 755 "$top/zarngolf"
  cp /dev/null "$top/gamecontrollerdb.txt"

  # hidden COMMAND...: COMMAND where the build machine's own $arch libraries
  # (which qemu would fall back on for any file the bare system lacks) and
  # its loader cache are out of sight.
  # With FIRMWARE_UDEV=1, a libudev.so.1 of the firmware's own stands in
  # their place.
  hidden() {
    # shellcheck disable=SC2016 # expanded by the inner sh
    unshare -rm sh -c '
      for d in /usr/lib/$0 /usr/local/lib/$0 /usr/$0; do
        [ ! -d "$d" ] || mount -t tmpfs none "$d" || exit 125
      done
      [ "${FIRMWARE_UDEV-}" != 1 ] || : >"/usr/lib/$0/libudev.so.1"
      exec "$@"' "$t" "$@"
  }
  hidden true || fail "cannot hide the build machine's $arch libraries (unshare -rm, mount)"

  local out status
  # A firmware that sets neither.
  unset LD_LIBRARY_PATH SDL_GAMECONTROLLERCONFIG_FILE
  out=$(cd / && hidden sh "$top/zarngolf.sh" --version) || fail "zarngolf.sh --version ended with $?"
  [[ $out == "zarngolf "* ]] || fail "zarngolf.sh --version said '$out'"
  { read -r f && [ "$f" = "$top" ]; } <"$dir/started" || fail "the launcher ran the game in $f"
  [ "$(sed -n 2p "$dir/started")" = "$top/lib:$top/lib/udev" ] ||
    fail "the launcher's library path: $(sed -n 2p "$dir/started")"
  [ "$(sed -n 3p "$dir/started")" = "$top/gamecontrollerdb.txt" ] ||
    fail "the launcher did not pass on gamecontrollerdb.txt: $(sed -n 3p "$dir/started")"
  [ "$(sed -n 4p "$dir/started")" = "--fullscreen --version" ] ||
    fail "the launcher started the game with '$(sed -n 4p "$dir/started")'"
  status=0
  (cd / && SDL_GAMECONTROLLERCONFIG_FILE=/pads.txt LD_LIBRARY_PATH=/firmware \
    hidden sh "$top/zarngolf.sh" --bogus 2>/dev/null) || status=$?
  [ "$status" = 2 ] || fail "the launcher returned $status for a game that ended with 2"
  [ "$(sed -n 2,3p "$dir/started" | tr '\n' ' ')" = "$top/lib:$top/lib/udev:/firmware /pads.txt " ] ||
    fail "the launcher lost the firmware's settings: $(sed -n 2,3p "$dir/started")"
  # A firmware with a libudev of its own keeps it; the one in lib/udev is for
  # those without.
  (cd / && FIRMWARE_UDEV=1 hidden sh "$top/zarngolf.sh" --version >/dev/null) ||
    fail "zarngolf.sh --version ended with $?"
  [ "$(sed -n 2p "$dir/started")" = "$top/lib" ] ||
    fail "with the firmware's own libudev, the launcher's library path is $(sed -n 2p "$dir/started")"
  mkdir -p "$dir/firmware"
  : >"$dir/firmware/libudev.so.1"
  (cd / && LD_LIBRARY_PATH=/elsewhere:$dir/firmware hidden sh "$top/zarngolf.sh" --version >/dev/null) ||
    fail "zarngolf.sh --version ended with $?"
  [ "$(sed -n 2p "$dir/started")" = "$top/lib:/elsewhere:$dir/firmware" ] ||
    fail "with a libudev on the firmware's library path, the launcher's is $(sed -n 2p "$dir/started")"
  # A replay named relative to where the launcher was started reaches the
  # game, which runs in its own folder, as an absolute name.
  mkdir -p "$dir/elsewhere"
  : >"$dir/elsewhere/kept.zarnreplay"
  (cd "$dir/elsewhere" && hidden sh "$top/zarngolf.sh" --verify kept.zarnreplay \
    >/dev/null 2>&1) || true
  [ "$(sed -n 4p "$dir/started")" = "--fullscreen --verify $(cd "$dir/elsewhere" && pwd -P)/kept.zarnreplay" ] ||
    fail "the launcher passed a relative replay on as '$(sed -n 4p "$dir/started")'"
  echo "$bundle: zarngolf.sh runs the game from its folder, lib/ first" \
    "(lib/udev only where the firmware has no libudev), --fullscreen, pads" \
    "passed on, its status returned"

  # The whole game through its launcher on a real screen: full screen at the
  # largest whole multiple, centred, and at rest on its title.
  local screen scale x y
  for screen in 640x480:2:0:0 1280x720:3:160:0; do
    IFS=: read -r screen scale x y <<<"$screen"
    play_bundle "$arch" "$dir" "$top" "$screen" "$scale" "$x" "$y"
  done
  rm -rf "$dir"
}

# play_bundle ARCH DIR TOP SCREEN SCALE X Y: the launcher on an Xvfb of
# SCREEN with a window manager; the title screen must fill it at SCALE times
# from (X, Y), black around, while the game waits at rest.
play_bundle() {
  local arch=$1 dir=$2 top=$3 screen=$4 scale=$5 x=$6 y=$7 w h
  w=$((320 * scale)) h=$((240 * scale))
  local run=$dir/run-$screen
  mkdir -p "$run"
  (
    set +e
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$run/display" 2>"$run/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do grep -q '^[0-9]' "$run/display" && break; sleep 0.1; done
    DISPLAY=:$(head -n1 "$run/display")
    export DISPLAY
    jwm >"$run/wm.log" 2>&1 &
    wm=$!
    for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
    unset SDL_VIDEODRIVER SDL_AUDIODRIVER
    rm -f "$dir/pid"
    hidden sh "$top/zarngolf.sh" >"$run/out" 2>"$run/err" &
    game=$!
    ok=1
    for _ in $(seq 600); do grep -q '^joystick init$' "$run/out" && break; sleep 0.1; done
    grep -q '^joystick init$' "$run/out" || ok=0
    if [ "$ok" = 1 ]; then
      # The screen once it shows the title full screen (switching takes the
      # window manager a moment, longer on a busy machine), then the cost of
      # waiting at rest.
      for _ in $(seq 60); do
        sleep 0.5
        import -silent -window root "$run/screen.png" 2>"$run/import.log" &&
          screen_right "$run" "$w" "$h" "$x" "$y" && break
      done
      # The stand-in's process became qemu running the game.
      rest_ticks "$(cat "$dir/pid")" 8 >"$run/ticks"
      # Which files the game's libraries were mapped from.
      grep -o '/[^ ]*\.so[.0-9]*$' "/proc/$(cat "$dir/pid")/maps" | sort -u >"$run/mapped"
    fi
    kill "$(cat "$dir/pid")" 2>/dev/null
    wait "$game"
    kill "$wm" "$xvfb"
    wait
    exit $((1 - ok))
  ) || fail "the $arch bundle did not reach its title on a $screen screen; see $run"
  [ "$(head -n1 "$run/out")" = "init done" ] || fail "the $arch bundle's log does not start with 'init done' (see $run)"
  local outside
  outside=$(grep -v -e "^$top/" -e "^$root/" "$run/mapped") &&
    fail "on $screen the game mapped libraries from outside the folder and the bare system: $outside"
  grep -q "^$top/lib/udev/libudev.so.1$" "$run/mapped" ||
    fail "on $screen the game runs without the folder's libudev (see $run/mapped)"
  screen_right "$run" "$w" "$h" "$x" "$y" ||
    fail "on $screen the picture is not the title at $scale times 320x240 from ($x,$y), black beside: $(cat "$run/why") (see $run)"
  echo "$bundle on a $screen screen: the title at ${scale}x from ($x,$y); at rest $(cat "$run/ticks") ticks in 8 s"
}

# screen_right RUN W H X Y: RUN/screen.png shows the title screen, each of its
# pixels a uniform block (a whole multiple), in the W x H area at (X, Y),
# black to its left; if not, why in RUN/why.
screen_right() {
  local run=$1 w=$2 h=$3 x=$4 y=$5 n
  convert "$run/screen.png" -crop "${w}x$h+$x+$y" +repage -sample 320x240 "$run/title.png" &&
    convert "$run/title.png" -sample "${w}x$h" "$run/resampled.png" || return 1
  n=$(compare -metric AE "$run/screen.png[${w}x$h+$x+$y]" "$run/resampled.png" null: 2>&1) || true
  [ "$n" = 0 ] || { echo "$n pixels off whole blocks" >"$run/why" && return 1; }
  n=$(compare -metric AE -fuzz 3% "$run/title.png" images/splash.bmp null: 2>&1) || true
  [ "$n" = 0 ] || { echo "$n pixels unlike the title screen" >"$run/why" && return 1; }
  if [ "$x" -gt 0 ]; then
    n=$(convert "$run/screen.png" -crop "${x}x$h+0+0" +repage -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)
    [ "$n" = 0 ] || { echo "the border is not black" >"$run/why" && return 1; }
  fi
}

# rest_ticks PID SECONDS: the CPU time (user + system, in clock ticks) the
# process and its waited-for children spent over SECONDS.
rest_ticks() {
  local a b
  a=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  sleep "$2"
  b=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  echo $((b - a))
}
