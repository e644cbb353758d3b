// Inside the shared SDL 1.2 subset: what its homes' own halves (the
// browser's sdl_web.cpp, the desktop's window.cpp) take from surfaces.cpp.
#pragma once

#include <SDL.h>

// A zeroed surface of the given depth and colour masks, freed by
// SDL_FreeSurface; null with SDL_GetError's words if memory ran out.
SDL_Surface *sdl12_new_surface(int w, int h, int bpp, Uint32 rmask,
                               Uint32 gmask, Uint32 bmask);
