// zarngolf: the game state and the operations of the six game modules.
//
// The whole state is a fixed set of globals that live for the whole run;
// every module reads and writes them by name. At program start all of them
// are zero; only the sine table has values of its own.
#pragma once

#include <SDL.h>

// Terrain codes of the grid `hole`.
enum { ROUGH = 0, TREES, FAIRWAY, WATER, BUNKER, GREEN, CUP, TEE };

// Console button indices, as joystick 0 delivers them.
enum {
  BUTTON_UP = 0,
  BUTTON_LEFT = 2,
  BUTTON_DOWN = 4,
  BUTTON_RIGHT = 6,
  BUTTON_SELECT = 9,
  BUTTON_L = 10,
  BUTTON_R = 11,
  BUTTON_A = 12,
  BUTTON_B = 13,
  BUTTON_X = 14,
  BUTTON_Y = 15,
};

struct course_entry {
  int par;   // 3, 4 or 5; 0 while the hole is unplayed this round
  int yards; // 171 ... 575; 0 while unplayed
  int shots; // strokes taken, recorded when the hole is holed
};

struct player {
  int x;     // ball column, 0 ... 31
  int y;     // ball row, 0 ... 21
  int shots; // strokes on the current hole, penalties included
};

// --- Surfaces: null while they hold nothing ---------------------------------
extern SDL_Surface *screen; // the 320x240x16 display; SDL_start sets it
extern SDL_Surface
    *font; // font sheet; gfx_init loads it, draw_letter cuts glyphs
extern SDL_Surface *control; // control panel; display_control, get_strength
extern SDL_Surface *power;   // power bar; get_strength draws it
extern SDL_Surface
    *sprites; // terrain tiles and the ball; make_hole_gfx, display_ball
extern SDL_Surface
    *holegfx; // rendered hole (splash/instructions before gfx_init)

// --- Numbers -----------------------------------------------------------------
extern int
    hadenuff; // quit flag; get_angle/wait_for_key set it, main loop reads it
extern int shotangle; // aim in degrees, clockwise from up; get_angle, do_calc
extern float shotstrength; // meter value from get_strength, rescaled by do_calc
extern float step;     // 28 / yards of the current hole; generate_hole sets it
extern int holeno;     // current hole 1..9 (10 after the ninth is holed)
extern int totalpar;   // par of the holes played; do_leaderboard sums it
extern int totalshots; // shots of the holes played; do_leaderboard sums it
extern int handicap;   // strokes; start-up, final_standings and the file

extern char shotmessage[80];    // every on-screen text is formatted here first
extern course_entry course[10]; // entry k is hole k + 1; entry 9 only zeroed
extern player pl_1;             // the ball and the strokes on this hole
extern int hole[33][25];        // terrain [x][y]; play area 32 x 22
extern const float lookup[20];  // sines in 5-degree steps, read by cosine/sine

// main (module main): start-up, the main loop and exit.

// --- general -----------------------------------------------------------------
void initial_values(); // reset a round; main at start-up, final_standings on
                       // play again
void SDL_start();      // SDL, the display and joystick 0; main at start-up
void tidy_up(); // release, shut SDL down, hand over to the menu; returns if
                // that fails
void wait_for_key();  // ends every message: B, or SELECT and the quit question
int check_quit();     // the quit question's answer, 1 for Y; wait_for_key only
void read_handicap(); // handicap file into `handicap`; start-up and a new round
void write_handicap(); // `handicap` into the file; start-up and a round under
                       // par
int poll_button(
    int *button); // one poll of a waiting loop: 0 at the end of the pass,
                  // else 1 with the button index, or -1 for any other event

// --- game --------------------------------------------------------------------
void generate_hole(); // build hole `holeno`; start-up, leaderboard, new round
void display_hole_txt(); // the grid as text on standard output (a diagnostic
                         // aid)
void new_hole();         // generate_hole and nothing else
void do_splash();        // splash screen until B; main at start-up
void do_instructs();     // the same screens, entered at the instructions
void get_angle();        // aim input until Y; main loop
void get_strength();     // power meter until X; main loop
void final_standings();  // round end after the ninth hole; do_leaderboard

// --- calcs -------------------------------------------------------------------
int sort_quadrant(int angle); // quadrant 0..3 of an angle; cosine, sine
int sort_angle(int quadrant,
               int angle); // angle within its quadrant; cosine, sine
float cosine(int angle);   // table cosine, with a debug line; do_calc
float sine(int angle);     // table sine, with a debug line; do_calc
void do_calc();            // plays one shot; main loop
void do_leaderboard();     // after a holed ball; do_calc
void update_display();     // full redraw of the game screen; do_calc

// --- gfx ---------------------------------------------------------------------
void gfx_init(); // load the five game pictures; start-up and a new round
void draw_sprite(SDL_Surface *src, int sx, int sy, int w, int h,
                 SDL_Surface *dst, int dx, int dy); // keyed rectangle copy
void make_hole_gfx();   // render the grid into holegfx, aim to 0; after each
                        // generate_hole
void display_hole();    // hole picture into the play field, present
void display_ball();    // log and draw the ball, present
void display_info();    // information line below the field, present
void display_control(); // control panel and the aim, present
void draw_msgbox(int kind); // frame of message box 1..5 (no present)
SDL_Surface *
load_picture(const char *path); // a BMP, or null; splash screens, gfx_init
void format_aim(char *buf, int angle); // the aim's three-digit figure

// --- font --------------------------------------------------------------------
void init_font(SDL_Surface *sheet); // make `sheet` the font; gfx_init
int find_letter(
    unsigned char ch); // x of a glyph cell on the sheet; draw_letter
void draw_letter(SDL_Surface *surface, int x, int y, int colour,
                 unsigned char ch);
void draw_string(SDL_Surface *surface, int x, int y, int colour,
                 const char *text);
