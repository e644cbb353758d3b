// Browser platform layer (emscripten): the page's canvas for the display,
// the keyboard, the page's on-screen buttons and the Gamepad API for the
// buttons, an absolute 60 Hz schedule for presentation, and the page's own
// end screen in place of the console's menu program. The game's waiting
// loops stay loops: every wait yields to the browser (ASYNCIFY).
#include "platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <sys/time.h>
#include <vector>

#include "course_web.h"
#include "in_keys.h"
#include "in_pads.h"
#include "replay_web.h"
#include "sys_replay.h"

sys_hooks sys_test;

extern "C" {
// library_zarn.js
double zarn_web_start(int width, int height);
void zarn_web_button(const char *name, int button);
int zarn_web_wait();
void zarn_web_present(const void *rgba, int x, int y, int w, int h);
void zarn_web_paced(double due, double now, int fresh);
int zarn_web_next();
void zarn_web_end();
void zarn_web_fatal(const char *text);
}

namespace {

constexpr double frame_ms = 1000.0 / 60;

// The clock everything here is paced by, in milliseconds.
double clock_ms() { return emscripten_get_now(); }

// The tick of the 60 Hz schedule the last presentation was due at; below
// zero until the first presentation.
double due = -1;
// Whether anything was presented since the last empty poll.
bool presented_since_idle;
// Whether the game waited for input since the last presentation.
bool idled;
// Whether the last pass of a waiting loop found nothing, and nothing was
// presented or pressed since.
bool still;
// Whether the next poll starts a pass of a waiting loop.
bool pass_start = true;
// When the game last gave the browser its time, watching a replay as fast
// as the machine goes.
double gave_way;
// The clock the page's address fixed for tests, or below zero.
double test_clock = -1;
// The display as the canvas takes it: RGBA, 8 bits a channel.
Uint8 *rgba;
// The display as last presented, to present only what changed; empty until
// the first presentation.
std::vector<Uint16> shown;

// The Gamepad API's standard layout, button by button, as the controls of
// SDL's controller layout that the desktop's pad table (in_pads.h) reads:
// face buttons by position (0 bottom, 1 right, 2 left, 3 top), the
// shoulders, the triggers (none), back, start, the stick clicks, the d-pad
// (the left stick is folded into it by the page) and the guide button.
constexpr int standard_controls[] = {
    PAD_A,
    PAD_B,
    PAD_X,
    PAD_Y,
    PAD_LEFTSHOULDER,
    PAD_RIGHTSHOULDER,
    -1,
    -1,
    PAD_BACK,
    PAD_START,
    PAD_LEFTSTICK,
    PAD_RIGHTSTICK,
    PAD_DPAD_UP,
    PAD_DPAD_DOWN,
    PAD_DPAD_LEFT,
    PAD_DPAD_RIGHT,
    PAD_GUIDE,
};

// The console button a standard-layout pad button presses, or -1.
int pad_to_button(int pad) {
  constexpr int count = sizeof standard_controls / sizeof *standard_controls;
  if (pad < 0 || pad >= count || standard_controls[pad] < 0)
    return -1;
  return in_pad_button(standard_controls[pad]);
}

// The key library_zarn.js reported, as SDL names it.
SDLKey key_of(int code) {
  switch (code) {
  case -1: return SDLK_UP;
  case -2: return SDLK_DOWN;
  case -3: return SDLK_LEFT;
  case -4: return SDLK_RIGHT;
  default: return static_cast<SDLKey>(code);
  }
}

// Gives the browser its time until `when_ms`; false if that was already past
// and nothing was given.
bool sleep_until(double when_ms) {
  double left;
  bool slept = false;
  while ((left = when_ms - clock_ms()) > 0) {
    emscripten_sleep(static_cast<unsigned>(std::ceil(left)));
    slept = true;
  }
  return slept;
}

// While the page loads, the game's start-up gives the browser its time
// between its steps: a phone's browser is never held for long by one of
// them, and takes a tap or paints in between.
void loading_break() { emscripten_sleep(0); }

// The schedule's first tick after `now`.
double next_tick(double now) {
  return due + (std::floor((now - due) / frame_ms) + 1) * frame_ms;
}

// Nothing pressed and nothing presented since the last poll. Once is not yet
// a wait: a loop that presents after its poll (the meter) looks the same on
// its first pass, so that pass sleeps until just before the next tick, when
// a press could first be drawn. Twice running is a wait for a press with a
// still screen: it sleeps until an input arrives. A connected pad has to be
// looked at, so with one it goes on sleeping tick by tick.
void idle() {
  idled = true;
  bool waiting = still;
  still = true;
  if (waiting && zarn_web_wait())
    return;
  constexpr double margin_ms = 2;
  double now = clock_ms();
  double wake = due < 0 ? now + 1 : next_tick(now) - margin_ms;
  if (wake < now + 1)
    wake = now + 1;
  sleep_until(wake);
}

// Watching a replay as fast as the machine goes: the browser gets its time
// once a display frame, enough to paint and take the watch controls.
void give_way() {
  if (clock_ms() - gave_way < frame_ms)
    return;
  emscripten_sleep(0);
  gave_way = clock_ms();
}

// Watching, a prompt that only waits: its press comes from the replay at the
// next poll, a frame of the watching speed later (none at the fastest).
void watch_idle() {
  double tick = replay_web_frame_ms(frame_ms);
  if (tick == 0)
    give_way();
  else
    sleep_until(clock_ms() + tick);
}

// Puts what changed on the display since the last presentation on the
// canvas: a swinging meter is a few hundred pixels a frame, not 76 800.
void present(const SDL_Surface *s) {
  const int w = s->w, h = s->h;
  bool first = shown.empty();
  if (first)
    shown.resize(static_cast<size_t>(w) * h);
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; y++) {
    const Uint16 *row = reinterpret_cast<const Uint16 *>(
        static_cast<const Uint8 *>(s->pixels) + y * s->pitch);
    const Uint16 *was = &shown[static_cast<size_t>(y) * w];
    for (int x = 0; x < w; x++)
      if (first || row[x] != was[x]) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = y;
      }
  }
  if (x1 < 0) {
    zarn_web_present(rgba, 0, 0, 0, 0); // the same picture
    return;
  }
  // RGB565 widened to 8 bits a channel as SDL widens it, so that the canvas
  // narrows back to the very same 16-bit colours.
  const SDL_PixelFormat *f = s->format;
  for (int y = y0; y <= y1; y++) {
    const Uint16 *row = reinterpret_cast<const Uint16 *>(
        static_cast<const Uint8 *>(s->pixels) + y * s->pitch);
    Uint16 *was = &shown[static_cast<size_t>(y) * w];
    Uint8 *out = rgba + (static_cast<size_t>(y) * w + x0) * 4;
    for (int x = x0; x <= x1; x++, out += 4) {
      Uint32 v = was[x] = row[x];
      Uint32 r = (v & f->Rmask) >> f->Rshift, g = (v & f->Gmask) >> f->Gshift,
             b = (v & f->Bmask) >> f->Bshift;
      out[0] = static_cast<Uint8>(r << 3 | r >> 2);
      out[1] = static_cast<Uint8>(g << 2 | g >> 4);
      out[2] = static_cast<Uint8>(b << 3 | b >> 2);
      out[3] = 255;
    }
  }
  zarn_web_present(rgba, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// The program ends here: nothing of the game runs after this.
[[noreturn]] void stop() {
  std::fflush(stdout);
  std::fflush(stderr);
  emscripten_exit_with_live_runtime();
}

} // namespace

// The clock for the generator's seed: the page's fixed one in tests.
extern "C" time_t time(time_t *t) {
  time_t now;
  if (test_clock >= 0) {
    now = static_cast<time_t>(test_clock);
  } else {
    timeval tv;
    gettimeofday(&tv, nullptr);
    now = tv.tv_sec;
  }
  if (t)
    *t = now;
  return now;
}

// The page gives the game no command line: nothing to look at. The game
// starts in a task of its own, after the one that readied the runtime.
void sys_args(int, char *[]) { loading_break(); }

void sys_init(Uint32 flags) {
  // Emscripten's C library starts with every permission masked off, so the
  // handicap file the game makes would be one nobody may read or write: the
  // next store or load of it fails. A desktop's usual mask instead.
  umask(022);
  if (sys_test.starting)
    sys_test.starting();
  SDL_Init(flags);
  due = -1;
  presented_since_idle = false;
  still = false;
  pass_start = true;
}

SDL_Surface *vid_setmode(int width, int height, int bpp, Uint32 flags) {
  SDL_Surface *s = SDL_SetVideoMode(width, height, bpp, flags);
  std::free(rgba);
  shown.clear();
  rgba = static_cast<Uint8 *>(
      std::malloc(static_cast<size_t>(width) * height * 4));
  if (!s || !rgba)
    sys_fatal("zarngolf: cannot set the %dx%d video mode: %s\n", width, height,
              SDL_GetError());
  loading_break();
  test_clock = zarn_web_start(width, height);
  loading_break();
  // A replay given to the page plays its own course; the run is recorded
  // from here (nothing of it has been read or seeded yet).
  replay_web_start();
  course_web_start();
  loading_break();
  replay_begin();
  // The page's on-screen buttons go by the console's names.
  for (const in_key &k : in_keytable)
    zarn_web_button(k.console, k.button);
  loading_break();
  return s;
}

void vid_flip(SDL_Surface *s) {
  // The first presentation, a whole screen, in a step of its own.
  if (shown.empty())
    loading_break();
  // Presentations follow an absolute 60 Hz schedule, one per tick, as the
  // console's display would, whatever the browser's own frame rate: each
  // waits for the tick after the last one's. A browser's timers fire late
  // when the machine is busy; a presentation that finds its tick already
  // past goes out at once, so the meter still swings 60 steps a second (up
  // to a second behind; beyond that, as after a page in the background, the
  // schedule starts afresh). The first presentation, and the first after
  // the game waited for input, goes out at once and starts the schedule
  // afresh: the screen that answers a press does not wait for a tick of a
  // schedule nobody watched.
  double now = clock_ms();
  // A replay watched at N times goes N times faster; at the fastest it
  // keeps no schedule.
  double tick = replay_web_frame_ms(frame_ms);
  double next = due + tick;
  bool slept = false;
  bool fresh = due < 0 || idled || tick == 0 || now > next + 60 * tick;
  if (fresh) {
    due = now;
  } else {
    slept = sleep_until(next);
    due = next;
  }
  idled = false;
  still = false;
  // The page's checks hold the pace to this clock, not to the machine's.
  zarn_web_paced(due, clock_ms(), fresh);
  present(s);
  // Every presentation returns to the browser at least once, or a game that
  // runs behind its schedule would never let the page paint or take keys.
  if (!slept && tick == 0)
    give_way();
  else if (!slept)
    emscripten_sleep(0);
  presented_since_idle = true;
  replay_presented();
  replay_web_presented(s);
  if (sys_test.flip)
    sys_test.flip(s);
}

int in_poll(SDL_Event *event) {
  if (sys_test.poll)
    sys_test.poll(pass_start);
  course_web_watch();
  if (replay_web_watching()) {
    // The replay's presses; the page's input is the watch controls.
    int got = replay_web_poll(event);
    replay_web_round();
    if (!got && !presented_since_idle && pass_start)
      watch_idle();
    if (!got)
      presented_since_idle = false;
    pass_start = !got;
    return got;
  }
  for (;;) {
    int e = zarn_web_next();
    if (!e) {
      replay_empty_poll();
      replay_web_round();
      // A prompt that only waits gives the browser its time; a loop that
      // presents every pass already does in its presentations. The empty
      // poll that ends a pass with presses in it does not wait: the prompt
      // may be done, and what follows should not be held up.
      if (!presented_since_idle && pass_start)
        idle();
      presented_since_idle = false;
      pass_start = true;
      return 0;
    }
    int kind = e >> 16;
    int code = static_cast<int16_t>(e & 0xFFFF);
    SDL_Event ev{};
    if (kind == 1) {
      int button = in_key_button(key_of(code));
      if (button >= 0) {
        ev.jbutton.type = SDL_JOYBUTTONDOWN;
        ev.jbutton.button = static_cast<Uint8>(button);
        ev.jbutton.state = SDL_PRESSED;
      } else {
        ev.key.type = SDL_KEYDOWN;
        ev.key.state = SDL_PRESSED;
        ev.key.keysym.sym = key_of(code);
      }
    } else {
      int button = kind == 3 ? code : pad_to_button(code);
      if (button < 0)
        continue; // a pad button the console does not have
      ev.jbutton.type = SDL_JOYBUTTONDOWN;
      ev.jbutton.button = static_cast<Uint8>(button);
      ev.jbutton.state = SDL_PRESSED;
    }
    pass_start = false;
    still = false;
    *event = ev;
    if (ev.type == SDL_JOYBUTTONDOWN)
      replay_pressed(ev.jbutton.button);
    replay_web_round();
    return 1;
  }
}

void sys_handover(const char *dir, const char *path) {
  // The console's menu would replace the game's process; here the page
  // shows its own end screen and the game is over.
  std::fflush(stdout);
  // A replay played back ends as the recorded run did, never here.
  if (replay_handover()) {
    replay_web_ends_itself();
    return;
  }
  if (sys_test.handover) {
    char *const argv[] = {const_cast<char *>(path), nullptr};
    sys_test.handover(dir, path, argv);
    replay_handover_returned();
    return;
  }
  replay_web_over(0);
  zarn_web_end();
  stop();
}

void sys_exit(int status) {
  status = replay_exit(status);
  if (sys_test.exit)
    sys_test.exit(status);
  // A replay's end is the page's to show; a run's end screen offers it.
  if (!replay_web_over(status) && status == 0)
    zarn_web_end();
  stop();
}

void sys_fatal(const char *fmt, ...) {
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  std::fputs(text, stderr);
  zarn_web_fatal(text);
  stop();
}
