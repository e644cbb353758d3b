// The C library's srandom, random, srand and rand, taken over for the
// browser build: emscripten's C library (musl) has a generator of its own,
// and its rand() is not even seeded by srandom(), so every page would play
// the same course. Linked ahead of the C library, these reach the game's
// calls unchanged.
#include <cstdlib>

#include "glibc_random.h"

extern "C" {
void srandom(unsigned seed) { glibc_srandom(seed); }
long random(void) { return glibc_random(); }
void srand(unsigned seed) { glibc_srandom(seed); }
int rand(void) { return glibc_random(); }
}
