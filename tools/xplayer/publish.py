"""The README's pictures, made from screenshots a run kept. Publishing is a
step of its own: it reads the kept files and writes PNGs, and has no say in
whether the run passed."""

import os
import subprocess

from .report import say

# README picture name -> the name the player kept it under.
README_SHOTS = {
    "splash": "splash",
    "instructions": "instructions",
    "hole": "hole",
    "aim": "aim",
    "meter": "meter",
    "lie": "lie",
    "penalty": "penalty",
    "holed": "holed",
    "leaderboard": "board1_9",  # the last leaderboard of round 1
    "roundend": "roundend",
    "quit": "quit",
}


def publish(saved, dest):
    """Converts the kept screenshots (name -> PPM file) into dest/NAME.png."""
    os.makedirs(dest, exist_ok=True)
    for name, kept in README_SHOTS.items():
        src = saved.get(kept)
        if not src:
            say("no %s screenshot to publish" % name)
            continue
        out = os.path.join(dest, name + ".png")
        # 256 colours, no dither: indistinguishable here, a third the size.
        subprocess.run(["convert", src, "-strip", "+dither", "-colors", "256",
                        "PNG8:" + out], check=True)
        say("published %s (%d bytes)" % (out, os.path.getsize(out)))
