// The desktop C library's random generator (glibc's srandom/random), draw for
// draw. The browser's C library has a generator of its own, which srandom
// does not even seed; the browser build routes the game's srandom and rand
// here, so that the same second gives the same hole in both homes.
#pragma once

#include <cstdint>

// Seeds the generator as glibc's srandom does.
void glibc_srandom(unsigned seed);

// The next draw, 0 ... 2^31 - 1, as glibc's random and rand give it.
int32_t glibc_random();
