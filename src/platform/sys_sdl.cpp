// Desktop platform layer over SDL 1.2 (sdl12-compat) and POSIX.
#include "platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "in_keys.h"

sys_hooks sys_test;

namespace {

constexpr long long frame_ns = 1000000000LL / 60;

// A real display: presents go out, each at a tick of the frame clock.
bool paced;
// The frame clock's first tick.
long long frame_origin;
// Whether anything was presented since the last empty poll.
bool presented_since_idle;
// Whether the next poll starts a pass of a waiting loop.
bool pass_start = true;

long long mono_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void sleep_until(long long when_ns) {
  timespec ts{static_cast<time_t>(when_ns / 1000000000LL),
              static_cast<long>(when_ns % 1000000000LL)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
  }
}

// The frame clock's first tick after `now`.
long long next_tick(long long now) {
  return frame_origin + ((now - frame_origin) / frame_ns + 1) * frame_ns;
}

// Nothing pressed: nothing can change on screen before the next tick, so
// sleep until just before it (input then still makes that frame). Waking a
// thousand times a second to poll X costs more than a waiting game should.
void idle() {
  if (!paced || frame_origin == 0) {
    SDL_Delay(1);
    return;
  }
  constexpr long long margin_ns = 2000000;
  long long now = mono_ns();
  long long wake = next_tick(now) - margin_ns;
  if (wake <= now)
    wake += frame_ns;
  sleep_until(wake);
}

bool headless_driver(const char *name) {
  return std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0;
}

} // namespace

void sys_init(Uint32 flags) {
  // Lines of the game's log should reach a pipe as they are written.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // 320x240 is tiny on a desktop: 3x, nearest neighbour, unless the user
  // says otherwise. sdl12-compat reads the scale method as SDL starts.
  setenv("SDL12COMPAT_WINDOW_SCALING", "3", 0);
  setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
  if (SDL_Init(flags) < 0) {
    // The game plays no sound: a machine without audio still gets to play.
    if (!(flags & SDL_INIT_AUDIO) || SDL_Init(flags & ~SDL_INIT_AUDIO) < 0)
      sys_fatal("zarngolf: cannot start SDL: %s\n", SDL_GetError());
    std::fprintf(stderr, "zarngolf: no audio device (%s); carrying on\n",
                 SDL_GetError());
  }
  char name[32] = "";
  SDL_VideoDriverName(name, sizeof name);
  // Without a display sdl12-compat falls back to an invisible driver; a player
  // would see nothing at all, so say so unless headless was asked for. An
  // empty SDL_VIDEODRIVER asks for nothing: SDL then picks as if unset.
  const char *asked = std::getenv("SDL_VIDEODRIVER");
  if (headless_driver(name) && !(asked && *asked))
    sys_fatal("zarngolf: no display to open a window on (is DISPLAY set?); "
              "set SDL_VIDEODRIVER=dummy to run without one\n");
  paced = !headless_driver(name);
  frame_origin = 0;
  presented_since_idle = false;
  pass_start = true;
}

SDL_Surface *vid_setmode(int width, int height, int bpp, Uint32 flags) {
  SDL_Surface *s = SDL_SetVideoMode(width, height, bpp, flags);
  if (!s)
    sys_fatal("zarngolf: cannot set the %dx%d video mode: %s\n", width, height,
              SDL_GetError());
  SDL_WM_SetCaption("Zarn Golf", "zarngolf");
  return s;
}

void vid_flip(SDL_Surface *surface) {
  if (paced) {
    // Each present waits for the next tick of an absolute 60 Hz schedule, as
    // a display's vertical blank would; time spent elsewhere does not push
    // it back. The first goes out at once and starts the clock.
    long long now = mono_ns();
    if (frame_origin == 0)
      frame_origin = now;
    else
      sleep_until(next_tick(now));
    SDL_Flip(surface);
  }
  // Headless, a present would only scale the frame into a window nobody
  // sees; the display surface itself already holds the picture.
  presented_since_idle = true;
  if (sys_test.flip)
    sys_test.flip(surface);
}

int in_poll(SDL_Event *event) {
  if (sys_test.poll)
    sys_test.poll(pass_start);
  if (!SDL_PollEvent(event)) {
    // A prompt that only waits should not burn a core; a loop that presents
    // every pass is already paced by the display.
    if (!presented_since_idle && !sys_test.poll)
      idle();
    presented_since_idle = false;
    pass_start = true;
    return 0;
  }
  pass_start = false;
  switch (event->type) {
  case SDL_QUIT: sys_exit(0);
  case SDL_KEYDOWN: {
    int button = in_key_button(event->key.keysym.sym);
    if (button >= 0) {
      SDL_Event joy{};
      joy.jbutton.type = SDL_JOYBUTTONDOWN;
      joy.jbutton.which = 0;
      joy.jbutton.button = static_cast<Uint8>(button);
      joy.jbutton.state = SDL_PRESSED;
      *event = joy;
    }
    break;
  }
  default: break;
  }
  return 1;
}

void sys_handover(const char *dir, const char *path) {
  std::fflush(stdout);
  // The menu program gets its own path as argument 0 and nothing else.
  char *const argv[] = {const_cast<char *>(path), nullptr};
  if (sys_test.handover) {
    sys_test.handover(dir, path, argv);
    return;
  }
  if (chdir(dir) != 0) {
    // As on the console: the menu is started by its full path regardless.
  }
  execv(path, argv);
}

void sys_exit(int status) {
  SDL_Quit();
  if (sys_test.exit)
    sys_test.exit(status);
  std::exit(status);
}

void sys_fatal(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  sys_exit(1);
}
