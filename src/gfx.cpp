// Pictures, the play field, the information line, the control panel and
// the message boxes.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform.h"
#include "zarngolf.h"

namespace {

// Ties a picture file to the global that holds its surface. The slot points at that global itself,
// so the loop in gfx_init can free and replace it.
struct picture_slot {
  const char *path;
  SDL_Surface **slot;
  int min_w, min_h;
};

// Loads a picture the game cannot do without. A picture that is missing,
// unreadable or too small is never used: the game stops with the reason.
SDL_Surface *load_required(const char *path, int min_w, int min_h) {
  SDL_Surface *s = load_picture(path);
  if (!s)
    sys_fatal("zarngolf: cannot load %s: %s\n", path, sys_load_failure(path));
  // Falling short in one dimension is enough to stop; a larger picture passes.
  if (s->w < min_w || s->h < min_h) {
    // The size is copied out first, because the message needs it after the surface has been freed.
    int w = s->w, h = s->h;
    SDL_FreeSurface(s);
    sys_fatal("zarngolf: %s is %dx%d pixels, smaller than the %dx%d it needs\n",
              path, w, h, min_w, min_h);
  }
  return s;
}

// The colour is mapped through the surface's own pixel format; a blit then skips pixels of exactly
// that colour.
void set_key(SDL_Surface *s, Uint8 r, Uint8 g, Uint8 b) {
  SDL_SetColorKey(s, SDL_SRCCOLORKEY, SDL_MapRGB(s->format, r, g, b));
}

void fill(int x, int y, int w, int h, Uint32 colour) {
  SDL_Rect r = {static_cast<Sint16>(x), static_cast<Sint16>(y),
                static_cast<Uint16>(w), static_cast<Uint16>(h)};
  SDL_FillRect(screen, &r, colour);
}

} // namespace

SDL_Surface *load_picture(const char *path) { return sys_load_bmp(path); }

void gfx_init() {
  const picture_slot pictures[] = {
      {"images/fonts.bmp", &font, 360, 90},
      {"images/control.bmp", &control, 60, 60},
      {"images/power.bmp", &power, 6, 40},
      {"images/images.bmp", &sprites, 80, 40},
      {"images/hole.bmp", &holegfx, 320, 220},
  };
  for (const picture_slot &p : pictures) {
    // Calling gfx_init again is allowed: the old surface is freed and its global nulled before the
    // new one is loaded.
    if (*p.slot)
      SDL_FreeSurface(*p.slot);
    *p.slot = nullptr;
    SDL_Surface *s = load_required(p.path, p.min_w, p.min_h);
    // The font is handed to init_font; the other pictures go straight into their globals.
    if (p.slot == &font)
      init_font(s);
    else
      *p.slot = s;
  }
  // Colour keys belong to a surface, so they are set on the newly loaded ones: magenta is
  // see-through on the panel, red on the sprites.
  set_key(control, 255, 0, 255);
  set_key(sprites, 255, 0, 0);
}

void draw_sprite(SDL_Surface *src, int sx, int sy, int w, int h,
                 SDL_Surface *dst, int dx, int dy) {
  if (!src || !dst)
    return;
  SDL_Rect from = {static_cast<Sint16>(sx), static_cast<Sint16>(sy),
                   static_cast<Uint16>(w), static_cast<Uint16>(h)};
  // The blit takes its size from the source rectangle, so the zero width and height here do not
  // matter.
  SDL_Rect to = {static_cast<Sint16>(dx), static_cast<Sint16>(dy), 0, 0};
  SDL_UpperBlit(src, &from, dst, &to);
}

// Composes the field once into holegfx, which display_hole then copies whole. It needs the
// pictures from gfx_init and a generated hole, and it also resets the aim.
void make_hole_gfx() {
  shotangle = 0;
  SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 51, 0));
  for (int y = 0; y < ROWS; y++) {
    for (int x = 0; x < COLUMNS; x++) {
      // One of four looks, rows 0 to 3 of the sheet. The draws go row by row, so swapping the
      // loops would give the cells other looks for the same seed.
      int v = rand() % 4;
      int t = hole[x][y];
      // The terrain number is the sheet column, except that a tee is drawn as fairway.
      int column = (t == TEE) ? FAIRWAY : t;
      draw_sprite(sprites, CELL * column, CELL * v, CELL, CELL, holegfx,
                  CELL * x, CELL * y);
    }
  }
}

// Covers the ball drawn before, so the ball has to be drawn again after this.
void display_hole() {
  draw_sprite(holegfx, 0, 0, CELL * COLUMNS, CELL * ROWS, screen, 0, 0);
  vid_flip(screen);
}

void display_ball() {
  printf("X : %d --- Y: %d\n", pl_1.x, pl_1.y);
  // The ball is the sheet's cell in column 7, row 1.
  draw_sprite(sprites, CELL * 7, CELL * 1, CELL, CELL, screen, CELL * pl_1.x,
              CELL * pl_1.y);
  vid_flip(screen);
}

void display_info() {
  draw_text(5, 225, INK_LABEL, "HOLE   YARDS     PAR   SHOTS");
  // The value line's spaces are not drawn, so the labels show between values.
  draw_text(5, 225, INK_VALUE, "     %d       %d     %d       %d", holeno,
            course[holeno - 1].yards, course[holeno - 1].par, pl_1.shots);
  vid_flip(screen);
}

// An angle of 7 gives "007" and 45 gives "045". The buffer must have room for the digits, a sign
// and the terminator.
void format_aim(char *buf, int angle) {
  // "%0.3d": at least three digits; the 0 flag is moot beside the precision.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
  sprintf(buf, "%0.3d", angle);
#pragma GCC diagnostic pop
}

void display_control() {
  draw_sprite(control, 0, 0, 60, 60, screen, 0, 0);
  format_aim(shotmessage, shotangle);
  draw_string(screen, 18, 35, INK_VALUE, shotmessage);
  vid_flip(screen);
}

void draw_msgbox(int kind) {
  // Outer rectangles, from BOX_LINE to BOX_STANDINGS.
  static const SDL_Rect boxes[BOX_STANDINGS] = {
      {80, 100, 160, 20}, {80, 95, 160, 30},  {30, 10, 260, 200},
      {5, 100, 310, 20},  {15, 20, 290, 130},
  };
  printf("TYPE:%d\n", kind);
  if (kind < BOX_LINE || kind > BOX_STANDINGS)
    return;
  // The rows are found by distance from BOX_LINE, so they must stay in the order of the box kinds.
  const SDL_Rect &b = boxes[kind - BOX_LINE];
  Uint32 ground = SDL_MapRGB(screen->format, 0, 51, 0);
  Uint32 frame = SDL_MapRGB(screen->format, 192, 192, 0);
  // Three nested fills leave a one-pixel frame just inside the edge: a 160x20 box gets a 158x18
  // yellow area, then a 156x16 ground. Nothing is flipped here.
  fill(b.x, b.y, b.w, b.h, ground);
  fill(b.x + 1, b.y + 1, b.w - 2, b.h - 2, frame);
  fill(b.x + 2, b.y + 2, b.w - 4, b.h - 4, ground);
}

void two_line_box(int x1, int colour1, const char *line1, int x2,
                  const char *format2, ...) {
  draw_msgbox(BOX_TWO_LINES);
  // Passed through "%s", so a percent sign in the first line is printed as it is; only the second
  // line is a format.
  draw_text(x1, 99, colour1, "%s", line1);
  va_list args;
  va_start(args, format2);
  draw_text_va(x2, 111, INK_VALUE, format2, args);
  va_end(args);
}
