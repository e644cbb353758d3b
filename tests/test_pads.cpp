// Game pads: real SDL events from a virtual pad beneath the compatibility
// layer reach the game as the console's buttons, in one layout for every pad
// SDL knows; with the game controller layer turned off, buttons pass on by
// their raw numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "pads/vpad.h"
#include "platform.h"
#include "zarngolf.h"

namespace {

// Sets variables for one test and puts back what was there.
class Env {
public:
  void set(const char *name, const std::string &value) {
    keep(name);
    setenv(name, value.c_str(), 1);
  }
  void unset(const char *name) {
    keep(name);
    unsetenv(name);
  }
  ~Env() {
    for (auto it = old_.rbegin(); it != old_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

private:
  void keep(const char *name) {
    const char *v = std::getenv(name);
    old_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> old_;
};

// The game started (SDL, the window, joystick 0) with a virtual pad plugged
// in, from a folder that holds the pictures.
class PadGame {
public:
  PadGame(const vpad::Shape &shape, const char *controllers,
          const char *config = nullptr) {
    env.set("SDL_VIDEODRIVER", "dummy");
    env.set("SDL_AUDIODRIVER", "dummy");
    // The dummy driver's window never has the focus that SDL 2 otherwise
    // wants before it passes joystick events on.
    env.set("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
    if (controllers)
      env.set("SDL12COMPAT_USE_GAME_CONTROLLERS", controllers);
    else
      env.unset("SDL12COMPAT_USE_GAME_CONTROLLERS");
    env.unset("SDL_GAMECONTROLLERCONFIG");
    std::string why;
    guid = vpad::attach(shape, config, &why);
    if (guid.empty())
      return;
    vpad::controllers();
    back = std::filesystem::current_path();
    std::filesystem::current_path(box.dir);
    harness::capture(SDL_start);
    started = true;
  }
  ~PadGame() {
    if (started) {
      SDL_Quit();
      std::filesystem::current_path(back);
    }
    vpad::unplug();
  }

  // The console buttons pressed in the events of the next tenth of a second.
  std::vector<int> presses() {
    std::vector<int> got;
    Uint32 end = SDL_GetTicks() + 100;
    while (SDL_GetTicks() < end) {
      SDL_Event e;
      while (in_poll(&e)) {
        if (e.type == SDL_JOYBUTTONDOWN)
          got.push_back(e.jbutton.button);
      }
    }
    return got;
  }

  Env env;
  harness::Sandbox box;
  std::string guid;
  std::filesystem::path back;
  bool started = false;
};

// A pad as SDL's database describes the common ones: its buttons in SDL's
// controller order, the d-pad as buttons 11 to 14, the sticks as axes.
const vpad::Shape common_pad{6, 15, 0, true};

using V = std::vector<int>;

TEST(Pads, EachButtonOfAKnownPadPressesTheButtonOfItsName) {
  PadGame g(common_pad, nullptr);
  ASSERT_TRUE(g.started) << "no virtual pad";
  struct Case {
    const char *name;
    int index; // on the pad, in SDL's controller order
    V expected;
  } cases[] = {
      {"A", 0, {BUTTON_A}},
      {"B", 1, {BUTTON_B}},
      {"X", 2, {BUTTON_X}},
      {"Y", 3, {BUTTON_Y}},
      {"back", 4, {BUTTON_SELECT}},
      {"guide", 5, {}},
      {"start", 6, {8}}, // the console's START, which the game leaves alone
      {"left stick pressed", 7, {}},
      {"right stick pressed", 8, {}},
      {"left shoulder", 9, {BUTTON_L}},
      {"right shoulder", 10, {BUTTON_R}},
      {"d-pad up", 11, {BUTTON_UP}},
      {"d-pad down", 12, {BUTTON_DOWN}},
      {"d-pad left", 13, {BUTTON_LEFT}},
      {"d-pad right", 14, {BUTTON_RIGHT}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    vpad::button(c.index, true);
    EXPECT_EQ(g.presses(), c.expected);
    vpad::button(c.index, false);
    EXPECT_EQ(g.presses(), V{}) << "a release is no press";
  }
}

TEST(Pads, AStickPushPressesOnceUntilItComesBack) {
  PadGame g(common_pad, nullptr);
  ASSERT_TRUE(g.started) << "no virtual pad";
  constexpr int x = 0, y = 1; // the left stick
  struct Move {
    const char *name;
    int axis, value;
    V expected;
  } moves[] = {
      {"a nudge up is nothing", y, -6000, {}},
      {"pushed up", y, -32768, {BUTTON_UP}},
      {"held, and wobbling", y, -20000, {}},
      {"held, pushed again", y, -32768, {}},
      {"let go part way is still held", y, -12000, {}},
      {"pushed up again before it came back", y, -32768, {}},
      {"back in the middle", y, 0, {}},
      {"pushed up once more", y, -30000, {BUTTON_UP}},
      {"straight over to down", y, 32767, {BUTTON_DOWN}},
      {"back", y, 0, {}},
      {"left", x, -32768, {BUTTON_LEFT}},
      {"back from left", x, 2000, {}},
      {"right", x, 32767, {BUTTON_RIGHT}},
      {"back from right", x, 0, {}},
      {"the right stick does nothing", 2, 32767, {}},
      {"nor the triggers", 4, 32767, {}},
  };
  for (const Move &m : moves) {
    SCOPED_TRACE(m.name);
    vpad::axis(m.axis, m.value);
    EXPECT_EQ(g.presses(), m.expected);
  }
}

TEST(Pads, APadDescribedInTheConfigVariablePlaysInTheSameLayout) {
  // A pad that SDL does not know, with its d-pad on a hat and its buttons in
  // an order of its own, described the way the README tells players to.
  const char *config = "Odd pad,a:b3,b:b2,x:b1,y:b0,back:b6,start:b7,"
                       "leftshoulder:b4,rightshoulder:b5,dpup:h0.1,"
                       "dpright:h0.2,dpdown:h0.4,dpleft:h0.8,leftx:a0,lefty:a1";
  PadGame g({2, 8, 1, false}, nullptr, config);
  ASSERT_TRUE(g.started) << "no virtual pad";
  struct Case {
    const char *name;
    int button, hat;
    V expected;
  } cases[] = {
      {"button 3 is its A", 3, -1, {BUTTON_A}},
      {"button 2 is its B", 2, -1, {BUTTON_B}},
      {"button 0 is its Y", 0, -1, {BUTTON_Y}},
      {"button 6 is its back", 6, -1, {BUTTON_SELECT}},
      {"hat up", -1, SDL_HAT_UP, {BUTTON_UP}},
      {"hat right", -1, SDL_HAT_RIGHT, {BUTTON_RIGHT}},
      {"hat down", -1, SDL_HAT_DOWN, {BUTTON_DOWN}},
      {"hat left", -1, SDL_HAT_LEFT, {BUTTON_LEFT}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.button >= 0)
      vpad::button(c.button, true);
    else
      vpad::hat(0, c.hat);
    EXPECT_EQ(g.presses(), c.expected);
    if (c.button >= 0)
      vpad::button(c.button, false);
    else
      vpad::hat(0, SDL_HAT_CENTERED);
    EXPECT_EQ(g.presses(), V{});
  }
}

TEST(Pads, WithTheControllerLayerOffButtonsPassOnByTheirNumbers) {
  // As the console's own buttons and the scripted drivers deliver them.
  PadGame g({2, 19, 1, true}, "0");
  ASSERT_TRUE(g.started) << "no virtual pad";
  for (int b : {0, 1, 4, 9, 12, 13, 18}) {
    SCOPED_TRACE(b);
    vpad::button(b, true);
    EXPECT_EQ(g.presses(), V{b});
    vpad::button(b, false);
    g.presses();
  }
  vpad::axis(1, -32768);
  vpad::hat(0, SDL_HAT_UP);
  EXPECT_EQ(g.presses(), V{}) << "sticks and hats press nothing, as before";
}

TEST(Pads, ThePlayersOwnSettingOfTheLayerHoldsAndIsLeftInPlace) {
  // "yes" is no number: sdl12-compat reads it as off, and so does the game.
  PadGame g(common_pad, "yes");
  ASSERT_TRUE(g.started) << "no virtual pad";
  vpad::button(12, true);
  EXPECT_EQ(g.presses(), V{12});
  EXPECT_STREQ(std::getenv("SDL12COMPAT_USE_GAME_CONTROLLERS"), "yes");
}

} // namespace
