// What the desktop asks of sdl12-compat's SDL 2 underneath.
#include <SDL.h>
#include <dlfcn.h>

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
  void (*set_size)(void *, int, int);
  void (*set_position)(void *, int, int);
  void (*set_minimum)(void *, int, int);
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
        take(set_size, "SDL_SetWindowSize") &&
        take(set_position, "SDL_SetWindowPosition") &&
        take(set_minimum, "SDL_SetWindowMinimumSize") &&
        take(pump, "SDL_PumpEvents") && take(ticks, "SDL_GetTicks") &&
        take(delay, "SDL_Delay"))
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

int pic_w, pic_h, asked_scale;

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

void vid_window_opening(int width, int height, int asked) {
  pic_w = width;
  pic_h = height;
  asked_scale = asked;
}

// sdl12-compat opens a window that can be resized at the video mode's own
// size, 320x240 (SDL12COMPAT_WINDOW_SCALING is for fixed windows only, and a
// fixed window cannot be maximised: window managers read what a window
// allows as it is shown). It is made larger here at once. X11 reports the
// screen in its own pixels, with no scale of the desktop's: three times,
// unless the usable area is smaller.
void vid_window_opened() {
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
  int s = asked_scale ? asked_scale : fit_desktop_scale(0);
  rect2 area{0, 0, 0, 0};
  int display = sdl.window_display(w);
  bool placed = display >= 0 && sdl.usable_bounds(display, &area) == 0;
  if (placed)
    s = fit_scale(s, pic_w, pic_h, area.w, area.h, f);
  int win_w = s * pic_w, win_h = s * pic_h;
  sdl.set_minimum(w, pic_w, pic_h);
  sdl.set_size(w, win_w, win_h);
  if (placed) {
    // Centred in the usable area, frame and all, clear of the panels.
    fit_point at = fit_place(area.x, area.y, area.w, area.h, win_w, win_h, f);
    sdl.set_position(w, at.x, at.y);
  }
}
