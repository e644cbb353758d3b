// Course codes (see sys_course.h): reading a code, and the seconds of the
// course handed out hole by hole.
#include "sys_course.h"

#include "sys_replay.h"

#include <cstdio>
#include <cstring>

namespace {

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar
// (H. Hinnant's days_from_civil).
long long days_from_civil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day comes last and needs no case of its own.
  // 1970-01-01 becomes year 1969, day 306; that makes era 4 and doe 135080, and 4 * 146097 +
  // 135080 - 719468 = 0.
  y -= m <= 2;
  // Division truncates towards zero, so a negative year is moved down first: January of year 0 is
  // year -1 here and must land in era -1, with yoe 399.
  long long era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

struct civil {
  long long y;
  unsigned m, d;
};

// The day `z` days after 1970-01-01 (its inverse, civil_from_days).
civil civil_from_days(long long z) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Taking the leap days out first keeps the last day of a cycle in its own year: doe 1460 gives
  // 1459 / 365 = 3, not 4.
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  unsigned d = doy - (153 * mp + 2) / 5 + 1;
  unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<long long>(yoe) + era * 400 + (m <= 2), m, d};
}

// The month must be 1 to 12, since it indexes the table; course_parse tests it before calling.
unsigned days_in_month(long long y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

bool digits(const char *s, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (s[i] < '0' || s[i] > '9')
      return false;
  return true;
}

// Expects digits only and has no overflow check: callers pass at most ten digits, which a long
// long holds.
long long number(const char *s, size_t n) {
  long long v = 0;
  for (size_t i = 0; i < n; i++)
    v = v * 10 + (s[i] - '0');
  return v;
}

constexpr long long seconds_a_day = 86400;

// A day's midnight as a code, or false with why.
bool day_code(long long seconds, course_code *code, std::string *why) {
  if (seconds < 0) {
    *why = "the courses begin on 1970-01-01";
    return false;
  }
  // Checked before the cast to 32 bits, which would wrap. Day 49710 starts at 4294944000 and
  // passes; the next midnight, 4295030400, is refused.
  if (seconds > course_last) {
    *why = "the last course of a day is 2106-02-07's";
    return false;
  }
  *code = {static_cast<uint32_t>(seconds), true};
  return true;
}

// `playing` counts only while `on` is set. `holes` is the number of seeds handed out, so it is
// also the next hole's offset from the first second.
course_code playing;
bool on;
long long holes;

} // namespace

const char course_help[] =
    "--course CODE plays a course that players can share: hole k of the "
    "first\nround is the hole the clock's second CODE + k - 1 gives, and a "
    "round played\nagain goes on with the seconds after. CODE is a number "
    "of seconds since 1970\n(0 to 4294967295), a day YYYY-MM-DD (the course "
    "of that day, the same for\neveryone: its midnight UTC), or today (UTC).\n";

bool course_parse(const char *text, long long now, course_code *code,
                  std::string *why) {
  size_t n = std::strlen(text);
  if (n == 0) {
    *why = "it is empty";
    return false;
  }
  if (std::strcmp(text, "today") == 0) {
    // Rounds down before 1970 too: a `now` of -1 gives day -1, which day_code then refuses, where
    // plain division would give day 0.
    long long day = now >= 0 ? now / seconds_a_day
                             : -((-now + seconds_a_day - 1) / seconds_a_day);
    return day_code(day * seconds_a_day, code, why);
  }
  if (n == 10 && digits(text, 4) && text[4] == '-' && digits(text + 5, 2) &&
      text[7] == '-' && digits(text + 8, 2)) {
    long long y = number(text, 4);
    unsigned m = static_cast<unsigned>(number(text + 5, 2));
    unsigned d = static_cast<unsigned>(number(text + 8, 2));
    if (m < 1 || m > 12 || d < 1 || d > days_in_month(y, m)) {
      *why = "there is no such day";
      return false;
    }
    return day_code(days_from_civil(y, m, d) * seconds_a_day, code, why);
  }
  if (digits(text, n)) {
    // Leading zeros aside, more than ten digits is out of range at once.
    size_t lead = 0;
    // Stops before the last digit, so "000" still reads as 0.
    while (lead + 1 < n && text[lead] == '0')
      lead++;
    if (n - lead > 10 || number(text + lead, n - lead) > course_last) {
      *why = "the largest code is 4294967295";
      return false;
    }
    *code = {static_cast<uint32_t>(number(text + lead, n - lead)), false};
    return true;
  }
  *why = "a code is a number of seconds since 1970, a day YYYY-MM-DD or today";
  return false;
}

std::string course_name(const course_code &code) {
  char text[32];
  if (code.day && code.first % seconds_a_day == 0) {
    civil c = civil_from_days(code.first / seconds_a_day);
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", c.y, c.m, c.d);
  } else {
    std::snprintf(text, sizeof text, "%lu",
                  static_cast<unsigned long>(code.first));
  }
  return text;
}

void course_play(const course_code &code) {
  playing = code;
  on = true;
  holes = 0;
}

void course_stop() {
  on = false;
  holes = 0;
}

// The pointer is to the shared state, so a later course_play changes what it shows.
const course_code *course_playing() { return on ? &playing : nullptr; }

long long course_holes() { return holes; }

// `holes` already includes the current hole, hence the - 1: after 9 holes the round is still 0,
// after 10 it is 1 and the code is first + 9. Round 0 returns the code itself and so keeps its day
// flag.
course_code course_round() {
  long long round = holes > 0 ? (holes - 1) / 9 : 0;
  if (round == 0)
    return playing;
  return {
      static_cast<uint32_t>(playing.first + 9 * static_cast<uint64_t>(round)),
      false};
}

// The sum is made in 64 bits and cut to 32, so after 4294967295 comes 0. The count moves on before
// replay_seed is asked, whatever that returns.
unsigned course_seed(unsigned clock_seed) {
  // The clock's second as the game takes it: an unsigned 32-bit number.
  unsigned seed =
      on ? static_cast<uint32_t>(playing.first + static_cast<uint64_t>(holes++))
         : clock_seed;
  // A replay keeps it, or hands back the one it kept.
  return replay_seed(seed);
}
