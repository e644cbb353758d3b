// Pixel helpers for checks on the 16-bit display.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "harness.h"

namespace pixels {

// A picture's pixel, as the display shows it after a copy.
inline uint16_t of(SDL_Surface *s, int x, int y) {
  SDL_LockSurface(s);
  const Uint8 *p = static_cast<const Uint8 *>(s->pixels) + y * s->pitch +
                   x * s->format->BytesPerPixel;
  Uint32 v = 0;
  for (int i = 0; i < s->format->BytesPerPixel; i++)
    v |= Uint32(p[i]) << (8 * i);
  SDL_UnlockSurface(s);
  Uint8 r, g, b;
  SDL_GetRGB(v, s->format, &r, &g, &b);
  return harness::rgb(r, g, b);
}

inline bool is_rgb(SDL_Surface *s, int x, int y, int r, int g, int b) {
  return of(s, x, y) == harness::rgb(r, g, b);
}

// Whether the w x h block at (x, y) of the frame is the block at (sx, sy) of
// the picture, key colour `key` (if any) showing `under` instead.
inline bool same_block(const harness::Frame &f, int x, int y, SDL_Surface *pic,
                       int sx, int sy, int w, int h, int key = -1,
                       const harness::Frame *under = nullptr) {
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      uint16_t want = of(pic, sx + i, sy + j);
      if (key >= 0 && want == key)
        want = harness::at(*under, x + i, y + j);
      if (harness::at(f, x + i, y + j) != want)
        return false;
    }
  return true;
}

// Whether the block is one colour.
inline bool filled(const harness::Frame &f, int x, int y, int w, int h,
                   uint16_t colour) {
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++)
      if (harness::at(f, x + i, y + j) != colour)
        return false;
  return true;
}

// The x of a glyph cell on the font sheet, from the sheet's layout: 'A' ...
// 'Z' in cell columns 0 ... 25, '0' ... '9' in columns 26 ... 35, ten pixels
// a cell. Only letters and digits have cells.
inline int glyph_x(char ch) {
  if (ch >= 'A' && ch <= 'Z')
    return 10 * (ch - 'A');
  if (ch >= '0' && ch <= '9')
    return 10 * (26 + ch - '0');
  throw std::invalid_argument(std::string("no glyph cell for ") + ch);
}

// Whether the frame shows `text` in font row `colour` from (x, y); spaces
// are not checked, since they draw nothing.
inline bool shows_text(const harness::Frame &f, SDL_Surface *font, int x, int y,
                       int colour, const std::string &text) {
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == ' ')
      continue;
    if (!same_block(f, x + 10 * static_cast<int>(i), y, font, glyph_x(text[i]),
                    10 * colour, 10, 10))
      return false;
  }
  return true;
}

inline void fill_screen(SDL_Surface *s, int r, int g, int b) {
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, r, g, b));
}

} // namespace pixels
