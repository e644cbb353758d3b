// What the desktop asks of sdl12-compat's SDL 2 underneath.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "desktop.h"
#include "fit.h"

namespace {

// SDL 2's calls, from the library sdl12-compat loaded. SDL 1.2's headers are
// the ones in sight here, so SDL 2's types are stood in for.
struct rect2 {
  int x, y, w, h;
};
struct sdl2_calls {
  void *lib = nullptr;
  void *(*window_from_id)(Uint32);
  void *(*get_renderer)(void *);
  int (*set_integer_scale)(void *, int);
  int (*usable_bounds)(int, rect2 *);
  int (*window_display)(void *);
  int (*borders)(void *, int *, int *, int *, int *);
  void (*get_size)(void *, int *, int *);
  void (*set_size)(void *, int, int);
  void (*set_position)(void *, int, int);
  void (*set_resizable)(void *, int);
  void (*set_minimum)(void *, int, int);
  void (*hide)(void *);
  void (*show)(void *);
  Uint32 (*flags)(void *);
  void (*pump)();
  Uint32 (*ticks)();
  void (*delay)(Uint32);

  template <class F> bool take(F &f, const char *name) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
  }
  // False when sdl12-compat has loaded no SDL 2 (another SDL 1.2).
  bool open() {
    lib = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib)
      return false;
    if (take(window_from_id, "SDL_GetWindowFromID") &&
        take(get_renderer, "SDL_GetRenderer") &&
        take(set_integer_scale, "SDL_RenderSetIntegerScale") &&
        take(usable_bounds, "SDL_GetDisplayUsableBounds") &&
        take(window_display, "SDL_GetWindowDisplayIndex") &&
        take(borders, "SDL_GetWindowBordersSize") &&
        take(get_size, "SDL_GetWindowSize") &&
        take(set_size, "SDL_SetWindowSize") &&
        take(set_position, "SDL_SetWindowPosition") &&
        take(set_resizable, "SDL_SetWindowResizable") &&
        take(set_minimum, "SDL_SetWindowMinimumSize") &&
        take(hide, "SDL_HideWindow") && take(show, "SDL_ShowWindow") &&
        take(flags, "SDL_GetWindowFlags") && take(pump, "SDL_PumpEvents") &&
        take(ticks, "SDL_GetTicks") && take(delay, "SDL_Delay"))
      return true;
    dlclose(lib);
    lib = nullptr;
    return false;
  }
  ~sdl2_calls() {
    if (lib)
      dlclose(lib);
  }
  // The game's one window; SDL numbers windows from 1.
  void *window() {
    for (Uint32 id = 1; id < 64; id++)
      if (void *w = window_from_id(id))
        return w;
    return nullptr;
  }
};

constexpr const char *scaling_variable = "SDL12COMPAT_WINDOW_SCALING";
// The window's size was the user's to choose, through sdl12-compat.
bool user_scaling;
// The variable was set here for sdl12-compat, and is put back as it was.
bool scaling_set;
const char *user_value;
std::string user_kept;
int pic_w, pic_h, opening_scale;

} // namespace

// sdl12-compat fits the picture to the window or the screen at any scale;
// whole multiples keep every pixel the same size. It has no setting for
// that, so the renderer it made is asked through the SDL 2 library it loaded.
void vid_whole_scaling() {
  sdl2_calls sdl;
  if (!sdl.open())
    return;
  if (void *w = sdl.window())
    if (void *r = sdl.get_renderer(w))
      sdl.set_integer_scale(r, 1);
}

// sdl12-compat opens its window at SDL12COMPAT_WINDOW_SCALING times the
// video mode, fixed in size. X11 reports the screen in its own pixels, with
// no scale of the desktop's: three times, unless the usable area is smaller.
void vid_window_opening(int width, int height, int asked) {
  pic_w = width;
  pic_h = height;
  user_value = std::getenv(scaling_variable);
  if (user_value)
    user_value = (user_kept = user_value).c_str();
  user_scaling = user_value && !asked;
  if (user_scaling)
    return;
  opening_scale = asked ? asked : fit_desktop_scale(0);
  sdl2_calls sdl;
  rect2 area;
  // The window opens on the first screen; its frame is not known yet.
  if (sdl.open() && sdl.usable_bounds(0, &area) == 0)
    opening_scale =
        fit_scale(opening_scale, width, height, area.w, area.h, {0, 0, 0, 0});
  setenv(scaling_variable, std::to_string(opening_scale).c_str(), 1);
  scaling_set = true;
}

void vid_window_opened() {
  if (scaling_set && user_value)
    setenv(scaling_variable, user_value, 1);
  else if (scaling_set)
    unsetenv(scaling_variable);
  scaling_set = false;
  sdl2_calls sdl;
  void *w = nullptr;
  if (!sdl.open() || !(w = sdl.window()))
    return;
  // The window manager puts its frame around the window once it is shown;
  // without a window manager there is none, and nothing comes.
  fit_frame f{0, 0, 0, 0};
  for (Uint32 start = sdl.ticks(); sdl.ticks() - start < 200;) {
    sdl.pump();
    sdl.borders(w, &f.top, &f.left, &f.bottom, &f.right);
    if (f.top || f.left || f.bottom || f.right)
      break;
    sdl.delay(2);
  }
  int win_w = 0, win_h = 0;
  sdl.get_size(w, &win_w, &win_h);
  rect2 area{0, 0, 0, 0};
  int display = sdl.window_display(w);
  bool placed =
      !user_scaling && display >= 0 && sdl.usable_bounds(display, &area) == 0;
  if (placed) {
    int s = fit_scale(opening_scale, pic_w, pic_h, area.w, area.h, f);
    win_w = s * pic_w;
    win_h = s * pic_h;
  }
  // Window managers read what a window allows (resizing, maximising) as it
  // is shown: the window is shown again, as it may now be.
  sdl.hide(w);
  sdl.set_minimum(w, pic_w, pic_h);
  sdl.set_resizable(w, 1);
  sdl.set_size(w, win_w, win_h);
  if (placed) {
    // Centred in the usable area, frame and all, clear of the panels.
    int free_w = area.w - (win_w + f.left + f.right);
    int free_h = area.h - (win_h + f.top + f.bottom);
    sdl.set_position(w, area.x + (free_w > 0 ? free_w / 2 : 0) + f.left,
                     area.y + (free_h > 0 ? free_h / 2 : 0) + f.top);
  }
  sdl.show(w);
}
