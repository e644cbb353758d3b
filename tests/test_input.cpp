// The button prompts, the quit question, the start-up screens, the aim input
// and the power meter.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "pixels.h"
#include "zarngolf.h"

using harness::Frame;
using harness::press;
using harness::Step;
using harness::together;
using pixels::same_block;

namespace {

// GoogleTest builds a new fixture for each test, so each gets its own Session. Cases looped inside
// one test share it, which is why those loops set hadenuff or shotangle again before each case.
class Prompt : public ::testing::Test {
protected:
  harness::Session s;
  // The font sheet holds one row of 10 by 10 glyphs per colour, so colour 2 is read from y = 20;
  // glyph_x gives the column.
  bool glyph_at(const Frame &f, int x, int y, int colour, char ch) {
    return same_block(f, x, y, font, pixels::glyph_x(ch), 10 * colour, 10, 10);
  }
};

TEST_F(Prompt, WaitEndsOnBOnly) {
  // Select is left out of the first batch because it would open the quit question. B comes some
  // passes later, so an early return would leave the script unfinished.
  s.script({together({BUTTON_A, BUTTON_X, BUTTON_Y, BUTTON_L, 18, BUTTON_UP}),
            press(BUTTON_B, 3)});
  wait_for_key();
  EXPECT_TRUE(s.script_done());
  EXPECT_EQ(s.out(), "");
  EXPECT_EQ(hadenuff, 0);
}

TEST_F(Prompt, QuitQuestionAnswers) {
  struct Case {
    const char *name;
    std::vector<Step> presses;
    // Serves twice: as the number printed after CHECKQUIT and as the value expected in hadenuff.
    int answer;
    // clang-format off
  } cases[] = {
      {"select then X", {press(BUTTON_SELECT), press(BUTTON_X)}, 0},
      {"select then Y", {press(BUTTON_SELECT), press(BUTTON_Y)}, 1},
      {"B and select ignored in the question",
       {press(BUTTON_SELECT), together({BUTTON_B, BUTTON_SELECT}), press(BUTTON_X)},
       0},
      {"X then Y in one pass is yes",
       {press(BUTTON_SELECT), together({BUTTON_X, BUTTON_Y})}, 1},
      {"select and Y queued in one pass", {together({BUTTON_SELECT, BUTTON_Y})}, 1},
  };
  // clang-format on
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Needed because answering no leaves an earlier yes in place, so a 1 from one case would spoil
    // the next.
    hadenuff = 0;
    s.script(c.presses);
    wait_for_key();
    EXPECT_TRUE(s.script_done());
    EXPECT_EQ(s.out(),
              "TYPE:2\nCHECKQUIT : " + std::to_string(c.answer) + "\n");
    EXPECT_EQ(hadenuff, c.answer);
  }
}

TEST_F(Prompt, NoNeverClearsAQuitAlreadyAsked) {
  hadenuff = 1;
  s.script({press(BUTTON_SELECT), press(BUTTON_X)});
  wait_for_key();
  EXPECT_EQ(hadenuff, 1);
}

TEST_F(Prompt, QuestionIsDrawnInItsBoxAndLeftThere) {
  pixels::fill_screen(screen, 128, 128, 128);
  s.script({press(BUTTON_SELECT), press(BUTTON_X)});
  wait_for_key();
  Frame f = s.frame();
  EXPECT_EQ(harness::at(f, 81, 96), harness::rgb(192, 192, 0));
  // Both strings are 16 characters long, so the loop can index them together and stop at the end
  // of q. The S of SURE, at i = 2, is expected at x = 100.
  const char *q = "  SURE TO QUIT  ", *a = "  Y YES   X NO  ";
  for (int i = 0; q[i]; i++) {
    if (q[i] != ' ') {
      EXPECT_TRUE(glyph_at(f, 80 + 10 * i, 99, 2, q[i]));
    }
    if (a[i] != ' ') {
      EXPECT_TRUE(glyph_at(f, 80 + 10 * i, 111, 1, a[i]));
    }
  }
}

TEST_F(Prompt, PressesQueuedBehindTheDecidingOneAreConsumed) {
  // The first B settles the prompt and the other two are drained in the same pass. Were they kept,
  // the next wait would end on one of them and the last step would remain.
  s.script({together({BUTTON_B, BUTTON_B, BUTTON_B}), press(BUTTON_B)});
  wait_for_key();
  EXPECT_FALSE(s.script_done()); // the second prompt still needs its own B
  wait_for_key();
  EXPECT_TRUE(s.script_done());
}

TEST_F(Prompt, KeysStandForButtonsAndReleasesDoNothing) {
  // The b key ends the first wait. In the second, neither the release of Return nor the q key may
  // end it; only the Return press in the last step does.
  s.script(
      {Step{0, {{harness::Ev::Key, SDLK_b}, {harness::Ev::KeyUp, SDLK_b}}},
       Step{0, {{harness::Ev::KeyUp, SDLK_RETURN}, {harness::Ev::Key, SDLK_q}}},
       harness::key(SDLK_RETURN)});
  wait_for_key();
  EXPECT_FALSE(s.script_done());
  wait_for_key();
  EXPECT_TRUE(s.script_done());
  hadenuff = 0;
  s.script({harness::key(SDLK_ESCAPE), harness::key(SDLK_y)});
  wait_for_key();
  EXPECT_EQ(hadenuff, 1);
}

TEST_F(Prompt, HeldKeyCountsOnce) {
  // SDL reports a held key once; key repeat must stay off.
  int delay = -1, interval = -1;
  SDL_GetKeyRepeat(&delay, &interval);
  EXPECT_EQ(delay, 0);
  s.script({harness::key(SDLK_b), Step{2, {{harness::Ev::KeyUp, SDLK_b}}}});
  wait_for_key();
  // The script holds just a release after the first press, so a second wait must run out of steps
  // and throw. A repeated b would end it normally instead.
  EXPECT_THROW(wait_for_key(), harness::ScriptEnd);
}

struct AimCase {
  const char *name;
  int start;
  std::vector<Step> presses;
  int aim;
  // Presentations expected from get_angle: one on entry plus one for each button press other than
  // Y, even a press that leaves the aim alone.
  int redraws;
};

// L and R move by 5 without snapping to multiples of 5, so 137 goes to 132 or 142. Going below
// zero lands on 355 whatever the remainder (3 gives 355, not 358), while going past 360 keeps it
// (357 gives 2). Y doesn't cut the pass short: an L queued behind it still turns 90 into 85.
TEST_F(Prompt, AimInput) {
  // clang-format off
  const AimCase cases[] = {
      {"L at 0", 0, {together({BUTTON_L, BUTTON_Y})}, 355, 2},
      {"R at 355", 355, {together({BUTTON_R, BUTTON_Y})}, 0, 2},
      {"UP then L", 90, {press(BUTTON_UP), together({BUTTON_L, BUTTON_Y})}, 355, 3},
      {"RIGHT then R twice", 0, {together({BUTTON_RIGHT, BUTTON_R, BUTTON_R, BUTTON_Y})}, 100, 4},
      {"stick directions", 45, {together({BUTTON_DOWN, BUTTON_LEFT}), press(BUTTON_Y)}, 270, 3},
      {"Y first", 125, {press(BUTTON_Y)}, 125, 1},
      {"buttons without effect redraw", 40,
       {together({BUTTON_A, BUTTON_B, BUTTON_X, 1, 18, BUTTON_Y})}, 40, 6},
      {"Y then L in one pass", 90, {together({BUTTON_Y, BUTTON_L})}, 85, 2},
      {"rebound aim L", 137, {together({BUTTON_L, BUTTON_Y})}, 132, 2},
      {"rebound aim R", 137, {together({BUTTON_R, BUTTON_Y})}, 142, 2},
      {"L at 3", 3, {together({BUTTON_L, BUTTON_Y})}, 355, 2},
      {"rebound 360 folds on Y", 360, {press(BUTTON_Y)}, 0, 1},
      {"rebound 360 then L", 360, {together({BUTTON_L, BUTTON_Y})}, 355, 2},
      // Aims above 360 come back into the circle.
      {"rebound 360 then R", 360, {together({BUTTON_R, BUTTON_Y})}, 5, 2},
      {"rebound 357 then R", 357, {together({BUTTON_R, BUTTON_Y})}, 2, 2},
      {"rebound 358 then R R", 358, {together({BUTTON_R, BUTTON_R, BUTTON_Y})}, 8, 3},
  };
  // clang-format on
  for (const AimCase &c : cases) {
    SCOPED_TRACE(c.name);
    shotangle = c.start;
    s.script(c.presses);
    // The flip counter keeps running across cases, so only the difference belongs to this call.
    long flips = s.flips();
    get_angle();
    EXPECT_TRUE(s.script_done());
    EXPECT_EQ(shotangle, c.aim);
    EXPECT_EQ(s.flips() - flips, c.redraws);
    char figure[8];
    // The aim is drawn as three digits with leading zeros, so 5 must appear as 005, at x = 18, 28
    // and 38.
    snprintf(figure, sizeof figure, "%03d", c.aim);
    Frame f = s.frame();
    for (int i = 0; i < 3; i++)
      EXPECT_TRUE(glyph_at(f, 18 + 10 * i, 35, 1, figure[i]));
  }
}

TEST_F(Prompt, SelectDuringTheAimSetsTheFlagAndGoesOn) {
  shotangle = 0;
  // Unlike in wait_for_key, Select here sets hadenuff at once, with no question and nothing
  // printed, and the aim still waits for Y.
  s.script({press(BUTTON_SELECT), together({BUTTON_R, BUTTON_Y})});
  get_angle();
  EXPECT_EQ(hadenuff, 1);
  EXPECT_EQ(shotangle, 5);
  EXPECT_EQ(s.out(), "");
}

TEST_F(Prompt, NonButtonEventsDrawNothingInTheAim) {
  s.script(
      {Step{0, {{harness::Ev::KeyUp, SDLK_LEFT}, {harness::Ev::Key, SDLK_F1}}},
       press(BUTTON_Y)});
  long flips = s.flips();
  get_angle();
  // The single flip is the drawing on entry; a release or a key that maps to no button must not
  // add another.
  EXPECT_EQ(s.flips() - flips, 1);
}

TEST_F(Prompt, MeterStrengthIsOneStepPastTheBarShown) {
  struct {
    // Passes count from 1. The strength climbs to 40 at pass 40, falls to 0 at pass 80 and climbs
    // again, so pass 41 gives 80 - 41 = 39 and pass 121 gives 39 once more.
    int x_in_pass;
    float strength;
  } cases[] = {{1, 1.0f},  {2, 2.0f},  {40, 40.0f}, {41, 39.0f},
               {80, 0.0f}, {81, 1.0f}, {121, 39.0f}};
  for (auto c : cases) {
    SCOPED_TRACE(c.x_in_pass);
    // A delay of n puts the press in pass n + 1, hence the minus one.
    s.script({press(BUTTON_X, c.x_in_pass - 1)});
    long flips = s.flips();
    get_strength();
    EXPECT_EQ(shotstrength, c.strength);
    EXPECT_EQ(s.flips() - flips, c.x_in_pass) << "one presentation a pass";
  }
}

TEST_F(Prompt, MeterDrawsTheBarOverItsBackdrop) {
  pixels::fill_screen(screen, 128, 128, 128);
  s.script({press(BUTTON_X, 44)}); // passes 1..45: up to 40, down to 35
  get_strength();
  Frame f = s.frame();
  EXPECT_TRUE(same_block(f, 5, 0, power, 0, 0, 6, 35));
  // Below the bar, the backdrop (through the panel's key, the screen).
  for (int y = 35; y < 40; y++)
    for (int x = 0; x < 12; x++) {
      uint16_t want = pixels::of(control, x, y);
      // Magenta is the panel's transparent colour, so the grey painted before the meter ran must
      // show there.
      if (want == harness::rgb(255, 0, 255))
        want = harness::rgb(128, 128, 128);
      ASSERT_EQ(harness::at(f, x, y), want) << x << "," << y;
    }
}

TEST_F(Prompt, MeterIgnoresSelectAndOtherButtons) {
  hadenuff = 0;
  // The ignored buttons use up pass 1, and X follows after four idle passes, in pass 6, which
  // gives strength 6. Select has no effect here, unlike in the aim.
  s.script({together({BUTTON_SELECT, BUTTON_Y, BUTTON_B}), press(BUTTON_X, 4)});
  get_strength();
  EXPECT_EQ(shotstrength, 6.0f);
  EXPECT_EQ(hadenuff, 0);
}

// The start-up screens: which picture is shown when each press is made.
class StartScreens : public Prompt {
protected:
  // Compares the full 320 by 240 frame with a fresh load of the file. A picture that fails to load
  // counts as not shown, and SDL_FreeSurface accepts null.
  bool shows(const Frame &f, const char *file) {
    SDL_Surface *pic = load_picture(file);
    bool same = pic && same_block(f, 0, 0, pic, 0, 0, 320, 240);
    SDL_FreeSurface(pic);
    return same;
  }
};

TEST_F(StartScreens, AAndBWalkBetweenTheScreens) {
  // A opens the instructions and B goes back to the splash, where a further B leaves. The batch
  // with Select, A and X arrives on the instructions and the lone Select on the splash; neither
  // may cause a redraw, or the flip count would exceed 5.
  s.script({press(BUTTON_A), press(BUTTON_B), press(BUTTON_A),
            together({BUTTON_SELECT, BUTTON_A, BUTTON_X}), press(BUTTON_B),
            press(BUTTON_SELECT), press(BUTTON_B)});
  std::vector<Frame> seen;
  // Each press is made looking at the frame presented before it.
  long flips = s.flips();
  do_splash();
  EXPECT_TRUE(s.script_done());
  EXPECT_EQ(s.flips() - flips, 5)
      << "splash, instructions, splash, instructions, splash";
  EXPECT_TRUE(shows(s.frame(), "images/splash.bmp"));
  EXPECT_EQ(s.out(), "");
}

TEST_F(StartScreens, InstructionsEntryReturnsOnlyFromTheSplash) {
  // The first B only leads from the instructions to the splash; the second one leaves.
  s.script({press(BUTTON_B), press(BUTTON_B)});
  do_instructs();
  EXPECT_TRUE(s.script_done());
  EXPECT_TRUE(shows(s.frame(), "images/splash.bmp"));
}

TEST_F(StartScreens, MissingPicturesDrawNothingButStillWait) {
  std::filesystem::remove("images/splash.bmp");
  pixels::fill_screen(screen, 128, 128, 128);
  Frame before = s.frame();
  // X must not end the wait even with no picture up, so B is still needed to leave.
  s.script({press(BUTTON_X), press(BUTTON_B)});
  do_splash();
  EXPECT_TRUE(s.script_done());
  EXPECT_EQ(s.frame(), before);
  EXPECT_EQ(holegfx, nullptr);
}

} // namespace
