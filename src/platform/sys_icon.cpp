// The window's icon, drawn from the shapes of icon.h.
#include "icon.h"

#include <algorithm>

namespace {

// Inside the rounded rectangle (x, y, w, h) with corner radius r.
bool in_rounded(float px, float py, float x, float y, float w, float h,
                float r) {
  if (px < x || py < y || px > x + w || py > y + h)
    return false;
  r = std::max(r, 0.0f);
  float cx = std::clamp(px, x + r, x + w - r);
  float cy = std::clamp(py, y + r, y + h - r);
  return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
}

// `colour` where `in`, else -1 (nothing painted).
long hit(bool in, uint32_t colour) {
  return in ? static_cast<long>(colour) : -1;
}

// The colour the shape paints at (px, py), or -1 where it paints nothing.
long paint(const icon_shape &s, float px, float py) {
  switch (s.kind) {
  case ICON_RECT:
    return hit(in_rounded(px, py, s.x, s.y, s.w, s.h, s.r), s.fill);
  case ICON_FRAME: {
    float l = s.line / 2;
    bool outer =
        in_rounded(px, py, s.x - l, s.y - l, s.w + 2 * l, s.h + 2 * l, s.r + l);
    bool inner =
        in_rounded(px, py, s.x + l, s.y + l, s.w - 2 * l, s.h - 2 * l, s.r - l);
    return hit(outer && !inner, s.edge);
  }
  case ICON_ELLIPSE: {
    float dx = (px - s.x) / s.w, dy = (py - s.y) / s.h;
    return hit(dx * dx + dy * dy <= 1, s.fill);
  }
  case ICON_CIRCLE: {
    float d2 = (px - s.x) * (px - s.x) + (py - s.y) * (py - s.y);
    float lo = s.r - s.line / 2, hi = s.r + s.line / 2;
    if (d2 <= hi * hi && d2 >= lo * lo)
      return s.edge;
    return hit(d2 <= s.r * s.r, s.fill);
  }
  case ICON_FLAG: {
    // Left of the upper edge and of the lower edge, right of the staff.
    if (px < s.x)
      return -1;
    float tip_x = s.x + s.w, tip_y = s.y + s.h / 2;
    float upper = (tip_x - s.x) * (py - s.y) - (tip_y - s.y) * (px - s.x);
    float lower =
        (tip_x - s.x) * (py - (s.y + s.h)) - (tip_y - (s.y + s.h)) * (px - s.x);
    return hit(upper >= 0 && lower <= 0, s.fill);
  }
  }
  return -1;
}

} // namespace

void icon_draw_sized(uint32_t *pixels, int size, float part, long ground) {
  constexpr int n = 4; // samples across and down each pixel
  float unit = size * part / icon_size;
  float margin = (size - icon_size * unit) / 2;
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      unsigned r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < n; sy++)
        for (int sx = 0; sx < n; sx++) {
          float px = (x + (sx + 0.5f) / n - margin) / unit;
          float py = (y + (sy + 0.5f) / n - margin) / unit;
          long colour = ground;
          for (const icon_shape &s : icon_shapes)
            if (long c = paint(s, px, py); c >= 0)
              colour = c;
          if (colour < 0)
            continue;
          covered++;
          r += (colour >> 16) & 0xff;
          g += (colour >> 8) & 0xff;
          b += colour & 0xff;
        }
      uint32_t argb = 0;
      if (covered)
        argb = (covered * 255 / (n * n)) << 24 | (r / covered) << 16 |
               (g / covered) << 8 | (b / covered);
      pixels[static_cast<size_t>(y) * size + x] = argb;
    }
}

void icon_draw(uint32_t *pixels) { icon_draw_sized(pixels, icon_size, 1, -1); }
