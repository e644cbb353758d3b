// Writes the game's icon as a Windows .ico file, drawn from the same shapes
// as the window's icon and the installed one (src/platform/icon.h): the
// drawing's own size and two smaller ones averaged down from it. Built and
// run on the build machine; the resource compiler puts the file into
// zarngolf.exe.
//   mkicon OUT.ico
#include <cstdint>
#include <cstdio>
#include <vector>

#include "icon.h"

namespace {

// `n` x `n` pixels 0xAARRGGBB averaged from the drawing, each from a square
// of icon_size / n pixels; colours weighted by how much shows.
std::vector<uint32_t> scaled(const uint32_t *big, int n) {
  int f = icon_size / n;
  std::vector<uint32_t> out(static_cast<size_t>(n) * n);
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      unsigned a = 0, r = 0, g = 0, b = 0;
      for (int dy = 0; dy < f; dy++)
        for (int dx = 0; dx < f; dx++) {
          uint32_t p = big[(y * f + dy) * icon_size + x * f + dx];
          unsigned pa = p >> 24;
          a += pa;
          r += (p >> 16 & 0xff) * pa;
          g += (p >> 8 & 0xff) * pa;
          b += (p & 0xff) * pa;
        }
      uint32_t v = 0;
      if (a) {
        v = (a / (f * f)) << 24 | (r / a) << 16 | (g / a) << 8 | b / a;
      }
      out[static_cast<size_t>(y) * n + x] = v;
    }
  return out;
}

void put16(std::vector<uint8_t> &o, unsigned v) {
  o.push_back(static_cast<uint8_t>(v));
  o.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t> &o, uint32_t v) {
  put16(o, v & 0xffff);
  put16(o, v >> 16);
}

// One image of the file: a BITMAPINFOHEADER of twice the height (the
// colours, then the mask), rows bottom up, colours as B, G, R, A.
std::vector<uint8_t> image(const std::vector<uint32_t> &px, int n) {
  std::vector<uint8_t> o;
  int mask_row = ((n + 31) / 32) * 4;
  put32(o, 40);
  put32(o, static_cast<uint32_t>(n));
  put32(o, static_cast<uint32_t>(2 * n));
  put16(o, 1);
  put16(o, 32);
  put32(o, 0);
  put32(o, static_cast<uint32_t>(n * n * 4 + mask_row * n));
  for (int i = 0; i < 4; i++)
    put32(o, 0);
  for (int y = n - 1; y >= 0; y--)
    for (int x = 0; x < n; x++)
      put32(o, px[static_cast<size_t>(y) * n + x]);
  // The mask marks what does not show, for programs that ignore alpha.
  for (int y = n - 1; y >= 0; y--) {
    std::vector<uint8_t> row(static_cast<size_t>(mask_row), 0);
    for (int x = 0; x < n; x++)
      if ((px[static_cast<size_t>(y) * n + x] >> 24) == 0)
        row[static_cast<size_t>(x / 8)] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
    o.insert(o.end(), row.begin(), row.end());
  }
  return o;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkicon OUT.ico\n");
    return 2;
  }
  std::vector<uint32_t> big(icon_size * icon_size);
  icon_draw(big.data());
  const int sizes[] = {icon_size, icon_size / 2, icon_size / 3};
  std::vector<std::vector<uint8_t>> images;
  for (int n : sizes)
    images.push_back(image(n == icon_size ? big : scaled(big.data(), n), n));

  std::vector<uint8_t> o;
  put16(o, 0);
  put16(o, 1); // an icon
  put16(o, static_cast<unsigned>(images.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); i++) {
    o.push_back(static_cast<uint8_t>(sizes[i]));
    o.push_back(static_cast<uint8_t>(sizes[i]));
    o.push_back(0); // no palette
    o.push_back(0);
    put16(o, 1);  // planes
    put16(o, 32); // bits per pixel
    put32(o, static_cast<uint32_t>(images[i].size()));
    put32(o, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto &img : images)
    o.insert(o.end(), img.begin(), img.end());

  FILE *f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(o.data(), 1, o.size(), f) != o.size() ||
      std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
