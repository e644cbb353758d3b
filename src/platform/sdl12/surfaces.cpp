// The SDL 1.2 calls the game makes on surfaces and files, over surfaces that
// live in memory: one subset shared by the homes that have no SDL 1.2 of
// their own, the browser (src/platform/web/) and Windows (window.cpp
// beside this file shows them through SDL 2). The display surface is 16-bit
// RGB565, as on the console.
//
// Why not emscripten's own SDL 1.2 layer (its library_sdl.js, as shipped in
// emscripten 3.1.6): there every surface is a canvas, so a blit copies pixels
// back from a canvas (the 704 tile blits of a new hole took about 0.3 s), and
// it has faults the game would trip over:
// - SDL_SetColorKey does nothing, so the key colours would show;
// - the display is 32-bit whatever depth is asked for;
// - every second SDL_RWFromFile fails after an SDL_FreeRW has emptied its
//   table of open files;
// - pictures load only if preloaded with --use-preload-plugins or through its
//   stb_image path.
// Each of these is answered here by doing the job in plain C++: colour keys
// honoured in the blit, a 16-bit display, files read through the C library,
// and BMP pictures decoded from their bytes.
//
// It compiles against SDL 1.2's own headers (Windows) and against
// emscripten's, which declare the same calls with SDL 1.3's types: where the
// two differ (constness, a few argument and return types, the file
// callbacks' widths) the declarations below follow whichever is in use.
#include <SDL.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <string>
#include <wchar.h>
#endif

#include "surfaces.h"

#if SDL_MAJOR_VERSION == 1 && SDL_MINOR_VERSION == 2
#define SDL12_IN         // a rectangle SDL 1.2 takes without const
using key_flag = Uint32; // SDL_SetColorKey's flag
using error_text = char *;
#else
#define SDL12_IN const
using key_flag = int;
using error_text = const char *;
#endif

namespace {

char last_error[256];

// A surface and what SDL keeps beside it.
struct mem_surface {
  SDL_Surface s;
  SDL_PixelFormat format;
  Uint32 colorkey;
};

mem_surface *of(SDL_Surface *s) { return reinterpret_cast<mem_surface *>(s); }

void set_masks(SDL_PixelFormat &f, int bpp, Uint32 r, Uint32 g, Uint32 b) {
  f.BitsPerPixel = static_cast<Uint8>(bpp);
  f.BytesPerPixel = static_cast<Uint8>((bpp + 7) / 8);
  f.Rmask = r;
  f.Gmask = g;
  f.Bmask = b;
  f.Amask = 0;
  Uint32 masks[3] = {r, g, b};
  Uint8 *shift[3] = {&f.Rshift, &f.Gshift, &f.Bshift};
  Uint8 *loss[3] = {&f.Rloss, &f.Gloss, &f.Bloss};
  for (int i = 0; i < 3; i++) {
    int sh = 0, bits = 0;
    Uint32 m = masks[i];
    while (m && !(m & 1)) {
      m >>= 1;
      sh++;
    }
    while (m & 1) {
      m >>= 1;
      bits++;
    }
    *shift[i] = static_cast<Uint8>(sh);
    *loss[i] = static_cast<Uint8>(8 - bits);
  }
  f.Ashift = 0;
  f.Aloss = 8;
}

// SDL 1.2's rectangles hold 16-bit fields, SDL 1.3's ints.
template <typename R> R rect_of(int x, int y, int w, int h) {
  R r;
  r.x = static_cast<decltype(r.x)>(x);
  r.y = static_cast<decltype(r.y)>(y);
  r.w = static_cast<decltype(r.w)>(w);
  r.h = static_cast<decltype(r.h)>(h);
  return r;
}

} // namespace

SDL_Surface *sdl12_new_surface(int w, int h, int bpp, Uint32 rmask,
                               Uint32 gmask, Uint32 bmask) {
  auto *ws = static_cast<mem_surface *>(std::calloc(1, sizeof(mem_surface)));
  if (!ws) {
    SDL_SetError("Out of memory");
    return nullptr;
  }
  set_masks(ws->format, bpp, rmask, gmask, bmask);
  SDL_Surface &s = ws->s;
  s.format = &ws->format;
  s.w = w;
  s.h = h;
  // Rows start on 4-byte boundaries, as SDL lays them out.
  s.pitch = (w * ws->format.BytesPerPixel + 3) & ~3;
  s.pixels = std::calloc(static_cast<size_t>(s.pitch) * (h > 0 ? h : 1), 1);
  if (!s.pixels) {
    std::free(ws);
    SDL_SetError("Out of memory");
    return nullptr;
  }
  s.clip_rect = rect_of<SDL_Rect>(0, 0, w, h);
  s.refcount = 1;
  return &s;
}

namespace {

Uint32 get_pixel(const Uint8 *p, int bytes) {
  switch (bytes) {
  case 2: return *reinterpret_cast<const Uint16 *>(p);
  case 3: return p[0] | p[1] << 8 | p[2] << 16;
  default: return *reinterpret_cast<const Uint32 *>(p);
  }
}

void put_pixel(Uint8 *p, int bytes, Uint32 v) {
  switch (bytes) {
  case 2: *reinterpret_cast<Uint16 *>(p) = static_cast<Uint16>(v); break;
  case 3:
    p[0] = static_cast<Uint8>(v);
    p[1] = static_cast<Uint8>(v >> 8);
    p[2] = static_cast<Uint8>(v >> 16);
    break;
  default: *reinterpret_cast<Uint32 *>(p) = v; break;
  }
}

// A channel of `loss` lost bits widened back to 8 bits, as SDL does.
Uint8 expand(Uint32 v, int loss) {
  if (loss == 0)
    return static_cast<Uint8>(v);
  return static_cast<Uint8>(v << loss | v >> (8 - 2 * loss));
}

bool same_format(const SDL_PixelFormat *a, const SDL_PixelFormat *b) {
  return a->BitsPerPixel == b->BitsPerPixel && a->Rmask == b->Rmask &&
         a->Gmask == b->Gmask && a->Bmask == b->Bmask;
}

// One pixel of a 24-bit picture (bytes B, G, R) in RGB565.
inline Uint16 rgb24_to_565(const Uint8 *p) {
  return static_cast<Uint16>((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3);
}

bool is_rgb24(const SDL_PixelFormat *f) {
  return f->BitsPerPixel == 24 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 &&
         f->Bmask == 0xFF;
}

bool is_rgb565(const SDL_PixelFormat *f) {
  return f->BitsPerPixel == 16 && f->Rmask == 0xF800 && f->Gmask == 0x07E0 &&
         f->Bmask == 0x001F;
}

// Copies a clipped rectangle; pixels of the source's key colour are skipped.
// The game's own cases (24-bit pictures onto 24-bit pictures and onto the
// 16-bit display) go straight; any other pair of formats pixel by pixel.
void lower_blit(SDL_Surface *src, int sx, int sy, SDL_Surface *dst, int dx,
                int dy, int w, int h) {
  const SDL_PixelFormat *sf = src->format, *df = dst->format;
  int sb = sf->BytesPerPixel, db = df->BytesPerPixel;
  bool keyed = (src->flags & SDL_SRCCOLORKEY) != 0;
  Uint32 rgb = sf->Rmask | sf->Gmask | sf->Bmask;
  Uint32 key = of(src)->colorkey & rgb;
  bool same = same_format(sf, df);
  bool from24 = is_rgb24(sf);
  bool to565 = is_rgb565(df);
  for (int y = 0; y < h; y++) {
    const Uint8 *sp = static_cast<const Uint8 *>(src->pixels) +
                      (sy + y) * src->pitch + sx * sb;
    Uint8 *dp =
        static_cast<Uint8 *>(dst->pixels) + (dy + y) * dst->pitch + dx * db;
    if (same && !keyed) {
      std::memmove(dp, sp, static_cast<size_t>(w) * sb);
    } else if (from24 && same) {
      for (int x = 0; x < w; x++, sp += 3, dp += 3) {
        if ((sp[0] | sp[1] << 8 | sp[2] << 16) == static_cast<int>(key))
          continue;
        dp[0] = sp[0];
        dp[1] = sp[1];
        dp[2] = sp[2];
      }
    } else if (from24 && to565) {
      auto *out = reinterpret_cast<Uint16 *>(dp);
      for (int x = 0; x < w; x++, sp += 3) {
        if (!keyed ||
            (sp[0] | sp[1] << 8 | sp[2] << 16) != static_cast<int>(key))
          out[x] = rgb24_to_565(sp);
      }
    } else {
      for (int x = 0; x < w; x++, sp += sb, dp += db) {
        Uint32 v = get_pixel(sp, sb);
        if (keyed && (v & rgb) == key)
          continue;
        if (!same) {
          Uint32 r = expand((v & sf->Rmask) >> sf->Rshift, sf->Rloss);
          Uint32 g = expand((v & sf->Gmask) >> sf->Gshift, sf->Gloss);
          Uint32 b = expand((v & sf->Bmask) >> sf->Bshift, sf->Bloss);
          v = (r >> df->Rloss) << df->Rshift | (g >> df->Gloss) << df->Gshift |
              (b >> df->Bloss) << df->Bshift;
        }
        put_pixel(dp, db, v);
      }
    }
  }
}

#ifdef _WIN32
// Names are UTF-8, as SDL 2 takes them on Windows: any folder a player
// unpacks the game into opens, whatever its letters.
std::wstring wide(const char *utf8) {
  std::wstring out;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8);
       *p;) {
    char32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more)
      c &= 0x3F >> more;
    for (; more > 0 && (*p & 0xC0) == 0x80; more--)
      c = c << 6 | (*p++ & 0x3F);
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
  }
  return out;
}

FILE *open_file(const char *name, const char *mode) {
  return _wfopen(wide(name).c_str(), wide(mode).c_str());
}
#else
FILE *open_file(const char *name, const char *mode) {
  return std::fopen(name, mode);
}
#endif

// The file behind an SDL_RWops made by SDL_RWFromFile.
FILE *file_of(SDL_RWops *rw) {
  return static_cast<FILE *>(rw->hidden.unknown.data1);
}

// The callbacks take and give ints in SDL 1.2, longs and size_ts in 1.3:
// each is made for the slot it is put in.
template <typename R, typename Offset>
R rw_seek(SDL_RWops *rw, Offset offset, int whence) {
  if (std::fseek(file_of(rw), offset, whence) != 0) {
    SDL_SetError("Error seeking in datastream");
    return -1;
  }
  return static_cast<R>(std::ftell(file_of(rw)));
}

template <typename R, typename Count>
R rw_read(SDL_RWops *rw, void *ptr, Count size, Count n) {
  size_t got = std::fread(ptr, static_cast<size_t>(size),
                          static_cast<size_t>(n), file_of(rw));
  if (got == 0 && std::ferror(file_of(rw)))
    SDL_SetError("Error reading from datastream");
  return static_cast<R>(got);
}

template <typename R, typename Count>
R rw_write(SDL_RWops *rw, const void *ptr, Count size, Count n) {
  size_t put = std::fwrite(ptr, static_cast<size_t>(size),
                           static_cast<size_t>(n), file_of(rw));
  if (put == 0 && std::ferror(file_of(rw)))
    SDL_SetError("Error writing to datastream");
  return static_cast<R>(put);
}

int rw_close(SDL_RWops *rw) {
  int status = std::fclose(file_of(rw));
  std::free(rw);
  return status == 0 ? 0 : -1;
}

Uint32 le32(const Uint8 *p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<Uint32>(p[3]) << 24;
}

// Decodes an uncompressed 24- or 32-bit BMP, the kinds the game's pictures
// are drawn in, into a surface of the same depth and channel order.
SDL_Surface *decode_bmp(const Uint8 *data, size_t size) {
  if (size < 2 || data[0] != 'B' || data[1] != 'M') {
    SDL_SetError(size < 2 ? "Error reading from datastream"
                          : "File is not a Windows BMP file");
    return nullptr;
  }
  if (size < 54) {
    SDL_SetError("Error reading from datastream");
    return nullptr;
  }
  Uint32 offset = le32(data + 10);
  int w = static_cast<int>(le32(data + 18));
  int h = static_cast<int>(le32(data + 22));
  int bpp = data[28] | data[29] << 8;
  Uint32 compression = le32(data + 30);
  // A height of -2^31 has no positive twin: it stays negative and is refused.
  bool top_down = h < 0 && h != INT32_MIN;
  if (top_down)
    h = -h;
  if ((bpp != 24 && bpp != 32) || compression != 0 || w <= 0 || h <= 0 ||
      w > 16384 || h > 16384) {
    SDL_SetError("Unsupported BMP: %d bits per pixel, compression %u", bpp,
                 static_cast<unsigned>(compression));
    return nullptr;
  }
  int bytes = bpp / 8;
  size_t row = (static_cast<size_t>(w) * bytes + 3) & ~static_cast<size_t>(3);
  if (offset > size || row * h > size - offset) {
    SDL_SetError("Error reading from datastream");
    return nullptr;
  }
  SDL_Surface *s = sdl12_new_surface(w, h, bpp, 0xFF0000, 0x00FF00, 0x0000FF);
  if (!s)
    return nullptr;
  for (int y = 0; y < h; y++) {
    const Uint8 *from = data + offset + row * (top_down ? y : h - 1 - y);
    std::memcpy(static_cast<Uint8 *>(s->pixels) + y * s->pitch, from,
                static_cast<size_t>(w) * bytes);
  }
  return s;
}

} // namespace

extern "C" {

void SDL_SetError(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(last_error, sizeof last_error, fmt, ap);
  va_end(ap);
}

error_text SDL_GetError(void) { return last_error; }

SDL_Surface *SDL_CreateRGBSurfaceFrom(void *pixels, int width, int height,
                                      int depth, int pitch, Uint32 rmask,
                                      Uint32 gmask, Uint32 bmask, Uint32) {
  SDL_Surface *s = sdl12_new_surface(width, height, depth, rmask, gmask, bmask);
  if (!s)
    return nullptr;
  // The caller's pixels, kept by the caller.
  std::free(s->pixels);
  s->pixels = pixels;
  s->pitch = static_cast<decltype(s->pitch)>(pitch);
  s->flags |= SDL_PREALLOC;
  return s;
}

void SDL_FreeSurface(SDL_Surface *s) {
  // As SDL 1.2: each holder of a surface lets go once; the last frees it.
  if (!s || --s->refcount > 0)
    return;
  if (!(s->flags & SDL_PREALLOC))
    std::free(s->pixels);
  std::free(of(s));
}

// Surfaces live in plain memory: nothing to lock.
int SDL_LockSurface(SDL_Surface *) { return 0; }

void SDL_UnlockSurface(SDL_Surface *) {}

void SDL_GetRGB(Uint32 pixel, const SDL_PixelFormat *f, Uint8 *r, Uint8 *g,
                Uint8 *b) {
  *r = expand((pixel & f->Rmask) >> f->Rshift, f->Rloss);
  *g = expand((pixel & f->Gmask) >> f->Gshift, f->Gloss);
  *b = expand((pixel & f->Bmask) >> f->Bshift, f->Bloss);
}

Uint32 SDL_MapRGB(const SDL_PixelFormat *f, Uint8 r, Uint8 g, Uint8 b) {
  return (static_cast<Uint32>(r) >> f->Rloss) << f->Rshift |
         (static_cast<Uint32>(g) >> f->Gloss) << f->Gshift |
         (static_cast<Uint32>(b) >> f->Bloss) << f->Bshift | f->Amask;
}

int SDL_SetColorKey(SDL_Surface *s, key_flag flag, Uint32 key) {
  if (!s)
    return -1;
  if (flag & SDL_SRCCOLORKEY) {
    s->flags |= SDL_SRCCOLORKEY;
    of(s)->colorkey = key;
  } else {
    s->flags &= ~static_cast<Uint32>(SDL_SRCCOLORKEY);
  }
  return 0;
}

int SDL_FillRect(SDL_Surface *dst, SDL12_IN SDL_Rect *rect, Uint32 color) {
  if (!dst)
    return -1;
  SDL_Rect c = dst->clip_rect;
  int x0 = c.x, y0 = c.y, x1 = c.x + c.w, y1 = c.y + c.h;
  if (rect) {
    if (rect->x > x0)
      x0 = rect->x;
    if (rect->y > y0)
      y0 = rect->y;
    if (rect->x + rect->w < x1)
      x1 = rect->x + rect->w;
    if (rect->y + rect->h < y1)
      y1 = rect->y + rect->h;
  }
  int bytes = dst->format->BytesPerPixel;
  for (int y = y0; y < y1; y++) {
    Uint8 *p = static_cast<Uint8 *>(dst->pixels) + y * dst->pitch + x0 * bytes;
    for (int x = x0; x < x1; x++, p += bytes)
      put_pixel(p, bytes, color);
  }
  return 0;
}

// SDL 1.2's clipping: the source rectangle to the source, then the
// destination to its clip rectangle; the rectangle drawn goes back into
// dstrect.
int SDL_UpperBlit(SDL_Surface *src, SDL12_IN SDL_Rect *srcrect,
                  SDL_Surface *dst, SDL_Rect *dstrect) {
  if (!src || !dst) {
    SDL_SetError("SDL_UpperBlit: passed a NULL surface");
    return -1;
  }
  SDL_Rect full = rect_of<SDL_Rect>(0, 0, 0, 0);
  if (!dstrect)
    dstrect = &full;
  int sx, sy, w, h;
  if (srcrect) {
    sx = srcrect->x;
    w = srcrect->w;
    if (sx < 0) {
      w += sx;
      dstrect->x -= sx;
      sx = 0;
    }
    if (src->w - sx < w)
      w = src->w - sx;
    sy = srcrect->y;
    h = srcrect->h;
    if (sy < 0) {
      h += sy;
      dstrect->y -= sy;
      sy = 0;
    }
    if (src->h - sy < h)
      h = src->h - sy;
  } else {
    sx = sy = 0;
    w = src->w;
    h = src->h;
  }
  const SDL_Rect &clip = dst->clip_rect;
  int d = clip.x - dstrect->x;
  if (d > 0) {
    w -= d;
    dstrect->x += d;
    sx += d;
  }
  d = dstrect->x + w - clip.x - clip.w;
  if (d > 0)
    w -= d;
  d = clip.y - dstrect->y;
  if (d > 0) {
    h -= d;
    dstrect->y += d;
    sy += d;
  }
  d = dstrect->y + h - clip.y - clip.h;
  if (d > 0)
    h -= d;
  if (w > 0 && h > 0) {
    dstrect->w = static_cast<decltype(dstrect->w)>(w);
    dstrect->h = static_cast<decltype(dstrect->h)>(h);
    lower_blit(src, sx, sy, dst, dstrect->x, dstrect->y, w, h);
    return 0;
  }
  dstrect->w = dstrect->h = 0;
  return 0;
}

SDL_RWops *SDL_RWFromFile(const char *file, const char *mode) {
  FILE *f = open_file(file, mode);
  if (!f) {
    SDL_SetError("Couldn't open %s", file);
    return nullptr;
  }
  auto *rw = static_cast<SDL_RWops *>(std::calloc(1, sizeof(SDL_RWops)));
  if (!rw) {
    std::fclose(f);
    SDL_SetError("Out of memory");
    return nullptr;
  }
  rw->seek = rw_seek;
  rw->read = rw_read;
  rw->write = rw_write;
  rw->close = rw_close;
  rw->hidden.unknown.data1 = f;
  return rw;
}

void SDL_FreeRW(SDL_RWops *rw) { std::free(rw); }

SDL_Surface *SDL_LoadBMP_RW(SDL_RWops *rw, int freesrc) {
  if (!rw) {
    SDL_SetError("Error reading from datastream");
    return nullptr;
  }
  // Reads the whole stream, then decodes it.
  size_t size = 0, cap = 0;
  Uint8 *data = nullptr;
  bool failed = false;
  for (;;) {
    if (size == cap) {
      cap = cap ? cap * 2 : 65536;
      auto *more = static_cast<Uint8 *>(std::realloc(data, cap));
      if (!more) {
        failed = true;
        SDL_SetError("Out of memory");
        break;
      }
      data = more;
    }
    auto got = rw->read(rw, data + size, 1, static_cast<int>(cap - size));
    if (got <= 0)
      break;
    size += static_cast<size_t>(got);
  }
  if (freesrc)
    rw->close(rw);
  SDL_Surface *s = failed ? nullptr : decode_bmp(data, size);
  std::free(data);
  return s;
}

} // extern "C"
