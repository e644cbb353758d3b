// The browser's half of the SDL 1.2 subset (the surfaces are shared, in
// src/platform/sdl12/surfaces.cpp): the page has nothing to start, no cursor
// of its own and no joystick through SDL; the display is a surface the
// browser platform copies to the canvas at each presentation.
#include <SDL.h>

#include "surfaces.h"

extern "C" {

int SDL_Init(Uint32) { return 0; }

void SDL_Quit(void) {}

int SDL_ShowCursor(int) { return 0; }

SDL_Joystick *SDL_JoystickOpen(int) { return nullptr; }

SDL_Surface *SDL_SetVideoMode(int width, int height, int, Uint32) {
  static SDL_Surface *display;
  if (display)
    SDL_FreeSurface(display);
  // Always RGB565, the console's own depth.
  display = sdl12_new_surface(width, height, 16, 0xF800, 0x07E0, 0x001F);
  return display;
}

} // extern "C"
