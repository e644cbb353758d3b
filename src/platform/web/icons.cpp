// The page's icons for its web app manifest, drawn from the window icon's
// shapes (icon.h) with the window icon's own painting (sys_icon.cpp), at the
// sizes an installed page asks for, and written as PNG files. Built by
// emscripten and run under node by the build:
//   node zarn_web_icons.js <folder>
// writes icon-192.png, icon-512.png and icon-maskable.png (512, the drawing
// inside the middle 80 % that a launcher's mask keeps, on the tile's green).
#include "icon.h"

#include <cstdio>
#include <string>
#include <vector>

// library_icons.js: writes `size` x `size` pixels 0xAARRGGBB as a PNG
// file; 0, or -1 with the reason on standard error.
extern "C" int zarn_write_png(const char *path, const uint32_t *argb, int size);

namespace {

std::vector<uint32_t> draw(int size, float part, long ground) {
  std::vector<uint32_t> out(static_cast<size_t>(size) * size);
  icon_draw_sized(out.data(), size, part, ground);
  return out;
}

} // namespace

int main(int argc, char *argv[]) {
  if (argc != 2) {
    std::fputs("usage: zarn_web_icons <folder>\n", stderr);
    return 2;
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
