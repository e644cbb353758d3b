// The hole generator: layout invariants, seeding, the draws and the dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "harness.h"
#include "rules.h"
#include "zarngolf.h"

namespace {

// Builds holes with generate_hole and checks the globals it fills: hole, course, pl_1 and step.
// The harness clock is the seed, so generate() sets holeno and the clock first and returns what
// was printed. The tests check the layout over many seeds, then repeatability, the number of
// random draws, the limits of what is written, the scale at both extreme lengths and the text
// dump. All of them share those globals and the one random sequence, so a value to be compared
// later must be saved before the next call.
std::string generate(int hole_number, time_t when) {
  holeno = hole_number;
  harness::clock_now = when;
  return harness::capture(generate_hole);
}

int count(int code, int x0, int x1, int y0, int y1) {
  int n = 0;
  for (int x = x0; x <= x1; x++)
    for (int y = y0; y <= y1; y++)
      n += hole[x][y] == code;
  return n;
}

// The draws the generator makes from a seed, counted independently of the
// layout; returns the number of draws.
int draws_for_seed(unsigned seed) {
  // Reseeds the shared sequence and leaves it just past the last draw, so that the caller's next
  // rand() can be compared with the game's.
  srandom(seed);
  int n = 0;
  auto r = [&] {
    n++;
    return rand();
  };
  int bands = 3 + r() % 3;
  // A band takes 45 draws: one of its own and two for each of the 22 rows.
  for (int b = 0; b < bands; b++) {
    r();
    for (int y = 0; y < 22; y++)
      r(), r();
  }
  for (int p = 0; p < 15; p++)
    r(), r();
  r(), r();
  int pond_rows = 4 + r() % 2;
  for (int i = 0; i < pond_rows; i++)
    r(), r();
  int bunkers = 3 + r() % 2;
  for (int b = 0; b < bunkers; b++) {
    r(), r();
    int rows = 3 + r() % 2;
    for (int i = 0; i < rows; i++)
      r(), r();
  }
  for (int i = 0; i < 6; i++)
    r();         // green
  r(), r(), r(); // cup, tee, par
  r(), r(), r(); // yards
  // Between 217 draws, with 3 bands, 4 pond rows and 3 bunkers of 3 rows, and 326, with 5, 5 and 4
  // of 4 rows.
  return n;
}

TEST(Generator, LayoutInvariantsHoldOverManySeeds) {
  for (time_t t = 1000; t < 3000; t++) {
    SCOPED_TRACE(t);
    // Each int becomes 0x7f7f7f7f, far outside the range from ROUGH to TEE that is checked below.
    std::memset(hole, 0x7f, sizeof hole); // catches cells left unwritten
    // Column 32 and rows 22 to 24 lie outside the course. They start at 0 and must still be 0 at
    // the end, which shows up a write past the edge.
    for (int x = 0; x < 33; x++)
      for (int y = 0; y < 25; y++)
        if (x == 32 || y >= 22)
          hole[x][y] = 0;
    // The hole number runs through 1 to 9; for t = 1000 it is 2.
    std::string out = generate(1 + t % 9, t);
    const course_entry &c = course[holeno - 1];

    ASSERT_EQ(count(TEE, 0, 31, 0, 21), 1);
    ASSERT_EQ(hole[0][pl_1.y], TEE);
    ASSERT_EQ(pl_1.x, 0);
    ASSERT_GE(pl_1.y, 6);
    ASSERT_LE(pl_1.y, 13);
    ASSERT_EQ(count(CUP, 0, 31, 0, 21), 1);
    // The count above found a single cup, so this search has one answer.
    int cx = -1, cy = -1;
    for (int x = 0; x < 32; x++)
      for (int y = 0; y < 22; y++)
        if (hole[x][y] == CUP)
          cx = x, cy = y;
    ASSERT_TRUE(cx >= 28 && cx <= 30 && cy >= 5 && cy <= 18);
    ASSERT_EQ(hole[cx - 1][cy], GREEN);

    for (int y = 0; y < 22; y++) {
      for (int x = 0; x < 32; x++) {
        int v = hole[x][y];
        ASSERT_TRUE(v >= ROUGH && v <= TEE) << x << "," << y;
        if (x == 0) {
          ASSERT_TRUE(v == ROUGH || v == TREES || v == TEE);
        }
        if (x == 31) {
          ASSERT_NE(v, FAIRWAY);
        }
        if (y <= 2 || y == 21) {
          ASSERT_TRUE(v == ROUGH || v == TREES);
        }
        if (x < 10) {
          ASSERT_NE(v, WATER);
        }
        // Whatever the seed, rows 10 to 12 stay free of rough and trees from column 1 to 30.
        if (x >= 1 && x <= 30 && y >= 10 && y <= 12) {
          ASSERT_TRUE(v != ROUGH && v != TREES) << x << "," << y;
        }
      }
    }
    for (int x = 0; x < 33; x++)
      for (int y = 22; y < 25; y++)
        ASSERT_EQ(hole[x][y], 0);
    for (int y = 0; y < 25; y++)
      ASSERT_EQ(hole[32][y], 0);

    ASSERT_EQ(out, "PAR : " + std::to_string(c.par) + "\n");
    // The lengths for each par do not overlap, and none falls from 271 to 275.
    switch (c.par) {
    case 3: ASSERT_TRUE(c.yards >= 171 && c.yards <= 270); break;
    case 4: ASSERT_TRUE(c.yards >= 276 && c.yards <= 450); break;
    case 5: ASSERT_TRUE(c.yards >= 451 && c.yards <= 575); break;
    default: FAIL() << "par " << c.par;
    }
    // Exact equality is meant: the same single-precision division must give the same bits, for
    // example 28 / 280 for 280 yards.
    ASSERT_EQ(step, 28.0f / static_cast<float>(c.yards));
  }
}

TEST(Generator, TheSameSecondGivesTheSameHole) {
  generate(3, 123456);
  // The copy needs room for the whole array, margins included, as memcpy takes sizeof hole.
  auto first = std::make_unique<int[]>(33 * 25);
  std::memcpy(first.get(), hole, sizeof hole);
  course_entry c1 = course[2];
  player p1 = pl_1;
  float s1 = step;
  generate(3, 123456);
  EXPECT_EQ(std::memcmp(first.get(), hole, sizeof hole), 0);
  EXPECT_EQ(course[2].par, c1.par);
  EXPECT_EQ(course[2].yards, c1.yards);
  EXPECT_EQ(pl_1.y, p1.y);
  EXPECT_EQ(step, s1);
  generate(3, 123457);
  EXPECT_NE(std::memcmp(first.get(), hole, sizeof hole), 0);
}

TEST(Generator, MakesExactlyTheDrawsOfItsLayersInOrder) {
  for (time_t t : {1, 77, 5000, 1700000000}) {
    generate(1, t);
    // Must be read before draws_for_seed reseeds the sequence.
    int after = rand();
    int n = draws_for_seed(static_cast<unsigned>(t));
    // One draw too many or too few in the game would shift its sequence, and the two next values
    // would then differ.
    EXPECT_EQ(after, rand()) << "seed " << t << " after " << n << " draws";
  }
}

TEST(Generator, WritesOnlyItsOwnHolesEntryAndLeavesShotsAlone) {
  std::memset(course, 0, sizeof course);
  // Hole 5 is entry 4, as holes count from 1. Its shots are set beforehand to show that generating
  // leaves them alone.
  course[4].shots = 7;
  pl_1.shots = 5;
  generate(5, 42);
  for (int i = 0; i < 10; i++) {
    if (i == 4)
      continue;
    EXPECT_EQ(course[i].par, 0);
    EXPECT_EQ(course[i].yards, 0);
  }
  EXPECT_NE(course[4].par, 0);
  EXPECT_EQ(course[4].shots, 7);
  EXPECT_EQ(pl_1.shots, 5);
}

TEST(Generator, StepScalesTheExtremeLengths) {
  // The seconds whose holes are the shortest and the longest there can be,
  // found by replaying the draws of the rules; then the game builds them.
  struct {
    int yards;
    float step;
  } cases[] = {{171, 0.1637f}, {575, 0.0487f}};
  for (auto c : cases) {
    SCOPED_TRACE(c.yards);
    unsigned seed = 1;
    // Tries the seeds in turn until the replay gives the wanted length; that seed then serves as
    // the clock's second.
    while (rules::replay_hole(seed).yards != c.yards)
      seed++;
    generate(1, seed);
    EXPECT_EQ(course[0].yards, c.yards);
    // 28 / 171 is about 0.1637 and 28 / 575 about 0.0487.
    EXPECT_NEAR(step, c.step, 1e-4);
    EXPECT_EQ(step, 28.0f / static_cast<float>(c.yards)) << "single precision";
  }
}

TEST(Generator, TextDumpIsTheGridRowByRow) {
  generate(1, 99);
  std::string dump = harness::capture(display_hole_txt);
  std::istringstream in(dump);
  std::string line;
  int y = 0;
  while (std::getline(in, line)) {
    // Stops before an extra line could index past the last course row.
    ASSERT_LT(y, 22);
    ASSERT_EQ(line.size(), 32u);
    // Each cell is printed as one digit, so a line has exactly 32 characters.
    for (int x = 0; x < 32; x++)
      ASSERT_EQ(line[x] - '0', hole[x][y]);
    y++;
  }
  EXPECT_EQ(y, 22);
  // getline accepts a last line without its newline, so the newline is checked apart.
  EXPECT_EQ(dump.back(), '\n');
  // new_hole prints the par line alone, without the grid.
  EXPECT_EQ(harness::capture(new_hole),
            "PAR : " + std::to_string(course[0].par) + "\n");
}

} // namespace
