// The least an SDL 1.2 program does to show the game's window: start the
// video, set the 320x240x16 mode, present once; then report the moment and
// end. The baseline for the game's start-up time and memory.
#include <cstdlib>

#include "bare_window.h"
#include "probe.h"

int main(int, char *[]) {
  SDL_Flip(bare_window("bare_first_frame"));
  probe_presented();
  SDL_Quit();
  std::exit(0);
}
