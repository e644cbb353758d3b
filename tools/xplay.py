#!/usr/bin/env python3
"""Plays Zarn Golf the way a player would: in a real window on a private
Xvfb display, with key presses sent by xdotool and the screen read back from
screenshots.

It starts Xvfb, starts the game in a scratch directory holding a copy of
images/, looks at the title and the instructions, plays a whole nine-hole
round (aiming at the flag it finds on the screen, reading the yards off the
information line), starts a second round, plays one shot of it and quits
with Escape and Y. Along the way it keeps screenshots and reports anything
the screen or the log gets wrong. A second, short run checks that
SDL12COMPAT_WINDOW_SCALING=2 gives a 640x480 window and that closing the
window ends the game; a third presses Escape while aiming, which asks
nothing and ends the game once the shot's message is dismissed. Last, and
apart from the verdict, the kept screenshots become the README's pictures.

Keys go to the window with XSendEvent (xdotool key --window): Xvfb has no
window manager and nothing has the focus, and the game takes them all the
same. Each screen is checked from a screenshot before the next key.

    tools/xplay.py [--game build/zarngolf] [--images images]
                   [--shots docs/screenshots] [--keep DIR]

Needs Xvfb, xdotool, xwininfo and ImageMagick (import, convert). Exits 0 when
everything went as a player would expect, 1 otherwise. The parts live in
tools/xplayer/ (see its __init__.py).
"""

import argparse
import os
import shutil
import sys
import tempfile

from xplayer import report, scenarios
from xplayer.player import Player
from xplayer.publish import publish
from xplayer.report import say
from xplayer.screen import Sheets
from xplayer.xdriver import Game, start_xvfb


def play(args, run, shotdir):
    """The three runs. Returns (whether the round trip ended well, the
    screenshots it kept by name)."""
    sheets = Sheets(args.images)
    xvfb, display = start_xvfb()
    say("Xvfb on " + display)
    game = None
    saved = {}
    try:
        game = Game(args.game, args.images, os.path.join(run, "game"),
                    display)
        p = Player(game, sheets, shotdir)
        saved = p.saved
        ok = scenarios.round_trip(game, sheets, p)
        game.stop()
        say("--- a second run: SDL12COMPAT_WINDOW_SCALING=2, then the "
            "window's close button")
        scenarios.scaled_window_closed(args.game, args.images,
                                       os.path.join(run, "game2"), display,
                                       sheets)
        say("--- a third run: Escape while aiming, then one shot")
        g3 = Game(args.game, args.images, os.path.join(run, "game3"),
                  display)
        try:
            scenarios.escape_while_aiming(g3, sheets)
        finally:
            g3.stop()
    finally:
        if game:
            game.stop()
        xvfb.terminate()
        xvfb.wait()
    return ok, saved


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", default=os.path.join(here, "build", "zarngolf"))
    ap.add_argument("--images", default=os.path.join(here, "images"))
    ap.add_argument("--shots", default=os.path.join(here, "docs",
                                                    "screenshots"),
                    help="where the README pictures go ('' for nowhere)")
    ap.add_argument("--keep", help="run directory to keep (default: a temp "
                    "directory, removed)")
    args = ap.parse_args()

    run = args.keep or tempfile.mkdtemp(prefix="xplay.")
    os.makedirs(run, exist_ok=True)
    shotdir = os.path.join(run, "shots")
    os.makedirs(shotdir, exist_ok=True)
    say("run directory " + run)
    ok, saved = play(args, run, shotdir)
    if args.shots:
        publish(saved, args.shots)
    clean = report.summary()
    if not args.keep:
        shutil.rmtree(run, ignore_errors=True)
    return 0 if ok and clean else 1


if __name__ == "__main__":
    sys.exit(main())
