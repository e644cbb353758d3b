"""What a run found: problems fail it, oddities are only reported."""

import time

problems = []  # things that are wrong: the run fails
oddities = []  # things a player might find odd, reported only

T0 = time.monotonic()


def say(text):
    print("[%7.2f] %s" % (time.monotonic() - T0, text), flush=True)


def note_problem(text):
    problems.append(text)
    say("PROBLEM: " + text)


def note_odd(text):
    if text not in oddities:
        oddities.append(text)
        say("ODD: " + text)


def summary():
    """Says what was found; True when nothing is wrong."""
    say("oddities: %d" % len(oddities))
    for o in oddities:
        say("  " + o)
    say("problems: %d" % len(problems))
    for p in problems:
        say("  " + p)
    return not problems
