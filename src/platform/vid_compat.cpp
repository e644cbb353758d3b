// What the desktop asks of sdl12-compat's SDL 2 underneath.
#include <SDL.h>
#include <dlfcn.h>

#include "desktop.h"

// sdl12-compat fits the picture to the window or the screen at any scale;
// whole multiples keep every pixel the same size. It has no setting for
// that, so the renderer it made is asked through the SDL 2 library it loaded.
void vid_whole_scaling() {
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
