// The page's side of course codes: the code from the page's address
// (?course=2026-12-15, ?course=today), and at the end of a round played on
// one, the course and the result for the page to show and share. The result
// is read from the game's own totals once the ninth hole's leaderboard is
// up (its score entered, the totals the round's, the handicap still the one
// the round was played with); nothing of the game is changed.
#include "course_web.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "sys_course.h"
#include "zarngolf.h"

extern "C" {
// library_zarn.js
int zarn_web_course(char *text, int size);
void zarn_web_playing(const char *course);
void zarn_web_round(const char *course, int shots, int par, int handicap);
}

namespace {
bool told; // the round's result has gone to the page
} // namespace

void course_web_start() {
  // A replay given to the page plays the course it was recorded on.
  if (const course_code *c = course_playing()) {
    told = false;
    zarn_web_playing(course_name(*c).c_str());
    return;
  }
  char text[64];
  int n = zarn_web_course(text, sizeof text);
  if (n < 0)
    return; // no code: the clock's course
  course_code code;
  std::string why;
  if (n >= static_cast<int>(sizeof text)) {
    why = "the largest code is 4294967295";
  } else if (std::strlen(text) != static_cast<size_t>(n)) {
    // %00 in the address: the code would end there, and what follows would
    // be dropped unseen.
    why = "a code holds no NUL character";
  } else if (course_parse(text, static_cast<long long>(std::time(nullptr)),
                          &code, &why)) {
    course_play(code);
    told = false;
    zarn_web_playing(course_name(code).c_str());
    return;
  }
  sys_fatal("zarngolf: bad course code '%.63s' in the page's address: %s\n",
            text, why.c_str());
}

bool course_web_round_over() {
  // The holing box already counts hole 10 while the totals are still the
  // eighth hole's; the leaderboard enters the ninth's score, then adds up.
  return holeno == 10 && course[8].shots != 0;
}

void course_web_watch() {
  if (!course_playing() || !course_web_round_over()) {
    told = false;
    return;
  }
  if (told)
    return;
  told = true;
  zarn_web_round(course_name(course_round()).c_str(), totalshots, totalpar,
                 handicap);
}
