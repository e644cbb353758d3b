// What every fuzz target shares: the entry points libFuzzer calls (and the
// plain driver, driver/replay.cpp, which replays the corpus in the test
// suite), and a check that stops on the first wrong answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

// A wrong answer is a crash to the fuzzer: it keeps the input that gave it.
#define FUZZ_CHECK(cond, ...)                                                  \
  do {                                                                         \
    if (!(cond)) {                                                             \
      std::fprintf(stderr, "%s:%d: check failed: %s: ", __FILE__, __LINE__,    \
                   #cond);                                                     \
      std::fprintf(stderr, __VA_ARGS__);                                       \
      std::fputc('\n', stderr);                                                \
      std::abort();                                                            \
    }                                                                          \
  } while (0)

namespace fuzz {

// The input up to its first NUL byte, as a C string would hold it.
inline std::string text_of(const uint8_t *data, size_t size) {
  size_t n = 0;
  while (n < size && data[n])
    n++;
  return std::string(reinterpret_cast<const char *>(data), n);
}

// --scale's rule: a whole number from 1 to 100 in plain digits (leading
// zeros allowed), or 0 for any other text.
inline int scale_of(const std::string &t) {
  if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  size_t lead = t.find_first_not_of('0');
  if (lead == std::string::npos || t.size() - lead > 3)
    return 0;
  int n = std::stoi(t.substr(lead));
  return n <= 100 ? n : 0;
}

// A folder of the target's own for files it reads back, made once and made
// the working directory (the game opens images/Zarn.cfg relative to it).
// Under /dev/shm where there is one: the files never reach a disk.
const std::string &own_folder();

// Replaces `path` (relative to own_folder()) with the bytes given.
void write_file(const std::string &path, const uint8_t *data, size_t size);

} // namespace fuzz
