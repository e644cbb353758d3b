// Times the real power meter: get_strength() runs on the game's display
// while a flip hook timestamps every presentation and a poll hook presses X
// once 80 frames (one full swing, up to 40 and back to 0) have been shown.
//
//   zarn_meter [SWINGS] [DIR]   DIR holds images/ (default: the source tree)
//
// Prints, for each swing, the mean interval between presentations and the
// time of the 80 frames (from the first presentation to the 81st, where the
// press is taken), in milliseconds.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform.h"
#include "zarngolf.h"

namespace {

constexpr int swing_frames = 80;

std::vector<long long> shown; // presentation times of this swing
bool pressed;

long long mono_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void on_flip(SDL_Surface *) { shown.push_back(mono_ns()); }

void on_poll(bool pass_start) {
  if (!pass_start || pressed || shown.size() < swing_frames)
    return;
  SDL_Event ev{};
  ev.type = SDL_JOYBUTTONDOWN;
  ev.jbutton.which = 0;
  ev.jbutton.button = BUTTON_X;
  ev.jbutton.state = SDL_PRESSED;
  SDL_PushEvent(&ev);
  pressed = true;
}

} // namespace

int main(int argc, char *argv[]) {
  int swings = argc > 1 ? std::atoi(argv[1]) : 5;
  const char *dir = argc > 2 ? argv[2] : ZARN_SOURCE_DIR;
  if (chdir(dir) != 0) {
    std::perror(dir);
    return 1;
  }
  char driver[32] = "";
  initial_values();
  SDL_start();
  gfx_init();
  SDL_VideoDriverName(driver, sizeof driver);
  sys_test.flip = on_flip;
  sys_test.poll = on_poll;
  std::fprintf(stderr, "zarn_meter: video driver %s\n", driver);
  bool full = true;
  for (int s = 0; s < swings; s++) {
    shown.clear();
    pressed = false;
    get_strength();
    // The press is taken in the pass after the 80th frame: 81 presentations,
    // the last one showing 1 again after the swing up to 40 and back to 0.
    if (shown.size() != swing_frames + 1 || shotstrength != 1.0f)
      full = false;
    double total_ms = (shown.back() - shown.front()) / 1e6;
    double worst = 0;
    for (size_t i = 1; i < shown.size(); i++)
      worst = std::max(worst, (shown[i] - shown[i - 1]) / 1e6);
    std::printf("swing %d frames %zu mean_interval_ms %.3f total_ms %.3f "
                "max_interval_ms %.3f\n",
                s + 1, shown.size() - 1, total_ms / (shown.size() - 1),
                total_ms, worst);
  }
  sys_test = sys_hooks{};
  SDL_Quit();
  if (!full) {
    std::fprintf(stderr, "zarn_meter: the meter did not make a full swing\n");
    return 1;
  }
  return 0;
}
