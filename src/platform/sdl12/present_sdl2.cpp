// SDL 2 underneath the SDL 1.2 subset on Windows: the window, its picture at
// whole multiples with crisp pixels, full screen, the keyboard and the pads
// through SDL's game controller layer (its database of pads, XInput pads
// included). Sees SDL 2's headers only; see present.h.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "fit.h"
#include "present.h"

namespace present {
namespace {

// SDL 2's calls, taken from SDL2.dll beside the program when it starts.
// Linking them by name cannot work: the subset's SDL 1.2 calls are the
// program's own and have the same names (SDL_Init, SDL_PollEvent...).
#define SDL2_CALLS(X)                                                          \
  X(SDL_CreateRGBSurfaceWithFormatFrom)                                        \
  X(SDL_CreateRenderer)                                                        \
  X(SDL_CreateTexture)                                                         \
  X(SDL_CreateWindow)                                                          \
  X(SDL_Delay)                                                                 \
  X(SDL_DestroyRenderer)                                                       \
  X(SDL_DestroyTexture)                                                        \
  X(SDL_DestroyWindow)                                                         \
  X(SDL_FreeSurface)                                                           \
  X(SDL_GameControllerClose)                                                   \
  X(SDL_GameControllerGetJoystick)                                             \
  X(SDL_GameControllerOpen)                                                    \
  X(SDL_GetCurrentVideoDriver)                                                 \
  X(SDL_GetDisplayDPI)                                                         \
  X(SDL_GetDisplayUsableBounds)                                                \
  X(SDL_GetError)                                                              \
  X(SDL_GetTicks)                                                              \
  X(SDL_GetWindowBordersSize)                                                  \
  X(SDL_GetWindowDisplayIndex)                                                 \
  X(SDL_GetWindowFlags)                                                        \
  X(SDL_Init)                                                                  \
  X(SDL_IsGameController)                                                      \
  X(SDL_JoystickInstanceID)                                                    \
  X(SDL_NumJoysticks)                                                          \
  X(SDL_PollEvent)                                                             \
  X(SDL_Quit)                                                                  \
  X(SDL_RenderClear)                                                           \
  X(SDL_RenderCopy)                                                            \
  X(SDL_RenderPresent)                                                         \
  X(SDL_RenderSetIntegerScale)                                                 \
  X(SDL_RenderSetLogicalSize)                                                  \
  X(SDL_SetHint)                                                               \
  X(SDL_SetMainReady)                                                          \
  X(SDL_SetRenderDrawColor)                                                    \
  X(SDL_SetWindowFullscreen)                                                   \
  X(SDL_SetWindowIcon)                                                         \
  X(SDL_SetWindowMinimumSize)                                                  \
  X(SDL_SetWindowPosition)                                                     \
  X(SDL_SetWindowSize)                                                         \
  X(SDL_SetWindowTitle)                                                        \
  X(SDL_ShowCursor)                                                            \
  X(SDL_ShowWindow)                                                            \
  X(SDL_UpdateTexture)
// One function pointer for each name in SDL2_CALLS. The type comes from decltype on SDL.h's own
// declaration, so a wrong argument still fails to compile, and since decltype evaluates nothing,
// no SDL 2 symbol has to be linked. A further SDL 2 call needs only its name in the list, which
// both declares and loads it.
struct sdl2_calls {
#define SDL2_SLOT(name) decltype(&::name) name = nullptr;
  SDL2_CALLS(SDL2_SLOT)
#undef SDL2_SLOT
};
// Calls to SDL 2 here must go through this object: the plain name would reach the program's own
// SDL 1.2 function. The pointers are null until load_sdl2 has run.
sdl2_calls sdl;
// Set only once each listed call was found, so it doubles as the mark that SDL 2 can be called;
// error() chooses its source by it.
HMODULE sdl2_dll;
std::string load_error;

// SDL2.dll from the program's own folder, never from the working directory.
bool load_sdl2() {
  if (sdl2_dll)
    return true;
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(),
                                 static_cast<DWORD>(path.size()));
    if (n == 0)
      break;
    // The call gives the length without the ending null when the path fits, and the buffer's size
    // when it was cut short. A result below the size is therefore the whole path; otherwise the
    // buffer doubles, 260 to 520 and so on, and the call is made again.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  size_t slash = path.find_last_of(L"\\/");
  path = (slash == std::wstring::npos ? L"" : path.substr(0, slash + 1)) +
         L"SDL2.dll";
  HMODULE dll = LoadLibraryW(path.c_str());
  if (!dll) {
    load_error = "cannot load SDL2.dll beside the program (error " +
                 std::to_string(GetLastError()) + ")";
    return false;
  }
// Looks up one call by its name and gives up the whole load at the first one missing, naming it in
// load_error. As sdl2_dll is still null then, a later start() tries again from the beginning.
#define SDL2_LOAD(name)                                                        \
  sdl.name = reinterpret_cast<decltype(sdl.name)>(                             \
      reinterpret_cast<void (*)()>(GetProcAddress(dll, #name)));               \
  if (!sdl.name) {                                                             \
    load_error = "SDL2.dll has no " #name;                                     \
    FreeLibrary(dll);                                                          \
    return false;                                                              \
  }
  SDL2_CALLS(SDL2_LOAD)
#undef SDL2_LOAD
  sdl2_dll = dll;
  return true;
}

// SDL 2 kept SDL 1.2's modifier bits.
constexpr bool same(int a, int b) { return a == b; }
// poll() hands SDL 2's modifier bits on untranslated, which is right only while these pairs are
// equal; a difference stops the build here.
static_assert(same(KMOD_LSHIFT, m12_lshift) && same(KMOD_RSHIFT, m12_rshift) &&
              same(KMOD_LCTRL, m12_lctrl) && same(KMOD_RCTRL, m12_rctrl) &&
              same(KMOD_LALT, m12_lalt) && same(KMOD_RALT, m12_ralt) &&
              same(KMOD_LGUI, m12_lmeta) && same(KMOD_RGUI, m12_rmeta) &&
              same(KMOD_NUM, m12_num) && same(KMOD_CAPS, m12_caps) &&
              same(KMOD_MODE, m12_mode));

// True between a successful SDL_Init and stop(). It is separate from sdl2_dll, since the library
// stays loaded after stop() or a failed SDL_Init.
bool started;
// The whole multiple the command line asked for, or 0.
int asked_scale;
SDL_Window *window;
SDL_Renderer *renderer;
SDL_Texture *texture;
// The size open() was last given. close() leaves it as it is, so it describes a real window only
// while `window` is set.
int pic_w, pic_h;
std::string title = "";
std::vector<uint32_t> icon_pixels;
int icon_w, icon_h;

// Called both by icon() and by open(), so the icon reaches the window whichever comes first. The
// surface only borrows icon_pixels, while SDL keeps its own copy for the window, so the surface
// can be freed at once.
void apply_icon() {
  if (!window || icon_pixels.empty())
    return;
  SDL_Surface *s = sdl.SDL_CreateRGBSurfaceWithFormatFrom(
      icon_pixels.data(), icon_w, icon_h, 32, icon_w * 4,
      SDL_PIXELFORMAT_ARGB8888);
  if (!s)
    return;
  sdl.SDL_SetWindowIcon(window, s);
  sdl.SDL_FreeSurface(s);
}

// SDL 2's keys that SDL 1.2 numbers otherwise.
struct key_pair {
  SDL_Keycode sdl2;
  int sdl12;
};
// Searched from the top by key_of, so the order matters only if a key were listed twice. The GUI
// keys become 1.2's super keys here, though their modifier bits stand in META's place, and two SDL
// 2 keys share k12_menu.
constexpr key_pair key_table[] = {
    {SDLK_PAUSE, k12_pause},
    {SDLK_KP_0, k12_kp0},
    {SDLK_KP_1, k12_kp0 + 1},
    {SDLK_KP_2, k12_kp0 + 2},
    {SDLK_KP_3, k12_kp0 + 3},
    {SDLK_KP_4, k12_kp0 + 4},
    {SDLK_KP_5, k12_kp0 + 5},
    {SDLK_KP_6, k12_kp0 + 6},
    {SDLK_KP_7, k12_kp0 + 7},
    {SDLK_KP_8, k12_kp0 + 8},
    {SDLK_KP_9, k12_kp0 + 9},
    {SDLK_KP_PERIOD, k12_kp_period},
    {SDLK_KP_DIVIDE, k12_kp_divide},
    {SDLK_KP_MULTIPLY, k12_kp_multiply},
    {SDLK_KP_MINUS, k12_kp_minus},
    {SDLK_KP_PLUS, k12_kp_plus},
    {SDLK_KP_ENTER, k12_kp_enter},
    {SDLK_KP_EQUALS, k12_kp_equals},
    {SDLK_UP, k12_up},
    {SDLK_DOWN, k12_down},
    {SDLK_RIGHT, k12_right},
    {SDLK_LEFT, k12_left},
    {SDLK_INSERT, k12_insert},
    {SDLK_HOME, k12_home},
    {SDLK_END, k12_end},
    {SDLK_PAGEUP, k12_pageup},
    {SDLK_PAGEDOWN, k12_pagedown},
    {SDLK_F1, k12_f1},
    {SDLK_F2, k12_f1 + 1},
    {SDLK_F3, k12_f1 + 2},
    {SDLK_F4, k12_f1 + 3},
    {SDLK_F5, k12_f1 + 4},
    {SDLK_F6, k12_f1 + 5},
    {SDLK_F7, k12_f1 + 6},
    {SDLK_F8, k12_f1 + 7},
    {SDLK_F9, k12_f1 + 8},
    {SDLK_F10, k12_f1 + 9},
    {SDLK_F11, k12_f1 + 10},
    {SDLK_F12, k12_f1 + 11},
    {SDLK_F13, k12_f1 + 12},
    {SDLK_F14, k12_f1 + 13},
    {SDLK_F15, k12_f1 + 14},
    {SDLK_NUMLOCKCLEAR, k12_numlock},
    {SDLK_CAPSLOCK, k12_capslock},
    {SDLK_SCROLLLOCK, k12_scrollock},
    {SDLK_RSHIFT, k12_rshift},
    {SDLK_LSHIFT, k12_lshift},
    {SDLK_RCTRL, k12_rctrl},
    {SDLK_LCTRL, k12_lctrl},
    {SDLK_RALT, k12_ralt},
    {SDLK_LALT, k12_lalt},
    {SDLK_RGUI, k12_rsuper},
    {SDLK_LGUI, k12_lsuper},
    {SDLK_MODE, k12_mode},
    {SDLK_HELP, k12_help},
    {SDLK_PRINTSCREEN, k12_print},
    {SDLK_SYSREQ, k12_sysreq},
    {SDLK_MENU, k12_menu},
    {SDLK_APPLICATION, k12_menu},
};

// Turns an SDL 2 key into SDL 1.2's number: 'a' stays 97, while SDLK_F12 is looked up and gives
// k12_f1 + 11 = 293. A key in neither range nor table gives 0, and poll() still reports it, with
// its scancode.
int key_of(SDL_Keycode k) {
  // Below 128 SDL 2 numbers keys by their (lower-case) ASCII, as 1.2 does.
  if (k >= 0 && k < 128)
    return k;
  for (const key_pair &p : key_table)
    if (p.sdl2 == k)
      return p.sdl12;
  return 0;
}

// A pad as the game controller layer has it, by the number its events carry.
struct pad {
  SDL_JoystickID id;
  SDL_GameController *controller;
};
// The index is the pad number the events carry. An unplugged pad leaves its slot behind with a
// null controller, so that the others keep their numbers: with pads 0 and 1, removing 0 leaves 1
// as 1, and the next new pad becomes 0.
std::vector<pad> pads;

// Takes a device index, which shifts as pads come and go, and stores the instance id, which stays
// with the pad while it is plugged in and is what later events carry.
void open_pad(int device) {
  SDL_GameController *c = sdl.SDL_GameControllerOpen(device);
  if (!c)
    return;
  SDL_JoystickID id =
      sdl.SDL_JoystickInstanceID(sdl.SDL_GameControllerGetJoystick(c));
  // SDL also queues an "added" event for pads present at the start, which start() has already
  // opened. Opening one again only raises SDL's reference count, so the close here gives back that
  // extra reference and the pad keeps its single slot.
  for (pad &p : pads)
    if (p.id == id) {
      sdl.SDL_GameControllerClose(c);
      return;
    }
  // A pad plugged in again takes the first free number.
  for (pad &p : pads)
    if (!p.controller) {
      p = {id, c};
      return;
    }
  pads.push_back({id, c});
}

// Gives the slot of an open pad, or -1 for an id not held, which poll() takes as a reason to drop
// the event.
int pad_number(SDL_JoystickID id) {
  for (size_t i = 0; i < pads.size(); i++)
    if (pads[i].controller && pads[i].id == id)
      return static_cast<int>(i);
  return -1;
}

} // namespace

bool start() {
  if (started)
    return true;
  if (!load_sdl2())
    return false;
  // With SDL_MAIN_HANDLED the program keeps its own main, and SDL_Init must be told so beforehand.
  // The DPI hint below must also be set first, since the video layer reads it as it starts.
  sdl.SDL_SetMainReady();
  // Per-monitor DPI awareness: the window is sized in the screen's own
  // pixels, so Windows does not stretch (and blur) it on a high-DPI screen.
  sdl.SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  sdl.SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (sdl.SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) < 0)
    return false;
  started = true;
  // The pads there at the start are numbered in SDL's order, as SDL 1.2
  // numbers its joysticks; those plugged in later follow.
  for (int i = 0; i < sdl.SDL_NumJoysticks(); i++)
    if (sdl.SDL_IsGameController(i))
      open_pad(i);
  return true;
}

int pad_count() {
  int n = 0;
  // Counts open controllers, not slots, so with pad 0 unplugged and pad 1 still there the answer
  // is 1.
  for (const pad &p : pads)
    n += p.controller != nullptr;
  return n;
}

// The window and pads go before SDL_Quit, which shuts down the layers they belong to. The library,
// title, icon and asked scale all stay, so start() can be called again.
void stop() {
  if (!started)
    return;
  close();
  for (pad &p : pads)
    if (p.controller)
      sdl.SDL_GameControllerClose(p.controller);
  pads.clear();
  sdl.SDL_Quit();
  started = false;
}

const char *error() {
  // Without the library there is no SDL_GetError to ask, so load_sdl2's own message is given
  // instead.
  return sdl2_dll ? sdl.SDL_GetError() : load_error.c_str();
}

const char *driver() {
  return started ? sdl.SDL_GetCurrentVideoDriver() : nullptr;
}

bool headless() {
  // Before start() the driver is null and the answer is false, so ask only after start().
  const char *d = driver();
  return d &&
         (std::strcmp(d, "dummy") == 0 || std::strcmp(d, "offscreen") == 0);
}

bool open(int width, int height) {
  // Asking for the same size again keeps the window as the player left it; another size closes it
  // and makes a new one.
  if (window && width == pic_w && height == pic_h)
    return true;
  close();
  pic_w = width;
  pic_h = height;
  // Three times the picture in the desktop's own units: the process is DPI
  // aware, so on a screen scaled to 150 % that is 4.5 times in its pixels,
  // 4 whole. Made hidden, to be sized to the usable area (the taskbar left
  // out) with its frame, which Windows knows once the window exists.
  float dpi = 0;
  if (sdl.SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) != 0)
    dpi = 0;
  // An asked multiple replaces the one reckoned from the DPI, but both go through fit_scale below.
  // For a 320 x 200 picture, a multiple of 4 first asks for 1280 x 800.
  int scale = asked_scale ? asked_scale : fit_desktop_scale(dpi);
  window = sdl.SDL_CreateWindow(
      title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
      width * scale, height * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!window)
    return false;
  fit_frame f{0, 0, 0, 0};
  sdl.SDL_GetWindowBordersSize(window, &f.top, &f.left, &f.bottom, &f.right);
  SDL_Rect area;
  int display = sdl.SDL_GetWindowDisplayIndex(window);
  // If the display or its usable area cannot be had, the window keeps its first size and centred
  // place. Sizes and positions here are those of the picture area without the frame, which is why
  // the frame is handed to the fit functions separately.
  if (display >= 0 && sdl.SDL_GetDisplayUsableBounds(display, &area) == 0) {
    scale = fit_scale(scale, width, height, area.w, area.h, f);
    int win_w = width * scale, win_h = height * scale;
    fit_point at = fit_place(area.x, area.y, area.w, area.h, win_w, win_h, f);
    sdl.SDL_SetWindowSize(window, win_w, win_h);
    sdl.SDL_SetWindowPosition(window, at.x, at.y);
  }
  sdl.SDL_ShowWindow(window);
  apply_icon();
  renderer = sdl.SDL_CreateRenderer(window, -1, 0);
  if (!renderer)
    renderer = sdl.SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  // close() above left texture null, so the single test below catches a missing renderer as well
  // as a failed texture.
  if (renderer)
    texture = sdl.SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565,
                                    SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!texture) {
    // Without this the window would stay set, and the next open() of the same size would return
    // true with nothing to draw on.
    close();
    return false;
  }
  // Keeps the window from being dragged smaller than the picture at a multiple of 1.
  sdl.SDL_SetWindowMinimumSize(window, width, height);
  whole_scaling();
  return true;
}

// Only stored: it counts from the next window open() makes, and 0 goes back to the DPI's multiple.
void scale_asked(int n) { asked_scale = n; }

// Destroys in order of dependence, the texture before its renderer and the renderer before its
// window. The pointers are then cleared, so a second call does nothing and frame(),
// whole_scaling() and toggle_fullscreen() see that there is no window.
void close() {
  if (texture)
    sdl.SDL_DestroyTexture(texture);
  if (renderer)
    sdl.SDL_DestroyRenderer(renderer);
  if (window)
    sdl.SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
}

void frame(const void *pixels, int pitch) {
  if (!texture)
    return;
  sdl.SDL_UpdateTexture(texture, nullptr, pixels, pitch);
  sdl.SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  // The copy below fills only the picture's scaled area, so the clear is what keeps the borders
  // black.
  sdl.SDL_RenderClear(renderer);
  sdl.SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  sdl.SDL_RenderPresent(renderer);
}

void whole_scaling() {
  if (!renderer)
    return;
  // The picture's own size as the renderer's: whole multiples of it fill
  // the window or the screen, the rest black around them.
  sdl.SDL_RenderSetLogicalSize(renderer, pic_w, pic_h);
  // For example, a 320 x 200 picture on a 1920 x 1080 screen could grow 6 times across but only
  // 5.4 times down, so it is shown 5 times as large, 1600 x 1000, with borders of 160 at the sides
  // and 40 above and below.
  sdl.SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
}

bool toggle_fullscreen() {
  if (!window)
    return false;
  // The desktop full-screen flag contains the plain full-screen bit, so this one test is enough to
  // recognise it.
  bool full = sdl.SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
  return sdl.SDL_SetWindowFullscreen(
             window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

void caption(const char *t) {
  // Kept even without a window, as open() gives it to the window it makes. Null becomes an empty
  // title.
  title = t ? t : "";
  if (window)
    sdl.SDL_SetWindowTitle(window, title.c_str());
}

void icon(const uint32_t *argb, int width, int height) {
  // Copies width x height pixels, with rows that follow each other without padding, so the
  // caller's array need not outlive the call.
  icon_pixels.assign(argb, argb + width * height);
  icon_w = width;
  icon_h = height;
  apply_icon();
}

int cursor(int toggle) {
  return sdl.SDL_ShowCursor(toggle < 0 ? SDL_QUERY
                            : toggle   ? SDL_ENABLE
                                       : SDL_DISABLE);
}

// This, delay() and cursor() call straight through the table, so start() must have loaded the
// library first.
uint32_t ticks() { return sdl.SDL_GetTicks(); }

void delay(uint32_t ms) { sdl.SDL_Delay(ms); }

bool poll(event &out) {
  if (!started)
    return false;
  SDL_Event e;
  // Runs on until an event is worth reporting: a `break` below leaves only the switch, so pads
  // coming and going, key repeats and unlisted events are used up here and the next one is
  // fetched.
  while (sdl.SDL_PollEvent(&e)) {
    // Cleared for each event, so nothing from a dropped one carries over. A blank event's type has
    // the value of `quit`, so the caller must not look at it when poll() returns false.
    out = event{};
    switch (e.type) {
    case SDL_QUIT: out.type = event::quit; return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
      case SDL_WINDOWEVENT_EXPOSED: out.type = event::expose; return true;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_HIDDEN:
        out.type = event::active;
        out.app = true;
        out.gain = e.window.event == SDL_WINDOWEVENT_SHOWN ||
                   e.window.event == SDL_WINDOWEVENT_RESTORED;
        return true;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
      case SDL_WINDOWEVENT_FOCUS_LOST:
        out.type = event::active;
        out.input = true;
        out.gain = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        return true;
      // Comes for sizes set by the program or full screen as well as by the player's dragging. It
      // is reported as an expose so that the picture is drawn again.
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        // A new size keeps the picture at a whole multiple.
        whole_scaling();
        out.type = event::expose;
        return true;
      default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // SDL 1.2 repeats no key unless asked to.
      if (e.key.repeat)
        break;
      out.type = e.type == SDL_KEYDOWN ? event::key_down : event::key_up;
      out.key = key_of(e.key.keysym.sym);
      out.mod = e.key.keysym.mod;
      out.scancode = e.key.keysym.scancode;
      return true;
    // Here `which` is a device index, as open_pad expects; in the removal below it is the instance
    // id.
    case SDL_CONTROLLERDEVICEADDED: open_pad(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED:
      for (pad &p : pads)
        if (p.controller && p.id == e.cdevice.which) {
          sdl.SDL_GameControllerClose(p.controller);
          // The slot is emptied, not erased, since erasing it would renumber the pads after it.
          p.controller = nullptr;
        }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      out.which = pad_number(e.cbutton.which);
      if (out.which < 0)
        break;
      out.type =
          e.type == SDL_CONTROLLERBUTTONDOWN ? event::pad_down : event::pad_up;
      out.control = e.cbutton.button;
      return true;
    case SDL_CONTROLLERAXISMOTION:
      out.which = pad_number(e.caxis.which);
      if (out.which < 0)
        break;
      out.type = event::pad_axis;
      out.control = e.caxis.axis;
      out.value = e.caxis.value;
      return true;
    default: break;
    }
  }
  return false;
}

} // namespace present
