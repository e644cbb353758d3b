"""Reading the screen: pictures, tiles, glyphs, the flag, the power meter."""

import os
import subprocess

from .layout import COLS, FIELD_GROUND, FLAG, ROWS, UNKNOWN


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


def sample_cell(at, x0, y0):
    """Every second pixel of a 10x10 cell (25 samples), None where the
    sprite sheet's see-through red shows."""
    cell = []
    for y in range(0, 10, 2):
        for x in range(0, 10, 2):
            p = at(x0 + x, y0 + y)
            cell.append(None if p == (255, 0, 0) else p)
    return cell


class Sheets:
    """The game's own pictures, to read the screen against."""

    def __init__(self, images):
        tiles = load_picture(os.path.join(images, "images.bmp"))
        font = load_picture(os.path.join(images, "fonts.bmp"))
        self.power = load_picture(os.path.join(images, "power.bmp"))
        self.splash = load_picture(os.path.join(images, "splash.bmp"))
        self.instructs = load_picture(os.path.join(images, "instructs.bmp"))
        # tiles[kind] = list of 4 variants, each sampled by sample_cell
        self.tiles = [[sample_cell(tiles.at, 10 * kind, 10 * v)
                       for v in range(4)] for kind in range(7)]
        # The ball sprite: column 7, row 1.
        self.ball = sample_cell(tiles.at, 70, 10)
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
