// The desktop platform at its edges, with its frame clock and its window in
// the test's hands: presentation at 60 a second on a real display, the
// stick's two thresholds, and the last frame shown again when the window
// lost its picture and only then.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop.h"
#include "harness.h"
#include "held_screen.h"
#include "platform.h"
#include "zarngolf.h"

namespace {

namespace fs = std::filesystem;

using harness::held;
using harness::Picture;
using harness::picture_of;

// The game started on a real (paced) display whose clock and window the
// test holds; headless SDL underneath, in a folder holding the pictures.
class HeldDisplay {
public:
  HeldDisplay() {
    held = harness::Held{};
    held.keep_pictures = true;
    sys_test = sys_hooks{};
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    back_ = fs::current_path();
    fs::current_path(box_.dir);
    harness::capture(SDL_start);
    screen_.emplace();
  }
  ~HeldDisplay() {
    screen_.reset();
    SDL_Quit();
    fs::current_path(back_);
  }
  HeldDisplay(const HeldDisplay &) = delete;
  HeldDisplay &operator=(const HeldDisplay &) = delete;

  // The events, each through the game's poll; the console buttons pressed.
  std::vector<int> poll(const std::vector<SDL_Event> &events) {
    for (SDL_Event e : events)
      SDL_PushEvent(&e);
    std::vector<int> pressed;
    SDL_Event e;
    while (in_poll(&e))
      if (e.type == SDL_JOYBUTTONDOWN)
        pressed.push_back(e.jbutton.button);
    return pressed;
  }

private:
  harness::Sandbox box_;
  fs::path back_;
  std::optional<harness::HeldScreen> screen_;
};

// --- Presentation at 60 a second
// ---------------------------------------------

constexpr long long second = 1'000'000'000LL;
constexpr long long ms = 1'000'000LL;
constexpr long long us = 1'000LL;

// Tick m of a 60 Hz schedule whose tick 0 is t0, to the nanosecond.
long long tick(long long t0, long long m) { return t0 + m * second / 60; }

// The first tick at or after `t`.
long long first_tick_from(long long t0, long long t) {
  return ((t - t0) * 60 + second - 1) / second;
}

TEST(DesktopPacing, EachPresentGoesOutAtTheNextTickOfA60HzSchedule) {
  struct Case {
    const char *name;
    int presents;
    // How long the game works between presents k-1 and k, by the frame clock.
    long long (*work)(int k);
  } cases[] = {
      {"back to back: 61 presents span one second", 61,
       [](int) { return 0LL; }},
      {"5 ms of work between presents", 30, [](int) { return 5 * ms; }},
      {"work just short of a frame makes the next tick", 30,
       [](int) { return second / 60 - us; }},
      {"work just past a frame misses it and takes the one after", 30,
       [](int) { return second / 60 + us; }},
      {"one frame late by 25 ms does not push the later ones", 30,
       [](int k) { return k == 10 ? 25 * ms : 0LL; }},
      {"late now and then, by up to three frames", 40,
       [](int k) { return k % 7 == 3 ? (k % 3 + 1) * 17 * ms : 2 * ms; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HeldDisplay d;
    const long long t0 = held.now; // the first present is asked for now
    long long m = -1;              // the tick the last present should take
    long long due = 0;
    for (int k = 0; k < c.presents; k++) {
      if (k > 0)
        held.now = due + c.work(k);
      long long asked = held.now;
      vid_flip(screen);
      ASSERT_EQ(held.shown_at.size(), static_cast<size_t>(k + 1))
          << "one picture for each present";
      // The first goes out at once and starts the schedule; each other at
      // the first tick the game has not passed, after the last one taken.
      m = k == 0 ? 0 : std::max(m + 1, first_tick_from(t0, asked));
      due = tick(t0, m);
      long long at = held.shown_at.back();
      // The schedule may round a frame to the nanosecond below.
      EXPECT_NEAR(at, due, 1 * us) << "present " << k << " asked for at +"
                                   << (asked - t0) / us << " us, tick " << m;
    }
    if (c.presents == 61) {
      EXPECT_NEAR(held.shown_at.back() - held.shown_at.front(), second, 1 * us);
    }
  }
}

// Waiting with nothing pressed, the game sleeps until just before a tick,
// a frame at most, so a press then still makes that tick's frame.
TEST(DesktopPacing, AnIdleWaitWakesJustBeforeATick) {
  HeldDisplay d;
  const long long t0 = held.now;
  vid_flip(screen);
  held.now += 3 * ms; // the game draws nothing more and waits
  SDL_Event e;
  // The first empty poll after a present may go on at once: a loop that
  // presents every pass is paced by the presents.
  ASSERT_EQ(in_poll(&e), 0);
  for (int poll = 0; poll < 4; poll++) {
    SCOPED_TRACE(poll);
    size_t sleeps = held.sleeps.size();
    long long before = held.now;
    ASSERT_EQ(in_poll(&e), 0);
    ASSERT_EQ(held.sleeps.size(), sleeps + 1) << "an empty poll sleeps once";
    long long wake = held.sleeps.back();
    EXPECT_GT(wake, before) << "it does sleep";
    EXPECT_LE(wake - before, second / 60 + 1) << "for a frame at most";
    long long next = tick(t0, first_tick_from(t0, wake + 1));
    EXPECT_LE(next - wake, 4 * ms) << "and wakes just before a tick";
    held.now = wake;
  }
  // A press now: the frame still goes out at its tick.
  long long wanted = tick(t0, first_tick_from(t0, held.now + 1));
  vid_flip(screen);
  EXPECT_NEAR(held.shown_at.back(), wanted, 1 * us);
}

// A press that comes after the idle wait has woken just before a tick is
// still taken before that tick, and its frame goes out at it: the wait does
// not sleep on through the tick into the next one's margin.
TEST(DesktopPacing, APressJustBeforeATickMakesThatTick) {
  HeldDisplay d;
  const long long t0 = held.now;
  vid_flip(screen);
  SDL_Event e;
  ASSERT_EQ(in_poll(&e), 0); // the first empty poll after a present
  ASSERT_EQ(in_poll(&e), 0); // sleeps until just before tick 1
  const long long t1 = tick(t0, 1);
  ASSERT_LT(held.now, t1);
  ASSERT_EQ(in_poll(&e), 0); // nothing yet: a short look
  EXPECT_LT(held.now, t1) << "woke again before the tick, not after it";
  SDL_Event b{};
  b.type = SDL_KEYDOWN;
  b.key.state = SDL_PRESSED;
  b.key.keysym.sym = SDLK_b;
  SDL_PushEvent(&b);
  ASSERT_EQ(in_poll(&e), 1);
  EXPECT_EQ(e.jbutton.button, BUTTON_B);
  vid_flip(screen);
  EXPECT_NEAR(held.shown_at.back(), t1, 1 * us) << "the press made tick 1";
}

// --- The stick
// -----------------------------------------------------------------

SDL_Event axis(int which_axis, int value) {
  SDL_Event e{};
  e.jaxis.type = SDL_JOYAXISMOTION;
  e.jaxis.which = 0;
  e.jaxis.axis = static_cast<Uint8>(which_axis);
  e.jaxis.value = static_cast<Sint16>(value);
  return e;
}

// A push past halfway (16384 of 32767) presses; a held stick presses again
// only once it has come back near the middle (within 8192, a quarter).
TEST(DesktopStick, PressesPastHalfwayAndAgainOnlyAfterComingBackNearTheMiddle) {
  HeldDisplay d;
  in_reset(true);
  struct Way {
    const char *name;
    int axis, sign, button;
  } ways[] = {
      {"up", 1, -1, BUTTON_UP},
      {"down", 1, 1, BUTTON_DOWN},
      {"left", 0, -1, BUTTON_LEFT},
      {"right", 0, 1, BUTTON_RIGHT},
  };
  using V = std::vector<int>;
  for (const Way &w : ways) {
    SCOPED_TRACE(w.name);
    struct Move {
      const char *name;
      int value;
      bool presses;
    } moves[] = {
        {"just short of halfway", 16383, false},
        {"just past it", 16384, true},
        {"back to just short of near the middle: still held", 8192, false},
        {"out again", 32767, false},
        {"back just inside near the middle", 8191, false},
        {"out again just past halfway", 16384, true},
        {"back to the middle", 0, false},
        {"out just short of halfway", 16383, false},
        {"the middle again", 0, false},
    };
    for (const Move &m : moves) {
      SCOPED_TRACE(m.name);
      V expected = m.presses ? V{w.button} : V{};
      EXPECT_EQ(d.poll({axis(w.axis, w.sign * m.value)}), expected);
    }
  }
}

// --- Showing the last frame again
// --------------------------------------------

SDL_Event expose() {
  SDL_Event e{};
  e.type = SDL_VIDEOEXPOSE;
  return e;
}

SDL_Event resized(int w, int h) {
  SDL_Event e{};
  e.resize.type = SDL_VIDEORESIZE;
  e.resize.w = w;
  e.resize.h = h;
  return e;
}

SDL_Event active(int gain, int state) {
  SDL_Event e{};
  e.active.type = SDL_ACTIVEEVENT;
  e.active.gain = static_cast<Uint8>(gain);
  e.active.state = static_cast<Uint8>(state);
  return e;
}

void fill(Uint8 r, Uint8 g, Uint8 b) {
  SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, r, g, b));
}

TEST(DesktopRedraw, TheLastFrameIsShownAgainWhenTheWindowLostItsPictureOnly) {
  struct Case {
    const char *name;
    SDL_Event event;
    bool redraws;
  } cases[] = {
      {"uncovered, visible and with the keyboard throughout", expose(), true},
      {"a new size, smaller: nothing uncovered", resized(700, 530), true},
      {"shown again, with the keyboard",
       active(1, SDL_APPACTIVE | SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS), true},
      {"shown again, another window keeps the keyboard",
       active(1, SDL_APPACTIVE), true},
      {"the keyboard back, never hidden", active(1, SDL_APPINPUTFOCUS), false},
      {"the mouse in", active(1, SDL_APPMOUSEFOCUS), false},
      {"hidden or minimised", active(0, SDL_APPACTIVE), false},
      {"the keyboard lost", active(0, SDL_APPINPUTFOCUS), false},
      {"the mouse out", active(0, SDL_APPMOUSEFOCUS), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HeldDisplay d;
    // Before anything was presented there is nothing to show again.
    d.poll({c.event});
    EXPECT_TRUE(held.shown.empty()) << "shown before any present";
    fill(0, 80, 0);
    vid_flip(screen);
    Picture presented = picture_of(screen);
    // The game draws its next frame and has not presented it yet.
    fill(200, 0, 0);
    Picture drawing = picture_of(screen);
    ASSERT_NE(drawing, presented);
    d.poll({c.event});
    if (c.redraws) {
      ASSERT_EQ(held.shown.size(), 2u) << "the window is given one picture";
      EXPECT_TRUE(held.shown[1] == presented) << "the last frame presented";
    } else {
      EXPECT_EQ(held.shown.size(), 1u) << "nothing was lost: no picture";
    }
    EXPECT_TRUE(picture_of(screen) == drawing) << "the drawing is kept";
  }
}

} // namespace
