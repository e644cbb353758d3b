// The kept rounds' list (rounds_read, rounds_text, rounds_json in
// src/platform/rounds_list.cpp): the input is the clock, in nanoseconds as
// decimal text, then the folder's files, each begun by "\n@@@ ", its name
// and a newline, then its bytes. A file of a kept run's name whose replay
// reads gives one row a round it ended a hole of, with the replay's
// numbers; any other file ending in .zarnreplay is named in one line and
// skipped, and the rest are passed over. The rows are newest first, the
// summary and the streak follow from them, the text has a line a row and
// the JSON parses back to the same.
// Reads: src/platform/rounds_list.cpp rounds_read rows_of rounds_name_time
// Reads: src/platform/rounds_list.cpp rounds_name rounds_iso8601 day_of
// Reads: src/platform/rounds_list.cpp rounds_streak rounds_text rounds_json
// Reads: src/platform/rounds_list.cpp digits number ends_with quoted
// Reads: src/platform/rounds_list.cpp signed_text

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "fuzz.h"
#include "replay_format.h"
#include "rounds_list.h"
#include "sys_course.h"

namespace {

const std::string file_mark = "\n@@@ ";
constexpr int64_t day = 86400;

// The clock's reading as the list's caller takes it: nanoseconds (digits
// past what 64 bits hold are dropped), to the second below.
int64_t now_of(const std::string &t) {
  size_t i = 0;
  bool minus = i < t.size() && t[i] == '-';
  i += minus;
  int64_t ns = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; i++) {
    if (ns > (INT64_MAX - 9) / 10)
      break;
    ns = ns * 10 + (t[i] - '0');
  }
  ns = minus ? -ns : ns;
  return ns / 1000000000 - (ns % 1000000000 < 0);
}

// A kept run's name, "YYYYMMDDTHHMMSSZ-" and 1 to 40 of [0-9a-z-], and the
// UTC second it names, by the C library's calendar.
bool name_time(const std::string &n, int64_t *t) {
  const char *shape = "ddddddddTddddddZ-";
  if (n.size() < 18 || n.size() > 57)
    return false;
  for (size_t i = 0; i < 17; i++)
    if (shape[i] == 'd' ? !(n[i] >= '0' && n[i] <= '9') : n[i] != shape[i])
      return false;
  for (size_t i = 17; i < n.size(); i++)
    if (!std::isdigit(static_cast<unsigned char>(n[i])) &&
        !(n[i] >= 'a' && n[i] <= 'z') && n[i] != '-')
      return false;
  std::tm tm{};
  tm.tm_year = std::stoi(n.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(n.substr(4, 2)) - 1;
  tm.tm_mday = std::stoi(n.substr(6, 2));
  tm.tm_hour = std::stoi(n.substr(9, 2));
  tm.tm_min = std::stoi(n.substr(11, 2));
  tm.tm_sec = std::stoi(n.substr(13, 2));
  std::tm asked = tm;
  *t = timegm(&tm);
  // Normalised means it named no such time (month 13, 24:00, 30 February).
  return tm.tm_year == asked.tm_year && tm.tm_mon == asked.tm_mon &&
         tm.tm_mday == asked.tm_mday && tm.tm_hour == asked.tm_hour &&
         tm.tm_min == asked.tm_min && tm.tm_sec == asked.tm_sec;
}

// A row as the rules make it from a replay's results, numbers taken wide:
// worked out here apart from the list's own reading, which it checks.
struct row {
  int64_t played = 0;
  std::string name;
  int round = 0;
  int64_t strokes = 0, par = 0, handicap = 0;
  int holes = 0;
  bool finished = false;
  bool coded = false;
  uint32_t first = 0, last = 0;
  bool day_named = false; // the code given as a day
  int64_t net() const { return strokes - handicap; }
  auto key() const {
    return std::tie(played, name, round, strokes, par, handicap, holes,
                    finished, coded, first, last, day_named);
  }
};

std::vector<row> rows_from(const replay &r, const std::string &name,
                           int64_t played) {
  std::vector<row> rows;
  row now;
  for (const replay_result &res : r.results) {
    if (res.kind == replay_result_kind::hole) {
      now.strokes += res.v[1];
      now.par += res.v[2];
      now.holes++;
    } else if (res.kind == replay_result_kind::round) {
      // The round's end has the last word on its strokes and par.
      now.strokes = res.v[0];
      now.par = res.v[1];
      now.handicap = res.v[2];
      now.finished = true;
      rows.push_back(now);
      now = row{};
    }
  }
  if (now.holes > 0)
    rows.push_back(now);
  for (size_t i = 0; i < rows.size(); i++) {
    row &w = rows[i];
    w.played = played;
    w.name = name;
    w.round = static_cast<int>(i) + 1;
    w.coded = r.coded;
    // Nine seconds a round; what the run never reached is 0.
    size_t first = 9 * i;
    if (first < r.seeds.size()) {
      w.first = r.seeds[first];
      w.last = r.seeds[std::min(first + 8, r.seeds.size() - 1)];
    } else {
      w.first = w.last = 0;
    }
    if (r.coded) {
      w.first = r.code + static_cast<uint32_t>(9 * i);
      w.day_named = i == 0 && r.code_day && r.code % day == 0;
    }
  }
  return rows;
}

const char *verdict(const row &w) {
  if (!w.finished)
    return "UNFINISHED";
  return w.net() > w.par    ? "OVER PAR"
         : w.net() == w.par ? "ON PAR"
                            : "UNDER PAR";
}

int64_t floor_day(int64_t t) { return t / day - (t % day < 0); }

// --- JSON, read back ---------------------------------------------------------

struct json {
  enum kind { null, boolean, number, string, array, object } k = null;
  std::string text;        // a number's digits, a string's value, true/false
  std::vector<json> items; // an array's, or an object's values
  std::vector<std::string> keys; // an object's keys
  const json *at(const std::string &key) const {
    for (size_t i = 0; i < keys.size(); i++)
      if (keys[i] == key)
        return &items[i];
    return nullptr;
  }
};

struct json_reader {
  const std::string &s;
  size_t p = 0;
  void blanks() {
    while (p < s.size() &&
           (s[p] == ' ' || s[p] == '\n' || s[p] == '\t' || s[p] == '\r'))
      p++;
  }
  bool word(const char *w) {
    size_t n = std::strlen(w);
    if (s.compare(p, n, w) != 0)
      return false;
    p += n;
    return true;
  }
  bool str(std::string *out) {
    if (p >= s.size() || s[p] != '"')
      return false;
    for (p++; p < s.size(); p++) {
      unsigned char c = s[p];
      if (c == '"') {
        p++;
        return true;
      }
      if (c < 0x20)
        return false;
      if (c != '\\') {
        *out += static_cast<char>(c);
        continue;
      }
      if (++p >= s.size())
        return false;
      char e = s[p];
      const char *plain = "\"\\/bfnrt", *as = "\"\\/\b\f\n\r\t";
      if (const char *q = std::strchr(plain, e); q && e) {
        *out += as[q - plain];
      } else if (e == 'u' && p + 4 < s.size()) {
        unsigned v = 0;
        for (int i = 1; i <= 4; i++) {
          char h = s[p + i];
          if (!std::isxdigit(static_cast<unsigned char>(h)))
            return false;
          v = v * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
        }
        if (v > 0x7f) // the list writes only control characters so
          return false;
        *out += static_cast<char>(v);
        p += 4;
      } else {
        return false;
      }
    }
    return false;
  }
  bool value(json *v, int depth = 0) {
    blanks();
    if (p >= s.size() || depth > 8)
      return false;
    char c = s[p];
    if (c == '{' || c == '[') {
      // An object's members or an array's items, up to the bracket's twin.
      bool keyed = c == '{';
      v->k = keyed ? json::object : json::array;
      const char *close = keyed ? "}" : "]";
      p++;
      blanks();
      if (word(close))
        return true;
      for (;;) {
        blanks();
        std::string key;
        json m;
        if (keyed && (!str(&key) || (blanks(), !word(":"))))
          return false;
        if (!value(&m, depth + 1))
          return false;
        if (keyed)
          v->keys.push_back(key);
        v->items.push_back(m);
        blanks();
        if (word(close))
          return true;
        if (!word(","))
          return false;
      }
    }
    if (c == '"') {
      v->k = json::string;
      return str(&v->text);
    }
    for (const char *b : {"true", "false"})
      if (word(b)) {
        v->k = json::boolean;
        v->text = b;
        return true;
      }
    if (word("null"))
      return true;
    // An integer: the list writes no fractions.
    size_t from = p;
    if (s[p] == '-')
      p++;
    if (p >= s.size() || !std::isdigit(static_cast<unsigned char>(s[p])))
      return false;
    if (s[p] == '0' && p + 1 < s.size() &&
        std::isdigit(static_cast<unsigned char>(s[p + 1])))
      return false;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])))
      p++;
    v->k = json::number;
    v->text = s.substr(from, p - from);
    return true;
  }
};

// The member `key` of `o` is `want`: a number's digits, a string's text,
// "true"/"false", or "null".
void check_member(const json &o, const char *key, json::kind kind,
                  const std::string &want, size_t i) {
  const json *m = o.at(key);
  FUZZ_CHECK(m, "row %zu of the JSON has no \"%s\"", i, key);
  FUZZ_CHECK(m->k == kind && (kind == json::null || m->text == want),
             "row %zu's \"%s\" is '%s', not '%s'", i, key, m->text.c_str(),
             want.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string in(reinterpret_cast<const char *>(data), size);
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    size_t next = in.find(file_mark, at);
    parts.push_back(in.substr(at, next - at));
    if (next == std::string::npos)
      break;
    at = next + file_mark.size();
  }
  int64_t now = now_of(parts[0]);
  std::vector<rounds_file> files;
  for (size_t i = 1; i < parts.size(); i++) {
    size_t eol = parts[i].find('\n');
    if (eol == std::string::npos)
      files.push_back({parts[i], ""});
    else
      files.push_back({parts[i].substr(0, eol), parts[i].substr(eol + 1)});
  }

  // What the rules make of the files.
  const std::string ext = ".zarnreplay";
  std::vector<row> want;
  std::vector<std::string> skipped;
  for (const rounds_file &f : files) {
    if (f.name.size() < ext.size() ||
        f.name.compare(f.name.size() - ext.size(), ext.size(), ext) != 0)
      continue;
    std::string stem = f.name.substr(0, f.name.size() - ext.size());
    int64_t played;
    replay r;
    std::string why;
    if (!name_time(stem, &played) || !replay_parse_file(f.bytes, &r, &why)) {
      skipped.push_back(f.name);
      continue;
    }
    for (const row &w : rows_from(r, stem, played))
      want.push_back(w);
  }

  rounds_table t = rounds_read(files, now);

  // Every file that cannot be read is named, in the folder's order, once.
  FUZZ_CHECK(t.errors.size() == skipped.size(), "%zu files skipped, not %zu",
             t.errors.size(), skipped.size());
  for (size_t i = 0; i < skipped.size(); i++) {
    const std::string &e = t.errors[i];
    FUZZ_CHECK(e.compare(0, skipped[i].size() + 2, skipped[i] + ": ") == 0 &&
                   e.size() > skipped[i].size() + 2 &&
                   e.find('\n') == std::string::npos,
               "skipped %s as '%s'", skipped[i].c_str(), e.c_str());
  }

  // The rows: those of the files read, each with its replay's numbers.
  FUZZ_CHECK(t.rows.size() == want.size(), "%zu rows, not %zu", t.rows.size(),
             want.size());
  std::vector<row> got;
  for (const round_row &g : t.rows) {
    row w;
    w.played = g.played;
    w.name = g.name;
    w.round = g.round;
    w.strokes = g.strokes;
    w.par = g.par;
    w.handicap = g.finished ? g.handicap : 0;
    w.holes = g.holes;
    w.finished = g.finished;
    w.coded = g.coded;
    w.first = g.first_second;
    w.last = g.last_second;
    w.day_named = g.course.find('-') != std::string::npos;
    got.push_back(w);
    FUZZ_CHECK(g.verdict == verdict(w), "%s round %d: '%s', not '%s'",
               g.name.c_str(), g.round, g.verdict.c_str(), verdict(w));
    FUZZ_CHECK(!g.finished || g.net() == w.net(), "%s round %d: net %lld",
               g.name.c_str(), g.round, static_cast<long long>(g.net()));
    if (g.coded) {
      course_code c;
      std::string why;
      FUZZ_CHECK(course_parse(g.course.c_str(), 0, &c, &why) &&
                     c.first == g.first_second,
                 "%s round %d: course '%s' for the second %u", g.name.c_str(),
                 g.round, g.course.c_str(), g.first_second);
    } else {
      std::string span =
          std::to_string(g.first_second) + ".." + std::to_string(g.last_second);
      FUZZ_CHECK(g.course == span, "%s round %d: course '%s', not %s",
                 g.name.c_str(), g.round, g.course.c_str(), span.c_str());
    }
  }
  auto by_key = [](const row &a, const row &b) { return a.key() < b.key(); };
  std::vector<row> sorted_got = got, sorted_want = want;
  std::sort(sorted_got.begin(), sorted_got.end(), by_key);
  std::sort(sorted_want.begin(), sorted_want.end(), by_key);
  for (size_t i = 0; i < want.size(); i++)
    FUZZ_CHECK(sorted_got[i].key() == sorted_want[i].key(),
               "%s round %d: not its replay's (%lld strokes, par %lld; "
               "%lld, %lld wanted)",
               sorted_got[i].name.c_str(), sorted_got[i].round,
               static_cast<long long>(sorted_got[i].strokes),
               static_cast<long long>(sorted_got[i].par),
               static_cast<long long>(sorted_want[i].strokes),
               static_cast<long long>(sorted_want[i].par));
  // Newest first; a run's rounds together, its later round first.
  std::set<std::string> runs_seen;
  for (size_t i = 0; i < got.size(); i++) {
    if (i == 0 || got[i].name != got[i - 1].name) {
      FUZZ_CHECK(runs_seen.insert(got[i].name).second,
                 "the rows of %s are not together", got[i].name.c_str());
      continue;
    }
    FUZZ_CHECK(got[i].played <= got[i - 1].played &&
                   got[i].round <= got[i - 1].round,
               "row %zu (%s round %d) comes after round %d", i,
               got[i].name.c_str(), got[i].round, got[i - 1].round);
  }
  for (size_t i = 1; i < got.size(); i++)
    FUZZ_CHECK(got[i].played <= got[i - 1].played, "row %zu is newer than %zu",
               i, i - 1);

  // The summary: finished rounds, the best net less par, the streak.
  int played = 0;
  int64_t best = INT64_MAX;
  std::set<int64_t> days;
  for (const row &w : want) {
    if (!w.finished)
      continue;
    played++;
    best = std::min(best, w.net() - w.par);
    int64_t d = floor_day(w.played);
    if (w.coded && w.first == d * day)
      days.insert(d);
  }
  int64_t d = floor_day(now);
  d -= !days.count(d);
  int streak = 0;
  for (; days.count(d); d--)
    streak++;
  FUZZ_CHECK(t.played == played, "%d rounds played, not %d", t.played, played);
  FUZZ_CHECK(t.has_best == (played > 0) && (!played || t.best == best),
             "best %lld, not %lld", static_cast<long long>(t.best),
             static_cast<long long>(best));
  FUZZ_CHECK(t.streak >= 0 && static_cast<size_t>(t.streak) <= days.size(),
             "a streak of %d over %zu days", t.streak, days.size());
  FUZZ_CHECK(t.streak == streak, "a streak of %d, not %d", t.streak, streak);

  // The text: a line a row, seven fields, then the summary.
  std::string text = rounds_text(t);
  size_t at = 0;
  for (size_t i = 0; i < t.rows.size(); i++) {
    const round_row &g = t.rows[i];
    size_t eol = text.find('\n', at);
    FUZZ_CHECK(eol != std::string::npos, "the text ends at row %zu", i);
    std::string line = text.substr(at, eol - at), fields[7];
    size_t f = 0;
    for (char c : line)
      if (c == '\t')
        FUZZ_CHECK(++f < 7, "row %zu has more than seven fields", i);
      else
        fields[f] += c;
    FUZZ_CHECK(f == 6, "row %zu has %zu fields", i, f + 1);
    int64_t when;
    std::string iso = fields[0];
    FUZZ_CHECK(iso.size() == 20 && iso[4] == '-' && iso[7] == '-' &&
                   iso[10] == 'T' && iso[13] == ':' && iso[16] == ':' &&
                   name_time(iso.substr(0, 4) + iso.substr(5, 2) +
                                 iso.substr(8, 2) + "T" + iso.substr(11, 2) +
                                 iso.substr(14, 2) + iso.substr(17, 2) + "Z-x",
                             &when) &&
                   when == g.played,
               "row %zu played at '%s'", i, iso.c_str());
    std::string net = g.finished ? std::to_string(g.net()) : "-";
    FUZZ_CHECK(fields[1] == g.course &&
                   fields[2] == std::to_string(g.strokes) &&
                   fields[3] == std::to_string(g.par) && fields[4] == net &&
                   fields[5] == g.verdict && fields[6] == g.name,
               "row %zu reads '%s'", i, line.c_str());
    at = eol + 1;
  }
  std::string best_text =
      !played ? "-" : (best > 0 ? "+" : "") + std::to_string(best);
  std::string summary = "# rounds " + std::to_string(played) + "\tbest " +
                        best_text + "\tstreak " + std::to_string(streak) + "\n";
  FUZZ_CHECK(text.substr(at) == summary, "the summary is '%s'",
             text.substr(at).c_str());

  // The JSON: one object, the same rows and summary.
  std::string js = rounds_json(t);
  json_reader jr{js};
  json top;
  bool whole = jr.value(&top);
  jr.blanks();
  FUZZ_CHECK(whole && jr.p == js.size() && top.k == json::object,
             "the JSON does not read at byte %zu: %s", jr.p, js.c_str());
  const json *list = top.at("rounds");
  FUZZ_CHECK(list && list->k == json::array &&
                 list->items.size() == t.rows.size(),
             "the JSON's rounds are not the %zu rows", t.rows.size());
  for (size_t i = 0; i < t.rows.size(); i++) {
    const round_row &g = t.rows[i];
    const json &o = list->items[i];
    FUZZ_CHECK(o.k == json::object && o.keys.size() == 12,
               "row %zu of the JSON is no object of 12 members", i);
    check_member(o, "played", json::string, rounds_iso8601(g.played), i);
    check_member(o, "course", json::string, g.course, i);
    check_member(o, "coded", json::boolean, g.coded ? "true" : "false", i);
    check_member(o, "first_second", json::number,
                 std::to_string(g.first_second), i);
    check_member(o, "last_second", json::number, std::to_string(g.last_second),
                 i);
    check_member(o, "holes", json::number, std::to_string(g.holes), i);
    check_member(o, "strokes", json::number, std::to_string(g.strokes), i);
    check_member(o, "par", json::number, std::to_string(g.par), i);
    check_member(o, "net", g.finished ? json::number : json::null,
                 std::to_string(g.net()), i);
    check_member(o, "verdict", json::string, g.verdict, i);
    check_member(o, "name", json::string, g.name, i);
    check_member(o, "round", json::number, std::to_string(g.round), i);
  }
  FUZZ_CHECK(top.keys.size() == 4, "the JSON has %zu members", top.keys.size());
  check_member(top, "played", json::number, std::to_string(played), 0);
  check_member(top, "best", played ? json::number : json::null,
               std::to_string(best), 0);
  check_member(top, "streak", json::number, std::to_string(streak), 0);
  return 0;
}
