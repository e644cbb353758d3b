// The bitmap font: CELL x CELL glyph cells, A-Z then 0-9, one row per colour.
#include <cstdarg>
#include <cstdio>

#include "zarngolf.h"

void init_font(SDL_Surface *sheet) { font = sheet; }

int find_letter(unsigned char ch) {
  // The digits follow the 26 letters.
  if (ch >= '0' && ch <= '9')
    return CELL * (26 + ch - '0');
  // Everything else goes through the letter formula; what falls off the
  // sheet draws nothing.
  return CELL * (ch - 'A');
}

void draw_letter(SDL_Surface *surface, int x, int y, int colour,
                 unsigned char ch) {
  if (ch == ' ')
    return;
  if (!font || !surface)
    return;
  SDL_Rect src = {static_cast<Sint16>(find_letter(ch)),
                  static_cast<Sint16>(CELL * colour), CELL, CELL};
  SDL_Rect dst = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
  SDL_UpperBlit(font, &src, surface, &dst);
}

void draw_string(SDL_Surface *surface, int x, int y, int colour,
                 const char *text) {
  int pen = x;
  for (const char *p = text; *p; p++) {
    draw_letter(surface, pen, y, colour, static_cast<unsigned char>(*p));
    pen += CELL;
  }
}

void draw_text_va(int x, int y, int colour, const char *format, va_list args) {
  vsnprintf(shotmessage, sizeof shotmessage, format, args);
  draw_string(screen, x, y, colour, shotmessage);
}

void draw_text(int x, int y, int colour, const char *format, ...) {
  va_list args;
  va_start(args, format);
  draw_text_va(x, y, colour, format, args);
  va_end(args);
}
