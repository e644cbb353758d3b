// The course code in the page's address (course_web_start,
// src/platform/web/course_web.cpp): the input is the value of ?course= as
// the page's script hands it over (zarn_web_course in library_zarn.js: the
// value's UTF-8 bytes, cut to fit with its end, and its whole length). A
// value of at most 63 bytes that is a code is played, and the page is told
// its name; anything else stops the game (status 1) and nothing is played.
// Reads: src/platform/web/course_web.cpp course_web_start

#include <cstring>
#include <optional>

#include "course_web.h"
#include "fuzz.h"
#include "platform.h"
#include "sys_course.h"

namespace {

const uint8_t *value;
size_t value_size;
std::optional<std::string> page_told;

struct ended {
  int status;
};

[[noreturn]] void on_exit(int status) { throw ended{status}; }

} // namespace

// What library_zarn.js gives, stood in for.
extern "C" int zarn_web_course(char *text, int size) {
  size_t n = std::min(value_size, static_cast<size_t>(size) - 1);
  std::memcpy(text, value, n);
  text[n] = '\0';
  return static_cast<int>(value_size);
}
extern "C" void zarn_web_playing(const char *course) { page_told = course; }
extern "C" void zarn_web_round(const char *, int, int, int) {}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  sys_test.exit = on_exit;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16)
    return 0; // an address is short
  value = data;
  value_size = size;
  page_told.reset();
  course_stop();
  std::optional<int> status;
  try {
    course_web_start();
  } catch (const ended &e) {
    status = e.status;
  }
  // The whole value must be a code, the same bytes typed after --course,
  // in the 63 bytes the page hands over.
  std::string whole(reinterpret_cast<const char *>(data), size);
  course_code want;
  std::string why;
  bool good = size < 64 && whole.find('\0') == std::string::npos &&
              course_parse(whole.c_str(), 0, &want, &why);
  const course_code *c = course_playing();
  if (!good) {
    FUZZ_CHECK(status == 1, "'%s' played (status %d)", whole.c_str(),
               status ? *status : -1);
    FUZZ_CHECK(!c && !page_told, "'%s' played", whole.c_str());
    return 0;
  }
  FUZZ_CHECK(!status, "'%s' stopped the game: %d", whole.c_str(), *status);
  FUZZ_CHECK(c && page_told && *page_told == course_name(*c),
             "'%s' played without telling the page", whole.c_str());
  if (whole != "today")
    FUZZ_CHECK(c->first == want.first && c->day == want.day, "'%s' plays %u",
               whole.c_str(), c->first);
  course_stop();
  return 0;
}
