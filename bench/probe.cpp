#include "probe.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

void probe_presented() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  long long ns = ts.tv_sec * 1000000000LL + ts.tv_nsec;
  int fd = 2;
  if (const char *s = std::getenv("ZARN_PROBE_FD"))
    fd = std::atoi(s);
  char line[64];
  int n = std::snprintf(line, sizeof line, "presented %lld\n", ns);
  if (write(fd, line, static_cast<size_t>(n)) != n) {
    // Nobody is listening; the exit that follows is all that matters.
  }
}
