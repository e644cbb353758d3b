// The browser build carries its own copy of the desktop C library's
// generator (src/platform/web/glibc_random.cpp), so that one second gives one
// hole in both homes. Here it is run beside glibc's own srandom/rand.
#include <gtest/gtest.h>

#include <cstdlib>

#include "portable.h"
#include "web/glibc_random.h"

namespace {

// Seeds from the edges of the seeding arithmetic (0 is taken as 1; words
// above 2^31 are negative in the state) and clock seconds like the game's.
const unsigned seeds[] = {0u,          1u,          2u,
                          42u,         1700000000u, 1765800000u,
                          0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};

// On Windows the copy is the C library's generator itself (the platform
// layer supplies it), so there is nothing beside it to compare with.
#ifdef _WIN32
#define SKIP_WITHOUT_GLIBC()                                                   \
  GTEST_SKIP() << "no glibc here: the game's srandom/rand are this copy"
#else
#define SKIP_WITHOUT_GLIBC()
#endif

TEST(WebRandom, DrawForDrawAsGlibc) {
  SKIP_WITHOUT_GLIBC();
  for (unsigned seed : seeds) {
    srandom(seed);
    glibc_srandom(seed);
    // Well past one hole's generation and rendering (over 704 draws) and
    // many times round the 31-word state.
    for (int i = 0; i < 20000; i++) {
      int want = rand();
      ASSERT_EQ(glibc_random(), want) << "seed " << seed << ", draw " << i;
    }
  }
}

TEST(WebRandom, ReseedingStartsAfresh) {
  SKIP_WITHOUT_GLIBC();
  // The game seeds at every hole, part-way through the previous sequence.
  srandom(1700000000u);
  glibc_srandom(1700000000u);
  for (int i = 0; i < 1234; i++) {
    rand();
    glibc_random();
  }
  srandom(1700000060u);
  glibc_srandom(1700000060u);
  for (int i = 0; i < 1000; i++)
    ASSERT_EQ(glibc_random(), rand()) << "draw " << i;
}

} // namespace
