#!/usr/bin/env python3
"""Plays Zarn Golf the way a player would: in a real window on a private
Xvfb display, with key presses sent by xdotool and the screen read back from
screenshots.

It starts Xvfb, starts the game in a scratch directory holding a copy of
images/, looks at the title and the instructions, plays a whole nine-hole
round (aiming at the flag it finds on the screen, reading the yards off the
information line), starts a second round, plays one shot of it and quits
with Escape and Y. Along the way it saves the pictures the README shows and
reports anything the screen or the log gets wrong. A second, short run checks
that SDL12COMPAT_WINDOW_SCALING=2 gives a 640x480 window and that closing the
window ends the game; a third presses Escape while aiming, which asks nothing
and ends the game once the shot's message is dismissed.

Keys go to the window with XSendEvent (xdotool key --window): Xvfb has no
window manager and nothing has the focus, and the game takes them all the
same. Each screen is checked from a screenshot before the next key.

    tools/xplay.py [--game build/zarngolf] [--images images]
                   [--shots docs/screenshots] [--keep DIR]

Needs Xvfb, xdotool, xwininfo and ImageMagick (import, convert). Exits 0 when
everything went as a player would expect, 1 otherwise.
"""

import argparse
import ctypes
import ctypes.util
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

# Tile kinds, in the column order of images/images.bmp.
ROUGH, TREES, FAIRWAY, WATER, BUNKER, GREEN, CUP, TEE = range(8)
TILE_NAMES = ["rough", "trees", "fairway", "water", "bunker", "green", "cup",
              "tee"]
UNKNOWN = -1
COLS, ROWS = 32, 22
FLAG = (230, 40, 40)
FIELD_GROUND = (0, 51, 0)  # the message boxes' and the font's ground

# Sines of 0, 5, ... 90 degrees as the game's table has them.
LOOKUP = [0.0000, 0.0872, 0.1737, 0.2589, 0.3421, 0.4227, 0.5001, 0.5736,
          0.6429, 0.7072, 0.7661, 0.8192, 0.8661, 0.9064, 0.9397, 0.9660,
          0.9848, 0.9962, 1.0000, 0.0000]

problems = []  # things that are wrong: the run fails
oddities = []  # things a player might find odd, reported only


def note_problem(text):
    problems.append(text)
    say("PROBLEM: " + text)


def note_odd(text):
    if text not in oddities:
        oddities.append(text)
        say("ODD: " + text)


T0 = time.monotonic()


def say(text):
    print("[%7.2f] %s" % (time.monotonic() - T0, text), flush=True)


# --------------------------------------------------------------------------
# Pictures

class Picture:
    """An RGB picture read from ImageMagick's binary PPM."""

    def __init__(self, data):
        if not data.startswith(b"P6"):
            raise ValueError("not a binary PPM")
        fields, pos = [], 2
        while len(fields) < 3:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(int(data[pos:end]))
            pos = end
        self.w, self.h, maxval = fields
        if maxval != 255:
            raise ValueError("PPM is not 8 bits deep")
        self.pix = data[pos + 1:pos + 1 + 3 * self.w * self.h]
        self.raw = data

    def at(self, x, y):
        i = 3 * (y * self.w + x)
        p = self.pix
        return (p[i], p[i + 1], p[i + 2])


def load_picture(path):
    out = subprocess.run(["convert", path, "-depth", "8", "ppm:-"],
                         check=True, capture_output=True).stdout
    return Picture(out)


def close(a, b, tol):
    return (abs(a[0] - b[0]) <= tol and abs(a[1] - b[1]) <= tol
            and abs(a[2] - b[2]) <= tol)


def dist2(a, b):
    return (a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2 + (a[2] - b[2]) ** 2


class Screen:
    """One screenshot of the window, read in game pixels (320x240)."""

    def __init__(self, pic):
        self.pic = pic
        self.scale = pic.w // 320
        self.off = self.scale // 2  # the middle of each scaled pixel

    def g(self, gx, gy):
        s = self.scale
        return self.pic.at(s * gx + self.off, s * gy + self.off)


# --------------------------------------------------------------------------
# Reading the screen: tiles, glyphs, the flag, the power meter

class Sheets:
    def __init__(self, images):
        tiles = load_picture(os.path.join(images, "images.bmp"))
        font = load_picture(os.path.join(images, "fonts.bmp"))
        self.power = load_picture(os.path.join(images, "power.bmp"))
        self.splash = load_picture(os.path.join(images, "splash.bmp"))
        self.instructs = load_picture(os.path.join(images, "instructs.bmp"))
        # tiles[kind] = list of 4 variants, each 10x10 (every 2nd pixel
        # kept: 25 samples), None where the sheet's colour key shows through
        self.tiles = []
        for kind in range(7):
            variants = []
            for v in range(4):
                cell = []
                for y in range(0, 10, 2):
                    for x in range(0, 10, 2):
                        p = tiles.at(10 * kind + x, 10 * v + y)
                        cell.append(None if p == (255, 0, 0) else p)
                variants.append(cell)
            self.tiles.append(variants)
        # The ball sprite: column 7, row 1.
        self.ball = []
        for y in range(0, 10, 2):
            for x in range(0, 10, 2):
                p = tiles.at(70 + x, 10 + y)
                self.ball.append(None if p == (255, 0, 0) else p)
        # Glyphs: ink masks (100 bits as a tuple) and the ink colour per row.
        self.chars = [chr(65 + i) for i in range(26)] + \
            [chr(48 + i) for i in range(10)]
        self.masks = []
        self.ink = []
        for row in range(9):
            masks, inks = [], []
            for i, ch in enumerate(self.chars):
                m = []
                for y in range(10):
                    for x in range(10):
                        p = font.at(10 * i + x, 10 * row + y)
                        ink = not close(p, FIELD_GROUND, 40)
                        m.append(ink)
                        if ink:
                            inks.append(p)
                masks.append(tuple(m))
            self.masks.append(masks)
            n = max(1, len(inks))
            self.ink.append(tuple(sum(c[k] for c in inks) // n
                                  for k in range(3)))
        self.glyph_by_mask = self.masks[0]  # the shapes do not depend on row

    # -- tiles
    def tile_at(self, scr, cx, cy):
        """Best (kind, error) for one field cell."""
        samples = [scr.g(10 * cx + x, 10 * cy + y)
                   for y in range(0, 10, 2) for x in range(0, 10, 2)]
        best = (UNKNOWN, 1e18)
        for kind in range(7):
            for cell in self.tiles[kind]:
                err = 0
                for ref, got in zip(cell, samples):
                    if ref is not None:
                        err += dist2(ref, got)
                if err < best[1]:
                    best = (kind, err)
        return best, samples

    def ball_error(self, samples):
        err, n = 0, 0
        for ref, got in zip(self.ball, samples):
            if ref is not None:
                err += dist2(ref, got)
                n += 1
        return err / max(1, n)

    def read_map(self, scr, ball):
        """The field as 32x22 tile kinds; cells under the control panel and
        the ball are UNKNOWN. Returns (map, list of badly matching cells)."""
        grid = [[UNKNOWN] * ROWS for _ in range(COLS)]
        bad = []
        for cx in range(COLS):
            for cy in range(ROWS):
                if cx < 6 and cy < 6:
                    continue  # the control panel
                if (cx, cy) == ball:
                    continue
                (kind, err), _ = self.tile_at(scr, cx, cy)
                grid[cx][cy] = kind
                if err / 25 > 300:
                    bad.append((cx, cy, kind, int(err / 25)))
        return grid, bad

    # -- text
    def read_cell(self, scr, gx, gy):
        """(char, colour row, mismatched pixels) of one 10x10 font cell;
        ' ' for an empty cell."""
        mask, inks = [], []
        for y in range(10):
            for x in range(10):
                p = scr.g(gx + x, gy + y)
                ink = not close(p, FIELD_GROUND, 40)
                mask.append(ink)
                if ink:
                    inks.append(p)
        if not inks:
            return " ", -1, 0
        n = len(inks)
        mean = tuple(sum(c[k] for c in inks) // n for k in range(3))
        row = min(range(9), key=lambda r: dist2(mean, self.ink[r]))
        best = None
        for i, m in enumerate(self.glyph_by_mask):
            miss = sum(1 for a, b in zip(m, mask) if a != b)
            if best is None or miss < best[1]:
                best = (i, miss)
        return self.chars[best[0]], row, best[1]

    def read_text(self, scr, gx, gy, count):
        text, bad = "", 0
        for i in range(count):
            ch, _, miss = self.read_cell(scr, gx + 10 * i, gy)
            if miss > 6:
                ch, bad = "?", bad + 1
            text += ch
        return text, bad

    def read_line(self, scr, gy, x0=0, x1=320):
        """A line of text whose letters start on a multiple of 5."""
        best = None
        for off in (0, 5):
            start = x0 + ((off - x0) % 10)
            count = (x1 - start) // 10
            text, bad = self.read_text(scr, start, gy, count)
            score = (bad, -len(text.strip()))
            if best is None or score < best[0]:
                best = (score, text)
        return " ".join(best[1].split())

    def read_number(self, scr, gx, gy, count):
        text, _ = self.read_text(scr, gx, gy, count)
        digits = text.strip()
        return int(digits) if digits.isdigit() else None

    # -- whole pictures
    def matches(self, scr, ref):
        """Share of the picture's pixels (every 4th) that the screen shows."""
        same = total = 0
        for y in range(0, 240, 4):
            for x in range(0, 320, 4):
                total += 1
                if close(scr.g(x, y), ref.at(x, y), 24):
                    same += 1
        return same / total

    def sharpness(self, scr):
        """Share of game pixels (every 3rd) shown as a block of one colour:
        1.0 for nearest-neighbour scaling, less where the picture is
        smoothed."""
        s = scr.scale
        same = total = 0
        for gy in range(0, 240, 3):
            for gx in range(0, 320, 3):
                block = {scr.pic.at(s * gx + i, s * gy + j)
                         for i in range(s) for j in range(s)}
                total += 1
                same += len(block) == 1
        return same / total

    def meter(self, scr):
        """The height of the power bar (0..40) at the top left."""
        n = 0
        for y in range(40):
            p = scr.g(7, y)
            if close(p, self.power.at(2, y), 24):
                n = y + 1
            else:
                break
        return n


def find_flag(scr):
    """Cells holding pixels of the flag's red, outside the control panel."""
    cells = {}
    s = scr.scale
    pic = scr.pic
    for y in range(0, 220 * s, 1):
        gy = y // s
        for x in range(0, 320 * s, s):
            gx = x // s
            if gx < 60 and gy < 60:
                continue
            if close(pic.at(x + scr.off, y), FLAG, 20):
                c = (gx // 10, gy // 10)
                cells[c] = cells.get(c, 0) + 1
    return cells


# --------------------------------------------------------------------------
# The shot, as the game works it out

def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def table_trig(is_cos, angle):
    a = angle
    if a < 0 or a > 449:
        a = ((a % 360) + 360) % 360
    quadrant = (a - a % 90) // 90
    if quadrant == 4:
        quadrant = 0
    within = a if quadrant == 0 else a - 90 * quadrant
    if quadrant == 0 and within >= 360:
        within -= 360
    down, up = within // 5, (90 - within) // 5
    cos_up = quadrant % 2 == 0
    v = LOOKUP[up if is_cos == cos_up else down]
    neg = quadrant in (1, 2) if is_cos else quadrant in (2, 3)
    return -v if neg else v


def landing(x, y, angle, power, yards, divisor=None):
    step = f32(28.0 / yards)
    s = f32(float(power))
    s = f32(s * 1.5)
    t = f32(s * step)
    s = f32(t + t)
    if divisor:
        s = f32(s / divisor)
    ny = y + int(f32(-s * f32(table_trig(True, angle))))
    nx = x + int(f32(f32(table_trig(False, angle)) * s))
    return nx, ny


class Planner:
    """Chooses the aim and the power: every aim on the 5-degree grid and
    every power, each landing judged by how far it leaves the ball from the
    cup and what it lies in; the powers either side count too, since the
    meter is stopped by the clock and may be a step out."""

    def __init__(self, grid, cup, yards):
        self.grid, self.cup, self.yards = grid, cup, yards
        self.reach = 84.0 * 40 / yards  # cells at full power from a good lie

    def kind(self, c):
        k = self.grid[c[0]][c[1]]
        if c == self.cup:
            return CUP
        return ROUGH if k == UNKNOWN else k

    def to_go(self, c, kind):
        """Rough estimate of the strokes still needed from cell c."""
        if kind == CUP:
            return 0.0
        d = math.hypot(c[0] - self.cup[0], c[1] - self.cup[1])
        first = self.reach / 3.5 if kind == ROUGH else self.reach
        h = 1.0 + max(0.0, d - first) / self.reach + 0.05 * d
        if d > 0.5:
            h += 0.6  # landing exactly on the cup takes a try or two
        if kind == TREES:
            h += 0.5
        if kind == BUNKER:
            h += 0.5
        return h

    def cost(self, start, angle, power, divisor):
        nx, ny = landing(start[0], start[1], angle, power, self.yards,
                         divisor)
        if not (0 <= nx < COLS and 0 <= ny < ROWS):
            cx, cy = min(max(nx, 0), COLS - 1), min(max(ny, 0), ROWS - 1)
            return 2.0 + self.to_go((cx, cy), self.kind((cx, cy)))
        k = self.kind((nx, ny))
        if k == WATER:
            wx = nx
            while wx > 0 and self.grid[wx][ny] == WATER:
                wx -= 1
            return 2.0 + self.to_go((wx, ny), self.kind((wx, ny)))
        return 1.0 + self.to_go((nx, ny), k)

    def choose(self, start, lie):
        divisors = [3, 4] if lie == ROUGH else [None]
        bearing = math.degrees(math.atan2(self.cup[0] - start[0],
                                          -(self.cup[1] - start[1]))) % 360
        best = None
        for angle in range(0, 360, 5):
            off = abs((angle - bearing + 180) % 360 - 180)
            if off > 60:
                continue
            for power in range(2, 40):
                total = 0.0
                for p, w in ((power - 1, 0.25), (power, 0.5),
                             (power + 1, 0.25)):
                    for d in divisors:
                        total += w * self.cost(start, angle, p, d)
                total /= len(divisors)
                key = (round(total, 6), off, power)
                if best is None or key < best[0]:
                    best = (key, angle, power)
        _, angle, power = best
        return angle, power, best[0][0], bearing


# --------------------------------------------------------------------------
# The X display, the window, the game process

class Game:
    def __init__(self, exe, images, workdir, display, extra_env=None):
        self.dir = workdir
        shutil.copytree(images, os.path.join(workdir, "images"))
        env = dict(os.environ)
        env["DISPLAY"] = display
        env.pop("SDL_VIDEODRIVER", None)
        for k in ("SDL12COMPAT_WINDOW_SCALING", "SDL12COMPAT_SCALE_METHOD"):
            env.pop(k, None)
        env.update(extra_env or {})
        self.env = env
        self.lines = []
        self.cond = threading.Condition()
        self.log = open(os.path.join(workdir, "stdout.txt"), "w")
        self.proc = subprocess.Popen([exe], cwd=workdir, env=env,
                                     stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True,
                                     bufsize=1)
        self.stderr = []
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._read_err, daemon=True).start()
        self.pos = 0  # how far the player has read the log
        self.window = None

    def _read(self):
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            self.log.write(line + "\n")
            self.log.flush()
            with self.cond:
                self.lines.append(line)
                self.cond.notify_all()
        with self.cond:
            self.lines.append(None)  # end of output
            self.cond.notify_all()

    def _read_err(self):
        for line in self.proc.stderr:
            self.stderr.append(line.rstrip("\n"))

    def next_line(self, pattern, timeout):
        """The next line at or after self.pos matching pattern (regex);
        moves self.pos past it. None on timeout or end of output."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                while self.pos < len(self.lines):
                    line = self.lines[self.pos]
                    if line is None:
                        return None
                    self.pos += 1
                    m = rx.search(line)
                    if m:
                        return m
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def lines_since(self, start):
        with self.cond:
            return [l for l in self.lines[start:] if l is not None]

    def x(self, *args, timeout=10):
        return subprocess.run(["xdotool"] + list(args), env=self.env,
                              capture_output=True, text=True,
                              timeout=timeout)

    def find_window(self):
        r = self.x("search", "--sync", "--name", "^Zarn Golf$", timeout=15)
        ids = r.stdout.split()
        if not ids:
            raise RuntimeError("no window named Zarn Golf")
        self.window = ids[0]
        return self.window

    def geometry(self):
        out = subprocess.run(["xwininfo", "-id", self.window], env=self.env,
                             capture_output=True, text=True).stdout
        w = int(re.search(r"Width:\s+(\d+)", out).group(1))
        h = int(re.search(r"Height:\s+(\d+)", out).group(1))
        return w, h

    def keys(self, *names, delay=25):
        self.x("key", "--window", self.window, "--delay", str(delay), *names)

    def grab(self):
        out = subprocess.run(["import", "-window", self.window, "-depth", "8",
                              "ppm:-"], env=self.env, capture_output=True,
                             timeout=10).stdout
        return Screen(Picture(out))

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0",
                             "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(w)
    num = b""
    deadline = time.monotonic() + 15
    while not num.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(r, 16)
        if not chunk:
            break
        num += chunk
    os.close(r)
    if not num.strip():
        proc.kill()
        raise RuntimeError("Xvfb did not start")
    return proc, ":" + num.decode().strip()


def close_window(display, window):
    """Asks the window to close as a window manager's close button does:
    a WM_DELETE_WINDOW client message."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                               ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open " + display)
    ev = Event()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.display = dpy
    ev.xclient.window = int(window)
    ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    ev.xclient.l[1] = 0  # CurrentTime
    x11.XSendEvent(dpy, int(window), 0, 0, ctypes.byref(ev))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)


# --------------------------------------------------------------------------
# Playing

# Message boxes by TYPE: x, y, width, height in game pixels.
BOXES = {1: (80, 100, 160, 20), 2: (80, 95, 160, 30), 3: (30, 10, 260, 200),
         4: (5, 100, 310, 20), 5: (15, 20, 290, 130)}
AIM_KEYS = {0: "Up", 90: "Right", 180: "Down", 270: "Left"}
LIE_WORDS = {"FAIRWAY": FAIRWAY, "ROUGH": ROUGH, "TREES": TREES,
             "BUNKER": BUNKER, "GREEN": GREEN}


class Player:
    def __init__(self, game, sheets, shotdir):
        self.g = game
        self.s = sheets
        self.shotdir = shotdir
        self.saved = {}
        self.offset = 1.5   # measured power = 60 * sleep + offset
        self.samples = []
        self.tried_no = False
        self.go = "b"  # the key that continues: B, or Enter on odd holes

    def save(self, scr, name, force=False):
        """Keeps a screenshot in the run directory; the first of each name
        (or a forced one) becomes the README picture."""
        path = os.path.join(self.shotdir, name + ".ppm")
        if name in self.saved and not force:
            return
        with open(path, "wb") as f:
            f.write(scr.pic.raw)
        self.saved[name] = path
        say("screenshot %s" % name)

    def settle(self):
        time.sleep(0.15)

    def read_box(self, scr, kind):
        """The text of the message box of the given TYPE, line by line."""
        bx, _, bw, _ = BOXES.get(kind, (0, 0, 320, 0))
        if kind == 1:
            rows = [105]
        elif kind == 2:
            rows = [99, 111]
        elif kind == 4:
            rows = [105]
        elif kind == 3:
            rows = [18, 36] + [48 + 12 * i for i in range(9)] + [156, 170,
                                                                  194]
        else:
            rows = [30, 46, 60, 74, 88, 102, 116, 130]
        return [t for t in (self.s.read_line(scr, y, bx + 2, bx + bw - 2)
                            for y in rows) if t]

    def info(self, scr):
        return self.s.read_line(scr, 225)

    def check_ball(self, scr, ball):
        """The ball is drawn where the log says it is."""
        _, samples = self.s.tile_at(scr, ball[0], ball[1])
        err = self.s.ball_error(samples)
        if err > 300:
            note_problem("the log puts the ball at %s but no ball is drawn "
                         "there (mismatch %d)" % (ball, err))

    def check_field(self, scr, ball, what):
        _, bad = self.s.read_map(scr, ball)
        if bad:
            note_problem("%s: %d field cells do not look like any tile, e.g. "
                         "%s" % (what, len(bad), bad[:4]))

    def set_aim(self, angle):
        base = int(round(angle / 90.0)) % 4 * 90
        diff = (angle - base + 180) % 360 - 180
        keys = [AIM_KEYS[base]] + (["r"] * (diff // 5) if diff > 0
                                   else ["l"] * (-diff // 5))
        for attempt in range(3):
            self.g.keys(*keys)
            time.sleep(0.12)
            scr = self.g.grab()
            shown = self.s.read_number(scr, 18, 35, 3)
            if shown == angle:
                return scr, keys
            say("aim shows %s, wanted %d; pressing again" % (shown, angle))
        note_problem("the aim would not show %d" % angle)
        return scr, keys

    def shoot(self, power, meter_shot=False):
        """Y, then X after the time the meter takes to reach power."""
        # X must come a frame after Y at least: keys that arrive with Y are
        # read (and dropped) by the aim loop, and the meter would swing on.
        wait = max(0.025, (power - self.offset) / 60.0)
        cmd = ["xdotool", "key", "--window", self.g.window, "y", "sleep",
               "%.3f" % wait, "key", "--window", self.g.window, "x"]
        proc = subprocess.Popen(cmd, env=self.g.env)
        mid = None
        if meter_shot:
            time.sleep(max(0.05, wait * 0.55))
            mid = self.g.grab()
        proc.wait()
        return wait, mid

    def learn(self, wait, measured):
        if measured <= 0:
            return
        self.samples.append(measured - 60.0 * wait)
        recent = sorted(self.samples[-9:])
        self.offset = recent[len(recent) // 2]

    def play_hole(self, first_aim_line, round_no):
        """Plays from the first aim of a hole until the hole's leaderboard
        has been left (or the round end reached). Returns a dict."""
        g, s = self.g, self.s
        m = first_aim_line
        ball = (int(m.group(1)), int(m.group(2)))
        self.settle()
        scr = g.grab()
        self.check_ball(scr, ball)
        info = self.info(scr)
        mi = re.search(r"HOLE (\d+) YARDS (\d+) PAR (\d+) SHOTS (\d+)", info)
        if not mi:
            note_problem("information line unreadable: %r" % info)
            return None
        hole_no, yards, par = int(mi.group(1)), int(mi.group(2)), \
            int(mi.group(3))
        self.go = "Return" if hole_no % 2 else "b"
        yards_cells = s.read_number(scr, 5 + 10 * 13, 225, 3)
        if yards_cells != yards:
            note_problem("yards read two ways differ: %s / %s"
                         % (yards_cells, yards))
        grid, bad = s.read_map(scr, ball)
        if bad:
            note_problem("hole %d: %d cells match no tile: %s"
                         % (hole_no, len(bad), bad[:4]))
        flags = find_flag(scr)
        cups = [(cx, cy) for cx in range(COLS) for cy in range(ROWS)
                if grid[cx][cy] == CUP]
        if not flags:
            note_problem("hole %d: no flag colour on the screen" % hole_no)
            cup = cups[0] if cups else (29, 10)
        else:
            cup = max(flags, key=flags.get)
        if cups != [cup]:
            note_problem("hole %d: flag at %s but cup tiles at %s"
                         % (hole_no, cup, cups))
        if not (28 <= cup[0] <= 30):
            note_problem("hole %d: cup in column %d" % (hole_no, cup[0]))
        if ball[0] != 0:
            note_problem("hole %d: tee in column %d" % (hole_no, ball[0]))
        say("HOLE %d  par %d  %d yards  tee %s  cup %s  (%s)"
            % (hole_no, par, yards, ball, cup, info))
        if round_no == 1 and hole_no == 1:
            self.save(scr, "hole")
            sharp = s.sharpness(scr)
            say("the hole: %.0f%% of pixels are whole %dx%d blocks"
                % (100 * sharp, scr.scale, scr.scale))
            if sharp < 0.98:
                note_problem("the hole is smoothed, not scaled by nearest "
                             "neighbour (%.0f%% whole blocks)" % (100 * sharp))
        plan = Planner(grid, cup, yards)
        tee = ball
        lie = FAIRWAY  # the tee plays like the fairway
        shots = []
        result = {"hole": hole_no, "par": par, "yards": yards,
                  "shots": None, "shown": None, "log": shots}
        while True:
            if len(shots) >= 40:
                note_problem("hole %d: gave up after 40 shots" % hole_no)
                result["gave_up"] = True
                return result
            angle, power, _, bearing = plan.choose(ball, lie)
            scr, _ = self.set_aim(angle)
            if round_no == 1 and hole_no == 1 and not shots:
                self.save(scr, "aim")
            wait, mid = self.shoot(power, meter_shot=(
                round_no == 1 and "meter" not in self.saved and power >= 20))
            if mid is not None:
                v = s.meter(mid)
                say("meter mid-swing shows %d" % v)
                if 3 <= v <= 37:
                    self.save(mid, "meter")
            expect = {d: landing(ball[0], ball[1], angle, power, yards, d)
                      for d in ([3, 4] if lie == ROUGH else [None])}
            shot = {"from": ball, "lie": TILE_NAMES[lie], "aim": angle,
                    "bearing": round(bearing, 1), "power": power,
                    "expect": list(expect.values()), "boxes": []}
            shots.append(shot)
            outcome = self.after_shot(shot, hole_no, round_no)
            measured = shot.get("measured")
            if measured:
                self.learn(wait, measured)
                exp_m = {d: landing(ball[0], ball[1], angle, measured, yards,
                                    d) for d in expect}
                shot["expect_measured"] = list(exp_m.values())
            say("  shot %d: from %s (%s) aim %d (cup bearing %.0f) power "
                "%d -> measured %s; boxes %s; now %s"
                % (len(shots), ball, TILE_NAMES[lie], angle, bearing, power,
                   measured, shot["boxes"], outcome.get("ball")))
            if outcome.get("quit"):
                result["quit"] = True
                return result
            penalties = sum(1 for sh in shots for b in sh["boxes"]
                            if "PENALTY" in b)
            strokes = len(shots) + penalties
            if outcome.get("holed"):
                result["shots"] = strokes
                result["swings"] = len(shots)
                result["shown"] = outcome.get("shown")
                result["board"] = outcome.get("board")
                result["end"] = outcome.get("end")
                result["next"] = outcome.get("next")
                return result
            newball = outcome["ball"]
            # Where the game put the ball against where the shot should
            # have gone: the rebound, the water and out of bounds move it.
            diverted = any(("REBOUND" in b or "MISS" in b or "WATER" in b or
                           "BOUNDS" in b) for b in shot["boxes"])
            if measured and not diverted:
                opts = shot.get("expect_measured", [])
                if newball not in opts:
                    note_problem("hole %d shot %d: from %s aim %d power %d "
                                 "(measured) the ball went to %s, the formula "
                                 "says %s" % (hole_no, len(shots), ball,
                                              angle, measured, newball,
                                              opts))
            ball = newball
            lie = outcome.get("lie", grid[ball[0]][ball[1]])
            if ball == tee:
                lie = FAIRWAY
            elif lie in (UNKNOWN, TEE, CUP):
                lie = ROUGH
            mapped = grid[ball[0]][ball[1]]
            if outcome.get("lie") is not None and mapped not in (UNKNOWN,) \
                    and mapped != outcome["lie"]:
                note_problem("hole %d: the box says %s but the cell %s looks "
                             "like %s" % (hole_no, TILE_NAMES[outcome["lie"]],
                                          ball, TILE_NAMES[mapped]))
            scr_now = outcome.get("screen")
            if scr_now is not None:
                self.check_ball(scr_now, ball)
                self.check_field(scr_now, ball, "hole %d after shot %d"
                                 % (hole_no, len(shots)))
                shown = s.read_number(scr_now, 5 + 10 * 29, 225, 2)
                if shown != strokes:
                    note_problem("hole %d: the information line shows SHOTS "
                                 "%s after %d strokes" % (hole_no, shown,
                                                          strokes))

    def after_shot(self, shot, hole_no, round_no):
        """Handles the boxes that follow one shot. Returns where the ball
        ended up (from the next aim's log line) or that it was holed."""
        g, s = self.g, self.s
        out = {}
        first_box = True
        idle = 0
        redraws = 0  # a rebound or miss-hit box redraws the hole after B
        while True:
            m = g.next_line(r"^(TYPE:(\d)|X : (\d+) --- Y: (\d+)|HOLENO : "
                            r"(\d+)|CHECKQUIT : (\d)|HADENUFF : (\d))$", 3.0)
            if m is None:
                if g.proc.poll() is not None:
                    out["exited"] = True
                    return out
                # No box and no new aim. Either the meter is still swinging
                # (the X was lost) or the shot left the ball on the tee,
                # which shows no box, and the game waits for B.
                idle += 1
                if idle > 5:
                    raise RuntimeError("the game no longer answers")
                say("  nothing new in 3 s; pressing X")
                mark = len(g.lines_since(0))
                g.keys("x")
                time.sleep(1.0)
                if len(g.lines_since(0)) > mark:
                    note_problem("the X after Y was lost; a second X took "
                                 "the shot")
                    continue
                say("  still nothing; pressing %s" % self.go)
                shot["boxes"].append("(no box)")
                g.keys(self.go)
                continue
            if m.group(3) is not None and redraws:
                # The redraw after a rebound or a miss-hit, with the ball
                # where it was; the shot itself comes next.
                redraws -= 1
                continue
            if m.group(3) is not None:
                out["ball"] = (int(m.group(3)), int(m.group(4)))
                self.settle()
                out["screen"] = g.grab()
                return out
            if m.group(5) is not None:
                continue  # holed; the box's text says so too
            if m.group(2) is None:
                continue
            kind = int(m.group(2))
            self.settle()
            scr = g.grab()
            text = self.read_box(scr, kind)
            shot["boxes"].append(" / ".join(text))
            if first_box:
                shot["measured"] = s.meter(scr)
                first_box = False
            joined = " ".join(text)
            if kind == 1:
                self.save_first(scr, "lie", joined, ("FAIRWAY", "ROUGH"))
                for word, k in LIE_WORDS.items():
                    if word in joined:
                        out["lie"] = k
                if "lie" not in out:
                    note_problem("lie box reads %r" % joined)
                if not self.tried_no and round_no == 1 and hole_no == 2:
                    # A player's second thoughts: Escape, then X for no.
                    self.tried_no = True
                    g.keys("Escape")
                    q = g.next_line(r"^TYPE:(\d)$", 3.0)
                    self.settle()
                    qs = g.grab()
                    qt = " ".join(self.read_box(qs, 2))
                    say("  Escape on a message: %r" % qt)
                    if not q or "SURE TO QUIT" not in qt:
                        note_problem("Escape on a message did not ask: %r"
                                     % qt)
                    g.keys("x")
                    c = g.next_line(r"^CHECKQUIT : (\d)$", 3.0)
                    say("  X answered: %s" % (c.group(0) if c else None))
                    if not c or c.group(1) != "0":
                        note_problem("X to the quit question gave %s"
                                     % (c.group(0) if c else None))
                    continue
                g.keys(self.go)
            elif kind == 4:
                self.save(scr, "penalty")
                redraws += 1
                g.keys(self.go)
            elif kind == 2:
                if "HOLED" in joined:
                    self.save(scr, "holed")
                    mm = re.search(r"IN (\d+) SHOTS", joined)
                    out["holed"] = True
                    out["shown"] = int(mm.group(1)) if mm else None
                    g.keys(self.go)
                    return self.after_holed(out, hole_no, round_no)
                if "PENALTY" in joined:
                    self.save(scr, "penalty")
                else:
                    note_problem("unexpected two-line box %r" % joined)
                g.keys(self.go)
            else:
                note_problem("unexpected box TYPE:%d %r" % (kind, joined))
                g.keys(self.go)

    def save_first(self, scr, name, text, words):
        if name not in self.saved and any(w in text for w in words):
            self.save(scr, name)

    def after_holed(self, out, hole_no, round_no):
        g, s = self.g, self.s
        m = g.next_line(r"^TYPE:(\d)$", 3.0)
        if not m or m.group(1) != "3":
            note_problem("no leaderboard after holing (%s)"
                         % (m.group(0) if m else None))
            return out
        self.settle()
        scr = g.grab()
        board = self.read_box(scr, 3)
        out["board"] = board
        self.save(scr, "board%d_%d" % (round_no, hole_no))
        say("  leaderboard: " + " | ".join(board))
        g.keys(self.go)
        if hole_no == 9:
            m = g.next_line(r"^TYPE:(\d)$", 3.0)
            if not m or m.group(1) != "5":
                note_problem("no round end after hole 9")
                return out
            self.settle()
            scr = g.grab()
            end = self.read_box(scr, 5)
            out["end"] = end
            out["end_screen"] = scr
            self.save(scr, "roundend")
            # What still shows of the leaderboard around the round-end box.
            left = [self.s.read_line(scr, y, 32, 288) for y in (156, 170, 194)]
            left = [t for t in left if t.strip("? ")]
            if left:
                note_odd("the round-end box is drawn over the last "
                         "leaderboard without clearing it; below it still "
                         "reads %s" % left)
            say("  round end: " + " | ".join(end))
            return out
        m = g.next_line(r"^X : (\d+) --- Y: (\d+)$", 5.0)
        out["next"] = m
        return out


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
    sheets = Sheets(args.images)
    xvfb, display = start_xvfb()
    say("Xvfb on " + display)
    game = None
    try:
        game = Game(args.game, args.images, os.path.join(run, "game"),
                    display)
        ok = play_round_trip(game, sheets, shotdir, args)
        game.stop()
        say("--- a second run: SDL12COMPAT_WINDOW_SCALING=2, then the "
            "window's close button")
        g2 = Game(args.game, args.images, os.path.join(run, "game2"), display,
                  {"SDL12COMPAT_WINDOW_SCALING": "2"})
        g2.find_window()
        g2.next_line(r"^joystick init$", 10)
        time.sleep(0.5)
        w, h = g2.geometry()
        say("window with scaling 2: %dx%d" % (w, h))
        if (w, h) != (640, 480):
            note_problem("SDL12COMPAT_WINDOW_SCALING=2 gave %dx%d" % (w, h))
        scr = g2.grab()
        share = sheets.matches(scr, sheets.splash)
        say("the title at 2x matches splash.bmp in %.0f%% of samples; %.0f%% "
            "whole 2x2 blocks" % (100 * share, 100 * sheets.sharpness(scr)))
        if share < 0.95:
            note_problem("the 2x title does not look like splash.bmp")
        t = time.monotonic()
        close_window(display, g2.window)
        rc = g2.wait_exit(5)
        say("closing the window: exit status %s after %.2f s; stdout tail %s"
            % (rc, time.monotonic() - t, g2.lines_since(0)[-3:]))
        if rc != 0:
            note_problem("closing the window gave exit status %s" % rc)
        g2.stop()

        say("--- a third run: Escape while aiming, then one shot")
        g3 = Game(args.game, args.images, os.path.join(run, "game3"),
                  display)
        escape_while_aiming(g3, sheets)
        g3.stop()
    finally:
        if game:
            game.stop()
        xvfb.terminate()
        xvfb.wait()

    if args.shots:
        publish(shotdir, args.shots, game_saved)
    say("oddities: %d" % len(oddities))
    for o in oddities:
        say("  " + o)
    say("problems: %d" % len(problems))
    for p in problems:
        say("  " + p)
    if not args.keep:
        shutil.rmtree(run, ignore_errors=True)
    return 0 if ok and not problems else 1


game_saved = {}


def escape_while_aiming(game, sheets):
    """Escape at the aim asks nothing: the shot is still played, and the
    game ends once its message is dismissed."""
    p = Player(game, sheets, tempfile.gettempdir())
    game.find_window()
    game.next_line(r"^joystick init$", 10)
    time.sleep(0.5)
    game.keys("Return")
    m = game.next_line(r"^X : (\d+) --- Y: (\d+)$", 10)
    if not m:
        note_problem("Enter at the title did not start a hole")
        return
    p.settle()
    game.keys("Escape")
    time.sleep(0.3)
    asked = game.next_line(r"^TYPE:", 0.1)
    if asked:
        note_problem("Escape while aiming showed a box: " + asked.group(0))
    p.set_aim(90)
    p.shoot(20)
    t = game.next_line(r"^TYPE:(\d)$", 5)
    p.settle()
    text = " ".join(p.read_box(game.grab(), int(t.group(1)) if t else 1))
    say("after the shot: %s %r" % (t.group(0) if t else None, text))
    alive = game.proc.poll() is None
    game.keys("b")
    rc = game.wait_exit(10)
    tail = game.lines_since(0)[-2:]
    say("alive at the message: %s; after B: exit status %s, stdout tail %s"
        % (alive, rc, tail))
    if not alive or rc != 0 or "bye bye" not in tail:
        note_problem("Escape while aiming: alive %s, exit %s, tail %s"
                     % (alive, rc, tail))

README_SHOTS = ["splash", "instructions", "hole", "aim", "meter", "lie",
                "penalty", "holed", "leaderboard", "roundend", "quit"]


def publish(shotdir, dest, saved):
    os.makedirs(dest, exist_ok=True)
    for name in README_SHOTS:
        src = saved.get(name)
        if not src:
            say("no %s screenshot to publish" % name)
            continue
        out = os.path.join(dest, name + ".png")
        # 256 colours, no dither: indistinguishable here, a third the size.
        subprocess.run(["convert", src, "-strip", "+dither", "-colors", "256",
                        "PNG8:" + out], check=True)
        say("published %s (%d bytes)" % (out, os.path.getsize(out)))


def play_round_trip(game, sheets, shotdir, args):
    p = Player(game, sheets, shotdir)
    game.find_window()
    game.next_line(r"^joystick init$", 10)
    time.sleep(0.6)
    w, h = game.geometry()
    say("window %s: %dx%d" % (game.window, w, h))
    if (w, h) != (960, 720):
        note_problem("the window is %dx%d, not 960x720" % (w, h))

    def screen_is(ref, name):
        scr = game.grab()
        share = sheets.matches(scr, ref)
        sharp = sheets.sharpness(scr)
        say("%s: %.0f%% of samples match; %.0f%% of pixels are whole %dx%d "
            "blocks" % (name, 100 * share, 100 * sharp, scr.scale, scr.scale))
        if sharp < 0.98:
            note_problem("%s is smoothed, not scaled by nearest neighbour "
                         "(%.0f%% whole blocks)" % (name, 100 * sharp))
        if share < 0.95:
            note_problem("the screen does not show %s (%.0f%%)"
                         % (name, 100 * share))
        return scr

    p.save(screen_is(sheets.splash, "the title"), "splash")
    game.keys("a")
    time.sleep(0.3)
    p.save(screen_is(sheets.instructs, "the instructions"), "instructions")
    game.keys("b")
    time.sleep(0.3)
    screen_is(sheets.splash, "the title again")
    game.keys("b")
    m = game.next_line(r"^X : (\d+) --- Y: (\d+)$", 10)
    if not m:
        note_problem("B at the title did not start a hole")
        return False

    results = []
    hole_first = m
    while True:
        r = p.play_hole(hole_first, 1)
        if r is None:
            return False
        results.append(r)
        if r.get("gave_up"):
            game.keys("Escape")
            break
        if r["shown"] != r["shots"]:
            note_problem("hole %d: holed in %d strokes but the box says IN "
                         "%s SHOTS" % (r["hole"], r["shots"], r["shown"]))
        if r["hole"] == 9 or r.get("end"):
            break
        if not r.get("next"):
            note_problem("no next hole after hole %d" % r["hole"])
            return False
        hole_first = r["next"]

    say("=== round 1 card ===")
    tot_par = tot_shots = 0
    for r in results:
        say("hole %d  par %d  %3d yards  %s shots" % (r["hole"], r["par"],
                                                       r["yards"], r["shots"]))
        tot_par += r["par"]
        tot_shots += r["shots"] or 0
    say("total: %d shots, par %d" % (tot_shots, tot_par))
    if len(results) != 9 or results[-1].get("gave_up"):
        return False
    board = results[-1].get("board") or []
    say("last leaderboard: " + " | ".join(board))
    board_rows = [l for l in board if re.match(r"^\d+ \d+ \d \d+$", l)]
    for r, row in zip(results, board_rows):
        want = "%d %d %d %d" % (r["hole"], r["yards"], r["par"], r["shots"])
        if row != want:
            note_problem("leaderboard row %r, the play was %r" % (row, want))
    if len(board_rows) != 9:
        note_problem("the last leaderboard has %d hole rows" % len(board_rows))
    end = " ".join(results[-1].get("end") or [])
    if "ROUND IN %d SHOTS" % tot_shots not in end:
        note_problem("round end %r does not say %d shots" % (end, tot_shots))
    if "COURSE WAS %d" % tot_par not in end:
        note_problem("round end %r does not say par %d" % (end, tot_par))
    said_board = re.search(r"YOU ARE (\d+ ABOVE|\d+ BELOW|ON) PAR",
                           " ".join(board))
    said_end = re.search(r"(YOU END UP \d+ (OVER|UNDER) PAR|LEVEL PAR)", end)
    gross = tot_shots - tot_par
    gross_word = "OVER" if gross > 0 else "UNDER" if gross < 0 else "LEVEL"
    end_word = (said_end.group(2) or "LEVEL") if said_end else None
    end_num = re.search(r"\d+", said_end.group(1)) if said_end else None
    end_num = int(end_num.group(0)) if end_num else 0
    if said_board and said_end and (end_word, end_num) != (gross_word,
                                                            abs(gross)):
        note_odd("the last leaderboard says 'YOU ARE %s PAR' but the round "
                 "end says '%s' for the same %d shots on a par of %d (the "
                 "round end takes off the handicap, %s)"
                 % (said_board.group(1), said_end.group(1), tot_shots,
                    tot_par, re.search(r"HANDICAP IS (\d+)", end).group(0)
                    if "HANDICAP IS" in end else "?"))
    cfg = os.path.join(game.dir, "images", "Zarn.cfg")
    if os.path.exists(cfg):
        say("images/Zarn.cfg after the round: %r" % open(cfg).read())
    game_saved.update(p.saved)
    game_saved["leaderboard"] = p.saved.get("board1_9")

    # Round two: B at the round end, one shot, then Escape and Y.
    game.keys("b")
    hn = game.next_line(r"^HADENUFF : (\d)$", 5)
    say("after B at the round end: %s" % (hn.group(0) if hn else None))
    m = game.next_line(r"^X : (\d+) --- Y: (\d+)$", 10)
    if not m:
        note_problem("B at the round end did not start round 2")
        return False
    p.settle()
    scr = game.grab()
    info = p.info(scr)
    say("round 2 starts: %s; ball %s,%s" % (info, m.group(1), m.group(2)))
    if not info.startswith("HOLE 1 ") or not info.endswith("SHOTS 0"):
        note_problem("round 2 starts with %r" % info)
    p.check_field(scr, (int(m.group(1)), int(m.group(2))), "round 2 hole 1")
    if "penalty" not in p.saved:
        # No penalty came in round 1: knock the ball off the left edge.
        say("round 2: a shot to the left, off the course")
        p.set_aim(270)
    else:
        p.set_aim(90)
    p.shoot(20)
    t = game.next_line(r"^TYPE:(\d)$", 5)
    p.settle()
    scr = game.grab()
    text = " ".join(p.read_box(scr, int(t.group(1)) if t else 1))
    say("round 2 shot 1 box: %s %r" % (t.group(0) if t else None, text))
    if "PENALTY" in text:
        p.save(scr, "penalty")
    game_saved.update(p.saved)
    game.keys("Escape")
    q = game.next_line(r"^TYPE:(\d)$", 5)
    p.settle()
    scr = game.grab()
    qt = " ".join(p.read_box(scr, 2))
    say("Escape: %s %r" % (q.group(0) if q else None, qt))
    if "SURE TO QUIT" not in qt:
        note_problem("Escape on a message shows %r" % qt)
    p.save(scr, "quit")
    game_saved.update(p.saved)
    game.keys("y")
    rc = game.wait_exit(10)
    tail = game.lines_since(0)[-6:]
    say("exit status %s; stdout tail:" % rc)
    for l in tail:
        say("   | " + l)
    if rc != 0:
        note_problem("exit status %s after Escape, Y" % rc)
    if "bye bye" not in tail:
        note_problem("no 'bye bye' at the end")
    if game.stderr:
        say("stderr: %s" % game.stderr)
    return rc == 0


if __name__ == "__main__":
    sys.exit(main())
