// Stores the handicap over and over with the game's own write_handicap,
// alternating two values, until it is killed. The kill test runs it.
//
//   zarn_handicap_writer DIR A B
//
// DIR holds images/. "ready" goes to standard output as the loop starts, and
// a dot after each store.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "zarngolf.h"

int main(int argc, char *argv[]) {
  if (argc != 4 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: zarn_handicap_writer DIR A B\n");
    return 2;
  }
  const int values[2] = {std::atoi(argv[3]), std::atoi(argv[2])};
  std::printf("ready\n");
  std::fflush(stdout);
  for (unsigned long n = 0;; n++) {
    handicap = values[n % 2];
    write_handicap();
    if (write(1, ".", 1) != 1)
      return 1;
  }
}
