// The game state, SDL start and exit, the button prompts, the handicap file
// and the round reset.
#include <cstdio>
#include <cstdlib>

#include "platform.h"
#include "zarngolf.h"

// The game state. A new global goes in clear_state too.
SDL_Surface *screen, *font, *control, *power, *sprites, *holegfx;
int hadenuff, shotangle;
float shotstrength, step;
int holeno, totalpar, totalshots, handicap;
char shotmessage[80];
course_entry course[10];
player pl_1;
int hole[33][25];

void clear_state() {
  SDL_Surface **pictures[] = {&font, &control, &power, &sprites, &holegfx};
  for (SDL_Surface **p : pictures) {
    if (*p)
      SDL_FreeSurface(*p);
    *p = nullptr;
  }
  screen = nullptr; // SDL's own: SDL_Quit releases it
  hadenuff = shotangle = holeno = totalpar = totalshots = handicap = 0;
  shotstrength = step = 0.0f;
  for (char &c : shotmessage)
    c = 0;
  for (course_entry &c : course)
    c = course_entry{};
  pl_1 = player{};
  for (auto &column : hole)
    for (int &cell : column)
      cell = 0;
}

namespace {
const char handicap_path[] = "images/Zarn.cfg";
} // namespace

void initial_values() {
  hadenuff = 0;
  shotangle = 0;
  shotstrength = 0.0f;
  holeno = 1;
  totalpar = 0;
  totalshots = 0;
  pl_1.shots = 0;
  for (course_entry &c : course) {
    c.par = 0;
    c.yards = 0;
    c.shots = 0;
  }
}

void SDL_start() {
  sys_init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO |
           SDL_INIT_JOYSTICK);
  puts("init done");
  screen = vid_setmode(320, 240, 16, SDL_SWSURFACE);
  puts("video mode set");
  SDL_ShowCursor(SDL_DISABLE);
  SDL_JoystickOpen(0);
  puts("joystick init");
}

void tidy_up() {
  SDL_Surface **pictures[] = {&sprites, &font, &control, &holegfx, &power};
  for (SDL_Surface **p : pictures) {
    SDL_FreeSurface(*p);
    *p = nullptr;
  }
  SDL_Quit();
  sys_handover("/usr/gp2x", "/usr/gp2x/gp2xmenu");
  puts("bye bye");
}

int poll_button(int *button) {
  SDL_Event event;
  if (!in_poll(&event))
    return 0;
  *button = (event.type == SDL_JOYBUTTONDOWN) ? event.jbutton.button : -1;
  return 1;
}

int check_quit() {
  int answer = 0, done = 0;
  for (;;) {
    int b;
    while (poll_button(&b)) {
      if (b == BUTTON_Y) {
        answer = 1;
        done = 1;
      } else if (b == BUTTON_X) {
        done = 1;
      }
    }
    if (done)
      return answer;
  }
}

void wait_for_key() {
  int done = 0;
  for (;;) {
    int b;
    while (poll_button(&b)) {
      if (b == BUTTON_B) {
        done = 1;
      } else if (b == BUTTON_SELECT) {
        two_line_box(80, INK_WARNING, "  SURE TO QUIT  ", 80,
                     "  Y YES   X NO  ");
        vid_flip(screen);
        int answer = check_quit();
        printf("CHECKQUIT : %d\n", answer);
        if (answer == 1)
          hadenuff = 1;
        done = 1;
      }
    }
    if (done)
      return;
  }
}

void read_handicap() {
  FILE *f = fopen(handicap_path, "r");
  if (!f) {
    printf("bombed out loading handicap\n");
    return;
  }
  // At most two characters of number; a mismatch leaves the handicap alone.
  fscanf(f, "#%2d#", &handicap);
  fclose(f);
}

void write_handicap() {
  char field[16];
  int n = snprintf(field, sizeof field, "#%2d#", handicap);
  if (sys_store_file(handicap_path, field, n) != 0)
    printf("bombed out writing handicap\n");
}
