// One shot: strength, lie effects, the move, bounds, water, holing, strokes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "pixels.h"
#include "zarngolf.h"

using harness::press;

namespace {

// The first seed whose draws satisfy `want`.
unsigned seed_where(const std::function<bool()> &want) {
  // Reseeds before each try, so `want` judges the first draws of a seed. There is no limit: a
  // condition that no seed meets would loop forever. The generator is left after the draws of
  // `want`, so callers must seed again with the result.
  for (unsigned s = 1;; s++) {
    srandom(s);
    if (want())
      return s;
  }
}

// Picks the matching lines in their logged order, so comparing the list also checks the sequence
// of the boxes.
std::vector<std::string> lines_starting(const std::string &out,
                                        const std::string &prefix) {
  std::vector<std::string> found;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0)
      found.push_back(line);
  return found;
}

// Overwrites the whole grid, which also removes water, cup or tee left by the case before; special
// cells must be set after it.
void lay(int code) {
  for (int x = 0; x < 32; x++)
    for (int y = 0; y < 22; y++)
      hole[x][y] = code;
}

// What the first random draws of a shot have to give for the case. The names become seeds in
// seed_for, so the cases do not depend on known seed numbers.
enum Draws { NONE, EVEN, ODD, TRIGGERED, NOT_TRIGGERED, REBOUND_DOWN };

unsigned seed_for(Draws d) {
  switch (d) {
  case EVEN: return seed_where([] { return rand() % 2 == 0; });
  case ODD: return seed_where([] { return rand() % 2 == 1; });
  // rand() % 10 + 1 lies between 1 and 10, so above 6 means 7 to 10, four values in ten.
  case TRIGGERED: return seed_where([] { return rand() % 10 + 1 > 6; });
  case NOT_TRIGGERED: return seed_where([] { return rand() % 10 + 1 <= 6; });
  // Two conditions on two successive draws: the first triggers the rebound, the second makes the
  // new angle 180, straight down the grid.
  case REBOUND_DOWN:
    return seed_where(
        [] { return rand() % 10 + 1 > 6 && rand() % 360 + 1 == 180; });
  default: return 12345;
  }
}

struct ShotCase {
  const char *name;
  std::function<void()> grid;
  int x, y, aim;
  float power;
  Draws draws;
  int waits; // messages that wait for B
  int ex, ey, strokes;
  std::vector<std::string> boxes;
  // How many random numbers the shot may take; an extra or a missing draw would shift everything
  // that is random after it.
  int draws_used;
};

// Plays single shots by setting the grid, ball, aim and strength and calling do_calc, which
// carries the ball, charges the strokes, shows the messages and, when the ball is holed, goes on
// to the leaderboard and the next hole. SetUp fixes a 280 yard hole, where full power 40 carries
// 12 cells. The expected cells in the tests are worked out from that, so changing the length or
// step moves them.
class Shot : public ::testing::Test {
protected:
  harness::Session s;
  void SetUp() override {
    holeno = 1;
    course[0] = {4, 280, 0};
    step = 28.0f / 280.0f;
  }
};

TEST_F(Shot, FullPowerOnA280YardHoleCarriesTwelveCells) {
  lay(FAIRWAY);
  pl_1 = {0, 10, 0};
  shotangle = 90;
  shotstrength = 40;
  s.script({press(BUTTON_B)});
  do_calc();
  // do_calc converts the power in place: 40 goes in, and afterwards shotstrength holds the
  // distance in cells.
  EXPECT_EQ(shotstrength, 12.0f);
  EXPECT_EQ(pl_1.x, 12);
  EXPECT_EQ(pl_1.y, 10);
  EXPECT_EQ(s.out(), "ANG:90  -- QUAD:1 --  ANG2:0  --  COS:-0.000000\n"
                     "ANG:90  -- QUAD:1 --  ANG2:0  --  SIN:1.000000\n"
                     "TYPE:1\n");
  harness::Frame f = s.frame();
  const char *text = " ON THE FAIRWAY ";
  for (int i = 0; text[i]; i++) {
    if (text[i] != ' ') {
      EXPECT_TRUE(pixels::same_block(f, 80 + 10 * i, 105, font,
                                     find_letter(text[i]), 10, 10, 10));
    }
  }
}

TEST_F(Shot, Outcomes) {
  auto fairway = [] { lay(FAIRWAY); };
  // A full shot from column 4 comes down on 16, inside the water. Walking left cell by cell, 13 is
  // the first dry one.
  auto water_row = [] {
    lay(FAIRWAY);
    for (int x = 14; x <= 20; x++)
      hole[x][10] = WATER;
  };
  // clang-format off
  const ShotCase cases[] = {
      {"aim 0 moves up", fairway, 5, 15, 0, 40, NONE, 1, 5, 3, 1, {"TYPE:1"}, 0},
      {"aim 45 truncates 8.4864", fairway, 0, 12, 45, 40, NONE, 1, 8, 4, 1, {"TYPE:1"}, 0},
      {"aim 3 moves rows only", fairway, 0, 15, 3, 40, NONE, 1, 0, 4, 1, {"TYPE:1"}, 0},
      {"rough, even draw, a third", [] { lay(ROUGH); }, 0, 10, 90, 40, EVEN, 1, 4,
       10, 1, {"TYPE:1"}, 1},
      {"rough, odd draw, a quarter", [] { lay(ROUGH); }, 0, 10, 90, 40, ODD, 1, 3,
       10, 1, {"TYPE:1"}, 1},
      {"trees without rebound, full strength", [] { lay(TREES); }, 0, 10, 90, 40,
       NOT_TRIGGERED, 1, 12, 10, 1, {"TYPE:1"}, 1},
      {"tree rebound, a quarter along the new angle", [] { lay(TREES); }, 10, 10,
       90, 40, REBOUND_DOWN, 2, 10, 13, 1, {"TYPE:4", "TYPE:1"}, 2},
      {"bunker miss-hit stays", [] { lay(BUNKER); }, 7, 7, 90, 40, TRIGGERED, 2, 7,
       7, 1, {"TYPE:4", "TYPE:1"}, 1},
      {"bunker played cleanly", [] { lay(BUNKER); }, 7, 7, 90, 40, NOT_TRIGGERED,
       1, 19, 7, 1, {"TYPE:1"}, 1},
      {"power 0 on the fairway", fairway, 6, 6, 90, 0, NONE, 1, 6, 6, 1, {"TYPE:1"}, 0},
      {"at rest on the tee: no box", [] {
         lay(FAIRWAY);
         hole[0][10] = TEE;
       },
       0, 10, 90, 0, NONE, 1, 0, 10, 1, {}, 0},
      {"off the right edge", fairway, 23, 10, 90, 40, NONE, 1, 31, 10, 2, {"TYPE:2"}, 0},
      {"clamped per axis", fairway, 2, 20, 225, 25, NONE, 1, 0, 21, 2, {"TYPE:2"}, 0},
      {"into water, walked out left", water_row, 4, 10, 90, 40, NONE, 1, 13, 10, 2,
       {"TYPE:2"}, 0},
  };
  // clang-format on
  for (const ShotCase &c : cases) {
    SCOPED_TRACE(c.name);
    c.grid();
    // Starts at 3 strokes, so a count that is set instead of added to would be noticed.
    pl_1 = {c.x, c.y, 3};
    shotangle = c.aim;
    shotstrength = c.power;
    unsigned seed = seed_for(c.draws);
    srandom(seed);
    // Exactly as many presses as the case should wait for. script_done() below catches a wait too
    // few, and a wait too many runs out of script.
    std::vector<harness::Step> bs(c.waits, press(BUTTON_B));
    s.script(bs);
    s.out();
    do_calc();
    EXPECT_TRUE(s.script_done());
    EXPECT_EQ(pl_1.x, c.ex);
    EXPECT_EQ(pl_1.y, c.ey);
    EXPECT_EQ(pl_1.shots, 3 + c.strokes);
    std::string out = s.out();
    EXPECT_EQ(lines_starting(out, "TYPE:"), c.boxes) << out;
    // One line for the cosine and one for the sine; even a miss-hit that stays in the bunker goes
    // through the move.
    EXPECT_EQ(lines_starting(out, "ANG:").size(), 2u);
    // The draws used: the next draw is the one after them.
    int next = rand();
    // Starts the same sequence over and skips the draws the shot should have used; the next number
    // must then be the one drawn above.
    srandom(seed);
    for (int i = 0; i < c.draws_used; i++)
      rand();
    EXPECT_EQ(next, rand());
  }
}

TEST_F(Shot, EachLieIsReportedInItsOwnWords) {
  // A shot of power 0 rests where it was played from: the report is of
  // that cell, a one-line box with its text in colour 1 at y 105.
  struct {
    int terrain;
    const char *text; // null: no one-line box
    int x;
  } lies[] = {
      {ROUGH, "  IN THE ROUGH  ", 80},   {TREES, "  IN THE TREES  ", 80},
      {FAIRWAY, " ON THE FAIRWAY ", 80}, {BUNKER, "  IN A BUNKER  ", 85},
      {GREEN, "  ON THE GREEN  ", 80},   {TEE, nullptr, 0},
  };
  for (const auto &l : lies) {
    SCOPED_TRACE(l.terrain);
    lay(l.terrain);
    pl_1 = {6, 6, 0};
    shotangle = 90;
    shotstrength = 0;
    srandom(seed_for(NOT_TRIGGERED)); // no rebound, no miss-hit
    // Black everywhere, so on the tee the check can show that the wait came with nothing drawn at
    // all.
    pixels::fill_screen(screen, 0, 0, 0);
    s.script({press(BUTTON_B)});
    s.out();
    size_t before = s.seen().size();
    do_calc();
    std::vector<std::string> boxes = lines_starting(s.out(), "TYPE:");
    // The tee waits for B like the other lies, it just shows no box.
    ASSERT_EQ(s.seen().size(), before + 1);
    const harness::Frame &f = s.seen().back(); // what the player saw at B
    if (!l.text) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_TRUE(pixels::filled(f, 0, 0, 320, 240, harness::rgb(0, 0, 0)));
      continue;
    }
    EXPECT_EQ(boxes, std::vector<std::string>{"TYPE:1"});
    EXPECT_TRUE(pixels::shows_text(f, font, l.x, 105, 1, l.text));
  }
}

TEST_F(Shot, ReboundDrawsItsAngleOnlyAfterTheBoxIsDismissed) {
  lay(TREES);
  pl_1 = {10, 10, 0};
  shotangle = 90;
  shotstrength = 40;
  unsigned seed = seed_for(REBOUND_DOWN);
  srandom(seed);
  // One press dismisses the rebound's box, the other the report after the ball has come to rest.
  s.script({press(BUTTON_B), press(BUTTON_B)});
  do_calc();
  EXPECT_EQ(shotangle, 180); // stays for the next aim
  // A quarter of the full 12 cells.
  EXPECT_EQ(shotstrength, 3.0f);
  // The box, its wait, the redraw (ball still at its old cell), then the move.
  EXPECT_EQ(s.out(), "TYPE:4\nX : 10 --- Y: 10\n"
                     "ANG:180  -- QUAD:2 --  ANG2:0  --  COS:-1.000000\n"
                     "ANG:180  -- QUAD:2 --  ANG2:0  --  SIN:-0.000000\n"
                     "TYPE:1\n");
}

TEST_F(Shot, HolingInTheThirdShotShowsTheScoreAndMovesOn) {
  lay(FAIRWAY);
  // Column 1 plus the 12 cells of a full shot, so the ball lands exactly on the cup.
  hole[13][10] = CUP;
  pl_1 = {1, 10, 2};
  shotangle = 90;
  shotstrength = 40;
  s.script({press(BUTTON_B), press(BUTTON_B)}); // the message, the leaderboard
  harness::clock_now = 5555;
  do_calc();
  std::string out = s.out();
  // The order matters: the holed message comes first, then holeno is raised, and only then does
  // the leaderboard open, which takes the finished hole from the raised number.
  EXPECT_NE(out.find("TYPE:2\nHOLENO : 2\nTYPE:3\nPAR : "), std::string::npos)
      << out;
  EXPECT_EQ(course[0].shots, 3);
  EXPECT_EQ(holeno, 2);
  EXPECT_EQ(pl_1.shots, 0);
  EXPECT_EQ(shotangle, 0);
  EXPECT_NE(course[1].par, 0);
}

TEST_F(Shot, HoledOutMessageCarriesTheCount) {
  lay(FAIRWAY);
  hole[13][10] = CUP;
  pl_1 = {1, 10, 2};
  shotangle = 90;
  shotstrength = 40;
  s.script({press(BUTTON_B)}); // then the script ends in the leaderboard
  size_t before = s.seen().size();
  // The leaderboard asks for a press the script no longer has, and the harness throws. The game
  // stops before the next hole is built, so pl_1.shots still holds the 3 instead of the reset 0.
  EXPECT_THROW(do_calc(), harness::ScriptEnd);
  EXPECT_EQ(pl_1.shots, 3);
  ASSERT_EQ(s.seen().size(), before + 1);
  const harness::Frame &f = s.seen().back(); // what the player saw at B
  // 15 characters from x 85 and 16 from x 80 are both centred on 160, the middle of the display.
  struct {
    int x, y, colour;
    const char *text;
  } lines[] = {{85, 99, 4, "   HOLED OUT   "},
               {80, 111, 1, "   IN 3 SHOTS   "}};
  for (auto l : lines)
    for (int i = 0; l.text[i]; i++) {
      if (l.text[i] != ' ') {
        EXPECT_TRUE(pixels::same_block(f, l.x + 10 * i, l.y, font,
                                       find_letter(l.text[i]), 10 * l.colour,
                                       10, 10))
            << l.text << " " << i;
      }
    }
}

TEST_F(Shot, WashedOntoTheCupIsHoledAfterThePenalty) {
  lay(FAIRWAY);
  // The ball comes down on column 13, in the water. Column 12 is water too, so the walk to the
  // left ends on the cup at 11.
  for (int x = 12; x <= 20; x++)
    hole[x][10] = WATER;
  hole[11][10] = CUP;
  pl_1 = {1, 10, 0};
  shotangle = 90;
  shotstrength = 40;
  // Two presses are enough for the three boxes below.
  s.script({press(BUTTON_B), press(BUTTON_B)});
  do_calc();
  std::string out = s.out();
  EXPECT_EQ(lines_starting(out, "TYPE:"),
            (std::vector<std::string>{"TYPE:2", "TYPE:2", "TYPE:3"}));
  // One stroke for the shot and one for the water, both counted before the score is recorded.
  EXPECT_EQ(course[0].shots, 2);
}

TEST_F(Shot, QuitConfirmedInTheReportStillFinishesTheShot) {
  lay(FAIRWAY);
  pl_1 = {0, 10, 0};
  shotangle = 90;
  shotstrength = 40;
  // SELECT at the report opens the quit question and Y confirms it. do_calc still returns
  // normally, with the stroke counted and hadenuff set.
  s.script({press(BUTTON_SELECT), press(BUTTON_Y)});
  do_calc();
  EXPECT_EQ(hadenuff, 1);
  EXPECT_EQ(pl_1.shots, 1);
}

} // namespace
