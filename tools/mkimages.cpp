// Draws every picture the game loads, from code, so the art lives in source
// control as something that can be read, changed and rebuilt.
//
// The output must be the same, byte for byte, on every machine: the
// committed pictures are checked against a fresh run. So there is no clock,
// no libc rand and no floating point here, only integer maths and our own
// seeded random numbers.
//
// Usage: mkimages DIR   (writes the seven .bmp files into DIR)

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "in_keys.h"
#include "in_pads.h"

namespace {

// ---------------------------------------------------------------------------
// Pixels

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(Rgb, Rgb) = default;
};

constexpr std::uint8_t clamp8(int v) {
  return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

constexpr Rgb rgb(int r, int g, int b) {
  return {clamp8(r), clamp8(g), clamp8(b)};
}

// t/n of the way from a to b.
constexpr Rgb mix(Rgb a, Rgb b, int t, int n) {
  return rgb(a.r + (b.r - a.r) * t / n, a.g + (b.g - a.g) * t / n,
             a.b + (b.b - a.b) * t / n);
}

// Lighter (d > 0) or darker (d < 0) by d steps on every channel.
constexpr Rgb lift(Rgb c, int d) { return rgb(c.r + d, c.g + d, c.b + d); }

// The colours the game's drawing code relies on.
constexpr Rgb kGround = rgb(0, 51, 0);     // behind every glyph
constexpr Rgb kMagenta = rgb(255, 0, 255); // see-through on the panel
constexpr Rgb kSheetKey = rgb(255, 0, 0);  // see-through on the sprites
constexpr Rgb kFlagRed = rgb(230, 40, 40); // red that is not see-through
constexpr Rgb kInk = rgb(12, 22, 14);      // outlines

class Image {
public:
  Image(int w, int h, Rgb fill = {})
      : w_(w), h_(h), px_(static_cast<std::size_t>(w * h), fill) {}

  int width() const { return w_; }
  int height() const { return h_; }
  bool inside(int x, int y) const {
    return x >= 0 && y >= 0 && x < w_ && y < h_;
  }
  Rgb at(int x, int y) const { return px_[index(x, y)]; }

  // Drawing is clipped, so shapes may run off the edges.
  void set(int x, int y, Rgb c) {
    if (inside(x, y))
      px_[index(x, y)] = c;
  }
  void fill(int x, int y, int w, int h, Rgb c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i)
        set(i, j, c);
  }
  void hline(int x0, int x1, int y, Rgb c) { fill(x0, y, x1 - x0 + 1, 1, c); }
  void vline(int x, int y0, int y1, Rgb c) { fill(x, y0, 1, y1 - y0 + 1, c); }
  void blit(const Image &src, int dx, int dy) {
    for (int y = 0; y < src.h_; ++y)
      for (int x = 0; x < src.w_; ++x)
        set(dx + x, dy + y, src.at(x, y));
  }

private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y * w_ + x);
  }
  int w_, h_;
  std::vector<Rgb> px_;
};

// ---------------------------------------------------------------------------
// Files: uncompressed 24-bit Windows bitmaps, which SDL_LoadBMP reads.

void put_le(std::string &out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xff);
}

std::string bmp_bytes(const Image &img) {
  const int w = img.width(), h = img.height();
  const int stride = (w * 3 + 3) / 4 * 4; // rows are padded to 4 bytes
  const auto data = static_cast<std::uint32_t>(stride * h);
  const std::uint32_t headers = 14 + 40;
  std::string out;
  out += "BM";
  put_le(out, headers + data, 4);
  put_le(out, 0, 4); // reserved
  put_le(out, headers, 4);
  put_le(out, 40, 4); // BITMAPINFOHEADER
  put_le(out, static_cast<std::uint32_t>(w), 4);
  put_le(out, static_cast<std::uint32_t>(h), 4); // positive: bottom-up
  put_le(out, 1, 2);                             // planes
  put_le(out, 24, 2);                            // bits per pixel
  put_le(out, 0, 4);                             // BI_RGB
  put_le(out, data, 4);
  put_le(out, 2835, 4); // 72 dpi, as most tools write
  put_le(out, 2835, 4);
  put_le(out, 0, 4); // no palette
  put_le(out, 0, 4);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = img.at(x, y);
      out += static_cast<char>(c.b);
      out += static_cast<char>(c.g);
      out += static_cast<char>(c.r);
    }
    out.append(static_cast<std::size_t>(stride - w * 3), '\0');
  }
  return out;
}

void write_bmp(const Image &img, const std::filesystem::path &path) {
  const std::string bytes = bmp_bytes(img);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f)
    throw std::runtime_error("cannot write " + path.string());
}

// ---------------------------------------------------------------------------
// Randomness that is the same everywhere.

constexpr std::uint32_t hash32(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

// xorshift32, seeded through a hash so that nearby seeds start far apart.
class Rng {
public:
  explicit Rng(std::uint32_t seed) : s_(hash32(seed) | 1u) {}
  std::uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  int below(int n) {
    return static_cast<int>(next() % static_cast<std::uint32_t>(n));
  }
  int range(int lo, int hi) { return lo + below(hi - lo + 1); } // inclusive
  bool chance(int percent) { return below(100) < percent; }

private:
  std::uint32_t s_;
};

// One of the colours, each as likely as its weight.
struct Weighted {
  Rgb c;
  int weight;
};
Rgb pick(Rng &rng, std::initializer_list<Weighted> choices) {
  int total = 0;
  for (const Weighted &w : choices)
    total += w.weight;
  int r = rng.below(total);
  for (const Weighted &w : choices) {
    if (r < w.weight)
      return w.c;
    r -= w.weight;
  }
  return choices.begin()->c;
}

// ---------------------------------------------------------------------------
// Shapes. Centres and radii are in half pixels, so a shape can be centred
// between pixels as well as on one.

bool in_ellipse(int x, int y, int cx2, int cy2, int rx2, int ry2) {
  const std::int64_t dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2;
  const std::int64_t rx = rx2, ry = ry2;
  return dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
}

void fill_ellipse(Image &img, int cx2, int cy2, int rx2, int ry2, Rgb c) {
  for (int y = (cy2 - ry2) / 2 - 1; y <= (cy2 + ry2) / 2 + 1; ++y)
    for (int x = (cx2 - rx2) / 2 - 1; x <= (cx2 + rx2) / 2 + 1; ++x)
      if (in_ellipse(x, y, cx2, cy2, rx2, ry2))
        img.set(x, y, c);
}

// A rectangle with its corners cut round by r pixels.
bool in_rounded(int x, int y, int x0, int y0, int x1, int y1, int r) {
  if (x < x0 || x > x1 || y < y0 || y > y1)
    return false;
  const int cx = x < x0 + r ? x0 + r : x > x1 - r ? x1 - r : x;
  const int cy = y < y0 + r ? y0 + r : y > y1 - r ? y1 - r : y;
  const int dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

// The colour t/n of the way along a run of colour stops.
template <std::size_t N>
Rgb gradient(const std::array<Rgb, N> &stops, int t, int n) {
  const int spans = static_cast<int>(N) - 1;
  const int i = t * spans / n < spans ? t * spans / n : spans - 1;
  const auto at = static_cast<std::size_t>(i);
  return mix(stops[at], stops[at + 1], t * spans - i * n, n);
}

// 4x4 ordered dither thresholds, 0..15.
constexpr int kBayer[4][4] = {
    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The colour at t/n along a run of colour stops, with `steps` flat bands
// between two stops, dithered at their borders as pixel art does.
template <std::size_t N>
Rgb banded(const std::array<Rgb, N> &stops, int t, int n, int steps, int x,
           int y) {
  const int levels = static_cast<int>(N - 1) * steps;
  const int p = t * levels * 16 / n;
  int level = p / 16 + ((p % 16) > kBayer[y & 3][x & 3] ? 1 : 0);
  if (level > levels)
    level = levels;
  if (level < 0)
    level = 0;
  const int i = level / steps, k = level % steps;
  if (i >= static_cast<int>(N) - 1)
    return stops[N - 1];
  return mix(stops[static_cast<std::size_t>(i)],
             stops[static_cast<std::size_t>(i) + 1], k, steps);
}

// Small hand-drawn pieces: one character a pixel, drawn through a legend;
// characters not in the legend are left alone.
struct Ink {
  char key;
  Rgb c;
};
template <std::size_t N>
void draw_art(Image &img, int x, int y,
              const std::array<std::string_view, N> &rows,
              std::initializer_list<Ink> legend) {
  for (std::size_t j = 0; j < N; ++j)
    for (std::size_t i = 0; i < rows[j].size(); ++i)
      for (const Ink &ink : legend)
        if (rows[j][i] == ink.key)
          img.set(x + static_cast<int>(i), y + static_cast<int>(j), ink.c);
}

// ---------------------------------------------------------------------------
// The glyphs: capitals and digits, 8x8 strokes two pixels thick, drawn one
// pixel in from the top-left of a 10x10 cell.

constexpr int kCell = 10;
constexpr std::string_view kFontOrder = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Six glyphs to a line of art, in kFontOrder.
constexpr int kGlyphsAcross = 6;
constexpr std::string_view kGlyphArt[] = {
    // A        B        C        D        E        F
    ".######. #######. .####### ######.. ######## ########",
    "######## ######## ######## #######. ######## ########",
    "##....## ##....## ##...... ##...### ##...... ##......",
    "##....## #######. ##...... ##....## ######.. ######..",
    "######## #######. ##...... ##....## ######.. ######..",
    "######## ##....## ##...... ##...### ##...... ##......",
    "##....## ######## ######## #######. ######## ##......",
    "##....## #######. .####### ######.. ######## ##......",
    // G        H        I        J        K        L
    ".####### ##....## .######. ..###### ##....## ##......",
    "######## ##....## .######. ..###### ##...##. ##......",
    "##...... ##....## ...##... ......## ##..##.. ##......",
    "##..#### ######## ...##... ......## #####... ##......",
    "##..#### ######## ...##... ......## #####... ##......",
    "##....## ##....## ...##... ##....## ##..##.. ##......",
    "######## ##....## .######. ######## ##...##. ########",
    ".######. ##....## .######. .######. ##....## ########",
    // M        N        O        P        Q        R
    "##....## ##....## .######. #######. .######. #######.",
    "###..### ###...## ######## ######## ######## ########",
    "######## ####..## ##....## ##....## ##....## ##....##",
    "######## ##.##.## ##....## ##....## ##....## ########",
    "##.##.## ##..#### ##....## ######## ##.##.## #######.",
    "##....## ##...### ##....## #######. ##..#### ##..##..",
    "##....## ##....## ######## ##...... #######. ##...##.",
    "##....## ##....## .######. ##...... .###.### ##....##",
    // S        T        U        V        W        X
    ".####### ######## ##....## ##....## ##....## ##....##",
    "######## ######## ##....## ##....## ##....## ###..###",
    "##...... ...##... ##....## ##....## ##....## .######.",
    "#######. ...##... ##....## ##....## ##.##.## ..####..",
    ".####### ...##... ##....## .##..##. ##.##.## ..####..",
    "......## ...##... ##....## .##..##. ######## .######.",
    "######## ...##... ######## ..####.. ###..### ###..###",
    "#######. ...##... .######. ...##... ##....## ##....##",
    // Y        Z        0        1        2        3
    "##....## ######## .######. ...##... .######. #######.",
    "###..### ######## ######## ..###... ######## ########",
    ".######. ....###. ##...### .####... ##....## ......##",
    "..####.. ...###.. ##..#### ...##... .....### ..#####.",
    "...##... ..###... ####..## ...##... ...####. ..#####.",
    "...##... .###.... ###...## ...##... .####... ......##",
    "...##... ######## ######## .######. ######## ########",
    "...##... ######## .######. .######. ######## #######.",
    // 4        5        6        7        8        9
    "....###. ######## .######. ######## .######. .######.",
    "...####. ######## #######. ######## ######## ########",
    "..##.##. ##...... ##...... .....##. ##....## ##....##",
    ".##..##. #######. #######. ....##.. .######. ########",
    "######## ######## ######## ...##... ######## .#######",
    "######## ......## ##....## ...##... ##....## ......##",
    ".....##. ######## ######## ...##... ######## .#######",
    ".....##. #######. .######. ...##... .######. .######.",
};

constexpr bool glyph_art_is_whole() {
  for (std::string_view row : kGlyphArt)
    if (row.size() != kGlyphsAcross * 9 - 1)
      return false;
  return std::size(kGlyphArt) * kGlyphsAcross == kFontOrder.size() * 8;
}
static_assert(glyph_art_is_whole(), "every glyph is 8x8, six to a line");

// Whether the glyph for c has a stroke at (gx, gy), 0..7 each.
bool stroke(char c, int gx, int gy) {
  const std::size_t i = kFontOrder.find(c);
  if (i == std::string_view::npos)
    throw std::runtime_error(std::string("no glyph for '") + c + "'");
  const std::size_t across = kGlyphsAcross;
  const std::string_view row =
      kGlyphArt[i / across * 8 + static_cast<std::size_t>(gy)];
  return row[i % across * 9 + static_cast<std::size_t>(gx)] == '#';
}

// The strokes of one character, in a cell of kCell*scale pixels at (x, y).
void draw_glyph(Image &img, int x, int y, char c, Rgb ink, int scale = 1) {
  for (int gy = 0; gy < 8; ++gy)
    for (int gx = 0; gx < 8; ++gx)
      if (stroke(c, gx, gy))
        img.fill(x + (1 + gx) * scale, y + (1 + gy) * scale, scale, scale, ink);
}

int text_width(std::string_view s, int scale = 1) {
  return static_cast<int>(s.size()) * kCell * scale;
}

// Returns where the next character would go.
int draw_text(Image &img, int x, int y, std::string_view s, Rgb ink,
              int scale = 1) {
  for (char c : s) {
    if (c != ' ')
      draw_glyph(img, x, y, c, ink, scale);
    x += kCell * scale;
  }
  return x;
}

// Text that stays readable on a busy picture: a dark edge all round.
void draw_text_edged(Image &img, int x, int y, std::string_view s, Rgb ink,
                     Rgb edge, int scale = 1) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx != 0 || dy != 0)
        draw_text(img, x + dx, y + dy, s, edge, scale);
  draw_text(img, x, y, s, ink, scale);
}

// A line in several colours, with the keys to press picked out.
struct Run {
  std::string_view text;
  Rgb ink;
};
using Runs = std::initializer_list<Run>;

int runs_width(Runs runs) {
  int w = 0;
  for (const Run &r : runs)
    w += text_width(r.text);
  return w;
}

void draw_runs(Image &img, int x, int y, Runs runs) {
  for (const Run &r : runs)
    x = draw_text(img, x, y, r.text, r.ink);
}

int centred(const Image &img, std::string_view s, int scale = 1) {
  return (img.width() - text_width(s, scale)) / 2;
}

// One row of fonts.bmp per colour. The game uses rows 0, 1, 2, 4, 6 and 8.
constexpr std::array<Rgb, 9> kFontInk = {
    rgb(168, 216, 224), // 0 labels
    rgb(255, 255, 255), // 1 values
    rgb(255, 112, 64),  // 2 warnings
    rgb(208, 168, 120), // 3
    rgb(255, 208, 48),  // 4 holed out, totals
    rgb(184, 160, 255), // 5
    rgb(136, 232, 112), // 6 table rows
    rgb(160, 160, 160), // 7
    rgb(255, 160, 216), // 8 round verdict
};
constexpr Rgb kLabelInk = kFontInk[0];
constexpr Rgb kValueInk = kFontInk[1];
constexpr Rgb kGoldInk = kFontInk[4];
constexpr Rgb kTableInk = kFontInk[6];

Image make_fonts() {
  Image img(static_cast<int>(kFontOrder.size()) * kCell,
            static_cast<int>(kFontInk.size()) * kCell, kGround);
  for (std::size_t row = 0; row < kFontInk.size(); ++row)
    for (std::size_t i = 0; i < kFontOrder.size(); ++i)
      draw_glyph(img, static_cast<int>(i) * kCell,
                 static_cast<int>(row) * kCell, kFontOrder[i], kFontInk[row]);
  return img;
}

// ---------------------------------------------------------------------------
// The power bar and the panel it is shown in.

constexpr int kPowerW = 6, kPowerH = 40;

Image make_power() {
  // Cool at the top, where a weak shot stops, hot at the bottom.
  constexpr std::array<Rgb, 4> stops = {rgb(56, 200, 72), rgb(176, 224, 56),
                                        rgb(248, 208, 48), rgb(236, 72, 40)};
  Image img(kPowerW, kPowerH);
  for (int y = 0; y < kPowerH; ++y) {
    const Rgb c = gradient(stops, y, kPowerH - 1);
    for (int x = 0; x < kPowerW; ++x)
      img.set(x, y, c);
    img.set(0, y, mix(c, rgb(255, 255, 255), 1, 2)); // shine
    img.set(1, y, mix(c, rgb(255, 255, 255), 1, 5));
    img.set(kPowerW - 1, y, mix(c, kInk, 1, 3)); // shade
  }
  return img;
}

// Where the game draws on the panel.
constexpr int kMeterW = 12, kMeterH = 40;             // redrawn under the bar
constexpr int kSlotX = 5, kSlotW = 6, kSlotH = 40;    // power bar, from y = 0
constexpr int kAimX = 18, kAimY = 35, kAimDigits = 3; // three font cells

constexpr Rgb kPlate = rgb(26, 74, 34);
constexpr Rgb kPlateLight = rgb(58, 112, 60);
constexpr Rgb kPlateDark = rgb(14, 44, 20);
constexpr Rgb kBrass = rgb(200, 164, 72);
constexpr Rgb kBrassDark = rgb(132, 100, 40);
constexpr Rgb kSlot = rgb(6, 16, 8);

// A sunken well: dark along the top and left, lit along the bottom and right.
void draw_well(Image &img, int x0, int y0, int x1, int y1, Rgb inside) {
  img.fill(x0, y0, x1 - x0 + 1, y1 - y0 + 1, inside);
  img.hline(x0 - 1, x1 + 1, y0 - 1, kPlateDark);
  img.vline(x0 - 1, y0 - 1, y1 + 1, kPlateDark);
  img.hline(x0, x1 + 1, y1 + 1, kPlateLight);
  img.vline(x1 + 1, y0, y1 + 1, kPlateLight);
}

// A compass rose, since the aim is a bearing: 0 up, 90 right. The north
// point, where 0 lies, is red.
void draw_compass(Image &img, int cx, int cy) {
  fill_ellipse(img, 2 * cx + 1, 2 * cy + 1, 23, 23, kInk);
  fill_ellipse(img, 2 * cx + 1, 2 * cy + 1, 21, 21, kBrass);
  fill_ellipse(img, 2 * cx + 1, 2 * cy + 1, 17, 17, kSlot);
  for (int d : {-6, 6}) { // the quarter ticks between the points
    img.set(cx + d, cy + d, kBrassDark);
    img.set(cx - d, cy + d, kBrassDark);
  }
  struct Point {
    int dx, dy, len;
    Rgb lit, shade;
  };
  const Rgb pale = rgb(224, 232, 236), grey = rgb(128, 148, 160);
  const Point points[] = {{0, -1, 7, kFlagRed, rgb(150, 24, 28)},
                          {1, 0, 6, pale, grey},
                          {0, 1, 6, pale, grey},
                          {-1, 0, 6, pale, grey}};
  for (const Point &p : points)
    for (int d = 0; d <= p.len; ++d) {
      const int half = (p.len - d) / 3; // tapering to a needle point
      for (int s = -half; s <= half; ++s) {
        // Across the point: one side in light, one in shade.
        const int x = cx + p.dx * d - p.dy * s, y = cy + p.dy * d + p.dx * s;
        img.set(x, y, s < 0 ? p.shade : p.lit);
      }
    }
  img.set(cx, cy, kBrass);
}

// The plate, a rounded brass-edged board hanging from the top of the screen.
void draw_plate(Image &img) {
  constexpr int px1 = 57, py1 = 52, round = 5;
  for (int y = 0; y <= py1; ++y)
    for (int x = 0; x <= px1; ++x) {
      if (!in_rounded(x, y, 0, -round, px1, py1, round))
        continue;
      const bool edge =
          !in_rounded(x, y, 1, -round, px1 - 1, py1 - 1, round - 1);
      const bool trim =
          !in_rounded(x, y, 2, -round, px1 - 2, py1 - 2, round - 2);
      img.set(x, y,
              edge   ? kInk
              : trim ? (x + y < 40 ? kBrass : kBrassDark)
                     : kPlate);
    }
}

// The power slot runs in from the top edge, with a tick every ten.
void draw_power_slot(Image &img) {
  draw_well(img, kSlotX, 0, kSlotX + kSlotW - 1, kSlotH - 1, kSlot);
  for (int y = 9; y < kSlotH; y += 10)
    img.hline(kSlotX - 3, kSlotX - 2, y, kBrass);
  img.hline(kSlotX - 3, kSlotX - 2, kSlotH + 1, kPlateLight);
}

// The bearing in degrees, on the font's own ground.
void draw_aim_plate(Image &img) {
  draw_text(img, kAimX + 2, 22, "AIM", kLabelInk);
  draw_well(img, kAimX - 1, kAimY - 1, kAimX + kAimDigits * kCell + 5,
            kAimY + kCell, kGround);
  const int deg_x = kAimX + kAimDigits * kCell + 2, deg_y = kAimY + 2;
  img.fill(deg_x - 1, deg_y - 1, 3, 3, kValueInk);
  img.set(deg_x, deg_y, kGround);
}

Image make_control() {
  Image img(60, 60, kMagenta);
  draw_plate(img);
  draw_power_slot(img);
  draw_compass(img, 35, 11);
  draw_aim_plate(img);
  return img;
}

// ---------------------------------------------------------------------------
// Terrain tiles: four variants of each, which must sit next to any other
// variant without a seam, so no detail touches a tile's edge.

constexpr int kTile = 10;
constexpr int kVariants = 4;
enum Terrain {
  kRough,
  kTrees,
  kFairway,
  kWater,
  kBunker,
  kGreen,
  kCup,
  kTerrains
};

std::uint32_t seed(int terrain, int variant) {
  return static_cast<std::uint32_t>(terrain * 101 + variant * 7 + 1);
}

// A picture of scattered colours, each as likely as its weight.
Image speckled(Rng &rng, int w, int h, std::initializer_list<Weighted> mix) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.set(x, y, pick(rng, mix));
  return img;
}

// Up to `count` copies of a small detail strewn over a tile, apart from each
// other and off the tile's edges, so any variant meets any other without a
// seam.
template <std::size_t N>
void strew(Image &t, Rng &rng, int count,
           const std::array<std::string_view, N> &art,
           std::initializer_list<Ink> legend) {
  const int w = static_cast<int>(art[0].size()), h = static_cast<int>(N);
  std::vector<std::array<int, 2>> placed;
  for (int i = 0, tries = 0; i < count && tries < 50; ++tries) {
    const int x = rng.range(1, kTile - 1 - w), y = rng.range(1, kTile - 1 - h);
    bool clear = true;
    for (const auto &[px, py] : placed)
      clear = clear && (x > px + w || px > x + w || y > py + h || py > y + h);
    if (!clear)
      continue;
    placed.push_back({x, y});
    draw_art(t, x, y, art, legend);
    ++i;
  }
}

Image rough_tile(int v) {
  Rng rng(seed(kRough, v));
  const Rgb base = rgb(54, 116, 42), dark = rgb(40, 94, 34),
            mid = rgb(64, 128, 48), light = rgb(84, 150, 58);
  Image t = speckled(rng, kTile, kTile, {{base, 10}, {dark, 3}, {mid, 5}});
  // Tufts: two blades and the shade at their root.
  constexpr std::array<std::string_view, 2> tuft = {"lml", ".d."};
  strew(t, rng, 3 + v % 2, tuft, {{'l', light}, {'m', mid}, {'d', dark}});
  return t;
}

constexpr Rgb kLeafShadow = rgb(22, 60, 24), kLeafRim = rgb(20, 70, 28);

// A round crown of leaves lit from the top left. A clump inside a larger
// canopy leaves out its own shadow and rim, so the canopy reads as one.
void draw_crown(Image &t, Rng &rng, int cx2, int cy2, int r2,
                bool clump = false) {
  const Rgb body = rgb(34, 100, 36), lit = rgb(58, 132, 46),
            shine = rgb(96, 168, 68);
  if (!clump)
    fill_ellipse(t, cx2 + 2, cy2 + 2, r2, r2, kLeafShadow);
  const int hx2 = cx2 - r2 / 2, hy2 = cy2 - r2 / 2; // where the light hits
  const int r = r2 * r2;
  for (int y = (cy2 - r2) / 2; y <= (cy2 + r2) / 2; ++y)
    for (int x = (cx2 - r2) / 2; x <= (cx2 + r2) / 2; ++x) {
      if (!in_ellipse(x, y, cx2, cy2, r2, r2))
        continue;
      const int dx = 2 * x + 1 - hx2, dy = 2 * y + 1 - hy2;
      const int d =
          dx * dx + dy * dy + rng.range(-r / 8, r / 8); // leafy, not smooth
      if (d < r * 3 / 2 || !clump)
        t.set(x, y,
              d < r / 8       ? shine
              : d < r / 2     ? lit
              : d < r * 3 / 2 ? body
                              : kLeafRim);
    }
}

// A fir in tiers, lit on the left, with its shadow falling to the right.
void draw_fir(Image &t) {
  constexpr std::array<std::string_view, kTile> fir = {
      "....lb....", "...llbd...", "..llbbdd..", "....lbds..", "...llbdds.",
      "..llbbbdds", "...llbdds.", "..llbbbdds", ".llbbbbddd", "....tt.ss.",
  };
  draw_art(t, 0, 0, fir,
           {{'l', rgb(78, 150, 84)},
            {'b', rgb(34, 100, 60)},
            {'d', rgb(16, 58, 40)},
            {'s', rgb(26, 70, 26)},
            {'t', rgb(70, 50, 30)}});
}

Image trees_tile(int v) {
  Rng rng(seed(kTrees, v));
  Image t = rough_tile(v + kVariants); // the ground under the trees
  switch (v) {
  case 0: draw_crown(t, rng, 9, 9, 9); break;
  case 1:
    draw_crown(t, rng, 8, 7, 7);
    draw_crown(t, rng, 14, 14, 5);
    break;
  case 2: draw_fir(t); break;
  default:
    draw_crown(t, rng, 7, 10, 6);
    draw_crown(t, rng, 13, 7, 6);
    break;
  }
  return t;
}

// Mown grass: a stripe every half tile, so stripes run on across any
// neighbours, and a scatter of lighter and darker blades.
Image mown_tile(Terrain kind, int v, Rgb a, Rgb b, bool checked) {
  Rng rng(seed(kind, v));
  Image t(kTile, kTile);
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      const bool band = checked ? ((x < 5) != (y < 5)) : x < 5;
      const Rgb c = band ? a : b;
      t.set(x, y, pick(rng, {{c, 16}, {lift(c, 8), 2}, {lift(c, -8), 2}}));
    }
  return t;
}

Image fairway_tile(int v) {
  return mown_tile(kFairway, v, rgb(92, 172, 66), rgb(82, 158, 58), false);
}

Image green_tile(int v) {
  return mown_tile(kGreen, v, rgb(124, 206, 92), rgb(112, 194, 84), true);
}

Image water_tile(int v) {
  Rng rng(seed(kWater, v));
  const Rgb base = rgb(44, 100, 188), deep = rgb(36, 84, 168),
            light = rgb(116, 172, 232), foam = rgb(196, 226, 248);
  Image t = speckled(rng, kTile, kTile, {{base, 6}, {deep, 2}});
  // Ripples: a short bright crest with a dark trough below.
  constexpr std::array<std::string_view, 2> ripple = {"lfl.", ".ddd"};
  strew(t, rng, 2 + (v == 1 ? 1 : 0), ripple,
        {{'l', light}, {'f', foam}, {'d', deep}});
  return t;
}

Image bunker_tile(int v) {
  Rng rng(seed(kBunker, v));
  const Rgb sand = rgb(226, 204, 140), light = rgb(240, 222, 166),
            dark = rgb(206, 182, 118), pit = rgb(182, 156, 98);
  Image t = speckled(rng, kTile, kTile, {{sand, 12}, {light, 4}, {dark, 3}});
  // Footprints and dimples in the sand.
  constexpr std::array<std::string_view, 2> dent = {"pp", "ll"};
  strew(t, rng, 1 + v % 2, dent, {{'p', pit}, {'l', light}});
  return t;
}

Image cup_tile(int v) {
  Image t = green_tile(v);
  const Rgb hole = rgb(16, 24, 16), lip = rgb(72, 130, 60),
            pole = rgb(236, 236, 228), pole_shade = rgb(168, 168, 160),
            flag_shade = rgb(170, 28, 32);
  // The hole, seen from above and a little in front, with the pin standing
  // in it; the flag flutters a little differently on each variant.
  constexpr std::array<std::string_view, 3> cup = {"sHHs", "HHHH", ".ll."};
  draw_art(t, 3, 6, cup,
           {{'H', hole}, {'s', lift(t.at(3, 6), -40)}, {'l', lip}});
  t.vline(4, 0, 5, pole);
  t.set(4, 5, pole_shade);
  constexpr std::array<std::array<std::string_view, 3>, kVariants> flags = {{
      {"####", "###s", "s..."},
      {"###.", "####", "ss.."},
      {"####", "##ss", "...."},
      {"###s", "####", ".ss."},
  }};
  draw_art(t, 5, 0, flags[static_cast<std::size_t>(v)],
           {{'#', kFlagRed}, {'s', flag_shade}});
  return t;
}

Image terrain_tile(int terrain, int v) {
  switch (terrain) {
  case kRough: return rough_tile(v);
  case kTrees: return trees_tile(v);
  case kFairway: return fairway_tile(v);
  case kWater: return water_tile(v);
  case kBunker: return bunker_tile(v);
  case kGreen: return green_tile(v);
  default: return cup_tile(v);
  }
}

// The ball, on the sheet's see-through red.
Image ball_cell() {
  Image t(kTile, kTile, kSheetKey);
  constexpr std::array<std::string_view, 6> ball = {
      ".oooo.", "ohwwwo", "owwwso", "owwsso", "osssdo", ".oooo.",
  };
  draw_art(t, 2, 2, ball,
           {{'h', rgb(255, 255, 255)},
            {'w', rgb(240, 240, 236)},
            {'s', rgb(206, 206, 212)},
            {'d', rgb(168, 168, 180)},
            {'o', rgb(96, 96, 108)}});
  return t;
}

constexpr int kBallColumn = 7, kBallRow = 1;

Image make_images() {
  Image img(8 * kTile, kVariants * kTile, kSheetKey);
  for (int terrain = 0; terrain < kTerrains; ++terrain)
    for (int v = 0; v < kVariants; ++v)
      img.blit(terrain_tile(terrain, v), terrain * kTile, v * kTile);
  img.blit(ball_cell(), kBallColumn * kTile, kBallRow * kTile);
  return img;
}

// The canvas under the tiles: it only shows through see-through pixels.
Image make_hole() {
  Rng rng(0x401e);
  return speckled(
      rng, 320, 220,
      {{rgb(14, 60, 14), 8}, {rgb(10, 52, 10), 3}, {rgb(22, 72, 20), 2}});
}

// ---------------------------------------------------------------------------
// The title screen: a green at sunset.

// Rounded hills: the highest of a few parabolas at each column.
std::vector<int> hills(std::uint32_t s, int width, int base, int count, int lo,
                       int hi) {
  Rng rng(s);
  std::vector<int> top(static_cast<std::size_t>(width), base);
  for (int i = 0; i < count; ++i) {
    const int cx = rng.range(-20, width + 20), h = rng.range(lo, hi),
              w = rng.range(40, 90);
    for (int x = 0; x < width; ++x) {
      const int d = x - cx, rise = h - d * d * h / (w * w);
      auto &t = top[static_cast<std::size_t>(x)];
      if (base - rise < t)
        t = base - rise;
    }
  }
  return top;
}

void draw_flag(Image &img, int x, int ground, int height) {
  img.vline(x, ground - height, ground, rgb(240, 240, 232));
  img.vline(x + 1, ground - height, ground, rgb(170, 170, 164));
  for (int y = 0; y < 9; ++y) {
    const int len = 14 - y * 6 / 9 - (y == 4 ? 1 : 0);
    img.hline(x + 2, x + 1 + len, ground - height + y,
              y < 6 ? kFlagRed : rgb(170, 28, 32));
  }
}

constexpr int kHorizon = 142;

// An evening sky in dithered bands, with the first stars out.
void draw_sky(Image &img) {
  constexpr std::array<Rgb, 5> sky = {rgb(20, 18, 60), rgb(72, 34, 102),
                                      rgb(176, 66, 100), rgb(244, 138, 70),
                                      rgb(252, 214, 120)};
  for (int y = 0; y < kHorizon; ++y)
    for (int x = 0; x < img.width(); ++x)
      img.set(x, y, banded(sky, y, kHorizon, 4, x, y));
  Rng stars(77);
  for (int i = 0; i < 40; ++i) {
    const int x = stars.below(320), y = stars.below(50);
    img.set(x, y,
            y < 30 && stars.chance(30) ? rgb(255, 255, 255)
                                       : rgb(200, 180, 220));
  }
}

// The sun, sinking, with the bands of a hot evening across its foot.
void draw_sun(Image &img) {
  constexpr int sx2 = 2 * 236, sy2 = 2 * 126, sr2 = 52;
  for (int y = 90; y < kHorizon; ++y)
    for (int x = 200; x < 280; ++x) {
      if (!in_ellipse(x, y, sx2, sy2, sr2, sr2))
        continue;
      const int below = y - 112;
      if (below > 0 && below % 6 < (below / 6 + 1))
        continue;
      img.set(x, y, mix(rgb(255, 244, 170), rgb(255, 170, 80), y - 100, 42));
    }
}

// Two rows of hills on the horizon, and a line of trees along the far edge
// of the fairway.
void draw_distance(Image &img) {
  const auto far = hills(3, 320, kHorizon, 7, 10, 28);
  const auto near = hills(11, 320, kHorizon, 6, 4, 14);
  for (int x = 0; x < 320; ++x) {
    for (int y = far[static_cast<std::size_t>(x)]; y < kHorizon; ++y)
      img.set(x, y, mix(rgb(112, 62, 112), rgb(72, 44, 96), y - 114, 28));
    for (int y = near[static_cast<std::size_t>(x)]; y < kHorizon; ++y)
      img.set(x, y, rgb(44, 40, 78));
  }
  Rng woods(5);
  for (int x = -6; x < 330; x += woods.range(7, 13)) {
    const int r2 = woods.range(9, 16);
    const int cy2 = 2 * kHorizon - woods.range(4, 12);
    fill_ellipse(img, 2 * x, cy2, r2, r2, rgb(22, 50, 44));
    fill_ellipse(img, 2 * x - 3, cy2 - 3, r2 - 6, r2 - 6, rgb(34, 66, 52));
  }
}

// The fairway, mown in stripes that widen towards us.
void draw_fairway(Image &img) {
  for (int y = kHorizon; y < 240; ++y) {
    const int depth = y - kHorizon;
    const bool stripe = ((depth * depth) / 40 + depth / 2) / 8 % 2 == 0;
    const int clear = depth + 8 < 48 ? depth + 8 : 48; // evening haze
    const Rgb c = mix(rgb(120, 110, 70),
                      stripe ? rgb(82, 150, 60) : rgb(72, 136, 54), clear, 48);
    img.hline(0, 319, y, c);
  }
}

// The green, the pin and a ball waiting to be putted.
void draw_green(Image &img) {
  constexpr int gx2 = 2 * 200, gy2 = 2 * 168, grx2 = 130, gry2 = 26;
  fill_ellipse(img, gx2, gy2 + 2, grx2 + 4, gry2 + 4, rgb(56, 112, 46));
  fill_ellipse(img, gx2, gy2, grx2, gry2, rgb(120, 196, 88));
  fill_ellipse(img, gx2 - 20, gy2 - 6, grx2 - 50, gry2 - 12, rgb(132, 206, 96));
  fill_ellipse(img, 2 * 214, 2 * 170, 8, 4, rgb(16, 24, 16));
  draw_flag(img, 213, 170, 34);
  fill_ellipse(img, 2 * 168 + 2, 2 * 181 + 2, 8, 4, rgb(70, 120, 56));
  fill_ellipse(img, 2 * 168, 2 * 178, 7, 7, rgb(244, 244, 240));
  img.set(166, 176, rgb(255, 255, 255));
  img.set(169, 180, rgb(196, 196, 204));
}

// A big tree at the left, and a sand trap.
void draw_big_tree(Image &img) {
  fill_ellipse(img, 2 * 96, 2 * 190, 60, 14, rgb(226, 204, 140));
  fill_ellipse(img, 2 * 96, 2 * 189, 52, 9, rgb(238, 220, 164));
  fill_ellipse(img, 2 * 44, 2 * 190, 40, 8, rgb(50, 100, 42)); // its shadow
  img.fill(39, 140, 7, 50, rgb(70, 44, 30));
  img.fill(39, 140, 2, 50, rgb(104, 70, 42));
  img.fill(45, 140, 1, 50, rgb(46, 28, 20));
  // Clumps of leaves, the back ones first; each one lit from the top left.
  Rng leaves(9);
  constexpr std::array<std::array<int, 3>, 9> clumps = {{
      {24, 138, 24},
      {64, 136, 22},
      {44, 130, 30},
      {20, 118, 22},
      {68, 116, 22},
      {34, 104, 26},
      {58, 100, 24},
      {44, 116, 28},
      {46, 92, 20},
  }};
  for (const auto &[x, y, r2] : clumps) {
    fill_ellipse(img, 2 * x + 3, 2 * y + 3, r2 + 2, r2 + 2, kLeafShadow);
    fill_ellipse(img, 2 * x, 2 * y, r2 + 2, r2 + 2, kLeafRim);
  }
  for (const auto &[x, y, r2] : clumps)
    draw_crown(img, leaves, 2 * x, 2 * y, r2, true);
}

// The name, three times the font's size, in gold.
void draw_title(Image &img) {
  const std::string_view title = "ZARN GOLF";
  const int tx = centred(img, title, 3);
  draw_text(img, tx + 3, 20, title, rgb(60, 20, 40), 3);
  draw_text_edged(img, tx, 17, title, kGoldInk, rgb(96, 40, 24), 3);
  // Pale at the top of the letters to deep gold at their foot, like metal.
  constexpr std::array<Rgb, 3> metal = {rgb(255, 246, 168), kGoldInk,
                                        rgb(236, 136, 32)};
  for (int y = 20; y < 20 + 24; ++y)
    for (int x = tx; x < tx + text_width(title, 3); ++x)
      if (img.at(x, y) == kGoldInk)
        img.set(x, y, banded(metal, y - 20, 24, 3, x, y));
}

// What to press, on the same ground as the game's messages.
void draw_start_keys(Image &img) {
  constexpr int band = 200;
  img.fill(0, band, 320, 40, kGround);
  img.hline(0, 319, band, kBrass);
  img.hline(0, 319, band + 1, kBrassDark);
  const Runs a_line = {
      {"PRESS ", kLabelInk}, {"A", kGoldInk}, {" FOR INSTRUCTIONS", kLabelInk}};
  const Runs b_line = {{"PRESS ", kValueInk},
                       {"B", kGoldInk},
                       {" OR ", kValueInk},
                       {"ENTER", kGoldInk},
                       {" TO START", kValueInk}};
  draw_runs(img, (img.width() - runs_width(a_line)) / 2, band + 7, a_line);
  draw_runs(img, (img.width() - runs_width(b_line)) / 2, band + 22, b_line);
}

Image make_splash() {
  Image img(320, 240);
  draw_sky(img);
  draw_sun(img);
  draw_distance(img);
  draw_fairway(img);
  draw_green(img);
  draw_big_tree(img);
  draw_title(img);
  draw_start_keys(img);
  return img;
}

// ---------------------------------------------------------------------------
// The instructions: how to play, and every button with its keys and the
// controls of a pad.

struct Control {
  std::string_view console; // as the tables name it, or "STICK" for all four
  std::string_view does;    // one line, or two split by '/'
};

constexpr Control kControls[] = {
    {"STICK", "AIM AT 0 90/180 OR 270"},
    {"L", "AIM LEFT 5"},
    {"R", "AIM RIGHT 5"},
    {"Y", "SET THE AIM"},
    {"X", "STOP METER"},
    {"B", "CONTINUE"},
    {"SELECT", "QUIT/Y YES X NO"},
    {"A", "THIS SCREEN"},
};

// The console's START is on a pad but the game never reads it, so it has
// no line on the screen.
constexpr std::string_view kUnread[] = {"START"};

bool is_stick(std::string_view console) { return console.starts_with("STICK"); }
bool is_arrow(SDLKey k) {
  return k == SDLK_UP || k == SDLK_DOWN || k == SDLK_LEFT || k == SDLK_RIGHT;
}
bool under(const Control &c, std::string_view console) {
  return c.console == "STICK" ? is_stick(console) : c.console == console;
}

// The keys for one control, one per line.
std::vector<std::string> keys_for(const Control &c) {
  std::vector<std::string> keys;
  bool all_arrows = true;
  for (const in_key &k : in_keytable) {
    if (!under(c, k.console))
      continue;
    all_arrows = all_arrows && is_arrow(k.key);
    keys.emplace_back(k.keyname);
  }
  if (keys.empty())
    throw std::runtime_error("no key for " + std::string(c.console));
  if (c.console == "STICK" && all_arrows && keys.size() == 4)
    return {"ARROWS"};
  return keys;
}

// The pad's controls for one control, one per line: the four ways of the
// d-pad and of the stick each share a line.
std::vector<std::string> pads_for(const Control &c) {
  std::vector<std::string> pads;
  for (const in_pad &p : in_padtable)
    if (under(c, p.console) &&
        std::find(pads.begin(), pads.end(), p.brief) == pads.end())
      pads.emplace_back(p.brief);
  if (pads.empty())
    throw std::runtime_error("no pad control for " + std::string(c.console));
  return pads;
}

std::vector<std::string> lines_of(std::string_view does) {
  std::vector<std::string> lines;
  for (std::size_t from = 0;;) {
    const std::size_t bar = does.find('/', from);
    lines.emplace_back(does.substr(from, bar - from));
    if (bar == std::string_view::npos)
      return lines;
    from = bar + 1;
  }
}

// Every key and every pad control the game reads must end up under some
// control, so a new one cannot be left off the screen; and every entry must
// fit its column.
void check_every_control_shown(const int (&widths)[4]) {
  auto shown = [](std::string_view console) {
    for (const Control &c : kControls)
      if (under(c, console))
        return true;
    return false;
  };
  for (const in_key &k : in_keytable)
    if (!shown(k.console))
      throw std::runtime_error(std::string("key ") + k.keyname +
                               " is not explained");
  for (const in_pad &p : in_padtable) {
    bool drawn = false;
    for (const Control &c : kControls)
      if (under(c, p.console)) {
        const std::vector<std::string> pads = pads_for(c);
        drawn =
            drawn || std::find(pads.begin(), pads.end(), p.brief) != pads.end();
      }
    if (!drawn && std::find(std::begin(kUnread), std::end(kUnread),
                            p.console) == std::end(kUnread))
      throw std::runtime_error(std::string("pad control ") + p.padname +
                               " is not explained");
  }
  for (const Control &c : kControls) {
    const std::vector<std::string> columns[4] = {
        {std::string(c.console)}, keys_for(c), pads_for(c), lines_of(c.does)};
    for (int i = 0; i < 4; ++i)
      for (const std::string &entry : columns[i])
        if (text_width(entry) > widths[i])
          throw std::runtime_error("too wide for its column: " + entry);
  }
}

// The title and a few lines on how to play; returns the y below them.
int draw_how_to_play(Image &img) {
  const std::string_view title = "HOW TO PLAY";
  draw_text(img, centred(img, title, 2) + 2, 10, title, kInk, 2);
  draw_text(img, centred(img, title, 2), 8, title, kGoldInk, 2);

  int y = 31;
  for (std::string_view line :
       {"NINE HOLES A ROUND", "AIM THEN SET IT WITH Y", "STOP THE METER WITH X",
        "TAKE AS FEW STROKES AS YOU CAN"}) {
    draw_text(img, centred(img, line), y, line, kValueInk);
    y += 11;
  }
  return y;
}

// The table of controls from y down: a band on every other control and
// rules between the columns, since the widest entries nearly meet.
void draw_controls(Image &img, int y) {
  constexpr int left = 8, right = 311, line = 11;
  // Where each column's text starts; a rule runs four pixels before it.
  constexpr int col[4] = {left + 1, 76, 143, 200};
  constexpr int widths[4] = {col[1] - 7 - col[0], col[2] - 7 - col[1],
                             col[3] - 7 - col[2], right - col[3]};
  check_every_control_shown(widths);
  const int top = y;
  img.fill(left, y, right - left + 1, line, kPlate);
  constexpr std::string_view heads[4] = {"BUTTON", "KEY", "PAD", "DOES"};
  for (int i = 0; i < 4; ++i)
    draw_text(img, col[i], y + 1, heads[i], kLabelInk);
  y += line;
  bool banded_row = false;
  for (const Control &c : kControls) {
    const std::vector<std::string> cells[3] = {keys_for(c), pads_for(c),
                                               lines_of(c.does)};
    std::size_t lines = 1;
    for (const std::vector<std::string> &cell : cells)
      lines = std::max(lines, cell.size());
    const int h = line * static_cast<int>(lines);
    if (banded_row)
      img.fill(left, y, right - left + 1, h, rgb(6, 62, 10));
    banded_row = !banded_row;
    draw_text(img, col[0], y + 1, c.console, kGoldInk);
    const Rgb inks[3] = {kValueInk, kValueInk, kTableInk};
    for (int i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < cells[i].size(); ++j)
        draw_text(img, col[i + 1], y + 1 + line * static_cast<int>(j),
                  cells[i][j], inks[i]);
    y += h;
  }
  img.hline(left, right, top - 1, kBrassDark);
  img.hline(left, right, y, kBrassDark);
  for (int i = 1; i < 4; ++i)
    img.vline(col[i] - 4, top, y, kBrassDark);
}

Image make_instructs() {
  Image img(320, 240, rgb(0, 36, 8));
  // A brass frame with the font's ground inside, like the message boxes.
  img.fill(2, 2, 316, 236, kBrassDark);
  img.fill(3, 3, 314, 234, kBrass);
  img.fill(4, 4, 312, 232, kInk);
  img.fill(5, 5, 310, 230, kGround);
  draw_controls(img, draw_how_to_play(img) + 6);
  const Runs back = {{"B", kGoldInk}, {" BACK", kValueInk}};
  draw_runs(img, img.width() - 10 - runs_width(back), 224, back);
  return img;
}

// ---------------------------------------------------------------------------
// The promises the game's drawing code depends on, checked on every run so a
// change to the art cannot quietly break them.

void require(bool ok, const std::string &what) {
  if (!ok)
    throw std::runtime_error(what);
}

void check_fonts(const Image &img) {
  for (int row = 0; row < 9; ++row)
    for (int col = 0; col < 36; ++col) {
      int ink = 0;
      for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
          const Rgb c = img.at(col * kCell + x, row * kCell + y);
          const bool edge =
              x == 0 || y == 0 || x == kCell - 1 || y == kCell - 1;
          require(c == kGround ||
                      (!edge && c == kFontInk[static_cast<std::size_t>(row)]),
                  "fonts.bmp: stray colour in a cell");
          ink += c == kGround ? 0 : 1;
        }
      require(ink > 8, "fonts.bmp: empty glyph");
    }
}

void check_control(const Image &img) {
  for (int y = 0; y < kCell; ++y)
    for (int x = -1; x <= kAimDigits * kCell; ++x)
      require(img.at(kAimX + x, kAimY + y) == kGround,
              "control.bmp: aim plate is not ground");
  for (int y = 0; y < kSlotH; ++y)
    for (int x = 0; x < kSlotW; ++x)
      require(img.at(kSlotX + x, y) == kSlot,
              "control.bmp: power slot is not clear");
  // The game redraws this corner under the swinging bar to rub it out, so
  // none of it may be see-through.
  for (int y = 0; y < kMeterH; ++y)
    for (int x = 0; x < kMeterW; ++x)
      require(img.at(x, y) != kMagenta,
              "control.bmp: see-through pixel behind the meter");
}

void check_images(const Image &img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < kTerrains * kTile; ++x)
      require(img.at(x, y) != kSheetKey,
              "images.bmp: see-through red in a tile");
  for (int row = 0; row < kVariants; ++row) {
    int red = 0;
    for (int y = 0; y < kTile; ++y)
      for (int x = 0; x < kTile; ++x)
        red += img.at(kBallColumn * kTile + x, row * kTile + y) == kSheetKey
                   ? 1
                   : 0;
    require(row == kBallRow ? red < kTile * kTile && red > kTile * kTile / 2
                            : red == kTile * kTile,
            "images.bmp: ball column is wrong");
  }
}

struct Picture {
  const char *name;
  Image image;
};

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const Picture pictures[] = {
        {"fonts.bmp", make_fonts()},         {"control.bmp", make_control()},
        {"power.bmp", make_power()},         {"images.bmp", make_images()},
        {"hole.bmp", make_hole()},           {"splash.bmp", make_splash()},
        {"instructs.bmp", make_instructs()},
    };
    check_fonts(pictures[0].image);
    check_control(pictures[1].image);
    check_images(pictures[3].image);
    for (const Picture &p : pictures)
      write_bmp(p.image, dir / p.name);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "mkimages: %s\n", e.what());
    return 1;
  }
  return 0;
}
