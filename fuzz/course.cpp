// A course code as a player types it (course_parse, course_name in
// src/platform/sys_course.cpp): the input is the code, then after a NUL
// byte, if eight more bytes follow, the clock (seconds since 1970, little
// endian) that "today" is read at. A code is taken when the rules say so
// and names the second they name; it prints back to the code (leading zeros
// aside) and reads again as itself.
// Reads: src/platform/sys_course.cpp course_parse course_name days_from_civil
// Reads: src/platform/sys_course.cpp civil_from_days days_in_month digits
// Reads: src/platform/sys_course.cpp number day_code

#include <cstring>
#include <ctime>
#include <optional>

#include "fuzz.h"
#include "sys_course.h"

namespace {

// What the text names by the rules, the calendar taken from the C library
// (timegm): the second, whether it is a day, or nothing.
std::optional<course_code> expected(const std::string &t, long long now) {
  const long long last_day = 4294944000; // 2106-02-07
  auto all_digits = [](const std::string &s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (t == "today") {
    if (now < 0 || now - now % 86400 > last_day)
      return std::nullopt;
    long long midnight = now - now % 86400;
    return course_code{static_cast<uint32_t>(midnight), true};
  }
  if (t.size() == 10 && t[4] == '-' && t[7] == '-' &&
      all_digits(t.substr(0, 4)) && all_digits(t.substr(5, 2)) &&
      all_digits(t.substr(8, 2))) {
    std::tm day{};
    day.tm_year = std::stoi(t.substr(0, 4)) - 1900;
    day.tm_mon = std::stoi(t.substr(5, 2)) - 1;
    day.tm_mday = std::stoi(t.substr(8, 2));
    std::tm asked = day;
    long long at = timegm(&day);
    // A day that does not exist comes back as another.
    if (day.tm_year != asked.tm_year || day.tm_mon != asked.tm_mon ||
        day.tm_mday != asked.tm_mday || at < 0 || at > last_day)
      return std::nullopt;
    return course_code{static_cast<uint32_t>(at), true};
  }
  if (!all_digits(t))
    return std::nullopt;
  size_t lead = t.find_first_not_of('0');
  std::string digits = lead == std::string::npos ? "0" : t.substr(lead);
  if (digits.size() > 10 || std::stoull(digits) > 4294967295u)
    return std::nullopt;
  return course_code{static_cast<uint32_t>(std::stoull(digits)), false};
}

} // namespace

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
  std::optional<course_code> want = expected(text, now);
  FUZZ_CHECK(ok == want.has_value(), "'%s' at %lld %s", text.c_str(), now,
             ok ? "taken" : ("refused: " + why).c_str());
  if (ok)
    FUZZ_CHECK(code.first == want->first && code.day == want->day,
               "'%s' at %lld names %u%s, not %u%s", text.c_str(), now,
               code.first, code.day ? " (a day)" : "", want->first,
               want->day ? " (a day)" : "");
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
  if (text == "today")
    return 0;
  // A day prints as typed; a number without its leading zeros.
  size_t lead = 0;
  if (!code.day)
    while (lead + 1 < text.size() && text[lead] == '0')
      lead++;
  FUZZ_CHECK(name == text.substr(lead), "'%s' gives back '%s'", text.c_str(),
             name.c_str());
  return 0;
}
