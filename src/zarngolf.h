// zarngolf: the game state and the operations of the six game modules.
//
// The whole state is a fixed set of globals that live for the whole run;
// every module reads and writes them by name. At program start all of them
// are zero; only the sine table has values of its own.
#pragma once

#include <SDL.h>

#include <cstdarg>

#include "platform.h" // the console's buttons, among the rest

// Terrain codes of the grid `hole`.
enum { ROUGH = 0, TREES, FAIRWAY, WATER, BUNKER, GREEN, CUP, TEE };

// The play area: COLUMNS x ROWS cells, each drawn as a CELL x CELL pixel
// tile at (CELL * x, CELL * y). Font glyphs are CELL x CELL too.
enum {
  COLUMNS = 32,
  ROWS = 22,
  LASTCOLUMN = COLUMNS - 1,
  LASTROW = ROWS - 1,
  CELL = 10,
};

// The five kinds of message box, as draw_msgbox takes and logs them.
enum {
  BOX_LINE = 1,  // one line: where the ball lies
  BOX_TWO_LINES, // two lines: penalties, holing, the quit question
  BOX_BOARD,     // the leaderboard
  BOX_WIDE,      // one wide line: a tree rebound, a miss-hit
  BOX_STANDINGS, // the round end
};

// Colour indices: the rows of the font sheet the game draws with.
enum {
  INK_LABEL = 0,    // labels, column heads
  INK_VALUE = 1,    // values, lie reports, the second line of a message
  INK_WARNING = 2,  // the first line of a warning
  INK_HEADLINE = 4, // holed out, the totals, the round end's choice
  INK_TABLE = 6,    // leaderboard rows, the round's figures, a miss-hit
  INK_VERDICT = 8,  // the round end's verdict
};

struct course_entry {
  int par;   // 3, 4 or 5; 0 while the hole is unplayed this round
  int yards; // 171 ... 575; 0 while unplayed
  int shots; // strokes taken, recorded when the hole is holed
};

struct player {
  int x;     // ball column, 0 ... LASTCOLUMN
  int y;     // ball row, 0 ... LASTROW
  int shots; // strokes on the current hole, penalties included
};

// --- Surfaces: null while they hold nothing ---------------------------------
// The 320x240x16 display; SDL_start sets it, every drawing operation uses it.
extern SDL_Surface *screen;
// Font sheet; gfx_init loads it, draw_letter cuts glyphs from it.
extern SDL_Surface *font;
// Control panel; display_control draws it, get_strength its meter backdrop.
extern SDL_Surface *control;
// Power bar; get_strength draws it.
extern SDL_Surface *power;
// Terrain tiles and the ball; make_hole_gfx and display_ball.
extern SDL_Surface *sprites;
// The rendered hole; the splash or instructions picture before gfx_init.
extern SDL_Surface *holegfx;

// --- Numbers -----------------------------------------------------------------
// Quit flag; get_angle and wait_for_key set it, the main loop and
// final_standings read it.
extern int hadenuff;
// Aim in degrees, clockwise from up; get_angle sets it, do_calc plays it.
extern int shotangle;
// Meter value from get_strength, rescaled into cells by do_calc.
extern float shotstrength;
// 28 / yards of the current hole; generate_hole sets it, do_calc reads it.
extern float step;
// Current hole, 1..9 (10 between holing the ninth and the next round).
extern int holeno;
// Par and shots of the holes played this round; do_leaderboard sums them.
extern int totalpar;
extern int totalshots;
// The player's handicap; start-up, final_standings and the handicap file.
extern int handicap;

// Every on-screen text is copied or formatted here first.
extern char shotmessage[80];
// Entry k is hole k + 1; entry 9 is only ever zeroed.
extern course_entry course[10];
// The ball and the strokes on this hole.
extern player pl_1;
// Terrain [x][y]; the play area is COLUMNS x ROWS, the rest stays 0.
extern int hole[33][25];
// Sines in 5-degree steps, read by cosine and sine.
extern const float lookup[20];

// main (module main): start-up, the main loop and exit.

// --- general -----------------------------------------------------------------
// Puts every global above back as it is at program start: zero, the pictures
// released, the display left to SDL. For a program that runs the game more
// than once (the tests); the game itself never calls it.
void clear_state();
// Resets a round; main at start-up, final_standings on play again.
void initial_values();
// Starts SDL, the display and joystick 0; main at start-up.
void SDL_start();
// Releases the pictures, shuts SDL down and hands over to the menu program;
// main and final_standings, at the end. Returns only if the hand-over failed.
void tidy_up();
// Ends every message: B, or SELECT and the quit question.
void wait_for_key();
// The quit question's answer, 1 for Y; wait_for_key only.
int check_quit();
// Handicap file into `handicap`; start-up and a new round.
void read_handicap();
// `handicap` into the file; start-up and a round under par.
void write_handicap();
// One poll of a waiting loop: 0 at the end of a pass; else 1, with the
// button index, or -1 for any other event. Every prompt and dialog.
int poll_button(int *button);

// --- game --------------------------------------------------------------------
// Builds hole `holeno`; start-up, after a leaderboard, a new round.
void generate_hole();
// The grid as text on standard output: a diagnostic aid, never called.
void display_hole_txt();
// generate_hole and nothing else.
void new_hole();
// The splash screen, until B; main at start-up.
void do_splash();
// The same screens, entered at the instructions.
void do_instructs();
// The aim input, until Y; main loop.
void get_angle();
// The power meter, until X; main loop.
void get_strength();
// The round end after the ninth hole; do_leaderboard.
void final_standings();

// --- calcs -------------------------------------------------------------------
// Quadrant 0..3 of an angle, and the angle within it; cosine and sine.
int sort_quadrant(int angle);
int sort_angle(int quadrant, int angle);
// Table cosine and sine, each with a debug line; do_calc.
float cosine(int angle);
float sine(int angle);
// Plays one shot; main loop.
void do_calc();
// After a holed ball: records the score, shows the table; do_calc.
void do_leaderboard();
// Full redraw of the game screen; do_calc after a rebound or miss-hit.
void update_display();

// --- gfx ---------------------------------------------------------------------
// Loads the five game pictures; start-up and a new round.
void gfx_init();
// Copies a rectangle, through the source's colour key; everywhere.
void draw_sprite(SDL_Surface *src, int sx, int sy, int w, int h,
                 SDL_Surface *dst, int dx, int dy);
// Renders the grid into holegfx and sets the aim to 0; after generate_hole.
void make_hole_gfx();
// The hole picture into the play field, then presents; main loop.
void display_hole();
// Logs and draws the ball, then presents; main loop.
void display_ball();
// The information line below the field, then presents; main loop.
void display_info();
// The control panel and the aim, then presents; main loop.
void display_control();
// Logs and draws message box BOX_LINE..BOX_STANDINGS (no present); every
// message.
void draw_msgbox(int kind);
// A two-line message: box BOX_TWO_LINES, line1 at y 99 in colour1, then
// the second line formatted at y 111 in INK_VALUE (no present); penalties,
// holing and the quit question.
void two_line_box(int x1, int colour1, const char *line1, int x2,
                  const char *format2, ...)
    __attribute__((format(printf, 5, 6)));
// A BMP picture, or null; the start screens and gfx_init.
SDL_Surface *load_picture(const char *path);
// The aim's three-digit figure; display_control and get_angle.
void format_aim(char *buf, int angle);

// --- font --------------------------------------------------------------------
// Makes `sheet` the font; gfx_init.
void init_font(SDL_Surface *sheet);
// The x of a character's glyph cell on the sheet; draw_letter.
int find_letter(unsigned char ch);
// Draws one glyph (nothing for a space); draw_string.
void draw_letter(SDL_Surface *surface, int x, int y, int colour,
                 unsigned char ch);
// Draws a text from left to right, CELL pixels a character; everything that
// shows text.
void draw_string(SDL_Surface *surface, int x, int y, int colour,
                 const char *text);
// Formats a text into shotmessage and draws it on the screen from there;
// every message and line of the game's screens.
void draw_text(int x, int y, int colour, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
// The same, the arguments in a va_list; two_line_box.
void draw_text_va(int x, int y, int colour, const char *format, va_list args)
    __attribute__((format(printf, 4, 0)));
