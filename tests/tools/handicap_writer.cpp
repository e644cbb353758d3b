// Stores one handicap with the game's own write_handicap and is killed, by
// its own hand, right after a chosen step of the store. The kill test runs
// it once for every step.
//
//   zarn_handicap_writer DIR VALUE STOP
//
// DIR holds images/. Each step's name goes to standard output as it is done,
// one a line; the writer is SIGKILLed after step STOP (0 is "start", before
// anything is touched). If the store ends first, "done" is the last line and
// the writer exits with status 0. On Windows it ends itself with
// TerminateProcess and status 137, as abruptly.
#include <cstdio>
#include <cstdlib>
#include <string>
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <windows.h>
#define chdir _chdir
#else
#include <csignal>
#include <unistd.h>
#endif

#include "zarngolf.h"

namespace {

long stop_after;
long steps;

void say(const char *line) {
  std::string s = std::string(line) + "\n";
  if (write(1, s.data(), s.size()) < 0) {
    // The test has gone; the kill below ends this all the same.
  }
}

void at_step(const char *name) {
  say(name);
  if (steps++ == stop_after) {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 137);
#else
    kill(getpid(), SIGKILL);
#endif
  }
}

} // namespace

int main(int argc, char *argv[]) {
  if (argc != 4 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: zarn_handicap_writer DIR VALUE STOP\n");
    return 2;
  }
#ifdef _WIN32
  _setmode(1, 0x8000); // _O_BINARY: lines end in \n, as the test reads them
#endif
  handicap = std::atoi(argv[2]);
  stop_after = std::atol(argv[3]);
  sys_test.store_step = at_step;
  write_handicap();
  std::fflush(stdout);
  say("done");
  return 0;
}
