// The frame clock and the window, as a test holds them: the clock moves only
// when the platform sleeps or the test moves it, and every picture given to
// the window is noted with the time it was given (kept whole on request).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "desktop.h"

namespace harness {

using Picture = std::vector<Uint8>;

inline Picture picture_of(SDL_Surface *s) {
  const Uint8 *p = static_cast<const Uint8 *>(s->pixels);
  return Picture(p, p + static_cast<size_t>(s->pitch) * s->h);
}

struct Held {
  long long now = 5'000'000'000LL;
  std::vector<long long> sleeps; // each wake-up time asked for, in order
  std::vector<long long> shown_at;
  std::vector<Picture> shown; // only with keep_pictures
  bool keep_pictures = false;
  std::function<void()> on_sleep; // after each sleep, the clock moved
};
inline Held held;

// While it lives, the display's clock, sleep and window are the held ones,
// on a paced (real) display; the ones before come back after.
class HeldScreen {
public:
  HeldScreen()
      : clock_(vid_clock_ns), sleep_(vid_sleep_until), present_(vid_present) {
    vid_clock_ns = [] { return held.now; };
    vid_sleep_until = [](long long when) {
      held.sleeps.push_back(when);
      if (when > held.now)
        held.now = when;
      if (held.on_sleep)
        held.on_sleep();
    };
    vid_present = [](SDL_Surface *s) {
      held.shown_at.push_back(held.now);
      if (held.keep_pictures)
        held.shown.push_back(picture_of(s));
      return 0;
    };
    vid_reset(true);
  }
  ~HeldScreen() {
    vid_reset(false);
    vid_clock_ns = clock_;
    vid_sleep_until = sleep_;
    vid_present = present_;
  }
  HeldScreen(const HeldScreen &) = delete;
  HeldScreen &operator=(const HeldScreen &) = delete;

private:
  long long (*clock_)();
  void (*sleep_)(long long);
  int (*present_)(SDL_Surface *);
};

} // namespace harness
