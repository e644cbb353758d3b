#!/bin/sh
# Starts Zarn Golf from its own folder on a handheld's firmware: the
# libraries in lib/ before the firmware's own, full screen, the firmware's
# pad descriptions passed on, and the game's status back to the menu.
me=zarngolf
here=$(dirname -- "$0")

@ZARN_LAUNCHER_ARGS@
cd -- "$here" || exit 1
here=$(pwd -P) || exit 1

# What the firmware may lack (SDL 1.2 over its SDL 2, the C++ runtime).
libs=$here/lib
# Without libudev, SDL 2 looks for it again at every event poll, which costs
# a game waiting on its screen several times its rest: the copy in lib/udev
# stands in where the firmware has none of its own.
udev=
dirs=${LD_LIBRARY_PATH-}:/lib/@TRIPLET@:/usr/lib/@TRIPLET@:/lib:/usr/lib:/lib64:/usr/lib64
saved_ifs=$IFS
IFS=:
for d in $dirs; do
  case $d in /*) [ ! -e "$d/libudev.so.1" ] || udev=$d ;; esac
done
IFS=$saved_ifs
[ -n "$udev" ] || libs=$libs:$here/lib/udev
LD_LIBRARY_PATH=$libs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
export LD_LIBRARY_PATH

# Pads: SDL 2 reads SDL_GAMECONTROLLERCONFIG and SDL_GAMECONTROLLERCONFIG_FILE
# itself; a gamecontrollerdb.txt put beside this script stands for the
# latter when the firmware names no file of its own.
if [ -z "${SDL_GAMECONTROLLERCONFIG_FILE-}" ] && [ -f "$here/gamecontrollerdb.txt" ]; then
  SDL_GAMECONTROLLERCONFIG_FILE=$here/gamecontrollerdb.txt
  export SDL_GAMECONTROLLERCONFIG_FILE
fi

# The game keeps its handicap in images/Zarn.cfg under the folder it runs
# in: this one. exec hands its status straight to the menu.
exec "$here/zarngolf" --fullscreen "$@"
