// A course code as a player types it (course_parse, course_name in
// src/platform/sys_course.cpp): the input is the code, then after a NUL
// byte, if eight more bytes follow, the clock (seconds since 1970, little
// endian) that "today" is read at. A code that is taken names a second that
// prints back to the code (leading zeros aside) and reads again as itself.
// Reads: src/platform/sys_course.cpp course_parse course_name days_from_civil
// civil_from_days days_in_month digits number day_code

#include <cstring>

#include "fuzz.h"
#include "sys_course.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text = fuzz::text_of(data, size);
  // 2026-12-15 12:00 UTC unless the input gives a clock.
  long long now = 1797336000;
  if (size >= text.size() + 1 + 8) {
    uint64_t v = 0;
    std::memcpy(&v, data + text.size() + 1, 8);
    now = static_cast<long long>(v);
  }
  course_code code{7, true};
  std::string why;
  bool ok = course_parse(text.c_str(), now, &code, &why);
  if (!ok) {
    FUZZ_CHECK(!why.empty(), "'%s' refused without a reason", text.c_str());
    return 0;
  }
  FUZZ_CHECK(why.empty(), "'%s' taken, and why: %s", text.c_str(), why.c_str());
  std::string name = course_name(code);
  course_code again{};
  std::string why_again;
  FUZZ_CHECK(course_parse(name.c_str(), now, &again, &why_again),
             "'%s' gives '%s', refused: %s", text.c_str(), name.c_str(),
             why_again.c_str());
  FUZZ_CHECK(again.first == code.first && again.day == code.day,
             "'%s' gives '%s', which names %u%s, not %u%s", text.c_str(),
             name.c_str(), again.first, again.day ? " (a day)" : "", code.first,
             code.day ? " (a day)" : "");
  if (text == "today") {
    FUZZ_CHECK(code.day && code.first % 86400 == 0 && code.first <= now &&
                   now - code.first < 86400,
               "today at %lld is %u", now, code.first);
    return 0;
  }
  // A day prints as typed; a number without its leading zeros.
  size_t lead = 0;
  if (!code.day)
    while (lead + 1 < text.size() && text[lead] == '0')
      lead++;
  FUZZ_CHECK(name == text.substr(lead), "'%s' gives back '%s'", text.c_str(),
             name.c_str());
  return 0;
}
