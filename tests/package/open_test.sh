#!/usr/bin/env bash
# Replay files on the desktop, as a file manager sees them: installed into a
# scratch prefix, with the desktop's databases built from it as the package's
# triggers build them, a *.zarnreplay file is of the game's type, the game's
# desktop entry is what opens that type, and opening one (a double-click)
# starts the launcher with the file. Then the launcher's handling of file
# names on its command line, case by case: the game runs in the player's own
# directory, so a name relative to where the launcher was started must reach
# it made absolute, and nothing else may change.
#
# What the game is given is read by a stand-in put in its place, which
# writes its directory and its arguments and ends; playing the replay is the
# game's own business, checked with the game.
#
#   open_test.sh CMAKE BUILD-DIR
set -u
cmake=$1 build=$2
here=$(dirname -- "$0")
# shellcheck source-path=SCRIPTDIR source=../window/common.sh
. "$here/../window/common.sh"

type=application/x-zarngolf-replay
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"
[ -s "$prefix/share/mime/packages/zarngolf.xml" ] ||
  fail "no share/mime/packages/zarngolf.xml installed"

# The desktop's view of that installation alone: its own data directories
# (the system's below them for the base types), a home with nothing in it.
home=$work/home
mkdir -p "$home"
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config
export XDG_DATA_DIRS=$prefix/share:/usr/share XDG_CONFIG_DIRS=$work/no-config
export XDG_CURRENT_DESKTOP=GNOME
unset XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
update-mime-database "$prefix/share/mime" >"$work/mime.log" 2>&1 ||
  fail "update-mime-database: $(cat "$work/mime.log")"
update-desktop-database "$prefix/share/applications" >"$work/desktop.log" 2>&1 ||
  fail "update-desktop-database: $(cat "$work/desktop.log")"

# A replay as a player keeps one: its first line (the format's), some bytes,
# a name with a space. Then each case: a file's name, whether it starts as a
# replay does, and whether it is of the type: by its ending, or by its first
# line when the name does not tell.
files=$work/my\ replays
mkdir -p "$files"
sample=$files/round\ one.zarnreplay
while IFS='|' read -r name start want; do
  case $start in
  replay) printf 'zarngolf replay\n\001\002\003' ;;
  other) printf 'zarngolf replays\001\002\003' ;;
  esac >"$files/$name"
  got=$(xdg-mime query filetype "$files/$name" 2>&1)
  if [ "$want" = yes ]; then
    [ "$got" = "$type" ] || fail "xdg-mime names the type of '$name' '$got', not $type"
  else
    [ "$got" != "$type" ] || fail "'$name' is taken for a replay"
  fi
done <<EOF
round one.zarnreplay|replay|yes
other.zarnreplay|other|yes
round one.zarnreplay.txt|replay|no
replay|replay|yes
not a replay|other|no
EOF
got=$(xdg-mime query default "$type" 2>&1)
[ "$got" = zarngolf.desktop ] || fail "xdg-mime names '$got' as the program for $type, not zarngolf.desktop"
say "$type: *.zarnreplay and a file with its first line are of it, zarngolf.desktop opens it"

# The stand-in: where it was started and what it was given, one argument a
# line in brackets; the line "end" last, once it is all written.
game=$prefix/libexec/zarngolf/zarngolf
[ -x "$game" ] || fail "no game at $game"
report=$work/given
cat >"$game" <<EOF
#!/bin/sh
{ pwd -P; for a do printf '[%s]\n' "\$a"; done; echo end; } >"$report.part" &&
  mv "$report.part" "$report"
EOF
chmod +x "$game"
given_ready() { [ -f "$report" ]; }
dir=$(cd "$HOME" && mkdir -p .local/share/zarngolf && cd .local/share/zarngolf && pwd -P)

# A double-click, as a file manager does it: the type's program started with
# the file (gio, as GNOME's own), from somewhere else. The launcher is found
# on PATH, as the desktop entry names it.
rm -f "$report"
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && PATH=$prefix/bin:$PATH timeout 30 xdg-open "$sample") \
  >"$work/open.log" 2>&1 || fail "xdg-open $sample: $(cat "$work/open.log")"
wait_for 30 "the launcher started by xdg-open to start the game" given_ready
printf '%s\n' "$dir" "[$sample]" end | diff - "$report" >"$work/open.diff" ||
  fail "a double-click on $sample gave the game (< wanted, > given): $(cat "$work/open.diff")"
say "a double-click on a replay starts the game in $dir with the file's full name"

# launch DIR ARGS...: the installed launcher started in DIR with ARGS; what
# the game was given, its directory line left out, is in $work/args.
launch() {
  local from=$1
  shift
  rm -f "$report"
  (cd "$from" && "$prefix/bin/zarngolf" "$@") >"$work/launch.log" 2>&1 ||
    fail "the launcher with '$*' in $from ended with $?: $(cat "$work/launch.log")"
  given_ready || fail "the launcher with '$*' did not start the game: $(cat "$work/launch.log")"
  [ "$(tail -n1 "$report")" = end ] || fail "the stand-in's report is cut short"
  [ "$(head -n1 "$report")" = "$dir" ] ||
    fail "with '$*' the game ran in $(head -n1 "$report"), not $dir"
  sed '1d; $d' "$report" >"$work/args"
}

# Started in a directory reached through a link: a relative name is made
# absolute through the directory's real path, as the system resolves it.
real=$work/real\ place
mkdir -p "$real/sub"
ln -s "$real" "$work/link"
url=https://zarngolf.example.org/play/
# Each case: the arguments given, "|", the arguments the game must get; @
# stands for the directory's real path. One word each, no spaces within.
while read -r -a words; do
  [ ${#words[@]} = 0 ] && continue
  bar=0
  while [ "${words[$bar]}" != '|' ]; do bar=$((bar + 1)); done
  args=("${words[@]:0:bar}")
  want=("${words[@]:bar+1}")
  launch "$work/link" "${args[@]}"
  printf '[%s]\n' "${want[@]//@/$real}" | sed '/^\[\]$/d' | diff - "$work/args" >"$work/args.diff" ||
    fail "the launcher given '${args[*]}' passed on (< wanted, > given): $(cat "$work/args.diff")"
done <<EOF
x.zarnreplay | @/x.zarnreplay
sub/x.zarnreplay | @/sub/x.zarnreplay
../x.zarnreplay | @/../x.zarnreplay
/abs/x.zarnreplay | /abs/x.zarnreplay
--replay x.zarnreplay | --replay @/x.zarnreplay
--replay=sub/x.zarnreplay | --replay=@/sub/x.zarnreplay
--record new.zarnreplay --course 7 | --record @/new.zarnreplay --course 7
--course 7 --record=new.zarnreplay | --course 7 --record=@/new.zarnreplay
--verify x.zarnreplay | --verify @/x.zarnreplay
--link x.zarnreplay $url | --link @/x.zarnreplay $url
--link=x.zarnreplay $url | --link=@/x.zarnreplay $url
--replay -odd.zarnreplay | --replay @/-odd.zarnreplay
--replay /abs/x.zarnreplay --fullscreen | --replay /abs/x.zarnreplay --fullscreen
--course 2026-12-17 | --course 2026-12-17
--scale 2 | --scale 2
--help | --help
|
EOF
# Names with spaces, quotes and a trailing newline come through whole.
odd=$'a "b" c\n'
launch "$real" --replay "$odd"
printf '[%s]\n' --replay "$real/$odd" | diff - "$work/args" >"$work/args.diff" ||
  fail "a name with spaces and a newline came through as (< wanted, > given): $(cat "$work/args.diff")"
say "the launcher makes a replay's relative name absolute, and changes nothing else"
