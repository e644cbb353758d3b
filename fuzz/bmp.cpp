// The BMP decoder of the SDL 1.2 subset (src/platform/sdl12/surfaces.cpp)
// that the browser and Windows builds carry: SDL_LoadBMP_RW on the input as
// a stream. A picture it gives must be what the file says, pixel for pixel.
// Reads: src/platform/sdl12/surfaces.cpp SDL_LoadBMP_RW decode_bmp le32

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "fuzz.h"

namespace {

struct stream {
  const uint8_t *data;
  size_t size, at;
};

stream &of(SDL_RWops *rw) {
  return *static_cast<stream *>(rw->hidden.unknown.data1);
}

// Reads in pieces of at most 1000 bytes, as a file or a pipe may give them.
int read_some(SDL_RWops *rw, void *to, int size, int n) {
  stream &s = of(rw);
  size_t want = static_cast<size_t>(size) * static_cast<size_t>(n);
  size_t left = s.size - s.at;
  size_t got = std::min({want, left, size_t{1000}}) / size * size;
  std::memcpy(to, s.data + s.at, got);
  s.at += got;
  return static_cast<int>(got / size);
}

int no_seek(SDL_RWops *, int, int) { return -1; }
int no_write(SDL_RWops *, const void *, int, int) { return 0; }
int closed;
int close_it(SDL_RWops *rw) {
  closed++;
  delete &of(rw);
  delete rw;
  return 0;
}

uint32_t le(const uint8_t *p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; i--)
    v = v << 8 | p[i];
  return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  auto *rw = new SDL_RWops{};
  rw->seek = no_seek;
  rw->read = read_some;
  rw->write = no_write;
  rw->close = close_it;
  rw->hidden.unknown.data1 = new stream{data, size, 0};
  closed = 0;
  SDL_Surface *s = SDL_LoadBMP_RW(rw, 1);
  FUZZ_CHECK(closed == 1, "the stream was closed %d times", closed);
  if (!s) {
    FUZZ_CHECK(*SDL_GetError(), "no picture and no reason");
    return 0;
  }
  // What the file says: its signature, where the pixels start, the size
  // (rows from the bottom up, or top down for a negative height), the
  // depth; rows padded to four bytes.
  FUZZ_CHECK(size >= 54 && data[0] == 'B' && data[1] == 'M',
             "a picture from %zu bytes without a BMP header", size);
  uint32_t offset = le(data + 10, 4);
  int32_t w = static_cast<int32_t>(le(data + 18, 4));
  int32_t h = static_cast<int32_t>(le(data + 22, 4));
  int bpp = static_cast<int>(le(data + 28, 2));
  FUZZ_CHECK(le(data + 30, 4) == 0, "a compressed picture");
  FUZZ_CHECK(bpp == 24 || bpp == 32, "%d bits per pixel", bpp);
  FUZZ_CHECK(w > 0 && h != 0 && h != INT32_MIN, "%d x %d", w, h);
  bool top_down = h < 0;
  int64_t rows = top_down ? -static_cast<int64_t>(h) : h;
  FUZZ_CHECK(s->w == w && s->h == rows, "%d x %d from %d x %lld", s->w, s->h, w,
             static_cast<long long>(rows));
  FUZZ_CHECK(s->format->BitsPerPixel == bpp, "depth %d from %d",
             s->format->BitsPerPixel, bpp);
  size_t bytes = static_cast<size_t>(bpp / 8);
  size_t row = (static_cast<size_t>(w) * bytes + 3) / 4 * 4;
  FUZZ_CHECK(offset <= size && row * rows <= size - offset,
             "%lld rows of %zu bytes from %u in a file of %zu",
             static_cast<long long>(rows), row, offset, size);
  FUZZ_CHECK(s->pitch >= w * static_cast<int>(bytes), "pitch %d for %d pixels",
             s->pitch, w);
  for (int64_t y = 0; y < rows; y++) {
    const uint8_t *from = data + offset + row * (top_down ? y : rows - 1 - y);
    const uint8_t *got = static_cast<const uint8_t *>(s->pixels) + y * s->pitch;
    FUZZ_CHECK(std::memcmp(from, got, w * bytes) == 0, "row %lld differs",
               static_cast<long long>(y));
  }
  SDL_FreeSurface(s);
  return 0;
}
