// The handicap file as the game reads it at the start of a round
// (read_handicap, src/general.cpp): the input is images/Zarn.cfg. The value
// must be what fscanf's "#%2d#" takes from it: after a '#' and any blanks,
// a number of at most two characters, a sign counting as one; anything else
// leaves the handicap as it was.
// Reads: src/general.cpp read_handicap

#include <cctype>

#include "fuzz.h"
#include "zarngolf.h"

namespace {

const int before = 1234; // no number of two characters

int expected(const uint8_t *data, size_t size) {
  size_t i = 0;
  if (i == size || data[i++] != '#')
    return before;
  while (i < size && std::isspace(data[i]))
    i++;
  bool minus = false;
  size_t width = 2;
  if (i < size && (data[i] == '+' || data[i] == '-')) {
    minus = data[i++] == '-';
    width--;
  }
  int n = 0, digits = 0;
  for (; width > 0 && i < size && std::isdigit(data[i]); width--, i++, digits++)
    n = n * 10 + (data[i] - '0');
  if (digits == 0)
    return before;
  return minus ? -n : n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::write_file("images/Zarn.cfg", data, size);
  handicap = before;
  read_handicap();
  int want = expected(data, size);
  FUZZ_CHECK(handicap == want, "handicap %d, not %d", handicap, want);
  FUZZ_CHECK(handicap == before || (handicap >= -9 && handicap <= 99),
             "handicap %d", handicap);
  return 0;
}
