"""The runs a player makes: a whole round and the start of the next, a
window at twice the size closed by its close button, and Escape at the aim.
Each says what it saw through report; none of them publishes anything."""

import os
import re
import tempfile
import time

from .player import Player
from .report import note_odd, note_problem, say
from .xdriver import Game, close_window


def screen_is(game, sheets, ref, name):
    """The window shows one of the game's full-screen pictures, crisply."""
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


def round_trip(game, sheets, p):
    """The title, the instructions, a whole round, then B at the round end,
    one shot of round two and Escape, Y. True when the game ended well;
    the screenshots kept on the way are in p.saved."""
    game.find_window()
    game.next_line(r"^joystick init$", 10)
    time.sleep(0.6)
    w, h = game.geometry()
    say("window %s: %dx%d" % (game.window, w, h))
    if (w, h) != (960, 720):
        note_problem("the window is %dx%d, not 960x720" % (w, h))

    p.save(screen_is(game, sheets, sheets.splash, "the title"), "splash")
    game.keys("a")
    time.sleep(0.3)
    p.save(screen_is(game, sheets, sheets.instructs, "the instructions"),
           "instructions")
    game.keys("b")
    time.sleep(0.3)
    screen_is(game, sheets, sheets.splash, "the title again")
    game.keys("b")
    m = game.next_line(r"^X : (\d+) --- Y: (\d+)$", 10)
    if not m:
        note_problem("B at the title did not start a hole")
        return False

    results = play_round(p, m)
    if results is None:
        return False
    if not check_card(game, results):
        return False
    return second_round_and_quit(game, p)


def play_round(p, first):
    """Plays holes from the first aim of hole 1 to the round end. The
    holes' results, or None when the round could not be followed."""
    results = []
    hole_first = first
    while True:
        r = p.play_hole(hole_first, 1)
        if r is None:
            return None
        results.append(r)
        if r.get("gave_up"):
            p.g.keys("Escape")
            return results
        if r["shown"] != r["shots"]:
            note_problem("hole %d: holed in %d strokes but the box says IN "
                         "%s SHOTS" % (r["hole"], r["shots"], r["shown"]))
        if r["hole"] == 9 or r.get("end"):
            return results
        if not r.get("next"):
            note_problem("no next hole after hole %d" % r["hole"])
            return None
        hole_first = r["next"]


def check_card(game, results):
    """The last leaderboard and the round end against the play. False when
    the round was not played to its end."""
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
    return True


def second_round_and_quit(game, p):
    """B at the round end, one shot of round two, then Escape and Y."""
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
    game.keys("Escape")
    q = game.next_line(r"^TYPE:(\d)$", 5)
    p.settle()
    scr = game.grab()
    qt = " ".join(p.read_box(scr, 2))
    say("Escape: %s %r" % (q.group(0) if q else None, qt))
    if "SURE TO QUIT" not in qt:
        note_problem("Escape on a message shows %r" % qt)
    p.save(scr, "quit")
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


def scaled_window_closed(exe, images, workdir, display, sheets):
    """SDL12COMPAT_WINDOW_SCALING=2 gives a 640x480 window showing the
    title, and the window's close button ends the game with status 0."""
    g2 = Game(exe, images, workdir, display,
              {"SDL12COMPAT_WINDOW_SCALING": "2"})
    try:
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
    finally:
        g2.stop()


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
