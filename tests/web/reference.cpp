// The native game's side of the browser checks: runs the game headless with
// a fixed clock through the start-up screens (A, B, Enter) to the first
// hole, and writes what the browser page must match: the game's log up to
// then, and each screen as raw 16-bit RGB565 (320 x 240, little-endian).
//   zarn_web_reference <clock seconds> <output directory>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "harness.h"
#include "zarngolf.h"

int main(int argc, char *argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <clock seconds> <output directory>\n",
                 argv[0]);
    return 2;
  }
  harness::clock_now = static_cast<time_t>(std::atoll(argv[1]));
  std::string out = argv[2];
  // Each step's frame is the display as it stood when the step was pressed:
  // the splash, the instructions, the splash again, the first hole.
  harness::Result r =
      harness::play({harness::press(BUTTON_A), harness::press(BUTTON_B),
                     harness::key(SDLK_RETURN), harness::press(BUTTON_Y)});
  if (r.seen.size() != 4) {
    std::fprintf(stderr, "zarn_web_reference: the game took %zu of 4 steps\n",
                 r.seen.size());
    return 1;
  }
  const char *names[] = {"splash", "instructs", "splash2", "hole"};
  for (int i = 0; i < 4; i++) {
    std::ofstream f(out + "/" + names[i] + ".rgb565", std::ios::binary);
    f.write(reinterpret_cast<const char *>(r.seen[i].data()),
            static_cast<std::streamsize>(r.seen[i].size() * 2));
    if (!f)
      return 1;
  }
  std::ofstream log(out + "/log.txt", std::ios::binary);
  log << r.out;
  return log ? 0 : 1;
}
