// Entry point: start-up, the main loop and exit.
#include <cstdio>

#include "platform.h"
#include "zarngolf.h"

int main(int argc, char *argv[]) {
  sys_args(argc, argv);
  initial_values();
  SDL_start();
  do_splash();
  gfx_init();
  generate_hole();
  make_hole_gfx();
  read_handicap();
  printf("HANDICAP:%2d\n", handicap);
  // Every run starts from a handicap of 28, whatever the file held.
  handicap = 28;
  write_handicap();

  // One shot per pass; a quit asked for mid-shot takes effect here.
  while (hadenuff == 0) {
    display_hole();
    display_info();
    display_control();
    display_ball();
    get_angle();
    get_strength();
    do_calc();
  }
  tidy_up();
  return 0;
}
