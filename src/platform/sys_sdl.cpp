// Desktop platform layer over SDL 1.2 (sdl12-compat) and POSIX.
#include "platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "icon.h"
#include "in_keys.h"
#include "in_pads.h"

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

// Settings the game makes for itself unless the user made them. They only
// need to be there while SDL starts and opens the window; the user's own
// environment is back in place from then on, so the menu program gets it
// as it was.
struct own_setting {
  const char *name;
  const char *value;
};
constexpr own_setting own_settings[] = {
    // 320x240 is tiny on a desktop: 3x, nearest neighbour.
    {"SDL12COMPAT_WINDOW_SCALING", "3"},
    {"SDL12COMPAT_SCALE_METHOD", "nearest"},
    // Pads through SDL's game controller layer: one layout for all of them.
    {"SDL12COMPAT_USE_GAME_CONTROLLERS", "1"},
    // The game plays no sound: probing for a sound server only puts lines
    // on stderr that a player can do nothing about.
    {"SDL_AUDIODRIVER", "dummy"},
};
struct user_setting {
  bool set = false;
  std::string value;
};
user_setting user_settings[std::size(own_settings)];
user_setting user_pad_config;
bool settings_made;

constexpr const char *pad_config = "SDL_GAMECONTROLLERCONFIG";

// The user's pad layouts, each line ended with a comma. SDL 2.26 adds its
// own name check to a layout without a comma in between, which loses the
// layout's last control: a layout ending "lefty:a1", as one written by
// hand does, left the stick dead.
std::string commas_ended(const std::string &layouts) {
  std::string out;
  size_t from = 0;
  while (from < layouts.size()) {
    size_t end = layouts.find('\n', from);
    if (end == std::string::npos)
      end = layouts.size();
    std::string line = layouts.substr(from, end - from);
    size_t last = line.find_last_not_of(" \t\r");
    if (last != std::string::npos && line[last] != ',')
      line.insert(last + 1, ",");
    out += line;
    if (end < layouts.size())
      out += '\n';
    from = end + 1;
  }
  return out;
}

void make_settings() {
  for (size_t i = 0; i < std::size(own_settings); i++) {
    const char *v = std::getenv(own_settings[i].name);
    user_settings[i] = {v != nullptr, v ? v : ""};
    setenv(own_settings[i].name, own_settings[i].value, 0);
  }
  const char *layouts = std::getenv(pad_config);
  user_pad_config = {layouts != nullptr, layouts ? layouts : ""};
  if (layouts)
    setenv(pad_config, commas_ended(layouts).c_str(), 1);
  settings_made = true;
}

void put_back(const char *name, const user_setting &user) {
  if (user.set)
    setenv(name, user.value.c_str(), 1);
  else
    unsetenv(name);
}

void restore_settings() {
  if (!settings_made)
    return;
  for (size_t i = 0; i < std::size(own_settings); i++)
    put_back(own_settings[i].name, user_settings[i]);
  put_back(pad_config, user_pad_config);
  settings_made = false;
}

// Whether pads arrive through the game controller layer (sdl12-compat reads
// the variable as a number), rather than as raw button numbers.
bool pads_as_controllers;
// Per axis of joystick 0: the way it is pushed past the threshold (-1, +1),
// or 0 once it has come back.
int stick_held[8];

// A pad's event as the console's: a button press, or nothing the game acts
// on. Returns false to leave the event as it is.
bool pad_event(SDL_Event *event) {
  int button = -1;
  if (event->type == SDL_JOYBUTTONDOWN) {
    button = in_pad_button(event->jbutton.button);
  } else if (event->type == SDL_JOYBUTTONUP) {
    // Raw numbers would mean other buttons; the game only acts on presses.
  } else if (event->type == SDL_JOYAXISMOTION &&
             event->jaxis.axis < std::size(stick_held)) {
    int &held = stick_held[event->jaxis.axis];
    int v = event->jaxis.value;
    int way = v <= -in_stick_press ? -1 : v >= in_stick_press ? 1 : 0;
    if (way != 0 && way != held) {
      held = way;
      button = in_pad_stick(event->jaxis.axis, way);
    } else if (v > -in_stick_release && v < in_stick_release) {
      held = 0;
    }
  } else {
    return false;
  }
  SDL_Event out{};
  if (button >= 0) {
    out.jbutton.type = SDL_JOYBUTTONDOWN;
    out.jbutton.which = event->jbutton.which;
    out.jbutton.button = static_cast<Uint8>(button);
    out.jbutton.state = SDL_PRESSED;
  } else {
    out.type = SDL_NOEVENT;
  }
  *event = out;
  return true;
}

// The last frame presented, byte for byte, to show again when the window
// has lost its picture (uncovered, restored, switched to full screen).
std::vector<Uint8> shown;

void remember_shown(SDL_Surface *s) {
  const Uint8 *p = static_cast<const Uint8 *>(s->pixels);
  shown.assign(p, p + static_cast<size_t>(s->pitch) * s->h);
}

void show_again() {
  SDL_Surface *s = SDL_GetVideoSurface();
  if (!paced || !s || shown.size() != static_cast<size_t>(s->pitch) * s->h)
    return;
  // What the game has drawn since stays where it is until it presents it.
  Uint8 *p = static_cast<Uint8 *>(s->pixels);
  std::vector<Uint8> drawing(p, p + shown.size());
  std::memcpy(p, shown.data(), shown.size());
  SDL_Flip(s);
  std::memcpy(p, drawing.data(), drawing.size());
}

// sdl12-compat fits the picture to the window or the screen at any scale;
// whole multiples keep every pixel the same size. It has no setting for
// that, so the renderer it made is asked through the SDL 2 library it loaded.
void whole_scaling() {
  void *sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (!sdl2)
    return;
  using window_by_id = void *(*)(Uint32);
  using renderer_of = void *(*)(void *);
  using integer_scale = int (*)(void *, int);
  auto by_id =
      reinterpret_cast<window_by_id>(dlsym(sdl2, "SDL_GetWindowFromID"));
  auto get_renderer =
      reinterpret_cast<renderer_of>(dlsym(sdl2, "SDL_GetRenderer"));
  auto set_integer =
      reinterpret_cast<integer_scale>(dlsym(sdl2, "SDL_RenderSetIntegerScale"));
  if (by_id && get_renderer && set_integer) {
    // The game has one window; SDL numbers windows from 1.
    for (Uint32 id = 1; id < 64; id++)
      if (void *w = by_id(id))
        if (void *r = get_renderer(w))
          set_integer(r, 1);
  }
  dlclose(sdl2);
}

void toggle_fullscreen() {
  SDL_Surface *s = SDL_GetVideoSurface();
  if (!paced || !s)
    return;
  SDL_WM_ToggleFullScreen(s);
  whole_scaling();
  show_again();
}

// The window's icon, drawn from the same shapes as the installed one.
void set_icon() {
  static uint32_t pixels[icon_size * icon_size];
  icon_draw(pixels);
  SDL_Surface *icon =
      SDL_CreateRGBSurfaceFrom(pixels, icon_size, icon_size, 32, icon_size * 4,
                               0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000);
  if (!icon)
    return;
  // SDL 1.2 takes what shows through as a mask of bits, row by row, the
  // first pixel in the high bit; without one it shows the whole square.
  static Uint8 mask[icon_size * icon_size / 8];
  for (int i = 0; i < icon_size * icon_size; i++)
    if (pixels[i] >> 31)
      mask[i / 8] |= static_cast<Uint8>(0x80 >> (i % 8));
  SDL_WM_SetIcon(icon, mask);
  SDL_FreeSurface(icon);
}

// The display the window system would have been reached on, for a message.
std::string display_named() {
  const char *x = std::getenv("DISPLAY");
  const char *wl = std::getenv("WAYLAND_DISPLAY");
  std::string s;
  if (x && *x)
    s = std::string("cannot open display ") + x + " (DISPLAY)";
  if (wl && *wl)
    s += std::string(s.empty() ? "" : " nor ") +
         "cannot open Wayland display " + wl + " (WAYLAND_DISPLAY)";
  if (s.empty())
    s = "DISPLAY is not set";
  return s;
}

void usage(FILE *to) {
  std::fputs("Usage: zarngolf [--help | --version]\n"
             "Nine holes of golf for one player. Run it from the folder that "
             "holds the\n"
             "game's images/ folder, or run the installed zarngolf, which "
             "gives each\n"
             "player a folder of their own.\n\nKeys:\n",
             to);
  for (const in_key &k : in_keytable)
    std::fprintf(to, "  %-18s %s\n", k.keyname, k.console);
  std::fputs("  F11, ALT+ENTER     full screen or window\n\nGame pads:\n", to);
  for (const in_pad &p : in_padtable)
    std::fprintf(to, "  %-18s %s\n", p.padname, p.console);
  std::fputs("A pad SDL does not know can be described in "
             "SDL_GAMECONTROLLERCONFIG.\n",
             to);
}

} // namespace

void sys_args(int argc, char *argv[]) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--help") == 0 ||
        std::strcmp(argv[i], "-h") == 0) {
      usage(stderr);
      std::exit(0);
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fprintf(stderr, "zarngolf %s\n", ZARN_VERSION);
      std::exit(0);
    }
    std::fprintf(stderr,
                 "zarngolf: %s '%s'\nTry 'zarngolf --help' for what it "
                 "takes.\n",
                 argv[i][0] == '-' ? "unknown option" : "unexpected argument",
                 argv[i]);
    std::exit(2);
  }
}

void sys_init(Uint32 flags) {
  // Lines of the game's log should reach a pipe as they are written.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Without its pictures the game could only show a black window: say so
  // before opening one.
  struct stat st;
  if (stat("images", &st) != 0 || !S_ISDIR(st.st_mode)) {
    char here[4096];
    if (!getcwd(here, sizeof here))
      std::strcpy(here, ".");
    sys_fatal("zarngolf: no images folder in %s, so no pictures to show.\n"
              "Run the game from its own folder (the one holding images/), "
              "or run the installed zarngolf.\n",
              here);
  }
  make_settings();
  const char *pads = std::getenv("SDL12COMPAT_USE_GAME_CONTROLLERS");
  pads_as_controllers = pads && std::atoi(pads) != 0;
  for (int &held : stick_held)
    held = 0;
  if (sys_test.starting)
    sys_test.starting();
  if (SDL_Init(flags) < 0) {
    // The game plays no sound: a machine without audio still gets to play.
    if (!(flags & SDL_INIT_AUDIO) || SDL_Init(flags & ~SDL_INIT_AUDIO) < 0)
      sys_fatal("zarngolf: cannot start SDL: %s\n", SDL_GetError());
    const char *why = SDL_GetError();
    if (*why)
      std::fprintf(stderr, "zarngolf: no sound (%s); carrying on\n", why);
  }
  char name[32] = "";
  SDL_VideoDriverName(name, sizeof name);
  // Without a display sdl12-compat falls back to an invisible driver; a player
  // would see nothing at all, so say so unless headless was asked for. An
  // empty SDL_VIDEODRIVER asks for nothing: SDL then picks as if unset.
  const char *asked = std::getenv("SDL_VIDEODRIVER");
  if (headless_driver(name) && !(asked && *asked))
    sys_fatal("zarngolf: no display to open a window on: %s; set "
              "SDL_VIDEODRIVER=dummy to run without one\n",
              display_named().c_str());
  paced = !headless_driver(name);
  frame_origin = 0;
  presented_since_idle = false;
  pass_start = true;
  shown.clear();
}

SDL_Surface *vid_setmode(int width, int height, int bpp, Uint32 flags) {
  // SDL 1.2 takes the icon before the window is made.
  if (paced)
    set_icon();
  SDL_Surface *s = SDL_SetVideoMode(width, height, bpp, flags);
  // Everything the settings were for has read them by now.
  restore_settings();
  if (!s)
    sys_fatal("zarngolf: cannot set the %dx%d video mode: %s\n", width, height,
              SDL_GetError());
  SDL_WM_SetCaption("Zarn Golf", "zarngolf");
  if (paced)
    whole_scaling();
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
    if (surface == SDL_GetVideoSurface())
      remember_shown(surface);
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
  case SDL_VIDEOEXPOSE: show_again(); break;
  case SDL_ACTIVEEVENT:
    if (event->active.gain && (event->active.state & SDL_APPACTIVE))
      show_again();
    break;
  case SDL_JOYBUTTONDOWN:
  case SDL_JOYBUTTONUP:
  case SDL_JOYAXISMOTION:
    // Without the game controller layer, buttons pass on by their numbers
    // (the console's own, and devices that present them so).
    if (pads_as_controllers)
      pad_event(event);
    break;
  case SDL_KEYDOWN: {
    SDLKey key = event->key.keysym.sym;
    SDLMod mod = event->key.keysym.mod;
    if (key == SDLK_F11 || (key == SDLK_RETURN && (mod & KMOD_ALT))) {
      toggle_fullscreen();
      break;
    }
    // Alt, Ctrl and Super (Meta) with a key belong to the desktop.
    int button =
        (mod & (KMOD_ALT | KMOD_CTRL | KMOD_META)) ? -1 : in_key_button(key);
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
  // The menu program gets the environment as the user had it.
  restore_settings();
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
