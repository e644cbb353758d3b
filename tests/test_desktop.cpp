// Manners of a desktop program: keys held with Alt, Ctrl or Super belong to
// the desktop, and the menu program gets the environment as the user had it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fit.h"
#include "harness.h"
#include "pixels.h"
#include "zarngolf.h"

using harness::play;
using harness::press;
using harness::Result;

namespace {

TEST(DesktopKeys, KeysWithAltCtrlOrSuperPressNoButton) {
  struct Case {
    const char *name;
    SDLKey key;
    int mod;
    bool starts; // leaves the title screen, as B does
  } cases[] = {
      {"enter", SDLK_RETURN, KMOD_NONE, true},
      {"b", SDLK_b, KMOD_NONE, true},
      {"shift+b", SDLK_b, KMOD_LSHIFT, true},
      {"b with caps lock and num lock on", SDLK_b, KMOD_CAPS | KMOD_NUM, true},
      {"alt+enter", SDLK_RETURN, KMOD_LALT, false},
      {"right alt+enter", SDLK_RETURN, KMOD_RALT, false},
      {"ctrl+b", SDLK_b, KMOD_LCTRL, false},
      {"right ctrl+enter", SDLK_RETURN, KMOD_RCTRL, false},
      {"super+b", SDLK_b, KMOD_LMETA, false},
      {"alt+b", SDLK_b, KMOD_LALT, false},
      {"f11", SDLK_F11, KMOD_NONE, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Result r = play({harness::key(c.key, 0, c.mod)});
    // The first hole is generated as soon as the title screen is left.
    EXPECT_EQ(r.out.find("PAR :") != std::string::npos, c.starts) << r.out;
  }
}

std::optional<std::string> var_in(const std::vector<std::string> &env,
                                  const std::string &name) {
  for (const std::string &v : env)
    if (v.rfind(name + "=", 0) == 0)
      return v.substr(name.size() + 1);
  return std::nullopt;
}

TEST(Handover, TheMenuProgramGetsTheEnvironmentAsTheUserHadIt) {
  using Vars = std::vector<std::pair<const char *, const char *>>;
  const Vars cases[] = {
      {{"SDL12COMPAT_WINDOW_SCALING", nullptr},
       {"SDL12COMPAT_SCALE_METHOD", "linear"},
       // Mended for SDL while it starts (each line ended with a comma).
       {"SDL_GAMECONTROLLERCONFIG",
        "03000000aaaa0000bbbb000000000000,My "
        "pad,a:b1\n03000000aaaa0000cccc000000000000,"
        "Other pad,b:b2"}},
      {{"SDL12COMPAT_WINDOW_SCALING", "2"},
       {"SDL12COMPAT_SCALE_METHOD", nullptr},
       {"SDL_GAMECONTROLLERCONFIG", nullptr}},
  };
  for (const Vars &user : cases) {
    std::vector<std::pair<std::string, std::optional<std::string>>> before;
    for (auto [name, value] : user) {
      const char *v = std::getenv(name);
      before.push_back(
          {name, v ? std::optional<std::string>(v) : std::nullopt});
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
    // Quit while aiming: the shot is played and reported, then tidy_up.
    Result r = play({press(BUTTON_B), press(BUTTON_SELECT), press(BUTTON_Y),
                     press(BUTTON_X), press(BUTTON_B)});
    ASSERT_TRUE(r.handed_over);
    for (auto [name, value] : user) {
      SCOPED_TRACE(name);
      std::optional<std::string> passed = var_in(r.handover_env, name);
      if (value)
        EXPECT_EQ(passed, std::optional<std::string>(value));
      else
        EXPECT_EQ(passed, std::nullopt);
    }
    // Set by the test program as a user would, and kept.
    EXPECT_EQ(var_in(r.handover_env, "SDL_AUDIODRIVER"), "dummy");
    EXPECT_EQ(var_in(r.handover_env, "SDL12COMPAT_USE_GAME_CONTROLLERS"), "0");
    for (auto &[name, value] : before) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
}

// The full-screen keys at the leaderboard leave it up: only B goes on.
TEST(DesktopKeys, FullScreenKeysLeaveTheLeaderboardUp) {
  harness::Session s;
  course[0] = {4, 300, 0};
  holeno = 2;
  pl_1.shots = 5;
  handicap = 28;
  harness::clock_now = 777;
  s.script({harness::key(SDLK_RETURN, 0, KMOD_LALT), harness::key(SDLK_F11),
            harness::key(SDLK_RETURN, 0, KMOD_RALT), press(BUTTON_B)});
  size_t seen = s.seen().size();
  do_leaderboard();
  EXPECT_TRUE(s.script_done()) << "the leaderboard ended before B";
  ASSERT_EQ(s.seen().size(), seen + 4);
  for (size_t i = seen; i < s.seen().size(); i++)
    EXPECT_TRUE(
        pixels::shows_text(s.seen()[i], font, 80, 18, 1, "ZARN LEADERBOARD"))
        << "step " << i - seen;
}

// The window opens at three times the console in the desktop's units, then
// at the largest whole multiple whose window and frame fit the usable area.
TEST(WindowFit, ScaleOfTheDesktop) {
  struct Case {
    float dpi;
    int scale;
  } cases[] = {
      {0, 3},   // the system does not say
      {-1, 3},  // nor here
      {96, 3},  // 100 %
      {120, 3}, // 125 %: 3.75
      {128, 4}, // 133 %: exactly 4
      {144, 4}, // 150 %: 4.5
      {192, 6}, // 200 %
      {64, 2},  // 67 %: exactly 2
      {20, 1},  // never below 1
      // Never above --scale's 100, however many dots a screen claims.
      {3200, 100},
      {1e30f, 100},
      {std::numeric_limits<float>::infinity(), 100},
      {std::numeric_limits<float>::quiet_NaN(), 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(fit_desktop_scale(c.dpi), c.scale);
  }
}

TEST(WindowFit, LargestWholeMultipleThatFitsWithItsFrame) {
  constexpr fit_frame jwm{27, 4, 4, 4}, none{0, 0, 0, 0};
  struct Case {
    const char *name;
    int wanted, area_w, area_h;
    fit_frame frame;
    int scale;
  } cases[] = {
      {"1366x768 less a 25-pixel panel", 3, 1366, 743, jwm, 2},
      {"1280x720 less the panel", 3, 1280, 695, jwm, 2},
      {"1920x1080 less the panel", 3, 1920, 1055, jwm, 3},
      {"3x: just fits in height", 3, 2000, 720 + 31, jwm, 3},
      {"3x: a row short", 3, 2000, 720 + 30, jwm, 2},
      {"3x: just fits in width", 3, 960 + 8, 2000, jwm, 3},
      {"3x: a column short", 3, 960 + 7, 2000, jwm, 2},
      {"no frame: 3x just fits", 3, 960, 720, none, 3},
      {"asked for 5, 4 fits", 5, 1920, 1055, jwm, 4},
      {"asked for 4, 4 fits", 4, 1920, 1055, jwm, 4},
      {"asked for 1", 1, 1920, 1055, jwm, 1},
      {"nothing fits: 1x all the same", 3, 200, 100, jwm, 1},
      {"150 % on 1920x1040 with Windows' frame",
       4,
       1920,
       1040,
       {31, 8, 8, 8},
       4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fit_scale(c.wanted, 320, 240, c.area_w, c.area_h, c.frame),
              c.scale);
  }
}

} // namespace
