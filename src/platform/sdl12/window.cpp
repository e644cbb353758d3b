// The desktop's half of the SDL 1.2 subset (the surfaces are shared with the
// browser, in surfaces.cpp): starting and stopping, the display surface in
// a window, the window's caption, icon and full screen, the event queue
// with keys and pads, and the clock, all shown through SDL 2 by
// present_sdl2.cpp. Windows has no SDL 1.2 of its own to build from
// Debian's sources but the 2012 one; see docs/windows.md.
#include <SDL.h>

#include <cstring>
#include <deque>
#include <vector>

#include "present.h"
#include "surfaces.h"

namespace {

// The bridge speaks SDL 1.2's numbers; these are the ones it must agree on.
constexpr bool same(int a, int b) { return a == b; }
static_assert(
    same(SDLK_PAUSE, present::k12_pause) && same(SDLK_KP0, present::k12_kp0) &&
    same(SDLK_KP9, present::k12_kp0 + 9) &&
    same(SDLK_KP_PERIOD, present::k12_kp_period) &&
    same(SDLK_KP_EQUALS, present::k12_kp_equals) &&
    same(SDLK_UP, present::k12_up) && same(SDLK_LEFT, present::k12_left) &&
    same(SDLK_PAGEDOWN, present::k12_pagedown) &&
    same(SDLK_F1, present::k12_f1) && same(SDLK_F15, present::k12_f1 + 14) &&
    same(SDLK_NUMLOCK, present::k12_numlock) &&
    same(SDLK_LSHIFT, present::k12_lshift) &&
    same(SDLK_LALT, present::k12_lalt) &&
    same(SDLK_LSUPER, present::k12_lsuper) &&
    same(SDLK_RSUPER, present::k12_rsuper) &&
    same(SDLK_MODE, present::k12_mode) && same(SDLK_HELP, present::k12_help) &&
    same(SDLK_MENU, present::k12_menu));
static_assert(same(KMOD_LSHIFT, present::m12_lshift) &&
              same(KMOD_RCTRL, present::m12_rctrl) &&
              same(KMOD_LALT, present::m12_lalt) &&
              same(KMOD_RALT, present::m12_ralt) &&
              same(KMOD_LMETA, present::m12_lmeta) &&
              same(KMOD_RMETA, present::m12_rmeta) &&
              same(KMOD_NUM, present::m12_num) &&
              same(KMOD_CAPS, present::m12_caps) &&
              same(KMOD_MODE, present::m12_mode));

bool started;
SDL_Surface *display;
// SDL 1.2's queue: what SDL_PushEvent put in, and SDL 2's events as they
// come, in one line.
std::deque<SDL_Event> queue;

// Turns what SDL 2 reported into SDL 1.2's event; false if 1.2 has none.
bool event_of(const present::event &p, SDL_Event &e) {
  e = SDL_Event{};
  switch (p.type) {
  case present::event::quit: e.type = SDL_QUIT; return true;
  case present::event::expose: e.type = SDL_VIDEOEXPOSE; return true;
  case present::event::active:
    e.active.type = SDL_ACTIVEEVENT;
    e.active.gain = p.gain;
    e.active.state = static_cast<Uint8>((p.app ? SDL_APPACTIVE : 0) |
                                        (p.input ? SDL_APPINPUTFOCUS : 0));
    return true;
  case present::event::key_down:
  case present::event::key_up:
    e.key.type = p.type == present::event::key_down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state =
        p.type == present::event::key_down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(p.key);
    e.key.keysym.mod = static_cast<SDLMod>(p.mod);
    e.key.keysym.scancode = static_cast<Uint8>(p.scancode);
    return true;
  case present::event::pad_down:
  case present::event::pad_up:
    // As sdl12-compat gives a pad known to SDL's game controller layer:
    // joystick buttons numbered in the controller layout.
    e.jbutton.type = p.type == present::event::pad_down ? SDL_JOYBUTTONDOWN
                                                        : SDL_JOYBUTTONUP;
    e.jbutton.state =
        p.type == present::event::pad_down ? SDL_PRESSED : SDL_RELEASED;
    e.jbutton.which = static_cast<Uint8>(p.which);
    e.jbutton.button = static_cast<Uint8>(p.control);
    return true;
  case present::event::pad_axis:
    e.jaxis.type = SDL_JOYAXISMOTION;
    e.jaxis.which = static_cast<Uint8>(p.which);
    e.jaxis.axis = static_cast<Uint8>(p.control);
    e.jaxis.value = static_cast<Sint16>(p.value);
    return true;
  }
  return false;
}

void pump() {
  present::event p;
  SDL_Event e;
  while (present::poll(p))
    if (event_of(p, e))
      queue.push_back(e);
}

} // namespace

extern "C" {

int SDL_Init(Uint32) {
  if (!present::start()) {
    SDL_SetError("%s", present::error());
    return -1;
  }
  started = true;
  return 0;
}

void SDL_Quit(void) {
  SDL_FreeSurface(display);
  display = nullptr;
  queue.clear();
  present::stop();
  started = false;
}

char *SDL_VideoDriverName(char *name, int len) {
  const char *d = present::driver();
  if (!d || len <= 0)
    return nullptr;
  std::strncpy(name, d, static_cast<size_t>(len) - 1);
  name[len - 1] = '\0';
  return name;
}

SDL_Surface *SDL_SetVideoMode(int width, int height, int, Uint32) {
  if (!started) {
    SDL_SetError("Video subsystem has not been initialized");
    return nullptr;
  }
  SDL_FreeSurface(display);
  // Always RGB565, the console's own depth.
  display = sdl12_new_surface(width, height, 16, 0xF800, 0x07E0, 0x001F);
  if (display && !present::headless() && !present::open(width, height)) {
    SDL_SetError("%s", present::error());
    SDL_FreeSurface(display);
    display = nullptr;
  }
  return display;
}

SDL_Surface *SDL_GetVideoSurface(void) { return display; }

int SDL_Flip(SDL_Surface *s) {
  if (s && s == display)
    present::frame(s->pixels, s->pitch);
  return 0;
}

void SDL_WM_SetCaption(const char *title, const char *) {
  present::caption(title);
}

void SDL_WM_SetIcon(SDL_Surface *icon, Uint8 *mask) {
  if (!icon)
    return;
  // What shows through: the mask's bits (row by row, the first pixel in the
  // high bit), and the picture's own alpha if it has one.
  const SDL_PixelFormat *f = icon->format;
  std::vector<Uint32> argb(static_cast<size_t>(icon->w) * icon->h);
  int mask_pitch = (icon->w + 7) / 8;
  for (int y = 0; y < icon->h; y++)
    for (int x = 0; x < icon->w; x++) {
      const Uint8 *p = static_cast<const Uint8 *>(icon->pixels) +
                       y * icon->pitch + x * f->BytesPerPixel;
      Uint32 v = 0;
      std::memcpy(&v, p, f->BytesPerPixel);
      Uint8 r, g, b;
      SDL_GetRGB(v, f, &r, &g, &b);
      Uint32 a = f->Amask ? (v & f->Amask) >> f->Ashift : 255;
      if (mask && !(mask[y * mask_pitch + x / 8] & (0x80 >> (x % 8))))
        a = 0;
      argb[static_cast<size_t>(y) * icon->w + x] =
          a << 24 | r << 16 | g << 8 | b;
    }
  present::icon(argb.data(), icon->w, icon->h);
}

int SDL_WM_ToggleFullScreen(SDL_Surface *s) {
  if (!s || s != display)
    return 0;
  return present::toggle_fullscreen() ? 1 : 0;
}

int SDL_ShowCursor(int toggle) { return present::cursor(toggle); }

int SDL_PollEvent(SDL_Event *event) {
  pump();
  if (queue.empty())
    return 0;
  if (event) {
    *event = queue.front();
    queue.pop_front();
  }
  return 1;
}

int SDL_PushEvent(SDL_Event *event) {
  if (!event)
    return -1;
  queue.push_back(*event);
  return 0;
}

// SDL 1.2 starts with key repeat off; the game never turns it on.
int SDL_EnableKeyRepeat(int delay, int) { return delay < 0 ? -1 : 0; }

void SDL_GetKeyRepeat(int *delay, int *interval) {
  *delay = 0;
  *interval = 0;
}

// Pads are opened as they come (present_sdl2.cpp): the events of every pad
// the game controller layer knows arrive, numbered from 0 in the order the
// pads came, whether or not the game opened it. Opening only says whether
// there is such a pad.
SDL_Joystick *SDL_JoystickOpen(int index) {
  static int stand_in;
  if (index < 0 || index >= present::pad_count()) {
    SDL_SetError("Invalid joystick device index");
    return nullptr;
  }
  return reinterpret_cast<SDL_Joystick *>(&stand_in);
}

Uint32 SDL_GetTicks(void) { return present::ticks(); }

void SDL_Delay(Uint32 ms) { present::delay(ms); }

} // extern "C"
