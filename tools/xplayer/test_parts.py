"""Checks of the player's pure parts, against the game's rules: where a shot
lands, and how a screenshot is read. Run from tools/:
python3 -m unittest xplayer.test_parts"""

import unittest

from .plan import Planner, landing
from .layout import COLS, CUP, FAIRWAY, ROWS
from .screen import Picture, Screen


class Landing(unittest.TestCase):
    # Power 40 on a hole of 280 yards carries exactly 12 cells.
    def test_full_power_on_280_yards(self):
        cases = [  # (aim, where the ball lands from (0, 10))
            (90, (12, 10)),   # straight right
            (0, (0, -2)),     # 12 rows up
            (45, (8, 2)),     # 8.4864 each way, truncated
            (3, (0, -1)),     # cosine 0.9962 up, sine 0 across
            (270, (-12, 10)),
        ]
        for aim, want in cases:
            with self.subTest(aim=aim):
                self.assertEqual(landing(0, 10, aim, 40, 280), want)

    def test_the_rough_takes_a_third_or_a_quarter(self):
        self.assertEqual(landing(0, 10, 90, 40, 280, 3), (4, 10))
        self.assertEqual(landing(0, 10, 90, 40, 280, 4), (3, 10))


class Planning(unittest.TestCase):
    def test_a_cup_in_reach_is_aimed_at(self):
        grid = [[FAIRWAY] * ROWS for _ in range(COLS)]
        grid[12][10] = CUP
        angle, power, _, bearing = Planner(grid, (12, 10), 280).choose(
            (0, 10), FAIRWAY)
        self.assertEqual((angle, round(bearing)), (90, 90))
        # The meter may stop a step either side: the power is hedged.
        x, y = landing(0, 10, angle, power, 280)
        self.assertEqual(y, 10)
        self.assertLessEqual(abs(x - 12), 1)


class Reading(unittest.TestCase):
    def test_a_ppm_with_a_comment(self):
        data = b"P6\n# made by hand\n640 480\n255\n" + bytes(
            [10, 20, 30] * (640 * 480))
        pic = Picture(data)
        self.assertEqual((pic.w, pic.h), (640, 480))
        scr = Screen(pic)
        self.assertEqual(scr.scale, 2)
        self.assertEqual(scr.g(319, 239), (10, 20, 30))

    def test_not_a_ppm(self):
        with self.assertRaises(ValueError):
            Picture(b"P3\n1 1\n255\n0 0 0\n")


if __name__ == "__main__":
    unittest.main()
