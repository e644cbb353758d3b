// The hole generator, the start-up screens, the shot input and the round end.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform.h"
#include "zarngolf.h"

void generate_hole() {
  for (int x = 0; x < COLUMNS; x++)
    for (int y = 0; y < ROWS; y++)
      hole[x][y] = ROUGH;

  srandom(static_cast<unsigned>(time(nullptr)));

  // Trees: ragged bands slanting down to the right. A run off either side of
  // the play area lands in column 0 of its row.
  int bands = 3 + rand() % 3;
  for (int band = 0; band < bands; band++) {
    int s = 5 + rand() % 17;
    for (int y = 0; y < ROWS; y++) {
      s += rand() % 4 - 1;
      int w = 5 + rand() % 8;
      for (int k = 0; k < w; k++) {
        int x = s + k;
        hole[(x < 0 || x > LASTCOLUMN) ? 0 : x][y] = TREES;
      }
    }
  }

  // Fairway, two columns at a time, columns 1 to 30.
  for (int x = 1; x < 31; x += 2) {
    int top = 6 + rand() % 5;
    int bottom = 12 + rand() % 4;
    for (int y = top; y <= bottom; y++) {
      hole[x][y] = FAIRWAY;
      hole[x + 1][y] = FAIRWAY;
    }
  }

  // One pond.
  int t = 6 + rand() % 10;
  int b = 11 + rand() % 10;
  int bottom = t + 3 + rand() % 2;
  for (int y = t; y <= bottom; y++) {
    int first = b - 1 + rand() % 4;
    int length = 7 + rand() % 3;
    for (int x = first; x < first + length; x++)
      hole[x][y] = WATER;
  }

  // Bunkers, slanting down to the left.
  int bunkers = 3 + rand() % 2;
  for (int n = 0; n < bunkers; n++) {
    int top = 6 + rand() % 10;
    int u = 22 + rand() % 6;
    int last = top + 2 + rand() % 2;
    for (int y = top; y <= last; y++) {
      u -= 2 + rand() % 2;
      int e = 4 + rand() % 2;
      for (int x = u; x <= u + e; x++)
        hole[x][y] = BUNKER;
    }
  }

  // Green, with the cup on its middle row.
  int g = 5 + rand() % 14;
  for (int y = g - 2; y <= g + 2; y++) {
    int first = 26 + rand() % 2;
    for (int x = first; x < first + 5; x++)
      hole[x][y] = GREEN;
  }
  hole[28 + rand() % 3][g] = CUP;

  int tee = 6 + rand() % 8;
  hole[0][tee] = TEE;
  pl_1.x = 0;
  pl_1.y = tee;

  int m = rand() % 10;
  int par = (m < 5) ? 3 : (m < 7) ? 4 : 5;
  course_entry &c = course[holeno - 1];
  c.par = par;
  printf("PAR : %d\n", par);

  // All three lengths are drawn, whatever the par.
  int yards3 = 171 + rand() % 100;
  int yards4 = 276 + rand() % 175;
  int yards5 = 451 + rand() % 125;
  c.yards = (par == 3) ? yards3 : (par == 4) ? yards4 : yards5;
  step = 28.0f / static_cast<float>(c.yards);
}

void display_hole_txt() {
  for (int y = 0; y < ROWS; y++) {
    for (int x = 0; x < COLUMNS; x++)
      printf("%d", hole[x][y]);
    printf("\n");
  }
}

void new_hole() { generate_hole(); }

namespace {

enum start_screen { SPLASH, INSTRUCTS, STARTED };

// Loads a start-up picture afresh into holegfx and shows it. A picture that
// cannot be loaded shows nothing; the screen still waits for its buttons.
void show_start_screen(const char *path) {
  if (holegfx)
    SDL_FreeSurface(holegfx);
  holegfx = load_picture(path);
  if (holegfx)
    SDL_UpperBlit(holegfx, nullptr, screen, nullptr);
  vid_flip(screen);
}

void run_start_screens(start_screen state) {
  while (state != STARTED) {
    show_start_screen(state == SPLASH ? "images/splash.bmp"
                                      : "images/instructs.bmp");
    start_screen next = state;
    while (next == state) {
      int b;
      while (poll_button(&b)) {
        if (state == SPLASH && b == BUTTON_A)
          next = INSTRUCTS;
        if (state == SPLASH && b == BUTTON_B)
          next = STARTED;
        if (state == INSTRUCTS && b == BUTTON_B)
          next = SPLASH;
      }
    }
    state = next;
  }
}

} // namespace

void do_splash() { run_start_screens(SPLASH); }

void do_instructs() { run_start_screens(INSTRUCTS); }

void get_angle() {
  char figure[80];
  int done = 0;
  for (;;) {
    int b;
    while (poll_button(&b)) {
      if (b < 0)
        continue;
      switch (b) {
      case BUTTON_UP: shotangle = 0; break;
      case BUTTON_LEFT: shotangle = 270; break;
      case BUTTON_DOWN: shotangle = 180; break;
      case BUTTON_RIGHT: shotangle = 90; break;
      case BUTTON_SELECT: hadenuff = 1; break;
      case BUTTON_L: shotangle -= 5; break;
      case BUTTON_R: shotangle += 5; break;
      case BUTTON_Y: done = 1; break;
      default: break;
      }
      if (shotangle < 0)
        shotangle = 355;
      if (shotangle == 360)
        shotangle = 0;
      // A rebound aim off the 5-degree grid steps past 360 with R; bring it
      // back into the circle so the angle tables are never read outside.
      if (shotangle > 360)
        shotangle -= 360;
      format_aim(figure, shotangle);
      draw_string(screen, 18, 35, INK_VALUE, figure);
      vid_flip(screen);
    }
    if (done)
      return;
  }
}

void get_strength() {
  int value = 0, up = 1, done = 0;
  for (;;) {
    int b;
    while (poll_button(&b))
      if (b == BUTTON_X)
        done = 1;
    value += up ? 1 : -1;
    if (value == 0 && !up)
      up = 1;
    if (value == 40 && up)
      up = 0;
    draw_sprite(control, 0, 0, 12, 40, screen, 0, 0);
    draw_sprite(power, 0, 0, 6, value, screen, 5, 0);
    shotstrength = static_cast<float>(value);
    vid_flip(screen);
    if (done)
      return;
  }
}

void final_standings() {
  draw_msgbox(BOX_STANDINGS);
  draw_text(85, 30, INK_VALUE, "ROUND COMPLETED");
  draw_text(35, 46, INK_TABLE, "YOU GOT ROUND IN %d SHOTS", totalshots);
  draw_text(35, 60, INK_TABLE, "PAR FOR THE COURSE WAS %d", totalpar);
  draw_text(25, 74, INK_TABLE, "YOUR PRESENT HANDICAP IS %d", handicap);

  int net = totalshots - handicap;
  if (net > totalpar) {
    printf("OVER PAR\n");
    draw_text(55, 88, INK_VERDICT, "BETTER LUCK NEXT TIME");
    draw_text(50, 102, INK_VERDICT, "YOU END UP %d OVER PAR", net - totalpar);
  } else if (net == totalpar) {
    printf("ON PAR\n");
    draw_text(65, 88, INK_VERDICT, "A NICE STEADY ROUND");
    draw_text(70, 102, INK_VERDICT, "YOU MADE LEVEL PAR");
  } else {
    printf("UNDER PAR\n");
    draw_text(70, 88, INK_VERDICT, "AN EXCELLENT ROUND");
    draw_text(45, 102, INK_VERDICT, "YOU END UP %d UNDER PAR", totalpar - net);
    handicap = totalshots - totalpar;
    if (handicap < 0)
      handicap = 0;
    draw_text(45, 116, INK_VERDICT, "YOUR NEW HANDICAP IS %d", handicap);
    write_handicap();
  }
  draw_text(25, 130, INK_HEADLINE, "SELECT QUIT    B PLAY AGAIN");
  vid_flip(screen);
  wait_for_key();
  printf("HADENUFF : %d\n", hadenuff);
  if (hadenuff == 1) {
    tidy_up();
    // The menu could not be started: the game never plays on after tidy_up.
    sys_exit(0);
  }
  initial_values();
  gfx_init();
  generate_hole();
  make_hole_gfx();
  read_handicap();
}
