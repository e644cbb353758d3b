// The font, the play field, the information line, the control panel and the
// message boxes, checked pixel by pixel on the real 16-bit display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "harness.h"
#include "pixels.h"
#include "zarngolf.h"

using harness::at;
using harness::Frame;
using harness::rgb;
using pixels::filled;
using pixels::same_block;

namespace {

// Raw 16-bit pixel values, compared directly with the frames. SetUp paints the display grey, so
// grey pixels after a call are ones it left alone.
const uint16_t grey = rgb(128, 128, 128);
const uint16_t dark_green = rgb(0, 51, 0);
const uint16_t frame_yellow = rgb(192, 192, 0);

// Calls the drawing functions one at a time and compares the resulting pixels with the source
// pictures. s.frame() copies the display, so a test can take one frame before a call as the
// background and one after it. The game's globals font, sprites, control and holegfx serve as the
// reference pictures, which ties the checks to the loaded artwork and not to fixed pixel data.
class Screen : public ::testing::Test {
protected:
  harness::Session s;
  void SetUp() override { pixels::fill_screen(screen, 128, 128, 128); }
  // The glyph cell of `ch` in colour row `colour` is at (x, y) on the display.
  bool glyph_at(const Frame &f, int x, int y, int colour, char ch) {
    // The font sheet is a grid of 10 by 10 cells, with the characters across and one row for each
    // text colour.
    return same_block(f, x, y, font, pixels::glyph_x(ch), 10 * colour, 10, 10);
  }
};

TEST_F(Screen, DisplayIsThe16BitFormatTheChecksAssume) {
  EXPECT_EQ(screen->w, 320);
  EXPECT_EQ(screen->h, 240);
  EXPECT_EQ(screen->format->BitsPerPixel, 16);
  // The other checks compare plain numbers from rgb(), so they mean something only while SDL maps
  // colours to the same values.
  EXPECT_EQ(SDL_MapRGB(screen->format, 0, 51, 0), dark_green);
  EXPECT_EQ(SDL_MapRGB(screen->format, 192, 192, 0), frame_yellow);
}

// Digits use 10 * (ch - '0') + 260, other codes 10 * (ch - 'A'): '0' gives 260, 'Z' 250. Nothing
// is range checked, so 'a' gives 320, the cell of '6', and codes below 'A' that are not digits
// give negative positions.
TEST(Font, FindLetterMapsEveryCodeByTheTwoFormulas) {
  struct {
    unsigned char ch;
    int x;
  } cases[] = {{'A', 0},   {'Z', 250},  {'0', 260}, {'9', 350},  {'[', 260},
               {'a', 320}, {'d', 350},  {'e', 360}, {'-', -200}, {'.', -190},
               {':', -70}, {'%', -280}, {0, -650},  {255, 1900}};
  for (auto c : cases)
    EXPECT_EQ(find_letter(c.ch), c.x) << int(c.ch);
}

TEST_F(Screen, TextDrawsWholeCellsAndSkipsSpaces) {
  draw_string(screen, 100, 50, 1, "A B");
  Frame f = s.frame();
  EXPECT_TRUE(glyph_at(f, 100, 50, 1, 'A'));
  EXPECT_TRUE(filled(f, 110, 50, 10, 10, grey)); // the space drew nothing
  EXPECT_TRUE(glyph_at(f, 120, 50, 1, 'B'));
  EXPECT_TRUE(filled(f, 130, 50, 10, 10, grey));
}

TEST_F(Screen, CharactersWithoutGlyphsLeaveGapsAndKeepThePlaces) {
  // '-', ':' and '%' map to negative sheet positions, where SDL clips the copy to nothing. The pen
  // still moves on 10 pixels for each of them, so '2' lands at 20 and 'a' at 50.
  draw_string(screen, 0, 0, 6, "1-2:%a");
  Frame f = s.frame();
  EXPECT_TRUE(glyph_at(f, 0, 0, 6, '1'));
  EXPECT_TRUE(filled(f, 10, 0, 10, 10, grey));
  EXPECT_TRUE(glyph_at(f, 20, 0, 6, '2'));
  EXPECT_TRUE(filled(f, 30, 0, 20, 10, grey));
  EXPECT_TRUE(glyph_at(f, 50, 0, 6, '6')); // 'a' is the sheet's '6'
}

TEST_F(Screen, EmptyTextAndTextOffTheEdgeAreHarmless) {
  Frame before = s.frame();
  draw_string(screen, 10, 10, 1, "");
  EXPECT_EQ(s.frame(), before);
  // The display is 320 wide, so A and B fill 300 to 319 and the letters from C on lie wholly
  // outside and must be clipped.
  draw_string(screen, 300, 230, 4, "ABCDEFGH");
  Frame f = s.frame();
  // The first two cells fit across, cut at the bottom edge.
  EXPECT_TRUE(same_block(f, 300, 230, font, 0, 40, 10, 10));
  EXPECT_TRUE(same_block(f, 310, 230, font, 10, 40, 10, 10));
}

TEST_F(Screen, TwoTextsAtOnePlaceCombine) {
  draw_string(screen, 5, 100, 0, "AB  CD");
  // The spaces neither draw nor erase, so XY fills the gap of the first text. The information line
  // and the leaderboard's totals mix two colours in this way.
  draw_string(screen, 5, 100, 1, "  XY  ");
  Frame f = s.frame();
  EXPECT_TRUE(glyph_at(f, 5, 100, 0, 'A'));
  EXPECT_TRUE(glyph_at(f, 25, 100, 1, 'X'));
  EXPECT_TRUE(glyph_at(f, 55, 100, 0, 'D'));
}

TEST_F(Screen, WithoutAFontNothingIsDrawn) {
  SDL_Surface *sheet = font;
  // draw_string takes the sheet from this global, so the pointer is kept and put back after the
  // check.
  font = nullptr;
  Frame before = s.frame();
  draw_string(screen, 0, 0, 1, "ABC");
  EXPECT_EQ(s.frame(), before);
  font = sheet;
}

TEST_F(Screen, HolePictureTakesOneDrawPerCellAndTeeIsFairway) {
  // Neighbouring cells get different codes, and the codes 0 to 6 all occur, so a swapped row and
  // column or a wrong sheet column would show.
  for (int x = 0; x < 32; x++)
    for (int y = 0; y < 22; y++)
      hole[x][y] = (x + y) % 7;
  hole[0][9] = TEE;
  shotangle = 135;
  srandom(4242);
  long flips = s.flips();
  make_hole_gfx();
  EXPECT_EQ(s.flips(), flips) << "rendering does not present";
  // The first draw after rendering marks how far the random sequence has got. Replaying from the
  // same seed must reach this value after 22 * 32 = 704 draws.
  int after = rand();
  srandom(4242);
  int variants[22][32];
  // The rows have to be the outer loop: the draws are handed out row by row, and another order
  // would give cells the wrong variant.
  for (int y = 0; y < 22; y++)
    for (int x = 0; x < 32; x++)
      variants[y][x] = rand() % 4;
  EXPECT_EQ(rand(), after) << "704 draws, row by row";
  EXPECT_EQ(shotangle, 0);
  EXPECT_TRUE(filled(s.frame(), 0, 0, 320, 240, dark_green));
  for (int y = 0; y < 22; y++)
    for (int x = 0; x < 32; x++) {
      int col = hole[x][y] == TEE ? FAIRWAY : hole[x][y];
      for (int j = 0; j < 10; j++)
        for (int i = 0; i < 10; i++) {
          // In the sprite sheet the terrain code picks the column and the drawn variant, 0 to 3,
          // the row, both in steps of 10 pixels.
          uint16_t want =
              pixels::of(sprites, 10 * col + i, 10 * variants[y][x] + j);
          ASSERT_EQ(pixels::of(holegfx, 10 * x + i, 10 * y + j), want)
              << "cell " << x << "," << y;
        }
    }
}

TEST_F(Screen, PlayFieldCoversTheTopAndLeavesTheBand) {
  long before = s.flips();
  display_hole();
  EXPECT_EQ(s.flips(), before + 1);
  Frame f = s.frame();
  EXPECT_TRUE(same_block(f, 0, 0, holegfx, 0, 0, 320, 220));
  // 22 rows of 10 pixels end at 220. The lower 20 lines still hold the grey of SetUp, so
  // display_hole must leave them to the information line.
  EXPECT_TRUE(filled(f, 0, 220, 320, 20, grey));
}

TEST_F(Screen, BallIsLoggedAndDrawnThroughTheRedKey) {
  display_hole();
  // Serves as the background for the three balls. They are not erased in between, which does no
  // harm because they lie in different cells.
  Frame field = s.frame();
  s.out();
  struct {
    int x, y;
  } cells[] = {{31, 21}, {0, 0}, {12, 7}};
  for (auto c : cells) {
    pl_1.x = c.x;
    pl_1.y = c.y;
    display_ball();
    EXPECT_EQ(s.out(), "X : " + std::to_string(c.x) +
                           " --- Y: " + std::to_string(c.y) + "\n");
    EXPECT_TRUE(same_block(s.frame(), 10 * c.x, 10 * c.y, sprites, 70, 10, 10,
                           10, rgb(255, 0, 0), &field));
  }
}

TEST_F(Screen, InformationLineShowsLabelsWithTheValuesBetween) {
  pixels::fill_screen(screen, 0, 51, 0);
  holeno = 1;
  course[0] = {4, 350, 0};
  pl_1.shots = 12;
  display_info();
  Frame f = s.frame();
  // Three and more spaces part the labels, and the values are drawn into these gaps: the yards 350
  // take columns 13 to 15, between YARDS and PAR.
  const char *labels = "HOLE   YARDS     PAR   SHOTS";
  for (int i = 0; labels[i]; i++) {
    if (labels[i] != ' ') {
      EXPECT_TRUE(glyph_at(f, 5 + 10 * i, 225, 0, labels[i])) << i;
    }
  }
  struct {
    int column;
    char ch;
  } values[] = {{5, '1'},  {13, '3'}, {14, '5'}, {15, '0'},
                {21, '4'}, {29, '1'}, {30, '2'}};
  for (auto v : values)
    EXPECT_TRUE(glyph_at(f, 5 + 10 * v.column, 225, 1, v.ch)) << v.column;
}

TEST_F(Screen, ControlPanelShowsTheFieldThroughMagentaAndTheAim) {
  const struct {
    int angle;
    const char *figure;
  } aims[] = {{0, "000"}, {5, "005"}, {355, "355"}, {270, "270"}};
  for (auto a : aims) {
    // Redrawing the field removes the panel of the aim before, so the saved background has no old
    // figure in it.
    display_hole();
    Frame field = s.frame();
    shotangle = a.angle;
    display_control();
    Frame f = s.frame();
    // Everything but the figure is the panel through its key.
    for (int y = 0; y < 60; y++)
      for (int x = 0; x < 60; x++) {
        // Three glyphs of 10 pixels starting at (18, 35) cover this rectangle; they are checked
        // separately below.
        if (y >= 35 && y < 45 && x >= 18 && x < 48)
          continue;
        uint16_t want = pixels::of(control, x, y);
        if (want == rgb(255, 0, 255))
          want = at(field, x, y);
        ASSERT_EQ(at(f, x, y), want) << x << "," << y;
      }
    for (int i = 0; i < 3; i++)
      EXPECT_TRUE(glyph_at(f, 18 + 10 * i, 35, 1, a.figure[i])) << a.figure;
  }
}

TEST_F(Screen, MessageBoxesHaveOutlineFrameAndGround) {
  const SDL_Rect boxes[] = {{80, 100, 160, 20},
                            {80, 95, 160, 30},
                            {30, 10, 260, 200},
                            {5, 100, 310, 20},
                            {15, 20, 290, 130}};
  for (int kind = 1; kind <= 5; kind++) {
    SCOPED_TRACE(kind);
    pixels::fill_screen(screen, 128, 128, 128);
    s.out();
    draw_msgbox(kind);
    EXPECT_EQ(s.out(), "TYPE:" + std::to_string(kind) + "\n");
    const SDL_Rect &b = boxes[kind - 1];
    Frame f = s.frame();
    for (int y = 0; y < 240; y++)
      for (int x = 0; x < 320; x++) {
        bool in = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
        // The distance to the nearest side: 0 is the dark outline, 1 the yellow frame, more is
        // ground. For kind 1, which spans x 80 to 239, the frame's upright lines are at 81 and
        // 238.
        int edge = std::min(std::min(x - b.x, b.x + b.w - 1 - x),
                            std::min(y - b.y, b.y + b.h - 1 - y));
        uint16_t want = !in ? grey : edge == 1 ? frame_yellow : dark_green;
        ASSERT_EQ(at(f, x, y), want) << x << "," << y;
      }
  }
}

TEST_F(Screen, UnknownBoxKindsAreLoggedAndDrawNothing) {
  Frame before = s.frame();
  s.out();
  for (int kind : {0, 6, -1})
    draw_msgbox(kind);
  // The kind is logged even when no box belongs to it.
  EXPECT_EQ(s.out(), "TYPE:0\nTYPE:6\nTYPE:-1\n");
  EXPECT_EQ(s.frame(), before);
}

TEST_F(Screen, FrameTextsStartingWithSpacesLeaveTheFrameWhole) {
  draw_msgbox(1);
  Frame box = s.frame();
  // 16 characters from x 80 cover the box's full width up to 239. The frame lines at 81 and 238
  // fall into the first and last cell, which are spaces and so leave them alone.
  draw_string(screen, 80, 105, 1, "  IN THE ROUGH  ");
  Frame f = s.frame();
  for (int y = 100; y < 120; y++) {
    EXPECT_EQ(at(f, 81, y), at(box, 81, y));
    EXPECT_EQ(at(f, 238, y), at(box, 238, y));
  }
}

TEST_F(Screen, FullRedrawPresentsFourTimesAndClearsBoxes) {
  holeno = 1;
  course[0] = {3, 200, 0};
  pl_1 = {5, 5, 0};
  draw_msgbox(2);
  long before = s.flips();
  update_display();
  EXPECT_EQ(s.flips(), before + 4);
  Frame f = s.frame();
  // This block overlaps the old box and lies clear of the ball at (50, 50) and the 60 by 60
  // control panel, so it must show pure field.
  EXPECT_TRUE(same_block(f, 100, 60, holegfx, 100, 60, 120, 60));
}

} // namespace
