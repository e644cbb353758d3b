// Course codes: two players on the same nine holes. Every hole is generated
// from the clock second at which it is reached; a code fixes those seconds,
// so that hole k of the first round is generated as if the clock read
// C + k - 1, and every later round goes on with the seconds after it. The
// game never knows: the platform hands the generator the course's second in
// place of the clock's when the random source is seeded (see sys_seed.cpp
// and docs/porting.md). Shared by every home.
#pragma once

#include <cstdint>
#include <string>

struct course_code {
  uint32_t first = 0; // the clock second of the first hole
  bool day = false;   // named as a day (YYYY-MM-DD): its midnight UTC
};

// The seconds a code can name: every seed the generator can be given (the
// clock's seconds are taken as an unsigned 32-bit number), so every day from
// 1970-01-01 to 2106-02-07.
constexpr uint32_t course_last = 4294967295u;

// Reads a code: a number of seconds since 1970 (0 ... 4294967295), a day
// YYYY-MM-DD (its midnight UTC), or "today" (the day in UTC at `now`,
// seconds since 1970). False, and why in `why`, for anything else.
bool course_parse(const char *text, long long now, course_code *code,
                  std::string *why);

// The code as a player gives it back: the day for a day, else the number.
std::string course_name(const course_code &code);

// From now on the holes are generated from the code's seconds, the first
// hole generated next from its first second.
void course_play(const course_code &code);
// Back to the real clock (tests).
void course_stop();
// The code being played, or null.
const course_code *course_playing();
// Holes generated on the code so far.
long long course_holes();
// The code of the round being played (its first hole generated last of the
// rounds' first holes, nine holes a round): a later round's is the number
// C + 9, C + 18, ... Only while a code is played.
course_code course_round();

// The seed of one generation: with a code, the course's next second
// (C + k - 1 for the k-th hole, counted modulo 2^32 as the seed is); without,
// `clock_seed` as the game took it from the clock. Called once for each
// seeding of the random source the game makes, and for nothing else.
unsigned course_seed(unsigned clock_seed);

// The help's lines on --course, for every desktop's --help.
extern const char course_help[];
