// glibc's default generator: an additive feedback generator over 31 words
// (its TYPE_3), r[i] = r[i-3] + r[i-31], seeded by a linear congruential
// sequence, with the first 310 outputs thrown away and each output shifted
// right by one.
#include "glibc_random.h"

namespace {

constexpr int degree = 31;    // words of state
constexpr int separation = 3; // distance of the front pointer ahead

int32_t state[degree];
int front, rear; // indices of glibc's fptr and rptr

int32_t next() {
  // The words wrap as unsigned 32-bit numbers, as glibc's int32_t sum does.
  uint32_t sum =
      static_cast<uint32_t>(state[front]) + static_cast<uint32_t>(state[rear]);
  state[front] = static_cast<int32_t>(sum);
  int32_t result = static_cast<int32_t>(sum >> 1);
  if (++front >= degree) {
    front = 0;
    ++rear;
  } else if (++rear >= degree) {
    rear = 0;
  }
  return result;
}

} // namespace

void glibc_srandom(unsigned seed) {
  // Zero would give a state of zeros; glibc takes 1 instead.
  if (seed == 0)
    seed = 1;
  state[0] = static_cast<int32_t>(seed);
  // 16807 * word mod (2^31 - 1) by Schrage's method, as glibc computes it.
  long long word = state[0];
  for (int i = 1; i < degree; i++) {
    long long hi = word / 127773;
    long long lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0)
      word += 2147483647;
    state[i] = static_cast<int32_t>(word);
  }
  front = separation;
  rear = 0;
  for (int i = 0; i < 10 * degree; i++)
    next();
}

int32_t glibc_random() { return next(); }
