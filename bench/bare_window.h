// What a bare SDL 1.2 program does to show the game's window: start the video
// and set the 320x240x16 mode. Says why and exits with status 1 if it cannot.
#pragma once

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

inline SDL_Surface *bare_window(const char *program) {
  SDL_Surface *screen = nullptr;
  if (SDL_Init(SDL_INIT_VIDEO) == 0)
    screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
  if (!screen) {
    std::fprintf(stderr, "%s: %s\n", program, SDL_GetError());
    SDL_Quit();
    std::exit(1);
  }
  return screen;
}
