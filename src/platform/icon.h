// The game's icon as shapes: the same drawing as dist/zarngolf.svg (a green
// with the flag in the cup and a ball, on a dark tile with a yellow frame),
// shape for shape, so the window's icon and the installed one are one
// picture. The window's icon is drawn from these at start-up.
#pragma once

#include <cstdint>

// The drawing's size, in its own units and in the window icon's pixels.
inline constexpr int icon_size = 48;

enum icon_kind {
  ICON_RECT,    // x, y, w, h, corner radius r
  ICON_FRAME,   // a rounded rectangle's outline, `line` wide, centred on it
  ICON_ELLIPSE, // centre x, y; radii w, h
  ICON_CIRCLE,  // centre x, y; radius r; outline `line` wide in `edge`
  ICON_FLAG,    // the triangle (x, y), (x + w, y + h / 2), (x, y + h)
};

struct icon_shape {
  icon_kind kind;
  float x, y, w, h, r;
  uint32_t fill; // 0xRRGGBB
  float line;
  uint32_t edge; // 0xRRGGBB
};

// In painting order, as in the SVG file.
inline constexpr icon_shape icon_shapes[] = {
    {ICON_RECT, 2, 2, 44, 44, 6, 0x003300, 0, 0},
    {ICON_FRAME, 4, 4, 40, 40, 5, 0, 2, 0xc0c000},
    {ICON_ELLIPSE, 24, 35, 16, 6, 0, 0x5cb85c, 0, 0},
    {ICON_ELLIPSE, 27, 35, 3, 1.3f, 0, 0x101010, 0, 0},
    {ICON_RECT, 26, 10, 2, 25, 0, 0xe0e0e0, 0, 0},
    {ICON_FLAG, 28, 10, 10, 8, 0, 0xe02020, 0, 0},
    {ICON_CIRCLE, 14, 33, 0, 0, 3, 0xffffff, 0.5f, 0x808080},
};

// The icon as icon_size x icon_size pixels 0xAARRGGBB, row by row: each
// pixel sampled 4 x 4 times, so edges are smooth and the result is the same
// on every machine.
void icon_draw(uint32_t *pixels);

// The same drawing at `size` x `size` pixels, its 48 units taking `part` of
// them, centred; `ground` (0xRRGGBB) behind it, or nothing if below zero. At
// icon_size, 1 and -1 it is icon_draw's.
void icon_draw_sized(uint32_t *pixels, int size, float part, long ground);
