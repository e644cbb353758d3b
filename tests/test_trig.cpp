// The angle tables: values, quadrant folding, negative zero and the debug
// lines.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "harness.h"
#include "zarngolf.h"

namespace {

// One angle with the exact text and value expected from each function. The two flags are needed
// because -0.0f equals 0.0f and is not less than zero, so a comparison of values alone cannot tell
// which zero came back.
struct TrigCase {
  int angle;
  const char *cos_line;
  const char *sin_line;
  float cos_value, sin_value;
  bool cos_negzero, sin_negzero;
};

// Off a multiple of 5 the two results come from different table steps: 3 gives cosine 0.9962, the
// entry for 5 degrees, but sine 0, the entry for 0. 449 is the last angle of the domain and folds
// to 89 in quadrant 0.
const TrigCase cases[] = {
    {0, "ANG:0  -- QUAD:0 --  ANG2:0  --  COS:1.000000\n",
     "ANG:0  -- QUAD:0 --  ANG2:0  --  SIN:0.000000\n", 1.0f, 0.0f, false,
     false},
    {90, "ANG:90  -- QUAD:1 --  ANG2:0  --  COS:-0.000000\n",
     "ANG:90  -- QUAD:1 --  ANG2:0  --  SIN:1.000000\n", -0.0f, 1.0f, true,
     false},
    {180, "ANG:180  -- QUAD:2 --  ANG2:0  --  COS:-1.000000\n",
     "ANG:180  -- QUAD:2 --  ANG2:0  --  SIN:-0.000000\n", -1.0f, -0.0f, false,
     true},
    {270, "ANG:270  -- QUAD:3 --  ANG2:0  --  COS:0.000000\n",
     "ANG:270  -- QUAD:3 --  ANG2:0  --  SIN:-1.000000\n", 0.0f, -1.0f, false,
     false},
    {45, "ANG:45  -- QUAD:0 --  ANG2:45  --  COS:0.707200\n",
     "ANG:45  -- QUAD:0 --  ANG2:45  --  SIN:0.707200\n", 0.7072f, 0.7072f,
     false, false},
    {3, "ANG:3  -- QUAD:0 --  ANG2:3  --  COS:0.996200\n",
     "ANG:3  -- QUAD:0 --  ANG2:3  --  SIN:0.000000\n", 0.9962f, 0.0f, false,
     false},
    {93, "ANG:93  -- QUAD:1 --  ANG2:3  --  COS:-0.000000\n",
     "ANG:93  -- QUAD:1 --  ANG2:3  --  SIN:0.996200\n", -0.0f, 0.9962f, true,
     false},
    {359, "ANG:359  -- QUAD:3 --  ANG2:89  --  COS:0.996200\n",
     "ANG:359  -- QUAD:3 --  ANG2:89  --  SIN:-0.000000\n", 0.9962f, -0.0f,
     false, true},
    {360, "ANG:360  -- QUAD:0 --  ANG2:0  --  COS:1.000000\n",
     "ANG:360  -- QUAD:0 --  ANG2:0  --  SIN:0.000000\n", 1.0f, 0.0f, false,
     false},
    {30, "ANG:30  -- QUAD:0 --  ANG2:30  --  COS:0.866100\n",
     "ANG:30  -- QUAD:0 --  ANG2:30  --  SIN:0.500100\n", 0.8661f, 0.5001f,
     false, false},
    {449, "ANG:449  -- QUAD:0 --  ANG2:89  --  COS:0.000000\n",
     "ANG:449  -- QUAD:0 --  ANG2:89  --  SIN:0.996200\n", 0.0f, 0.9962f, false,
     false},
};

TEST(AngleTables, EdgeCasesGiveTableValuesAndExactDebugLines) {
  for (const TrigCase &c : cases) {
    SCOPED_TRACE(c.angle);
    float cv = 0, sv = 0;
    // Cosine runs first because the expected text is its line followed by the sine's.
    std::string out = harness::capture([&] {
      cv = cosine(c.angle);
      sv = sine(c.angle);
    });
    EXPECT_EQ(out, std::string(c.cos_line) + c.sin_line);
    EXPECT_EQ(cv, c.cos_value);
    EXPECT_EQ(sv, c.sin_value);
    // The sign bit must be set for a negative value or a flagged zero: at 180 the sine is -0.0f,
    // so only sin_negzero asks for it.
    EXPECT_EQ(std::signbit(cv), c.cos_negzero || c.cos_value < 0);
    EXPECT_EQ(std::signbit(sv), c.sin_negzero || c.sin_value < 0);
  }
}

// Entry i stands for 5 * i degrees, so 19 entries span 0 to 90. The comparison is exact: entry 9
// must stay 0.7072, though the sine of 45 degrees rounds to 0.7071.
TEST(AngleTables, SineTableHoldsTheGamesFourPlaceValues) {
  const float expected[19] = {0.0000f, 0.0872f, 0.1737f, 0.2589f, 0.3421f,
                              0.4227f, 0.5001f, 0.5736f, 0.6429f, 0.7072f,
                              0.7661f, 0.8192f, 0.8661f, 0.9064f, 0.9397f,
                              0.9660f, 0.9848f, 0.9962f, 1.0000f};
  for (int i = 0; i < 19; i++)
    EXPECT_EQ(lookup[i], expected[i]) << i;
}

TEST(AngleTables, EveryAngleOfTheDomainMatchesTheRealFunctionsToATableStep) {
  // Each result lies between the true values at the neighbouring multiples
  // of 5 (the two index forms round in opposite directions).
  for (int a = 0; a <= 449; a++) {
    float c = 0, s = 0;
    // Captured only to keep 900 debug lines out of the test's output.
    harness::capture([&] {
      c = cosine(a);
      s = sine(a);
    });
    double rad = a * std::numbers::pi / 180.0,
           step5 = 5 * std::numbers::pi / 180.0;
    // The sine of 5 degrees, about 0.0872, bounds the change over one table step, and 0.001 allows
    // for the four-place entries. At 3 degrees the sine is 0 against a true 0.0523, well inside.
    EXPECT_NEAR(c, std::cos(rad), std::sin(step5) + 1e-3) << a;
    EXPECT_NEAR(s, std::sin(rad), std::sin(step5) + 1e-3) << a;
  }
}

TEST(AngleTables, QuadrantsFoldAndEachCallWritesOneLine) {
  EXPECT_EQ(sort_quadrant(89), 0);
  EXPECT_EQ(sort_quadrant(90), 1);
  EXPECT_EQ(sort_quadrant(359), 3);
  EXPECT_EQ(sort_quadrant(360), 0);
  EXPECT_EQ(sort_quadrant(449), 0);
  // The quadrant is passed in beside the unfolded angle: 405 in quadrant 0 loses a full turn, 225
  // in quadrant 2 loses 180.
  EXPECT_EQ(sort_angle(0, 405), 45);
  EXPECT_EQ(sort_angle(2, 225), 45);
  // The same angle twice must print twice, so a remembered result may not skip the line.
  std::string out = harness::capture([] {
    cosine(45);
    cosine(45);
  });
  EXPECT_EQ(out, "ANG:45  -- QUAD:0 --  ANG2:45  --  COS:0.707200\n"
                 "ANG:45  -- QUAD:0 --  ANG2:45  --  COS:0.707200\n");
}

TEST(AngleTables, AnglesOutsideTheDomainAreTakenRoundTheCircle) {
  // Never read outside the table; the line still names the angle passed.
  struct {
    // For example, -1000000 plus 2778 turns of 360 is 80.
    int angle, same_as;
  } wraps[] = {{-5, 355}, {-360, 0}, {450, 90}, {725, 5}, {-1000000, 80}};
  for (auto c : wraps) {
    float c1 = 0, s1 = 0, c2 = 0, s2 = 0;
    std::string out = harness::capture([&] {
      c1 = cosine(c.angle);
      s1 = sine(c.angle);
      c2 = cosine(c.same_as);
      s2 = sine(c.same_as);
    });
    EXPECT_EQ(c1, c2) << c.angle;
    EXPECT_EQ(s1, s2) << c.angle;
    // A match at position 0 tests the prefix, here of the first cosine's line; the space after the
    // number stops a longer number from matching.
    EXPECT_EQ(out.rfind("ANG:" + std::to_string(c.angle) + " ", 0), 0u);
  }
}

} // namespace
