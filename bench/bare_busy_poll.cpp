// A bare SDL 1.2 program that opens the game's window, presents once and
// then polls its event queue without ever pausing: what a waiting screen
// costs when nothing idles. Ends on a window close (or SIGTERM).
#include "bare_window.h"

int main(int, char *[]) {
  SDL_Flip(bare_window("bare_busy_poll"));
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) {
        SDL_Quit();
        return 0;
      }
  }
}
