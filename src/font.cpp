// The bitmap font: 10x10 glyph cells, A-Z then 0-9, one row per colour.
#include "zarngolf.h"

void init_font(SDL_Surface *sheet) { font = sheet; }

int find_letter(unsigned char ch) {
  if (ch >= 48 && ch <= 57)
    return 10 * ch - 220;
  // Everything else goes through the letter formula; what falls off the
  // sheet draws nothing.
  return 10 * ch - 650;
}

void draw_letter(SDL_Surface *surface, int x, int y, int colour,
                 unsigned char ch) {
  if (ch == ' ')
    return;
  if (!font || !surface)
    return;
  SDL_Rect src = {static_cast<Sint16>(find_letter(ch)),
                  static_cast<Sint16>(10 * colour), 10, 10};
  SDL_Rect dst = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
  SDL_UpperBlit(font, &src, surface, &dst);
}

void draw_string(SDL_Surface *surface, int x, int y, int colour,
                 const char *text) {
  int pen = x;
  for (const char *p = text; *p; p++) {
    draw_letter(surface, pen, y, colour, static_cast<unsigned char>(*p));
    pen += 10;
  }
}
