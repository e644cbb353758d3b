// Table trigonometry, the playing of one shot, the leaderboard and the full
// redraw of the game screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The one-line report of where the ball came to rest.
void lie_report(int x, const char *text) {
  draw_msgbox(1);
  std::strcpy(shotmessage, text);
  draw_string(screen, x, 105, 1, shotmessage);
}

// The two-line boxes: penalties and holing.
void two_line_box(int x1, int colour1, const char *line1, int x2,
                  const char *line2) {
  draw_msgbox(2);
  std::strcpy(shotmessage, line1);
  draw_string(screen, x1, 99, colour1, shotmessage);
  std::strcpy(shotmessage, line2);
  draw_string(screen, x2, 111, 1, shotmessage);
}

// Rebounds and miss-hits interrupt the shot before the ball moves.
void interrupt_shot() {
  vid_flip(screen);
  wait_for_key();
  update_display();
}

} // namespace

float cosine(int angle) { return table_trig(COS, angle); }

float sine(int angle) { return table_trig(SIN, angle); }

void do_calc() {
  int start_hole = holeno;

  shotstrength = shotstrength * 1.5f;
  float t = shotstrength * step;
  shotstrength = t + t;

  if (hole[pl_1.x][pl_1.y] == ROUGH) {
    int r = rand();
    shotstrength = shotstrength / static_cast<float>(r % 2 + 3);
  }
  if (hole[pl_1.x][pl_1.y] == TREES) {
    int r = rand();
    if (r % 10 + 1 > 6) {
      draw_msgbox(4);
      std::strcpy(shotmessage, "YOUR BALL REBOUNDS FROM A TREE");
      draw_string(screen, 10, 105, 1, shotmessage);
      interrupt_shot();
      int r2 = rand();
      shotangle = r2 % 360 + 1;
      shotstrength = shotstrength / 4;
    }
  }
  if (hole[pl_1.x][pl_1.y] == BUNKER) {
    int r = rand();
    if (r % 10 + 1 > 6) {
      draw_msgbox(4);
      std::strcpy(shotmessage, "MISS HIT");
      draw_string(screen, 25, 105, 6, shotmessage);
      std::strcpy(shotmessage, "STILL IN THE BUNKER");
      draw_string(screen, 115, 105, 1, shotmessage);
      interrupt_shot();
      shotstrength = 0;
    }
  }

  pl_1.y = pl_1.y + static_cast<int>(-shotstrength * cosine(shotangle));
  pl_1.x = pl_1.x + static_cast<int>(sine(shotangle) * shotstrength);

  if (pl_1.y < 0 || pl_1.y > 21 || pl_1.x < 0 || pl_1.x > 31) {
    if (pl_1.x > 31)
      pl_1.x = 31;
    if (pl_1.x < 0)
      pl_1.x = 0;
    if (pl_1.y < 0)
      pl_1.y = 0;
    if (pl_1.y > 21)
      pl_1.y = 21;
    two_line_box(80, 2, " PENALTY STROKE ", 85, " OUT OF BOUNDS ");
    pl_1.shots += 1;
  } else {
    switch (hole[pl_1.x][pl_1.y]) {
    case ROUGH: lie_report(80, "  IN THE ROUGH  "); break;
    case TREES: lie_report(80, "  IN THE TREES  "); break;
    case FAIRWAY: lie_report(80, " ON THE FAIRWAY "); break;
    case BUNKER: lie_report(85, "  IN A BUNKER  "); break;
    case GREEN: lie_report(80, "  ON THE GREEN  "); break;
    default: break; // water and the cup below; the tee shows nothing
    }
    if (hole[pl_1.x][pl_1.y] == WATER) {
      // No water lies left of column 10, so the walk ends inside the grid.
      while (pl_1.x > 0 && hole[pl_1.x][pl_1.y] == WATER)
        pl_1.x--;
      two_line_box(80, 2, " PENALTY STROKE ", 80, "  IN THE WATER  ");
      pl_1.shots += 1;
    }
    if (hole[pl_1.x][pl_1.y] == CUP) {
      pl_1.shots += 1; // the holing stroke, ahead of the score it shows
      draw_msgbox(2);
      std::strcpy(shotmessage, "   HOLED OUT   ");
      draw_string(screen, 85, 99, 4, shotmessage);
      snprintf(shotmessage, sizeof shotmessage, "   IN %d SHOTS   ",
               pl_1.shots);
      draw_string(screen, 80, 111, 1, shotmessage);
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
  draw_msgbox(3);
  std::strcpy(shotmessage, "ZARN LEADERBOARD");
  draw_string(screen, 80, 18, 1, shotmessage);
  std::strcpy(shotmessage, "HOLE  YARDS  PAR  SHOTS");
  draw_string(screen, 45, 36, 0, shotmessage);
  for (int i = 0; i < 9; i++) {
    if (course[i].par == 0)
      continue;
    snprintf(shotmessage, sizeof shotmessage, " %2d    %3d    %1d    %2d",
             i + 1, course[i].yards, course[i].par, course[i].shots);
    draw_string(screen, 45, 48 + 12 * i, 6, shotmessage);
  }
  std::strcpy(shotmessage, "TOTALS");
  draw_string(screen, 45, 156, 0, shotmessage);
  totalpar = 0;
  totalshots = 0;
  for (int i = 0; i < 9; i++) {
    totalpar += course[i].par;
    totalshots += course[i].shots;
  }
  snprintf(shotmessage, sizeof shotmessage, "             %2d   %3d", totalpar,
           totalshots);
  draw_string(screen, 45, 156, 4, shotmessage);
  if (totalpar > totalshots) {
    snprintf(shotmessage, sizeof shotmessage, "YOU ARE %d BELOW PAR",
             totalpar - totalshots);
    draw_string(screen, 55, 170, 1, shotmessage);
  } else if (totalpar < totalshots) {
    snprintf(shotmessage, sizeof shotmessage, "YOU ARE %d ABOVE PAR",
             totalshots - totalpar);
    draw_string(screen, 55, 170, 1, shotmessage);
  } else {
    std::strcpy(shotmessage, "YOU ARE ON PAR");
    draw_string(screen, 85, 170, 1, shotmessage);
  }
  snprintf(shotmessage, sizeof shotmessage, "CURRENT HANDICAP %d", handicap);
  draw_string(screen, 75, 194, 1, shotmessage);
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
