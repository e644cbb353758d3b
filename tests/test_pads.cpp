// Game pads: real SDL events from a virtual pad beneath the compatibility
// layer reach the game as the console's buttons, in one layout for every pad
// SDL knows; with the game controller layer turned off, buttons pass on by
// their raw numbers.
#include <gtest/gtest.h>

#include <cstdio>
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

// The pad the next game start plugs in, as SDL starts: after the game has
// made its own settings, which SDL reads as it starts.
vpad::Shape plug_shape;
bool plugged;

void plug_in() {
  std::string why;
  plugged = !vpad::attach(plug_shape, &why).empty();
  if (!plugged) {
    std::fprintf(stderr, "no virtual pad: %s\n", why.c_str());
    return;
  }
  vpad::controllers();
}

// The game started (SDL, the window, joystick 0) with a virtual pad plugged
// in, from a folder that holds the pictures. `layouts`, given the pad's
// GUID, is what the player puts in SDL_GAMECONTROLLERCONFIG.
class PadGame {
public:
  PadGame(const vpad::Shape &shape, const char *controllers,
          std::string (*layouts)(const std::string &guid) = nullptr) {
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
    if (layouts) {
      std::string why;
      guid = vpad::attach(shape, &why);
      vpad::unplug();
      if (guid.empty())
        return;
      env.set("SDL_GAMECONTROLLERCONFIG", layouts(guid));
    }
    back = std::filesystem::current_path();
    std::filesystem::current_path(box.dir);
    plug_shape = shape;
    plugged = false;
    sys_test.starting = plug_in;
    harness::capture(SDL_start);
    sys_test.starting = nullptr;
    started = true;
    ready = plugged;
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
  std::string guid; // the pad's, if it was asked for
  std::filesystem::path back;
  bool started = false; // the game started SDL
  bool ready = false;   // with the pad plugged in
};

// A pad as SDL's database describes the common ones: its buttons in SDL's
// controller order, the d-pad as buttons 11 to 14, the sticks as axes.
const vpad::Shape common_pad{6, 15, 0, true};

using V = std::vector<int>;

TEST(Pads, EachButtonOfAKnownPadPressesTheButtonOfItsName) {
  PadGame g(common_pad, nullptr);
  ASSERT_TRUE(g.ready) << "no virtual pad";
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
  ASSERT_TRUE(g.ready) << "no virtual pad";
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

// What a player with two pads that SDL does not know puts in the variable,
// written by hand as the README shows: another pad's line, then this pad's,
// with its d-pad on a hat and its buttons in an order of its own. Neither
// line ends in a comma.
std::string odd_pad_layouts(const std::string &guid) {
  return "03000000aaaa0000bbbb000000000000,Other pad,a:b0,b:b1\n" + guid +
         ",Odd pad,a:b3,b:b2,x:b1,y:b0,back:b6,start:b7,leftshoulder:b4,"
         "rightshoulder:b5,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,"
         "leftx:a0,lefty:a1";
}

TEST(Pads, APadDescribedInTheConfigVariablePlaysInTheSameLayout) {
  PadGame g({2, 8, 1, false}, nullptr, odd_pad_layouts);
  ASSERT_TRUE(g.ready) << "no virtual pad";
  enum Control { BUTTON, HAT, AXIS };
  struct Case {
    const char *name;
    Control control;
    int index, value;
    V expected;
  } cases[] = {
      {"button 3 is its A", BUTTON, 3, 1, {BUTTON_A}},
      {"button 2 is its B", BUTTON, 2, 1, {BUTTON_B}},
      {"button 0 is its Y", BUTTON, 0, 1, {BUTTON_Y}},
      {"button 6 is its back", BUTTON, 6, 1, {BUTTON_SELECT}},
      {"hat up", HAT, 0, SDL_HAT_UP, {BUTTON_UP}},
      {"hat right", HAT, 0, SDL_HAT_RIGHT, {BUTTON_RIGHT}},
      {"hat down", HAT, 0, SDL_HAT_DOWN, {BUTTON_DOWN}},
      {"hat left", HAT, 0, SDL_HAT_LEFT, {BUTTON_LEFT}},
      // The layout's last control: lost unless the line ends in a comma.
      {"stick up", AXIS, 1, -32768, {BUTTON_UP}},
      {"stick down", AXIS, 1, 32767, {BUTTON_DOWN}},
      {"stick left", AXIS, 0, -32768, {BUTTON_LEFT}},
      {"stick right", AXIS, 0, 32767, {BUTTON_RIGHT}},
  };
  auto set = [](const Case &c, bool on) {
    switch (c.control) {
    case BUTTON: vpad::button(c.index, on); break;
    case HAT: vpad::hat(c.index, on ? c.value : SDL_HAT_CENTERED); break;
    case AXIS: vpad::axis(c.index, on ? c.value : 0); break;
    }
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set(c, true);
    EXPECT_EQ(g.presses(), c.expected);
    set(c, false);
    EXPECT_EQ(g.presses(), V{});
  }
  const char *now = std::getenv("SDL_GAMECONTROLLERCONFIG");
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now, odd_pad_layouts(g.guid))
      << "the player's own setting is back in place";
}

TEST(Pads, WithTheControllerLayerOffButtonsPassOnByTheirNumbers) {
  // As the console's own buttons and the scripted drivers deliver them.
  PadGame g({2, 19, 1, true}, "0");
  ASSERT_TRUE(g.ready) << "no virtual pad";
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
  ASSERT_TRUE(g.ready) << "no virtual pad";
  vpad::button(12, true);
  EXPECT_EQ(g.presses(), V{12});
  EXPECT_STREQ(std::getenv("SDL12COMPAT_USE_GAME_CONTROLLERS"), "yes");
}

} // namespace
