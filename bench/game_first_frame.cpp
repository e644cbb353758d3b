// The real game, start-up included, up to its first presentation (the
// splash screen); then it reports the moment and ends as the game ends.
// Run it from a directory holding images/.
#include "platform.h"
#include "probe.h"

int game_main(int argc, char *argv[]);

namespace {
void on_flip(SDL_Surface *) {
  probe_presented();
  sys_test.flip = nullptr;
  sys_exit(0);
}
} // namespace

int main(int argc, char *argv[]) {
  sys_test.flip = on_flip;
  return game_main(argc, argv);
}
