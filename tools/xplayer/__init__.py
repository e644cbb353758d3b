"""The parts of tools/xplay.py, the player that plays Zarn Golf in a real
window:

    report     what went wrong (fails the run) and what looked odd (noted)
    layout     where the game draws things: the grid, the message boxes
    screen     reading a screenshot: tiles, glyphs, the flag, the meter
    plan       the shot as the game works it out, and choosing the next one
    xdriver    Xvfb, the game process, xdotool keys, screenshots
    player     playing holes and reading their messages
    scenarios  the runs: a whole round trip, a scaled window, Escape at the aim
    publish    turning the kept screenshots into the README's pictures

Only publish writes outside the run directory, and nothing in it decides
whether the run passed.
"""
