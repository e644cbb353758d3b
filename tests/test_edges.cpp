// The edges where a small slip shows: each with the smallest case, and
// expected values worked out from the rules (tests/rules.h), never read
// back from what the game computed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "pixels.h"
#include "rules.h"
#include "zarngolf.h"

using harness::key;
using harness::press;

namespace {

void lay(int code) {
  for (int x = 0; x < 32; x++)
    for (int y = 0; y < 22; y++)
      hole[x][y] = code;
}

// --- The hole generator against an independent replay of its draws --------

TEST(GeneratorReplay, EveryLayerTeeParAndLengthAreTheDrawsOfTheRules) {
  bool par_draw_seen[10] = {};
  for (unsigned seed = 1; seed <= 600; seed++) {
    SCOPED_TRACE(seed);
    rules::Hole want = rules::replay_hole(seed);
    par_draw_seen[want.par_draw] = true;
    lay(ROUGH + 7); // anything the clearing must wipe out
    holeno = 1 + static_cast<int>(seed % 9);
    harness::clock_now = seed;
    std::string out = harness::capture(generate_hole);
    int after = rand();
    for (int x = 0; x < 32; x++)
      for (int y = 0; y < 22; y++)
        ASSERT_EQ(hole[x][y], want.grid[x][y]) << "cell " << x << "," << y;
    ASSERT_EQ(pl_1.x, 0);
    ASSERT_EQ(pl_1.y, want.tee_row);
    const course_entry &c = course[holeno - 1];
    ASSERT_EQ(c.par, want.par);
    ASSERT_EQ(c.yards, want.yards);
    ASSERT_EQ(step, rules::scale(want.yards));
    ASSERT_EQ(out, "PAR : " + std::to_string(want.par) + "\n");
    // Nothing drawn beyond the rules' draws.
    srandom(seed);
    for (int i = 0; i < want.draws; i++)
      rand();
    ASSERT_EQ(after, rand());
  }
  // Every draw of the par was met, the thresholds 4|5 and 6|7 among them.
  for (int m = 0; m < 10; m++)
    EXPECT_TRUE(par_draw_seen[m]) << m;
}

// --- One shot at the edges of the grid --------------------------------------

class Edge : public ::testing::Test {
protected:
  harness::Session s;
  void SetUp() override {
    holeno = 1;
    course[0] = {4, 280, 0};
    step = rules::scale(280); // power 40 carries 12.0 cells
  }
};

TEST_F(Edge, ABallAtRestOnAnEdgeCellIsInOnePastIsOutAndClamped) {
  struct {
    const char *name;
    int x, y, aim;
    int ex, ey;
    bool out;
  } cases[] = {
      {"exactly on the last column", 19, 10, 90, 31, 10, false},
      {"one past the last column", 20, 10, 90, 31, 10, true},
      {"exactly on the last row", 5, 9, 180, 5, 21, false},
      {"one past the last row", 5, 10, 180, 5, 21, true},
      {"exactly on row 0", 5, 12, 0, 5, 0, false},
      {"one past row 0", 5, 11, 0, 5, 0, true},
      {"exactly on column 0", 12, 10, 270, 0, 10, false},
      {"one past column 0", 11, 10, 270, 0, 10, true},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    lay(FAIRWAY);
    pl_1 = {c.x, c.y, 0};
    shotangle = c.aim;
    shotstrength = 40;
    s.script({press(BUTTON_B)});
    s.out();
    size_t seen = s.seen().size();
    do_calc();
    EXPECT_EQ(pl_1.x, c.ex);
    EXPECT_EQ(pl_1.y, c.ey);
    EXPECT_EQ(pl_1.shots, c.out ? 2 : 1) << "a penalty only when out";
    std::string out = s.out();
    EXPECT_NE(out.find(c.out ? "TYPE:2\n" : "TYPE:1\n"), std::string::npos)
        << out;
    ASSERT_EQ(s.seen().size(), seen + 1);
    const harness::Frame &f = s.seen().back();
    if (c.out) {
      EXPECT_TRUE(pixels::shows_text(f, font, 85, 111, 1, " OUT OF BOUNDS "));
    } else {
      EXPECT_TRUE(pixels::shows_text(f, font, 80, 105, 1, " ON THE FAIRWAY "));
    }
  }
}

TEST_F(Edge, TheShotsLengthIsWorkedInSinglePrecision) {
  // 33 x 1.5 x (28 / 198) x 2 is 14 in exact arithmetic, but the scale in
  // single precision is a shade under 28 / 198 and the carry comes out at
  // 13.999999: the ball moves 13 columns. Likewise 396 yards: 6, not 7.
  struct {
    int yards, power, columns;
  } cases[] = {{198, 33, 13}, {396, 33, 6}, {280, 40, 12}};
  for (auto c : cases) {
    SCOPED_TRACE(c.yards);
    lay(FAIRWAY);
    course[0] = {3, c.yards, 0};
    step = rules::scale(c.yards);
    pl_1 = {0, 10, 0};
    shotangle = 90;
    shotstrength = static_cast<float>(c.power);
    s.script({press(BUTTON_B)});
    do_calc();
    EXPECT_EQ(pl_1.x, c.columns);
    EXPECT_EQ(pl_1.y, 10);
  }
}

TEST_F(Edge, ABallUnderTheControlPanelIsDrawnOverIt) {
  lay(FAIRWAY);
  make_hole_gfx();
  const uint16_t red = harness::rgb(255, 0, 0);
  const uint16_t magenta = harness::rgb(255, 0, 255);
  int ball_pixels = 0;
  for (auto [cx, cy] : {std::pair{0, 0}, {5, 5}, {1, 1}, {0, 5}}) {
    SCOPED_TRACE(std::to_string(cx) + "," + std::to_string(cy));
    pl_1 = {cx, cy, 0};
    update_display();
    harness::Frame f = s.frame();
    for (int j = 0; j < 10; j++)
      for (int i = 0; i < 10; i++) {
        int x = 10 * cx + i, y = 10 * cy + j;
        uint16_t want = pixels::of(sprites, 70 + i, 10 + j);
        if (want == red) {
          // Around the ball: the panel, or the field through its key.
          want = pixels::of(control, x, y);
          if (want == magenta)
            want = pixels::of(holegfx, x, y);
        } else {
          ball_pixels++;
        }
        ASSERT_EQ(harness::at(f, x, y), want) << x << "," << y;
      }
  }
  EXPECT_GT(ball_pixels, 0) << "the ball has pixels of its own";
}

// --- The ninth hole: its row, the round's totals and the verdict -----------

TEST_F(Edge, TheNinthHoleIsRowNineAndCountsInTheRound) {
  const int pars[9] = {3, 4, 5, 3, 4, 5, 3, 4, 5};  // 36
  const int shots[9] = {4, 4, 6, 3, 5, 5, 3, 4, 7}; // 41
  for (int i = 0; i < 8; i++)
    course[i] = {pars[i], 200 + 10 * i, shots[i]};
  course[8] = {pars[8], 480, 0}; // holed just now: its score is the ball's
  holeno = 10;
  pl_1.shots = shots[8];
  handicap = 28;
  s.box.write_cfg("#28#");
  // The leaderboard, then the round end: B plays again.
  s.script({press(BUTTON_B), press(BUTTON_B)});
  s.out();
  size_t seen = s.seen().size();
  harness::clock_now = 4242;
  do_leaderboard();
  ASSERT_EQ(s.seen().size(), seen + 2);
  const harness::Frame &board = s.seen()[seen];
  auto on = [&](const harness::Frame &f, int x, int y, int colour,
                const char *text) {
    return pixels::shows_text(f, font, x, y, colour, text);
  };
  EXPECT_TRUE(on(board, 45, 48, 6, "  1    200    3     4"));
  EXPECT_TRUE(on(board, 45, 132, 6, "  8    270    4     4"));
  EXPECT_TRUE(on(board, 45, 144, 6, "  9    480    5     7"));
  EXPECT_TRUE(on(board, 45, 156, 4, "             36    41"));
  EXPECT_TRUE(on(board, 55, 170, 1, "YOU ARE 5 ABOVE PAR"));
  // 41 shots less 28 is 13, 23 under the par of 36; the new handicap is the
  // 5 strokes the round took over par.
  const harness::Frame &end = s.seen()[seen + 1];
  EXPECT_TRUE(on(end, 35, 46, 6, "YOU GOT ROUND IN 41 SHOTS"));
  EXPECT_TRUE(on(end, 35, 60, 6, "PAR FOR THE COURSE WAS 36"));
  EXPECT_TRUE(on(end, 45, 102, 8, "YOU END UP 23 UNDER PAR"));
  EXPECT_TRUE(on(end, 45, 116, 8, "YOUR NEW HANDICAP IS 5"));
  std::string out = s.out();
  EXPECT_EQ(out.substr(0, out.find("PAR : ")),
            "TYPE:3\nTYPE:5\nUNDER PAR\nHADENUFF : 0\n");
  EXPECT_EQ(s.box.read_cfg(), "# 5#");
  EXPECT_EQ(handicap, 5) << "read back for the new round";
}

// --- Through the real main loop: the keys and the hand-over ----------------

TEST(Keys, LTurnsTheAimAnticlockwiseAndRClockwise) {
  struct {
    const char *name;
    std::vector<SDLKey> keys;
    const char *played;
  } cases[] = {
      {"L from 0", {SDLK_l}, "ANG:355  -- QUAD:3"},
      {"R from 0", {SDLK_r}, "ANG:5  -- QUAD:0"},
      {"RIGHT then L twice", {SDLK_RIGHT, SDLK_l, SDLK_l}, "ANG:80  -- QUAD:0"},
      {"DOWN then R", {SDLK_DOWN, SDLK_r}, "ANG:185  -- QUAD:2"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<harness::Step> script = {key(SDLK_RETURN)};
    for (SDLKey k : c.keys)
      script.push_back(key(k));
    script.push_back(key(SDLK_y));
    script.push_back(key(SDLK_x));
    harness::Result r = harness::play(script);
    EXPECT_NE(r.out.find(std::string("\n") + c.played), std::string::npos)
        << r.out;
  }
}

TEST(Buttons, TheConsolesJoystickIndicesPlayTheGame) {
  // By number, as joystick 0 delivers them: B 13 leaves the splash; RIGHT 6,
  // R 11, R 11, L 10 set 95; Y 15 ends the aim; X 14 stops the meter;
  // SELECT 9 then Y 15 in the report quits.
  harness::Result r =
      harness::play({press(13), harness::together({6, 11, 11, 10, 15}),
                     press(14), press(9), press(15)});
  EXPECT_NE(r.out.find("\nANG:95  -- QUAD:1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nCHECKQUIT : 1\n"), std::string::npos);
  EXPECT_TRUE(r.handed_over);
}

TEST(HandOver, TheMenuStartsFromItsFolderWithItsPathAsTheOnlyArgument) {
  harness::Result r =
      harness::play({press(BUTTON_B), press(BUTTON_SELECT), press(BUTTON_Y),
                     press(BUTTON_X), press(BUTTON_B)});
  EXPECT_TRUE(r.handed_over);
  EXPECT_EQ(r.handover_dir, "/usr/gp2x");
  EXPECT_EQ(r.handover_path, "/usr/gp2x/gp2xmenu");
  EXPECT_EQ(r.handover_args, std::vector<std::string>{"/usr/gp2x/gp2xmenu"});
}

} // namespace
