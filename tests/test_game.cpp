// The real main loop from start-up: its log, the handicap file, the quit
// paths, the keyboard and the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "harness.h"
#include "pixels.h"
#include "zarngolf.h"

using harness::close_window;
using harness::key;
using harness::play;
using harness::press;
using harness::Result;
using harness::Step;
using harness::together;

namespace {

// Plays whole games through harness::play, which takes a list of scripted inputs and returns the
// log, the frames seen, the flip count, the exit status and the handicap file as the run left it.
// The tests mostly judge a run by its log, split by lines() where the order or the last line
// matters. A script that runs out while the game still waits for input gives a result with no
// status, which is how a test tells waiting from quitting. The cases cover start-up, the ways to
// quit, closing the window, the keyboard and damaged pictures.
std::vector<std::string> lines(const std::string &out) {
  std::vector<std::string> v;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    v.push_back(l);
  return v;
}

// Start, leave the splash with B, aim straight up with Y, and a gentle shot
// that stays on the tee (no lie box; the closing wait still comes).
std::vector<Step> one_tap() {
  return {press(BUTTON_B), press(BUTTON_Y), press(BUTTON_X)};
}

TEST(StartUp, LinesInOrderWithoutAHandicapFile) {
  Result r = play({press(BUTTON_B)});
  EXPECT_FALSE(r.status.has_value()) << "waits at the aim";
  std::vector<std::string> l = lines(r.out);
  // Stops here on a short log, because the checks below index up to l[6].
  ASSERT_GE(l.size(), 7u) << r.out;
  EXPECT_EQ(l[0], "init done");
  EXPECT_EQ(l[1], "video mode set");
  EXPECT_EQ(l[2], "joystick init");
  EXPECT_TRUE(std::regex_match(l[3], std::regex("PAR : [345]")));
  EXPECT_EQ(l[4], "bombed out loading handicap");
  EXPECT_EQ(l[5], "HANDICAP: 0");
  // The ball starts in column 0, on a tee row from 6 to 13.
  EXPECT_TRUE(
      std::regex_match(l[6], std::regex("X : 0 --- Y: ([6-9]|1[0-3])")));
  EXPECT_EQ(l.size(), 7u);
  // The run began without a file, so start-up itself must have made this one.
  EXPECT_EQ(r.cfg, "#28#");
}

// At most two characters after the first # count, so #123# gives 12 and #-7# gives -7. Text that
// holds no number gives 0, and so does an empty file. Whatever was read, the file holds 28
// afterwards.
TEST(StartUp, HandicapFileIsLoggedThenSetTo28) {
  struct {
    const char *file, *logged;
  } cases[] = {{"#12#", "HANDICAP:12"},    {"# 5#", "HANDICAP: 5"},
               {"#123#", "HANDICAP:12"},   {"#-7#", "HANDICAP:-7"},
               {"garbage", "HANDICAP: 0"}, {"", "HANDICAP: 0"}};
  for (auto c : cases) {
    SCOPED_TRACE(c.file);
    harness::Setup setup;
    setup.cfg = c.file;
    Result r = play({press(BUTTON_B)}, setup);
    // The newlines on both sides make this a whole line, so HANDICAP:12 cannot pass for a longer
    // number such as HANDICAP:123.
    EXPECT_NE(r.out.find(std::string("\n") + c.logged + "\n"),
              std::string::npos)
        << r.out;
    // A file that is there but holds nonsense must not be reported like a file that cannot be
    // loaded.
    EXPECT_EQ(r.out.find("bombed out"), std::string::npos);
    EXPECT_EQ(r.cfg, "#28#");
  }
}

TEST(StartUp, FirstHoleIsShownWithPanelInfoAndBall) {
  Result r = play({press(BUTTON_B), press(BUTTON_Y)});
  // One frame for each of the two presses: the splash, then the aim.
  ASSERT_EQ(r.seen.size(), 2u);
  const harness::Frame &f = r.seen[1]; // as the player aims
  // The information band is dark green where no text stands.
  EXPECT_EQ(harness::at(f, 2, 222), harness::rgb(0, 51, 0));
  // The ball is on the tee in column 0: every pixel of the ball's cell in
  // the sprite sheet that is not the red key shows there.
  std::smatch m;
  // The tee's row differs from hole to hole, so it is taken from the log.
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("X : 0 --- Y: (\\d+)")));
  int y = std::stoi(m[1]);
  SDL_Surface *sheet = SDL_LoadBMP(ZARN_SOURCE_DIR "/images/images.bmp");
  ASSERT_NE(sheet, nullptr);
  int ball_pixels = 0;
  for (int j = 0; j < 10; j++)
    for (int i = 0; i < 10; i++) {
      // The ball's cell is 10 by 10 pixels, at 70 to 79 across and 10 to 19 down in the sheet.
      uint16_t ball = pixels::of(sheet, 70 + i, 10 + j);
      if (ball == harness::rgb(255, 0, 0))
        continue;
      ball_pixels++;
      // A grid cell is 10 pixels wide and high: with the tee in row 8 the ball covers pixel rows
      // 80 to 89, and column 0 puts it at 0 to 9 across.
      EXPECT_EQ(harness::at(f, i, 10 * y + j), ball) << i << "," << j;
    }
  SDL_FreeSurface(sheet);
  // Without this, a cell filled with the key colour would pass with nothing compared.
  EXPECT_GT(ball_pixels, 0);
  // Splash, the four parts, the aim's redraw, and the meter's first pass
  // before the run ends at its second.
  EXPECT_EQ(r.flips, 1 + 4 + 1 + 1);
}

TEST(StartUp, SplashAndInstructionsThenPlay) {
  Result r = play({press(BUTTON_A), press(BUTTON_B), press(BUTTON_A),
                   press(BUTTON_B), press(BUTTON_B)});
  // The par line is still the fourth, so paging through the instructions has logged nothing before
  // it.
  EXPECT_EQ(lines(r.out)[3].substr(0, 6), "PAR : ");
  EXPECT_EQ(r.flips, 5 + 4) << "five screens, then the game screen";
}

TEST(StartUp, SelectOnTheStartScreensDoesNothing) {
  Result r = play({press(BUTTON_SELECT), press(BUTTON_A), press(BUTTON_SELECT),
                   press(BUTTON_B), press(BUTTON_B)});
  // CHECKQUIT is the log's mark of an answered quit question; the second check shows that the game
  // went on to the aim.
  EXPECT_EQ(r.out.find("CHECKQUIT"), std::string::npos);
  EXPECT_NE(r.out.find("X : 0"), std::string::npos);
}

TEST(Quit, SelectDuringTheAimPlaysTheShotThenExits) {
  // SELECT comes while aiming, yet the aim still needs its Y, the meter its X and the message its
  // B before the game ends.
  std::vector<Step> s = {press(BUTTON_B), press(BUTTON_SELECT), press(BUTTON_Y),
                         press(BUTTON_X), press(BUTTON_B)};
  Result r = play(s);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.handed_over);
  std::vector<std::string> l = lines(r.out);
  EXPECT_EQ(l.back(), "bye bye");
  EXPECT_NE(r.out.find("SIN:"), std::string::npos) << "the shot was played";
  EXPECT_EQ(r.out.find("CHECKQUIT"), std::string::npos) << "no question";
}

// Here SELECT comes after the shot and raises a question. X logs CHECKQUIT : 0 and play goes on; Y
// logs 1 and hands over. When both arrive in one pass, Y wins.
TEST(Quit, AnswersInTheMessageWait) {
  struct {
    const char *name;
    std::vector<Step> answer;
    bool quits;
  } cases[] = {
      {"X goes on", {press(BUTTON_SELECT), press(BUTTON_X)}, false},
      {"Y quits after the shot", {press(BUTTON_SELECT), press(BUTTON_Y)}, true},
      {"Y and X in one pass",
       {press(BUTTON_SELECT), together({BUTTON_Y, BUTTON_X})},
       true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Step> s = one_tap();
    harness::append(s, c.answer);
    if (!c.quits)
      s.push_back(press(BUTTON_Y, 1)); // the next aim
    Result r = play(s);
    EXPECT_NE(r.out.find(c.quits ? "CHECKQUIT : 1" : "CHECKQUIT : 0"),
              std::string::npos);
    // A status and the hand-over come together: both when the player quits, neither when play goes
    // on.
    EXPECT_EQ(r.status.has_value(), c.quits);
    EXPECT_EQ(r.handed_over, c.quits);
    if (c.quits) {
      EXPECT_EQ(lines(r.out).back(), "bye bye");
    } else {
      EXPECT_EQ(lines(r.out).back().substr(0, 4), "X : ") << "back at the aim";
    }
  }
}

TEST(Window, ClosingEndsAtOnceInEveryLoop) {
  struct {
    const char *where;
    std::vector<Step> script;
  } cases[] = {
      {"splash", {close_window()}},
      {"instructions", {press(BUTTON_A), close_window()}},
      {"aim", {press(BUTTON_B), close_window()}},
      {"meter", {press(BUTTON_B), press(BUTTON_Y), close_window(12)}},
      {"message",
       {press(BUTTON_B), press(BUTTON_Y), press(BUTTON_X), close_window()}},
      {"quit question",
       {press(BUTTON_B), press(BUTTON_Y), press(BUTTON_X), press(BUTTON_SELECT),
        close_window()}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.where);
    harness::Setup setup;
    setup.cfg = "#12#";
    Result r = play(c.script, setup);
    EXPECT_EQ(r.status, 0);
    // Closing the window exits with 0 like a normal quit, but skips both the hand-over and the
    // farewell line.
    EXPECT_FALSE(r.handed_over);
    EXPECT_EQ(r.out.find("bye bye"), std::string::npos);
    // Only start-up's store touched the file.
    bool started = r.out.find("HANDICAP") != std::string::npos;
    // A run closed before the handicap was logged must leave the 12 as it was; one closed later
    // finds 28 there from start-up.
    EXPECT_EQ(r.cfg, started ? "#28#" : "#12#");
  }
}

TEST(Keyboard, KeysPlayLikeTheButtons) {
  // RETURN leaves the splash, RIGHT sets the aim to 90 and R adds 5, which gives the 95 looked for
  // below. Then Y ends the aim, X stops the meter, ESCAPE raises the quit question and Y answers
  // it.
  std::vector<Step> s = {key(SDLK_RETURN), key(SDLK_RIGHT), key(SDLK_r),
                         key(SDLK_y),      key(SDLK_x),     key(SDLK_ESCAPE),
                         key(SDLK_y)};
  Result r = play(s);
  EXPECT_NE(r.out.find("ANG:95  -- QUAD:1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CHECKQUIT : 1"), std::string::npos);
  EXPECT_EQ(r.status, 0);
}

TEST(Keyboard, AHeldKeyCountsOnce) {
  // One key-down for a press held across several prompts: only the splash
  // ends; the release changes nothing.
  Result r = play({key(SDLK_b), Step{3, {{harness::Ev::KeyUp, SDLK_b}}}});
  EXPECT_FALSE(r.status.has_value());
  // The ANG line is logged when a shot is played, so its absence shows that the held key did not
  // end the aim as well.
  EXPECT_EQ(r.out.find("ANG:"), std::string::npos) << "no shot was played";
}

TEST(Pictures, AMissingOrSmallPictureStopsTheGameWithTheReason) {
  struct {
    const char *file;
    std::function<void(const std::string &)> spoil;
    const char *reason;
  } cases[] = {
      {"fonts.bmp", [](const std::string &p) { std::filesystem::remove(p); },
       "cannot load"},
      {"hole.bmp",
       [](const std::string &p) {
         // The replacement is a valid bitmap, so loading succeeds and it is the size check that
         // must refuse it.
         std::filesystem::copy_file(
             ZARN_SOURCE_DIR "/images/power.bmp", p,
             std::filesystem::copy_options::overwrite_existing);
       },
       "smaller than"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.file);
    harness::Setup setup;
    // Capturing c by reference works because play runs the hook within this same pass of the loop.
    setup.prepare = [&](const harness::Sandbox &b) {
      c.spoil(b.images() + "/" + c.file);
    };
    // Capturing starts before the run, since the reason for stopping goes to standard error and
    // not to the log in r.out.
    testing::internal::CaptureStderr();
    Result r = play({press(BUTTON_B)}, setup);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(err.find(std::string("images/") + c.file), std::string::npos)
        << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(r.out.find("PAR"), std::string::npos)
        << "stopped before the hole";
  }
}

} // namespace
