// Kept rounds, read: the table `zarngolf --rounds` prints, made from the
// names and bytes of the files in the rounds folder. Plain C++ over bytes:
// no SDL, no files, no clock of its own; every home (and the fuzzers) calls
// it as it is. The columns and the streak are described in docs/history.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A kept run's file ends in this; the store's own files beside it (a name
// with more after it) are not kept runs.
extern const char rounds_extension[]; // ".zarnreplay"
// The end of a watched replay's name (the page keeps those it was given).
extern const char rounds_watched[]; // "-watched"

// A kept run's name: the UTC time it began, to the second, and what makes it
// unique among runs begun in the same second (the nanoseconds and the
// process), e.g. 20261217T213344Z-048213077-4312.
std::string rounds_name(int64_t utc_seconds, long nanoseconds,
                        unsigned long process);
// The time a name carries; false for a name that is not a kept run's.
bool rounds_name_time(const std::string &name, int64_t *utc_seconds);
// A time as ISO 8601 in UTC: 2026-12-17T21:33:44Z.
std::string rounds_iso8601(int64_t utc_seconds);

// One file of the rounds folder: its name there and its bytes.
struct rounds_file {
  std::string name;
  std::string bytes;
};

// One round of a kept run that ended at least one hole.
struct round_row {
  int64_t played = 0; // when its run began, UTC seconds
  std::string course; // the code as a player gives it, or the seconds
  bool coded = false; // played on a course code
  uint32_t first_second = 0, last_second = 0;
  int holes = 0; // holes ended, 9 for a finished round
  // Wide: an edited file's numbers may be any 32-bit ones.
  int64_t strokes = 0, par = 0;
  int64_t handicap = 0; // the one its end judged with (finished rounds)
  bool finished = false;
  int64_t net() const { return strokes - handicap; }
  std::string verdict; // the round end's words, or UNFINISHED
  std::string name;    // the run's name: --replay NAME watches it
  int round = 0;       // its place in the run, from 1
  // A replay watched on the page (its name ends in rounds_watched): listed,
  // but no round of the player's, so the summary leaves it out.
  bool watched = false;
};

struct rounds_table {
  std::vector<round_row> rows;     // newest first
  std::vector<std::string> errors; // "NAME: why", one per file skipped
  int played = 0;                  // finished rounds, not watched ones
  bool has_best = false;
  int64_t best = 0; // the lowest net less par of a finished round
  int streak = 0;   // days in a row on the day's course, see rounds_streak
};

// The table of the folder's files. `now` (UTC seconds) is today for the
// streak. A file whose name is not a kept run's and ends otherwise than in
// rounds_extension is passed over without a word (the store's files in
// the making); any other that cannot be read is named in `errors`.
rounds_table rounds_read(const std::vector<rounds_file> &files, int64_t now);

// The days in a row, ending today or yesterday (UTC, from `now`), each with
// a finished round on that day's course: a round played (by the time its
// run began) on a day D on the course code whose first second is D's
// midnight UTC. 0 when neither today nor yesterday has one. Watched
// replays do not count.
int rounds_streak(const std::vector<round_row> &rows, int64_t now);

// The table as --rounds prints it: one tab-separated line a round, then the
// summary line starting with '#'.
std::string rounds_text(const rounds_table &t);
// The same as one JSON object.
std::string rounds_json(const rounds_table &t);
