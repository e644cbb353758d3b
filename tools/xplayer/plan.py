"""The shot as the game works it out, and the choice of the next one."""

import math
import struct

from .layout import BUNKER, COLS, CUP, ROUGH, ROWS, TREES, UNKNOWN, WATER

# Sines of 0, 5, ... 90 degrees as the game's table has them.
LOOKUP = [0.0000, 0.0872, 0.1737, 0.2589, 0.3421, 0.4227, 0.5001, 0.5736,
          0.6429, 0.7072, 0.7661, 0.8192, 0.8661, 0.9064, 0.9397, 0.9660,
          0.9848, 0.9962, 1.0000, 0.0000]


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


def divisors_for(lie):
    """The strength divisors a lie may bring: rough divides by 3 or 4."""
    return [3, 4] if lie == ROUGH else [None]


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
        divisors = divisors_for(lie)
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
