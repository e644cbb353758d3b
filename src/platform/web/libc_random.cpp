// The C library's srandom, random, srand and rand, taken over for the
// browser build: emscripten's C library (musl) has a generator of its own,
// and its rand() is not even seeded by srandom(), so every page would play
// the same course. Linked ahead of the C library, these reach the game's
// calls unchanged. The game's seeding (srandom) takes a course code's second
// in place of the clock's when one is played (sys_course.h).
#include <cstdlib>

#include "glibc_random.h"
#include "sys_course.h"

extern "C" {
void srandom(unsigned seed) { glibc_srandom(course_seed(seed)); }
long random(void) { return glibc_random(); }
void srand(unsigned seed) { glibc_srandom(seed); }
int rand(void) { return glibc_random(); }
}
