// The page's icons for its web app manifest, drawn from the window icon's
// shapes (icon.h) with the window icon's own painting, at the sizes an
// installed page asks for, and written as PNG files. Built by emscripten and
// run under node by the build:
//   node zarn_web_icons.js <folder>
// writes icon-192.png, icon-512.png and icon-maskable.png (512, the drawing
// inside the middle 80 % that a launcher's mask keeps, on the tile's green).
#include "../sys_icon.cpp" // paint(): the shapes as the window icon paints them

#include <cstdio>
#include <string>
#include <vector>

// library_icons.js: writes `size` x `size` pixels 0xAARRGGBB as a PNG
// file; 0, or -1 with the reason on standard error.
extern "C" int zarn_write_png(const char *path, const uint32_t *argb, int size);

namespace {

// The drawing at `size` pixels, its 48 units taking `part` of them, centred;
// `ground` (0xRRGGBB) behind it, or nothing if below zero. Sampled as the
// window icon is, 4 x 4 times a pixel.
std::vector<uint32_t> draw(int size, float part, long ground) {
  constexpr int n = 4;
  float unit = size * part / icon_size;
  float margin = (size - icon_size * unit) / 2;
  std::vector<uint32_t> out(static_cast<size_t>(size) * size);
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
      if (covered)
        out[y * size + x] = (covered * 255 / (n * n)) << 24 |
                            (r / covered) << 16 | (g / covered) << 8 |
                            (b / covered);
    }
  return out;
}

} // namespace

int main(int argc, char *argv[]) {
  if (argc != 2) {
    std::fputs("usage: zarn_web_icons <folder>\n", stderr);
    return 2;
  }
  // At the window icon's size the drawing is the window icon, pixel for
  // pixel: one picture at every size.
  std::vector<uint32_t> window(icon_size * icon_size);
  icon_draw(window.data());
  if (draw(icon_size, 1, -1) != window) {
    std::fputs("zarn_web_icons: the drawing differs from the window icon\n",
               stderr);
    return 1;
  }
  // A maskable icon is cut to a circle as small as 80 % of it: the tile's
  // rounded corners (radius 6 of 48) reach 28.6 units from the middle, so
  // the drawing is scaled to 0.66 of the icon, on the tile's own green.
  struct {
    const char *name;
    int size;
    float part;
    long ground;
  } const icons[] = {
      {"icon-192.png", 192, 1, -1},
      {"icon-512.png", 512, 1, -1},
      {"icon-maskable.png", 512, 0.66f, static_cast<long>(icon_shapes[0].fill)},
  };
  for (const auto &icon : icons) {
    std::string path = std::string(argv[1]) + "/" + icon.name;
    if (zarn_write_png(path.c_str(),
                       draw(icon.size, icon.part, icon.ground).data(),
                       icon.size))
      return 1;
  }
  return 0;
}
