// Table trigonometry, the playing of one shot, the leaderboard and the full
// redraw of the game screen.
#include <cstdio>
#include <cstdlib>

#include "platform.h"
#include "zarngolf.h"

// Sines of 0, 5, ... 90 degrees to four places, as the game has always had
// them (30 and 45 degrees are a ten-thousandth high). Entry 19 is never read.
const float lookup[20] = {0.0000f, 0.0872f, 0.1737f, 0.2589f, 0.3421f,
                          0.4227f, 0.5001f, 0.5736f, 0.6429f, 0.7072f,
                          0.7661f, 0.8192f, 0.8661f, 0.9064f, 0.9397f,
                          0.9660f, 0.9848f, 0.9962f, 1.0000f, 0.0000f};

int sort_quadrant(int angle) {
  int quadrant = (angle - angle % 90) / 90;
  if (quadrant == 4)
    quadrant = 0;
  return quadrant;
}

int sort_angle(int quadrant, int angle) {
  if (quadrant == 0)
    return angle >= 360 ? angle - 360 : angle;
  return angle - 90 * quadrant;
}

namespace {

enum trig { COS, SIN };

// cosine and sine read the same quarter table in mirrored ways. The tables
// cover 0 ... 449 degrees; any other angle is taken round the circle first,
// so that no entry outside the table is ever read.
float table_trig(trig fn, int angle) {
  int a = angle;
  if (a < 0 || a > 449)
    a = ((a % 360) + 360) % 360;
  int quadrant = sort_quadrant(a);
  int within = sort_angle(quadrant, a);
  int down = within / 5;      // the multiple of 5 at or below
  int up = (90 - within) / 5; // the multiple of 5 at or above
  // Quadrants 0 and 2 take cosine from `up`, sine from `down`; 1 and 3 swap.
  bool cos_up = (quadrant % 2 == 0);
  int index = (fn == COS) == cos_up ? up : down;
  float v = lookup[index];
  bool negative = (fn == COS) ? (quadrant == 1 || quadrant == 2)
                              : (quadrant == 2 || quadrant == 3);
  if (negative)
    v = -v; // a sign flip: a zero entry gives negative zero
  printf("ANG:%d  -- QUAD:%d --  ANG2:%d  --  %s:%f\n", angle, quadrant, within,
         fn == COS ? "COS" : "SIN", static_cast<double>(v));
  return v;
}

// The one-line report of where the ball came to rest, by terrain code:
// text, x and colour; water, the cup and the tee have none (the water and
// the cup have boxes of their own).
struct lie_line {
  int lie;
  const char *text; // null: no report
  int x;
  int colour;
};
constexpr lie_line lie_lines[] = {
    {ROUGH, "  IN THE ROUGH  ", 80, INK_VALUE},
    {TREES, "  IN THE TREES  ", 80, INK_VALUE},
    {FAIRWAY, " ON THE FAIRWAY ", 80, INK_VALUE},
    {WATER, nullptr, 0, 0},
    {BUNKER, "  IN A BUNKER  ", 85, INK_VALUE},
    {GREEN, "  ON THE GREEN  ", 80, INK_VALUE},
    {CUP, nullptr, 0, 0},
    {TEE, nullptr, 0, 0},
};

constexpr bool one_line_per_code() {
  int n = 0;
  for (const lie_line &l : lie_lines)
    if (l.lie != n++)
      return false;
  return n == TEE + 1;
}
static_assert(one_line_per_code(), "lie_lines: one row per terrain code");

// Rebounds and miss-hits interrupt the shot before the ball moves.
void interrupt_shot() {
  vid_flip(screen);
  wait_for_key();
  update_display();
}

// What the lie the ball is played from does to the shot, drawing random
// numbers only for rough, trees and a bunker.
void play_from(int lie) {
  if (lie == ROUGH) {
    int r = rand();
    shotstrength = shotstrength / static_cast<float>(r % 2 + 3);
  } else if (lie == TREES) {
    int r = rand();
    if (r % 10 + 1 > 6) {
      draw_msgbox(BOX_WIDE);
      draw_text(10, 105, INK_VALUE, "YOUR BALL REBOUNDS FROM A TREE");
      interrupt_shot();
      int r2 = rand();
      shotangle = r2 % 360 + 1;
      shotstrength = shotstrength / 4;
    }
  } else if (lie == BUNKER) {
    int r = rand();
    if (r % 10 + 1 > 6) {
      draw_msgbox(BOX_WIDE);
      draw_text(25, 105, INK_TABLE, "MISS HIT");
      draw_text(115, 105, INK_VALUE, "STILL IN THE BUNKER");
      interrupt_shot();
      shotstrength = 0;
    }
  }
}

} // namespace

float cosine(int angle) { return table_trig(COS, angle); }

float sine(int angle) { return table_trig(SIN, angle); }

void do_calc() {
  int start_hole = holeno;

  shotstrength = shotstrength * 1.5f;
  float t = shotstrength * step;
  shotstrength = t + t;

  play_from(hole[pl_1.x][pl_1.y]);

  pl_1.y = pl_1.y + static_cast<int>(-shotstrength * cosine(shotangle));
  pl_1.x = pl_1.x + static_cast<int>(sine(shotangle) * shotstrength);

  if (pl_1.y < 0 || pl_1.y > LASTROW || pl_1.x < 0 || pl_1.x > LASTCOLUMN) {
    if (pl_1.x > LASTCOLUMN)
      pl_1.x = LASTCOLUMN;
    if (pl_1.x < 0)
      pl_1.x = 0;
    if (pl_1.y < 0)
      pl_1.y = 0;
    if (pl_1.y > LASTROW)
      pl_1.y = LASTROW;
    two_line_box(80, INK_WARNING, " PENALTY STROKE ", 85, " OUT OF BOUNDS ");
    pl_1.shots += 1;
  } else {
    int lie = hole[pl_1.x][pl_1.y];
    const lie_line &line = lie_lines[lie];
    if (line.text) {
      draw_msgbox(BOX_LINE);
      draw_text(line.x, 105, line.colour, "%s", line.text);
    }
    if (lie == WATER) {
      // No water lies left of column 10, so the walk ends inside the grid.
      while (pl_1.x > 0 && hole[pl_1.x][pl_1.y] == WATER)
        pl_1.x--;
      two_line_box(80, INK_WARNING, " PENALTY STROKE ", 80, "  IN THE WATER  ");
      pl_1.shots += 1;
      lie = hole[pl_1.x][pl_1.y];
    }
    if (lie == CUP) {
      pl_1.shots += 1; // the holing stroke, ahead of the score it shows
      two_line_box(85, INK_HEADLINE, "   HOLED OUT   ", 80, "   IN %d SHOTS   ",
                   pl_1.shots);
      holeno += 1;
      printf("HOLENO : %d\n", holeno);
    }
  }

  vid_flip(screen);
  wait_for_key();
  if (holeno > start_hole) {
    do_leaderboard();
    return;
  }
  pl_1.shots += 1;
}

void do_leaderboard() {
  course[holeno - 2].shots = pl_1.shots;
  draw_msgbox(BOX_BOARD);
  draw_text(80, 18, INK_VALUE, "ZARN LEADERBOARD");
  draw_text(45, 36, INK_LABEL, "HOLE  YARDS  PAR  SHOTS");
  for (int i = 0; i < 9; i++) {
    if (course[i].par == 0)
      continue;
    draw_text(45, 48 + 12 * i, INK_TABLE, " %2d    %3d    %1d    %2d", i + 1,
              course[i].yards, course[i].par, course[i].shots);
  }
  draw_text(45, 156, INK_LABEL, "TOTALS");
  totalpar = 0;
  totalshots = 0;
  for (int i = 0; i < 9; i++) {
    totalpar += course[i].par;
    totalshots += course[i].shots;
  }
  draw_text(45, 156, INK_HEADLINE, "             %2d   %3d", totalpar,
            totalshots);
  if (totalpar > totalshots)
    draw_text(55, 170, INK_VALUE, "YOU ARE %d BELOW PAR",
              totalpar - totalshots);
  else if (totalpar < totalshots)
    draw_text(55, 170, INK_VALUE, "YOU ARE %d ABOVE PAR",
              totalshots - totalpar);
  else
    draw_text(85, 170, INK_VALUE, "YOU ARE ON PAR");
  draw_text(75, 194, INK_VALUE, "CURRENT HANDICAP %d", handicap);
  vid_flip(screen);
  wait_for_key();
  if (holeno == 10) {
    final_standings();
    printf("FINAL STANDINGS\n");
  } else {
    pl_1.shots = 0;
    generate_hole();
    make_hole_gfx();
  }
}

void update_display() {
  display_hole();
  display_info();
  display_control();
  display_ball();
}
