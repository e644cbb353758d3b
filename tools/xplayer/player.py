"""A player at the window: aims, stops the meter, reads every message, and
checks what it sees against what the game should show."""

import os
import re
import time

from .layout import (AIM_X, AIM_Y, BOX_ROWS, BOXES, BUNKER, COLS, CUP,
                     FAIRWAY, GREEN, INFO_SHOTS_COLUMN, INFO_X,
                     INFO_YARDS_COLUMN, INFO_Y, ROUGH, ROWS, TEE, TILE_NAMES,
                     TREES, UNKNOWN)
from .plan import Planner, divisors_for, landing
from .report import note_odd, note_problem, say
from .screen import find_flag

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
        """Keeps a screenshot in the run directory, the first of each name
        (or a forced one); self.saved maps the names to the files."""
        path = os.path.join(self.shotdir, name + ".ppm")
        if name in self.saved and not force:
            return
        with open(path, "wb") as f:
            f.write(scr.pic.raw)
        self.saved[name] = path
        say("screenshot %s" % name)

    def save_first(self, scr, name, text, words):
        if name not in self.saved and any(w in text for w in words):
            self.save(scr, name)

    def settle(self):
        time.sleep(0.15)

    def read_box(self, scr, kind):
        """The text of the message box of the given TYPE, line by line."""
        bx, _, bw, _ = BOXES.get(kind, (0, 0, 320, 0))
        rows = BOX_ROWS.get(kind, BOX_ROWS[5])
        return [t for t in (self.s.read_line(scr, y, bx + 2, bx + bw - 2)
                            for y in rows) if t]

    def info(self, scr):
        return self.s.read_line(scr, INFO_Y)

    def info_number(self, scr, column, digits):
        return self.s.read_number(scr, INFO_X + 10 * column, INFO_Y, digits)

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
            shown = self.s.read_number(scr, AIM_X, AIM_Y, 3)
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
        proc = self.g.keys_apart("y", wait, "x")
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

    def look_at_hole(self, m, round_no):
        """Reads a new hole off the screen at its first aim: the ball, the
        information line, the map and the cup. None if it cannot be read."""
        g, s = self.g, self.s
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
        yards_cells = self.info_number(scr, INFO_YARDS_COLUMN, 3)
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
        return {"ball": ball, "hole": hole_no, "yards": yards, "par": par,
                "grid": grid, "cup": cup}

    def play_hole(self, first_aim_line, round_no):
        """Plays from the first aim of a hole until the hole's leaderboard
        has been left (or the round end reached). Returns a dict."""
        seen = self.look_at_hole(first_aim_line, round_no)
        if seen is None:
            return None
        ball, hole_no = seen["ball"], seen["hole"]
        yards, par, grid = seen["yards"], seen["par"], seen["grid"]
        self.go = "Return" if hole_no % 2 else "b"
        plan = Planner(grid, seen["cup"], yards)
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
                v = self.s.meter(mid)
                say("meter mid-swing shows %d" % v)
                if 3 <= v <= 37:
                    self.save(mid, "meter")
            expect = {d: landing(ball[0], ball[1], angle, power, yards, d)
                      for d in divisors_for(lie)}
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
                for k in ("shown", "board", "end", "next"):
                    result[k] = outcome.get(k)
                return result
            ball, lie = self.check_landing(shot, outcome, grid, hole_no,
                                           len(shots), ball, tee)
            self.check_after_shot(outcome, ball, hole_no, len(shots),
                                  strokes)

    def check_landing(self, shot, outcome, grid, hole_no, n, ball, tee):
        """Where the game put the ball against where the shot should have
        gone (a rebound, the water and out of bounds move it), and the lie
        the box named against the map. Returns the new ball and lie."""
        newball = outcome["ball"]
        measured = shot.get("measured")
        diverted = any(("REBOUND" in b or "MISS" in b or "WATER" in b or
                       "BOUNDS" in b) for b in shot["boxes"])
        if measured and not diverted:
            opts = shot.get("expect_measured", [])
            if newball not in opts:
                note_problem("hole %d shot %d: from %s aim %d power %d "
                             "(measured) the ball went to %s, the formula "
                             "says %s" % (hole_no, n, ball, shot["aim"],
                                          measured, newball, opts))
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
        return ball, lie

    def check_after_shot(self, outcome, ball, hole_no, n, strokes):
        """The field, the ball and the stroke count at the next aim."""
        scr_now = outcome.get("screen")
        if scr_now is None:
            return
        self.check_ball(scr_now, ball)
        self.check_field(scr_now, ball, "hole %d after shot %d"
                         % (hole_no, n))
        shown = self.info_number(scr_now, INFO_SHOTS_COLUMN, 2)
        if shown != strokes:
            note_problem("hole %d: the information line shows SHOTS "
                         "%s after %d strokes" % (hole_no, shown, strokes))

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
                self.nudge(shot)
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
                self.lie_box(scr, joined, out, hole_no, round_no)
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

    def nudge(self, shot):
        """Nothing came for a while: X again, in case the meter still
        swings; then the key that continues, for a ball left on the tee."""
        g = self.g
        say("  nothing new in 3 s; pressing X")
        mark = len(g.lines_since(0))
        g.keys("x")
        time.sleep(1.0)
        if len(g.lines_since(0)) > mark:
            note_problem("the X after Y was lost; a second X took the shot")
            return
        say("  still nothing; pressing %s" % self.go)
        shot["boxes"].append("(no box)")
        g.keys(self.go)

    def lie_box(self, scr, joined, out, hole_no, round_no):
        """The one-line box of where the ball lies; once, on hole 2, a
        player's second thoughts: Escape, then X for no."""
        g = self.g
        self.save_first(scr, "lie", joined, ("FAIRWAY", "ROUGH"))
        for word, k in LIE_WORDS.items():
            if word in joined:
                out["lie"] = k
        if "lie" not in out:
            note_problem("lie box reads %r" % joined)
        if self.tried_no or round_no != 1 or hole_no != 2:
            g.keys(self.go)
            return
        self.tried_no = True
        g.keys("Escape")
        q = g.next_line(r"^TYPE:(\d)$", 3.0)
        self.settle()
        qs = g.grab()
        qt = " ".join(self.read_box(qs, 2))
        say("  Escape on a message: %r" % qt)
        if not q or "SURE TO QUIT" not in qt:
            note_problem("Escape on a message did not ask: %r" % qt)
        g.keys("x")
        c = g.next_line(r"^CHECKQUIT : (\d)$", 3.0)
        say("  X answered: %s" % (c.group(0) if c else None))
        if not c or c.group(1) != "0":
            note_problem("X to the quit question gave %s"
                         % (c.group(0) if c else None))

    def after_holed(self, out, hole_no, round_no):
        g = self.g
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
            return self.at_round_end(out)
        m = g.next_line(r"^X : (\d+) --- Y: (\d+)$", 5.0)
        out["next"] = m
        return out

    def at_round_end(self, out):
        g = self.g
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
            note_odd("the round-end box is drawn over the last leaderboard "
                     "without clearing it; below it still reads %s" % left)
        say("  round end: " + " | ".join(end))
        return out
