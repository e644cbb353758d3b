// Kept rounds, read (see rounds_list.h and docs/history.md).
#include "rounds_list.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include "replay_format.h"
#include "sys_course.h"

// Reads kept replay files into a table of rounds, newest first, with a count, a best result and a
// streak, and writes that table as tab-separated text or JSON. A file's name carries its time:
// rounds_name builds it and rounds_name_time checks it and reads it back. rounds_read hands each
// file with the right extension to rows_of, which makes a row for each round in the replay; a file
// that fails adds an error line and the others still count. The totals come from the sorted rows.
const char rounds_extension[] = ".zarnreplay";
const char rounds_watched[] = "-watched";

namespace {

constexpr int64_t seconds_a_day = 86400;
// "YYYYMMDDTHHMMSSZ", then '-' and what makes it unique.
constexpr size_t time_part = 16;
// Counts the characters after the '-' at index 16, so a whole name is 18 to 57 characters long.
constexpr size_t longest_unique = 40;

// Does not check the length itself: rounds_name_time refuses names under 18 characters before it
// calls this.
bool digits(const std::string &s, size_t at, size_t n) {
  for (size_t i = at; i < at + n; i++)
    if (s[i] < '0' || s[i] > '9')
      return false;
  return true;
}

int number(const std::string &s, size_t at, size_t n) {
  int v = 0;
  for (size_t i = at; i < at + n; i++)
    v = v * 10 + (s[i] - '0');
  return v;
}

// Floor division: days before 1970 count down.
int64_t day_of(int64_t seconds) {
  // Plain division would round towards zero and put second -1 on day 0. Here -1 and -86400 both
  // give day -1, and -86401 gives day -2.
  return seconds >= 0 ? seconds / seconds_a_day
                      : -((-seconds + seconds_a_day - 1) / seconds_a_day);
}

bool ends_with(const std::string &s, const char *tail) {
  std::string t = tail;
  return s.size() >= t.size() &&
         s.compare(s.size() - t.size(), t.size(), t) == 0;
}

} // namespace

std::string rounds_name(int64_t utc_seconds, long nanoseconds,
                        unsigned long process) {
  using namespace std::chrono;
  sys_days day{days{day_of(utc_seconds)}};
  year_month_day ymd{day};
  // Because day_of rounds down, this stays within 0 to 86399 even before 1970: second -1 gives
  // 86399, written as 235959.
  int64_t in_day = utc_seconds - day_of(utc_seconds) * seconds_a_day;
  char text[80];
  // Fixed widths with leading zeros keep the fields where rounds_name_time and rounds_iso8601 look
  // for them, and let names of the same second sort by their nanoseconds.
  std::snprintf(
      text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ-%09ld-%lu",
      static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
      static_cast<unsigned>(ymd.day()), static_cast<int>(in_day / 3600),
      static_cast<int>(in_day / 60 % 60), static_cast<int>(in_day % 60),
      nanoseconds, process);
  return text;
}

// Sets *utc_seconds only when the whole name is well formed; on false it is left as it was.
bool rounds_name_time(const std::string &name, int64_t *utc_seconds) {
  if (name.size() < time_part + 2 ||
      name.size() > time_part + 1 + longest_unique)
    return false;
  if (!digits(name, 0, 8) || name[8] != 'T' || !digits(name, 9, 6) ||
      name[15] != 'Z' || name[16] != '-')
    return false;
  // Lower-case letters are accepted beside digits so that a "-watched" ending passes; a '.', a '/'
  // or a capital does not.
  for (size_t i = time_part + 1; i < name.size(); i++) {
    char c = name[i];
    bool fits = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-';
    if (!fits)
      return false;
  }
  using namespace std::chrono;
  year_month_day ymd{year{number(name, 0, 4)},
                     month{static_cast<unsigned>(number(name, 4, 2))},
                     day{static_cast<unsigned>(number(name, 6, 2))}};
  int h = number(name, 9, 2), m = number(name, 11, 2), s = number(name, 13, 2);
  // ok() refuses dates the calendar lacks, such as 20230230, which have passed the digit check.
  if (!ymd.ok() || h > 23 || m > 59 || s > 59)
    return false;
  *utc_seconds = sys_days{ymd}.time_since_epoch().count() * seconds_a_day +
                 h * 3600 + m * 60 + s;
  return true;
}

// Cuts the fields out of a name by position, so it depends on the layout rounds_name writes:
// 20240305T070809Z becomes 2024-03-05T07:08:09Z.
std::string rounds_iso8601(int64_t utc_seconds) {
  std::string n = rounds_name(utc_seconds, 0, 0);
  return n.substr(0, 4) + "-" + n.substr(4, 2) + "-" + n.substr(6, 2) + "T" +
         n.substr(9, 2) + ":" + n.substr(11, 2) + ":" + n.substr(13, 2) + "Z";
}

namespace {

// The rows of one kept run's replay; false, and why, if it cannot be read.
bool rows_of(const rounds_file &f, std::vector<round_row> *rows,
             std::string *why) {
  // rounds_read has already checked the ending, so the subtraction cannot wrap. sizeof counts the
  // closing NUL, hence the 1 taken off.
  std::string name =
      f.name.substr(0, f.name.size() - (sizeof rounds_extension - 1));
  int64_t played = 0;
  if (!rounds_name_time(name, &played)) {
    *why = "its name is not a kept round's (YYYYMMDDTHHMMSSZ-...)";
    return false;
  }
  if (f.bytes.size() > replay_max_bytes + replay_magic_len) {
    *why = "larger than a replay can be";
    return false;
  }
  replay r;
  if (!replay_parse_file(f.bytes, &r, why))
    return false;
  std::vector<replay_round> rounds = replay_rounds(r);
  for (size_t i = 0; i < rounds.size(); i++) {
    const replay_round &rd = rounds[i];
    round_row row;
    row.played = played;
    row.name = name;
    row.round = static_cast<int>(i) + 1;
    row.watched = ends_with(name, rounds_watched);
    row.holes = rd.holes;
    row.strokes = rd.strokes;
    row.par = rd.par;
    row.handicap = rd.handicap;
    row.finished = rd.finished;
    row.first_second = rd.first_seed;
    row.last_second = rd.last_seed;
    row.coded = r.coded;
    if (r.coded) {
      // A later round goes on with the seconds after the one before.
      course_code c{static_cast<uint32_t>(r.code + 9 * i),
                    r.code_day && i == 0};
      // Takes the code's second in place of the recorded seed; rounds_streak compares it with
      // midnight. With code 1000, the file's second round gets 1009.
      row.first_second = c.first;
      row.course = course_name(c);
    } else {
      row.course =
          std::to_string(rd.first_seed) + ".." + std::to_string(rd.last_seed);
    }
    row.verdict = rd.finished ? replay_verdict(rd) : "UNFINISHED";
    rows->push_back(row);
  }
  return true;
}

} // namespace

rounds_table rounds_read(const std::vector<rounds_file> &files, int64_t now) {
  rounds_table t;
  for (const rounds_file &f : files) {
    if (!ends_with(f.name, rounds_extension))
      continue;
    std::vector<round_row> rows;
    std::string why;
    if (!rows_of(f, &rows, &why)) {
      t.errors.push_back(f.name + ": " + why);
      continue;
    }
    t.rows.insert(t.rows.end(), rows.begin(), rows.end());
  }
  // Rounds of one file share time and name, so the round number decides: round 2 comes before
  // round 1.
  std::stable_sort(t.rows.begin(), t.rows.end(),
                   [](const round_row &a, const round_row &b) {
                     if (a.played != b.played)
                       return a.played > b.played;
                     if (a.name != b.name)
                       return a.name > b.name;
                     return a.round > b.round;
                   });
  for (const round_row &r : t.rows) {
    // Unfinished and watched rounds stay in the table but count towards neither the total nor the
    // best.
    if (!r.finished || r.watched)
      continue;
    t.played++;
    int64_t against = r.net() - r.par;
    // Lower is better: net 34 on par 36 gives -2 and replaces a best of 1. has_best lets the first
    // counted round in whatever best held before.
    if (!t.has_best || against < t.best)
      t.best = against;
    t.has_best = true;
  }
  t.streak = rounds_streak(t.rows, now);
  return t;
}

int rounds_streak(const std::vector<round_row> &rows, int64_t now) {
  std::set<int64_t> days;
  for (const round_row &r : rows) {
    int64_t d = day_of(r.played);
    // A day counts only if the course starting at that day's UTC midnight was played on the day
    // itself. The set keeps a second such round from counting twice.
    if (r.finished && !r.watched && r.coded &&
        r.first_second == d * seconds_a_day)
      days.insert(d);
  }
  int64_t d = day_of(now);
  // A day without its round yet does not break the streak. With days 10, 11 and 12 played, the
  // result is 3 during day 13 and 0 during day 14.
  if (!days.count(d))
    d--;
  int streak = 0;
  while (days.count(d)) {
    streak++;
    d--;
  }
  return streak;
}

namespace {

std::string signed_text(int64_t v) {
  return v > 0 ? "+" + std::to_string(v) : std::to_string(v);
}

std::string quoted(const std::string &s) {
  std::string out = "\"";
  // Unsigned, so that bytes of 0x80 and above, as in UTF-8 text, are not taken for negative
  // control characters and pass through unchanged.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char u[8];
      std::snprintf(u, sizeof u, "\\u%04x", c);
      out += u;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

} // namespace

std::string rounds_text(const rounds_table &t) {
  std::string out;
  for (const round_row &r : t.rows) {
    out += rounds_iso8601(r.played) + "\t" + r.course + "\t" +
           std::to_string(r.strokes) + "\t" + std::to_string(r.par) + "\t" +
           (r.finished ? std::to_string(r.net()) : "-") + "\t" + r.verdict +
           "\t" + r.name + "\n";
  }
  // The leading '#' sets the totals apart from the rows, which start with a time.
  out += "# rounds " + std::to_string(t.played) + "\tbest " +
         (t.has_best ? signed_text(t.best) : "-") + "\tstreak " +
         std::to_string(t.streak) + "\n";
  return out;
}

std::string rounds_json(const rounds_table &t) {
  std::string out = "{\"rounds\": [";
  for (size_t i = 0; i < t.rows.size(); i++) {
    const round_row &r = t.rows[i];
    out += i ? ",\n  " : "\n  ";
    out += "{\"played\": " + quoted(rounds_iso8601(r.played)) +
           ", \"course\": " + quoted(r.course) +
           ", \"coded\": " + (r.coded ? "true" : "false") +
           ", \"first_second\": " + std::to_string(r.first_second) +
           ", \"last_second\": " + std::to_string(r.last_second) +
           ", \"holes\": " + std::to_string(r.holes) +
           ", \"strokes\": " + std::to_string(r.strokes) +
           ", \"par\": " + std::to_string(r.par) +
           ", \"net\": " + (r.finished ? std::to_string(r.net()) : "null") +
           ", \"verdict\": " + quoted(r.verdict) +
           ", \"name\": " + quoted(r.name) +
           ", \"round\": " + std::to_string(r.round) + "}";
  }
  out += t.rows.empty() ? "],\n" : "\n],\n";
  // The best goes out without the plus sign that rounds_text adds, since JSON numbers may not
  // start with one.
  out += " \"played\": " + std::to_string(t.played) +
         ", \"best\": " + (t.has_best ? std::to_string(t.best) : "null") +
         ", \"streak\": " + std::to_string(t.streak) + "}\n";
  return out;
}
