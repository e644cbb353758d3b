// The game's rules written out again for the tests, from the rules and not
// from the game's code: the table trigonometry, the strength of a shot and
// the hole generator's draws. Tests compare the game with these.
#pragma once

#include <cstdlib>
#include <ctime>

#include "portable.h"

namespace rules {

// The sines of 0, 5, ... 90 degrees to four places, as the game keeps them.
inline constexpr float sines[19] = {0.0000f, 0.0872f, 0.1737f, 0.2589f, 0.3421f,
                                    0.4227f, 0.5001f, 0.5736f, 0.6429f, 0.7072f,
                                    0.7661f, 0.8192f, 0.8661f, 0.9064f, 0.9397f,
                                    0.9660f, 0.9848f, 0.9962f, 1.0000f};

// Table cosine and sine of an aim 0 ... 449, by quadrant:
//   quadrant  cosine            sine
//   0         + [(90 - a) / 5]  + [a / 5]
//   1         - [a / 5]         + [(90 - a) / 5]
//   2         - [(90 - a) / 5]  - [a / 5]
//   3         + [a / 5]         - [(90 - a) / 5]
// with a the angle within its quadrant; 360 ... 449 count as quadrant 0.
struct Trig {
  float cos, sin;
};

inline Trig trig(int angle) {
  int quadrant = angle / 90;
  if (quadrant == 4)
    quadrant = 0;
  int a = angle % 90;
  float below = sines[a / 5], above = sines[(90 - a) / 5];
  switch (quadrant) {
  case 0: return {above, below};
  case 1: return {-below, above};
  case 2: return {-above, -below};
  default: return {below, -above};
  }
}

// The distance in cells that power carries on a hole with scale `step`,
// step by step in single precision: times 1.5, times the scale, doubled.
inline float carry(int power, float step) {
  float s = static_cast<float>(power) * 1.5f;
  float t = s * step;
  return t + t;
}

// The hole's scale: 28 / yards in single precision.
inline float scale(int yards) { return 28.0f / static_cast<float>(yards); }

struct Landing {
  int x, y;
  bool out; // left the play area
};

// Where a ball at (x, y) comes down, carried `s` cells along `aim`: the row
// moves by trunc(-s * cos), the column by trunc(sin * s).
inline Landing land(int x, int y, int aim, float s) {
  Trig t = trig(aim);
  y += static_cast<int>(-s * t.cos);
  x += static_cast<int>(t.sin * s);
  return {x, y, x < 0 || x > 31 || y < 0 || y > 21};
}

// A hole as the generator's rules build it from a seed.
struct Hole {
  int grid[32][22]; // [x][y]
  int tee_row;
  int par, yards;
  int par_draw; // the draw r % 10 that chose the par
  int draws;    // calls of rand
};

// Replays the generator's draws in their order with the platform's random
// source, seeded as the generator seeds it.
inline Hole replay_hole(unsigned seed) {
  enum { ROUGH_, TREES_, FAIRWAY_, WATER_, BUNKER_, GREEN_, CUP_, TEE_ };
  Hole h{};
  auto r = [&h] {
    h.draws++;
    return rand();
  };
  srandom(seed);
  // Trees: bands whose start drifts row by row; runs off the grid land in
  // column 0.
  int bands = 3 + r() % 3;
  for (int b = 0; b < bands; b++) {
    int start = 5 + r() % 17;
    for (int y = 0; y < 22; y++) {
      start += r() % 4 - 1;
      int width = 5 + r() % 8;
      for (int k = 0; k < width; k++) {
        int x = start + k;
        h.grid[(x >= 0 && x <= 31) ? x : 0][y] = TREES_;
      }
    }
  }
  // Fairway: fifteen pairs of columns 1 ... 30, each with its own top and
  // bottom.
  for (int pair = 0; pair < 15; pair++) {
    int top = 6 + r() % 5, bottom = 12 + r() % 4;
    for (int y = top; y <= bottom; y++)
      h.grid[1 + 2 * pair][y] = h.grid[2 + 2 * pair][y] = FAIRWAY_;
  }
  // One pond of 4 or 5 rows.
  int top = 6 + r() % 10, base = 11 + r() % 10;
  int rows = 4 + r() % 2;
  for (int y = top; y < top + rows; y++) {
    int first = base - 1 + r() % 4, length = 7 + r() % 3;
    for (int k = 0; k < length; k++)
      h.grid[first + k][y] = WATER_;
  }
  // Bunkers of 3 or 4 rows, slanting left as they go down.
  int bunkers = 3 + r() % 2;
  for (int n = 0; n < bunkers; n++) {
    int btop = 6 + r() % 10, column = 22 + r() % 6;
    int brows = 3 + r() % 2;
    for (int y = btop; y < btop + brows; y++) {
      column -= 2 + r() % 2;
      int cells = 5 + r() % 2;
      for (int k = 0; k < cells; k++)
        h.grid[column + k][y] = BUNKER_;
    }
  }
  // Green: five rows of five around its centre row; the cup on that row.
  int centre = 5 + r() % 14;
  for (int y = centre - 2; y <= centre + 2; y++) {
    int first = 26 + r() % 2;
    for (int k = 0; k < 5; k++)
      h.grid[first + k][y] = GREEN_;
  }
  h.grid[28 + r() % 3][centre] = CUP_;
  h.tee_row = 6 + r() % 8;
  h.grid[0][h.tee_row] = TEE_;
  // Par: half the holes are threes, a fifth fours, the rest fives.
  h.par_draw = r() % 10;
  h.par = h.par_draw <= 4 ? 3 : h.par_draw <= 6 ? 4 : 5;
  int lengths[3];
  lengths[0] = 171 + r() % 100;
  lengths[1] = 276 + r() % 175;
  lengths[2] = 451 + r() % 125;
  h.yards = lengths[h.par - 3];
  return h;
}

} // namespace rules
