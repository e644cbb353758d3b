// Your rounds: every run that ends a hole kept as a replay beside the
// handicap file, and `--rounds` listing them. The strokes, pars and verdicts
// expected of the list come from the recorded rounds' stored logs
// (tests/recordings/*/stdout), read by the rules of stroke counting.
#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"
#include "log_reader.h"
#include "platform.h"
#include "recording.h"
#include "reliability.h"
#include "replay_format.h"
#include "rounds_archive.h"
#include "rounds_list.h"
#include "sys_replay.h"
#include "sys_rounds.h"

namespace fs = std::filesystem;

namespace {

const std::string recordings = ZARN_SOURCE_DIR "/tests/recordings/";

// --- Names and times -----------------------------------------------------

TEST(RoundsNames, ANameCarriesItsUtcSecond) {
  struct Case {
    int64_t seconds;
    long ns;
    unsigned long pid;
    const char *name, *iso;
  } cases[] = {
      {0, 0, 1, "19700101T000000Z-000000000-1", "1970-01-01T00:00:00Z"},
      {1700000000, 48213077, 4312, "20231114T221320Z-048213077-4312",
       "2023-11-14T22:13:20Z"},
      // A leap day's last second, and the turn of a century.
      {951868799, 999999999, 7, "20000229T235959Z-999999999-7",
       "2000-02-29T23:59:59Z"},
      {4102444800, 1, 65535, "21000101T000000Z-000000001-65535",
       "2100-01-01T00:00:00Z"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(rounds_name(c.seconds, c.ns, c.pid), c.name);
    EXPECT_EQ(rounds_iso8601(c.seconds), c.iso);
    int64_t back = -1;
    EXPECT_TRUE(rounds_name_time(c.name, &back)) << c.name;
    EXPECT_EQ(back, c.seconds) << c.name;
  }
  const char *not_names[] = {
      "",
      "20261217T213344Z",      // nothing unique
      "20261217T213344Z-",     // nothing unique
      "20261317T213344Z-1",    // month 13
      "20250229T000000Z-1",    // no leap day in 2025
      "20261217T240000Z-1",    // hour 24
      "20261217T216000Z-1",    // minute 60
      "20261217t213344z-1",    // not the letters
      "20261217T213344Z-AB",   // capitals
      "20261217T213344Z-1/..", // a path
      "../20261217T213344Z-1", // a path
      "2026121T213344Z-1",     // a digit short
      "20261217T213344Z-0123456789012345678901234567890123456789x", // long
  };
  for (const char *n : not_names) {
    int64_t t;
    EXPECT_FALSE(rounds_name_time(n, &t)) << n;
  }
}

// --- The streak ------------------------------------------------------------

constexpr int64_t day = 86400;
// Wednesday 2025-12-17, 00:00:00 UTC, and its course of the day's code.
constexpr int64_t today = 1765929600;

round_row on(int64_t played, int64_t course_midnight, bool finished = true) {
  round_row r;
  r.played = played;
  r.coded = true;
  r.first_second = static_cast<uint32_t>(course_midnight);
  r.finished = finished;
  return r;
}

round_row uncoded(int64_t played) {
  round_row r = on(played, played - played % day);
  r.coded = false;
  return r;
}

TEST(RoundsStreak, DaysInARowOnTheDaysCourse) {
  const int64_t noon = today + day / 2;
  struct Case {
    const char *what;
    std::vector<round_row> rows;
    int64_t now;
    int streak;
  } cases[] = {
      {"no round", {}, noon, 0},
      {"today's course today", {on(noon, today)}, noon, 1},
      {"yesterday's only: the streak still stands",
       {on(noon - day, today - day)},
       noon,
       1},
      {"the day before yesterday only: broken",
       {on(noon - 2 * day, today - 2 * day)},
       noon,
       0},
      {"three days in a row",
       {on(noon, today), on(noon - day, today - day),
        on(noon - 2 * day, today - 2 * day)},
       noon,
       3},
      {"a gap of a day",
       {on(noon, today), on(noon - 2 * day, today - 2 * day),
        on(noon - 3 * day, today - 3 * day)},
       noon,
       1},
      {"two rounds in one day count one day",
       {on(noon, today), on(noon + 60, today), on(noon - day, today - day)},
       noon,
       2},
      {"a round today on another day's course",
       {on(noon, today - day), on(noon - day, today - day)},
       noon,
       1},
      {"a round on a course that is no day's", {on(noon, today + 5)}, noon, 0},
      {"a round played without a code", {uncoded(noon)}, noon, 0},
      {"a round left unfinished", {on(noon, today, false)}, noon, 0},
      {"the last second of yesterday, and the first of today",
       {on(today - 1, today - day), on(today, today)},
       today,
       2},
      // By UTC: a round kept late at night is on the day it was in UTC.
      {"yesterday's course played after midnight UTC",
       {on(today + 30, today - day)},
       noon,
       0},
      {"ending yesterday, seen at today's last second",
       {on(noon - day, today - day), on(noon - 2 * day, today - 2 * day)},
       today + day - 1,
       2},
  };
  for (const Case &c : cases)
    EXPECT_EQ(rounds_streak(c.rows, c.now), c.streak) << c.what;
}

// --- The list, from bytes ----------------------------------------------------

// A run of whole rounds (each: nine holes of strokes and pars, the handicap
// it was judged with) and a round left after `more` holes.
replay run_of(std::vector<std::vector<std::pair<int, int>>> rounds,
              const std::vector<int> &handicaps, bool coded, uint32_t first) {
  replay r;
  r.game = "1.0";
  r.coded = coded;
  r.code = first;
  r.code_day = coded && first % day == 0;
  for (size_t i = 0; i < rounds.size(); i++) {
    int strokes = 0, par = 0;
    for (size_t h = 0; h < rounds[i].size(); h++) {
      r.seeds.push_back(static_cast<uint32_t>(first + 9 * i + h));
      replay_result hole;
      hole.kind = replay_result_kind::hole;
      hole.v[0] = static_cast<int32_t>(h + 1);
      hole.v[1] = rounds[i][h].first;
      hole.v[2] = rounds[i][h].second;
      hole.v[3] = 300;
      r.results.push_back(hole);
      strokes += rounds[i][h].first;
      par += rounds[i][h].second;
    }
    if (rounds[i].size() == 9) {
      replay_result end;
      end.kind = replay_result_kind::round;
      end.v[0] = strokes;
      end.v[1] = par;
      end.v[2] = handicaps.at(i);
      r.results.push_back(end);
    }
  }
  r.end = replay_end::ended;
  return r;
}

std::vector<std::pair<int, int>> holes(int n, int strokes, int par) {
  return std::vector<std::pair<int, int>>(n, {strokes, par});
}

TEST(RoundsList, NewestFirstAndWhatCannotBeReadNamed) {
  // Three runs: the oldest played twice on today's course code, the next
  // quit after two holes, the newest a round off the clock.
  replay two = run_of({holes(9, 4, 3), holes(9, 3, 4)}, {0, 0}, true, today);
  replay quit = run_of({holes(2, 5, 4)}, {}, false, 1765950000);
  replay clock = run_of({holes(9, 5, 4)}, {9}, false, 1765960000);
  std::string good = replay_file_bytes(two);
  std::vector<rounds_file> files = {
      {"20251217T080000Z-1-1.zarnreplay", good},
      {"20251217T090000Z-2-1.zarnreplay", replay_file_bytes(quit)},
      {"20251217T100000Z-3-1.zarnreplay", replay_file_bytes(clock)},
      // Cut short, and not a replay: named and skipped.
      {"20251217T110000Z-4-1.zarnreplay", good.substr(0, good.size() - 3)},
      {"20251217T120000Z-5-1.zarnreplay", "GIF89a\x01\x00 garbage"},
      // A name that is no kept run's.
      {"mine.zarnreplay", good},
      // The store's file in the making, and anything else: not a round.
      {"20251217T130000Z-6-1.zarnreplay.Ab12Cd", good.substr(0, 20)},
      {"notes.txt", "hello"},
  };
  rounds_table t = rounds_read(files, today + day / 2);
  ASSERT_EQ(t.rows.size(), 4u);
  // 36 strokes, par 27, judged with 0: net 36, OVER PAR; then 27 against
  // 36: net 27, UNDER PAR; 45 against 36 with 9: net 36, ON PAR; the quit
  // run: two holes, 10 strokes, par 8.
  struct Want {
    const char *played, *course;
    int strokes, par;
    bool finished;
    int net;
    const char *verdict, *name;
  } want[] = {
      {"2025-12-17T10:00:00Z", "1765960000..1765960008", 45, 36, true, 36,
       "ON PAR", "20251217T100000Z-3-1"},
      {"2025-12-17T09:00:00Z", "1765950000..1765950001", 10, 8, false, 0,
       "UNFINISHED", "20251217T090000Z-2-1"},
      {"2025-12-17T08:00:00Z", "1765929609", 27, 36, true, 27, "UNDER PAR",
       "20251217T080000Z-1-1"},
      {"2025-12-17T08:00:00Z", "2025-12-17", 36, 27, true, 36, "OVER PAR",
       "20251217T080000Z-1-1"},
  };
  for (size_t i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    const round_row &r = t.rows[i];
    EXPECT_EQ(rounds_iso8601(r.played), want[i].played);
    EXPECT_EQ(r.course, want[i].course);
    EXPECT_EQ(r.strokes, want[i].strokes);
    EXPECT_EQ(r.par, want[i].par);
    EXPECT_EQ(r.finished, want[i].finished);
    if (want[i].finished) {
      EXPECT_EQ(r.net(), want[i].net);
    }
    EXPECT_EQ(r.verdict, want[i].verdict);
    EXPECT_EQ(r.name, want[i].name);
  }
  ASSERT_EQ(t.errors.size(), 3u);
  EXPECT_EQ(t.errors[0].rfind("20251217T110000Z-4-1.zarnreplay: ", 0), 0u);
  EXPECT_EQ(t.errors[1].rfind("20251217T120000Z-5-1.zarnreplay: ", 0), 0u);
  EXPECT_EQ(t.errors[2].rfind("mine.zarnreplay: ", 0), 0u);
  // Three finished rounds; the best net against par 27 - 36; one day on
  // the day's course.
  EXPECT_EQ(t.played, 3);
  EXPECT_TRUE(t.has_best);
  EXPECT_EQ(t.best, -9);
  EXPECT_EQ(t.streak, 1);
  std::string text = rounds_text(t);
  EXPECT_EQ(text.substr(text.rfind("# ")), "# rounds 3\tbest -9\tstreak 1\n");
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "2025-12-17T10:00:00Z\t1765960000..1765960008\t45\t36\t36\tON "
            "PAR\t20251217T100000Z-3-1\n");
  std::string json = rounds_json(t);
  EXPECT_NE(json.find("\"played\": 3, \"best\": -9, \"streak\": 1}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"net\": null, \"verdict\": \"UNFINISHED\""),
            std::string::npos)
      << json;
}

TEST(RoundsList, NoRoundsAtAll) {
  rounds_table t = rounds_read({}, today);
  EXPECT_EQ(rounds_text(t), "# rounds 0\tbest -\tstreak 0\n");
  EXPECT_EQ(
      rounds_json(t),
      "{\"rounds\": [],\n \"played\": 0, \"best\": null, \"streak\": 0}\n");
}

TEST(RoundsList, AWatchedReplayIsListedButNotCountedAsThePlayers) {
  // Today's course played today, under par: as the player's own it makes
  // the streak and the best; watched, it is listed alone.
  std::string bytes =
      replay_file_bytes(run_of({holes(9, 3, 4)}, {0}, true, today));
  struct Case {
    const char *name;
    int played, streak;
    bool has_best;
  } cases[] = {
      {"20251217T080000Z-1-1.zarnreplay", 1, 1, true},
      {"20251217T080000Z-1-1-watched.zarnreplay", 0, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    rounds_table t = rounds_read({{c.name, bytes}}, today + day / 2);
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].strokes, 27);
    EXPECT_EQ(t.played, c.played);
    EXPECT_EQ(t.streak, c.streak);
    EXPECT_EQ(t.has_best, c.has_best);
  }
}

// --- One file of rounds: a tar archive ---------------------------------------

// A ustar header as POSIX lays it out, written here apart from the code:
// the name (and the prefix), octal fields, the type, "ustar\0" "00", and
// the sum of the header's bytes with the sum's own field as spaces.
std::string tar_header(const std::string &name, size_t size, char type,
                       const std::string &prefix = "",
                       int64_t mtime = 1765929600) {
  std::string h(512, '\0');
  h.replace(0, name.size(), name);
  auto octal = [&h](size_t at, size_t len, unsigned long long v) {
    char t[24];
    std::snprintf(t, sizeof t, "%0*llo", static_cast<int>(len - 1), v);
    h.replace(at, len - 1, t);
  };
  octal(100, 8, 0644);
  octal(108, 8, 0); // owner and group: none
  octal(116, 8, 0);
  octal(329, 8, 0); // device numbers, for devices alone
  octal(337, 8, 0);
  octal(124, 12, size);
  octal(136, 12, static_cast<unsigned long long>(mtime));
  h[156] = type;
  h.replace(257, 8,
            std::string("ustar\0"
                        "00",
                        8));
  h.replace(345, prefix.size(), prefix);
  h.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : h)
    sum += c;
  char t[8];
  std::snprintf(t, sizeof t, "%06o", sum);
  h.replace(148, 7, std::string(t, 7));
  return h;
}

std::string tar_member(const std::string &name, const std::string &bytes,
                       char type = '0', const std::string &prefix = "") {
  return tar_header(name, bytes.size(), type, prefix) + bytes +
         std::string((512 - bytes.size() % 512) % 512, '\0');
}

TEST(RoundsArchive, TheRunsFilesAsAFolderHoldsThemAndBack) {
  std::string a = replay_file_bytes(run_of({holes(9, 4, 3)}, {0}, true, today));
  std::string b =
      replay_file_bytes(run_of({holes(2, 5, 4)}, {}, false, 1765950000));
  std::vector<rounds_file> files = {
      {"20251217T090000Z-2-1.zarnreplay", b},
      {"20251217T080000Z-1-1.zarnreplay", a},
  };
  std::string archive = rounds_archive(files);
  // Each member: a header block, its bytes to a whole block; then two
  // blocks of zeros.
  auto blocks = [](size_t n) { return (n + 511) / 512 * 512; };
  ASSERT_EQ(archive.size(),
            512 + blocks(a.size()) + 512 + blocks(b.size()) + 1024);
  // In the order of the names, each header as POSIX writes it, its time
  // the run's, from its name (2025-12-17 08:00:00 UTC).
  EXPECT_EQ(archive.substr(0, 512),
            tar_header(files[1].name, a.size(), '0', "", today + 8 * 3600));
  EXPECT_EQ(archive.substr(512, a.size()), a);
  EXPECT_EQ(archive.substr(archive.size() - 1024), std::string(1024, '\0'));
  // The same files in another order: the same bytes.
  EXPECT_EQ(rounds_archive({files[1], files[0]}), archive);

  std::vector<rounds_file> back;
  std::string why;
  ASSERT_TRUE(rounds_unarchive(archive, &back, &why)) << why;
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, files[1].name);
  EXPECT_EQ(back[0].bytes, a);
  EXPECT_EQ(back[1].name, files[0].name);
  EXPECT_EQ(back[1].bytes, b);
}

TEST(RoundsArchive, OnlyKeptRunsAreTakenFromAnArchive) {
  std::string run =
      replay_file_bytes(run_of({holes(9, 4, 3)}, {0}, true, today));
  const std::string kept = "20251217T080000Z-1-1.zarnreplay";
  // A folder's archive as tar -cf makes it, with what else a folder holds:
  // the folder itself, a note, another program's file beside a run, the
  // same name twice (the first counts), a run in a folder named by the
  // prefix field, and an extended header before it.
  std::string archive = tar_member("rounds/", "", '5') +
                        tar_member("rounds/notes.txt", "hello") +
                        tar_member("rounds/._" + kept, "apple") +
                        tar_member("rounds/" + kept, run) +
                        tar_member("rounds/" + kept, "later") +
                        tar_member("PaxHeader", "20 path=anything\n", 'x') +
                        tar_member("20251218T080000Z-2-1.zarnreplay", run, '0',
                                   "home/player/rounds") +
                        std::string(1024, '\0');
  std::vector<rounds_file> got;
  std::string why;
  ASSERT_TRUE(rounds_unarchive(archive, &got, &why)) << why;
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, kept);
  EXPECT_EQ(got[0].bytes, run);
  EXPECT_EQ(got[1].name, "20251218T080000Z-2-1.zarnreplay");
  EXPECT_EQ(got[1].bytes, run);
}

TEST(RoundsArchive, BytesThatAreNoWholeArchiveAreRefused) {
  std::string run =
      replay_file_bytes(run_of({holes(9, 4, 3)}, {0}, true, today));
  std::string whole = tar_member("20251217T080000Z-1-1.zarnreplay", run) +
                      std::string(1024, '\0');
  std::string damaged = whole;
  damaged[10] ^= 1; // the name changed, the sum not
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"a replay file itself", run},
      {"a header damaged", damaged},
      {"cut inside the run", whole.substr(0, 512 + run.size() / 2)},
      {"cut inside the header", whole.substr(0, 300)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<rounds_file> got;
    std::string why;
    EXPECT_FALSE(rounds_unarchive(c.bytes, &got, &why));
    EXPECT_FALSE(why.empty());
  }
}

// An edited file may hold any 32-bit numbers: the sums and the net are the
// true ones, not wrapped (nor, under the sanitizers, a crash).
TEST(RoundsList, AnEditedFilesNumbersAreSummedWide) {
  auto item = [](replay_result_kind kind, int32_t a, int32_t b, int32_t c) {
    replay_result res;
    res.kind = kind;
    res.v[0] = a;
    res.v[1] = b;
    res.v[2] = c;
    return res;
  };
  const int32_t most = INT32_MAX, least = INT32_MIN;
  replay holes_only, judged;
  holes_only.results = {item(replay_result_kind::hole, 1, most, 3),
                        item(replay_result_kind::hole, 2, most, 4)};
  judged.results = {item(replay_result_kind::hole, 1, 4, 5),
                    item(replay_result_kind::round, least, 5, most)};
  rounds_table t = rounds_read(
      {{"20251217T080000Z-1-1.zarnreplay", replay_file_bytes(holes_only)},
       {"20251217T090000Z-1-1.zarnreplay", replay_file_bytes(judged)}},
      today);
  ASSERT_EQ(t.rows.size(), 2u);
  // 2 × (2^31 - 1) strokes over par 7; then -2^31 strokes less a handicap
  // of 2^31 - 1, against par 5.
  EXPECT_EQ(rounds_text(t),
            "2025-12-17T09:00:00Z\t0..0\t-2147483648\t5\t-4294967295\tUNDER "
            "PAR\t20251217T090000Z-1-1\n"
            "2025-12-17T08:00:00Z\t0..0\t4294967294\t7\t-\tUNFINISHED\t"
            "20251217T080000Z-1-1\n"
            "# rounds 1\tbest -4294967300\tstreak 0\n");
}

// --- Through the game
// --------------------------------------------------------

long long fixed_now_ns;
long long fixed_clock() { return fixed_now_ns; }

struct Played {
  harness::Result r;
  std::string err;
};

// The recorded round NAME played through the game with its rounds kept.
Played play_recorded(const std::string &name, harness::Setup setup = {}) {
  std::vector<harness::Step> steps =
      recording::parse(recording::slurp(recordings + name + "/script"));
  harness::clock_now = *steps.front().clock;
  setup.rounds = true;
  setup.keep_frames = false;
  setup.hash_frames = true;
  setup.keep_stderr = true;
  Played run;
  run.r = harness::play(steps, setup);
  run.err = run.r.err;
  return run;
}

// The kept files put into a fresh player's folder, then the game run with
// `args` (--rounds, --replay NAME).
Played with_kept(const std::vector<std::pair<std::string, std::string>> &kept,
                 std::vector<std::string> args) {
  harness::Setup setup;
  setup.rounds = true;
  setup.args = std::move(args);
  setup.endless = true;
  setup.prepare = [&](const harness::Sandbox &b) {
    fs::create_directory(b.images() + "/rounds");
    for (const auto &[name, bytes] : kept)
      recording::spill(b.images() + "/rounds/" + name, bytes);
  };
  setup.keep_stderr = true;
  Played run;
  run.r = harness::play({}, setup);
  run.err = run.r.err;
  return run;
}

std::vector<std::string> columns(const std::string &line) {
  std::vector<std::string> col;
  size_t a = 0;
  for (size_t b; (b = line.find('\t', a)) != std::string::npos; a = b + 1)
    col.push_back(line.substr(a, b - a));
  col.push_back(line.substr(a));
  return col;
}

std::string stem(const std::string &file) {
  return file.substr(0, file.size() - std::strlen(rounds_extension));
}

struct Expected {
  const char *recording;
  int finished; // rounds finished in it
};

// What the stored log of a recording says of its first round: strokes and
// par of the holes it ended, and its verdict (empty when it never ended).
struct LogRound {
  int strokes = 0, par = 0, holes = 0;
  std::string verdict;
};
LogRound first_round_of(const std::string &recording) {
  logs::RoundLog log =
      logs::read_log(recording::slurp(recordings + recording + "/stdout"));
  LogRound r;
  for (size_t h = 0; h < log.hole_scores.size() && h < 9; h++) {
    r.strokes += log.hole_scores[h];
    r.par += log.pars[h];
    r.holes++;
  }
  if (!log.verdicts.empty())
    r.verdict = log.verdicts[0];
  return r;
}

class RoundsKept : public ::testing::Test {
protected:
  void SetUp() override {
    fixed_now_ns = (today + day / 2) * 1000000000LL;
    rounds_clock_ns = fixed_clock;
  }
  void TearDown() override { rounds_clock_ns = rounds_system_clock_ns; }
};

// Each recorded round played with its rounds kept: the log, the handicap
// file and every frame are those stored, and a run that ended a hole is
// kept, once, under a name of the UTC clock's time.
TEST_F(RoundsKept, KeepingChangesNothingOfTheGame) {
  for (const char *name : {"edges", "round", "leaderboard_quit"}) {
    SCOPED_TRACE(name);
    Played run = play_recorded(name);
    const std::string here = recordings + name + "/";
    EXPECT_EQ(run.r.out, recording::slurp(here + "stdout"));
    EXPECT_EQ(run.r.cfg.value_or(""), recording::slurp(here + "handicap"));
    EXPECT_EQ(recording::format_hashes(run.r.frame_hashes),
              recording::slurp(here + "frames"));
    EXPECT_EQ(run.err, "");
    // Every one ended a hole: the run quit at its first leaderboard too.
    ASSERT_EQ(run.r.kept.size(), 1u);
    const std::string &file = run.r.kept[0].first;
    EXPECT_EQ(file.rfind("20251217T120000Z-000000000-", 0), 0u) << file;
    EXPECT_TRUE(file.size() > 10 &&
                file.substr(file.size() - 11) == ".zarnreplay")
        << file;
  }
}

TEST_F(RoundsKept, ListedWithTheStrokesParAndNetOfTheirLogsAndPlayedAgain) {
  // Played a minute apart: the older the run of a round and a second one
  // quit before its first hole ended, then the round.
  std::vector<std::pair<std::string, std::string>> kept;
  const int n = 2;
  const char *order[] = {"edges", "round"};
  for (int i = 0; i < n; i++) {
    fixed_now_ns = (today + day / 2 + 60 * i) * 1000000000LL;
    Played run = play_recorded(order[i]);
    ASSERT_EQ(run.r.kept.size(), 1u) << order[i];
    kept.push_back(run.r.kept[0]);
  }
  Played list = with_kept(kept, {"--rounds"});
  EXPECT_EQ(list.r.status, 0);
  EXPECT_EQ(list.err, "");
  std::vector<std::string> rows = logs::lines(list.r.out);
  ASSERT_EQ(rows.size(), 3u) << list.r.out;
  // Newest first: the round, then edges' first round (its second was quit
  // before a hole ended: no line).
  const int handicap = 28; // every run starts from 28
  std::string at[] = {"2025-12-17T12:01:00Z", "2025-12-17T12:00:00Z"};
  for (int i = 0; i < n; i++) {
    SCOPED_TRACE(order[n - 1 - i]);
    LogRound want = first_round_of(order[n - 1 - i]);
    bool finished = !want.verdict.empty();
    std::string seconds = std::to_string(
        *recording::parse(
             recording::slurp(recordings + order[n - 1 - i] + "/script"))
             .front()
             .clock);
    std::string line = rows[i];
    std::vector<std::string> col = columns(line);
    ASSERT_EQ(col.size(), 7u) << line;
    EXPECT_EQ(col[0], at[i]);
    EXPECT_EQ(col[1].rfind(seconds + "..", 0), 0u) << col[1];
    EXPECT_EQ(col[2], std::to_string(want.strokes));
    EXPECT_EQ(col[3], std::to_string(want.par));
    EXPECT_EQ(col[4], finished ? std::to_string(want.strokes - handicap) : "-");
    EXPECT_EQ(col[5], finished ? want.verdict : "UNFINISHED");
    EXPECT_EQ(col[6], stem(kept[n - 1 - i].first));
  }
  // Two rounds finished: edges 61 - 28 against 33, the round 34 - 28
  // against 31 (tests/recordings/README.md): the best is -25.
  LogRound edges = first_round_of("edges"), round = first_round_of("round");
  int best = std::min(edges.strokes - handicap - edges.par,
                      round.strokes - handicap - round.par);
  EXPECT_EQ(rows[2], "# rounds 2\tbest " + std::to_string(best) + "\tstreak 0");

  // Each is watched by its name, with the log of its run, and is not kept
  // again.
  for (int i = 0; i < n; i++) {
    SCOPED_TRACE(order[i]);
    Played watch = with_kept(kept, {"--replay", stem(kept[i].first)});
    EXPECT_EQ(watch.r.status, 0) << watch.err;
    EXPECT_EQ(watch.r.out, recording::slurp(recordings + order[i] + "/stdout"));
    EXPECT_EQ(watch.r.kept.size(), kept.size());
    // And checked by its name, with its extension too.
    Played check = with_kept(kept, {"--verify", kept[i].first});
    EXPECT_EQ(check.r.status, 0) << check.err;
    EXPECT_EQ(check.r.kept.size(), kept.size());
  }

  // The same as JSON.
  Played json = with_kept(kept, {"--json", "--rounds"});
  EXPECT_EQ(json.r.status, 0);
  EXPECT_EQ(json.r.out.rfind("{\"rounds\": [", 0), 0u) << json.r.out;
  EXPECT_NE(json.r.out.find("\"played\": 2, \"best\": " + std::to_string(best) +
                            ", \"streak\": 0}"),
            std::string::npos)
      << json.r.out;
}

TEST_F(RoundsKept, OffForARunAndBesideARecording) {
  harness::Setup off;
  off.args = {"--no-history"};
  EXPECT_TRUE(play_recorded("round", off).r.kept.empty());

  fs::path file =
      fs::temp_directory_path() / "zarngolf-rounds-record.zarnreplay";
  harness::Setup both;
  both.args = {"--record", file.string()};
  Played run = play_recorded("round", both);
  ASSERT_EQ(run.r.kept.size(), 1u);
  EXPECT_EQ(recording::slurp(file.string()), run.r.kept[0].second);
  fs::remove(file);
}

// Unreadable files among good ones: named on standard error, skipped, the
// rest listed, nothing deleted.
TEST_F(RoundsKept, ATruncatedAndAGarbageFileAreNamedAndSkipped) {
  Played played = play_recorded("round");
  ASSERT_EQ(played.r.kept.size(), 1u);
  auto kept = played.r.kept;
  const std::string good = kept[0].second;
  kept.push_back(
      {"20251216T000000Z-1-1.zarnreplay", good.substr(0, good.size() / 2)});
  kept.push_back({"20251215T000000Z-1-1.zarnreplay", std::string(300, '\x7f')});
  // A replay's first line, then more than a replay may hold: told by its
  // size.
  std::string large = good + std::string(replay_max_bytes, '\0');
  kept.push_back({"20251214T000000Z-1-1.zarnreplay", large});
  Played list = with_kept(kept, {"--rounds"});
  EXPECT_EQ(list.r.status, 0);
  std::vector<std::string> rows = logs::lines(list.r.out);
  ASSERT_EQ(rows.size(), 2u) << list.r.out;
  EXPECT_NE(rows[0].find(stem(kept[0].first)), std::string::npos);
  std::vector<std::string> said = logs::lines(list.err);
  ASSERT_EQ(said.size(), 3u) << list.err;
  EXPECT_NE(said[0].find("larger than a replay can be"), std::string::npos)
      << said[0];
  // In the order of their names.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(said[i].rfind("zarngolf: skipped images/rounds/" +
                                kept[3 - i].first + ": ",
                            0),
              0u)
        << said[i];
  }
  EXPECT_EQ(list.r.kept.size(), 4u) << "a file was deleted";
}

// A folder that takes no file: the game plays to its end as it would have,
// and says once on standard error that its rounds are not kept.
TEST_F(RoundsKept, AFolderThatTakesNoFileSaysSoOnceAndThePlayGoesOn) {
  harness::Setup in_the_way;
  in_the_way.prepare = [](const harness::Sandbox &b) {
    recording::spill(b.images() + "/rounds", "a file, not a folder");
  };
  std::vector<std::pair<std::string, harness::Setup>> cases = {
      {"a file where the folder goes", in_the_way}};
  for (auto &[what, setup] : cases) {
    SCOPED_TRACE(what);
    Played run = play_recorded("edges", setup);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_EQ(run.r.out, recording::slurp(recordings + "edges/stdout"));
    std::vector<std::string> said = logs::lines(run.err);
    ASSERT_EQ(said.size(), 1u) << run.err;
    EXPECT_EQ(
        said[0].rfind("zarngolf: rounds are not kept (images/rounds: ", 0), 0u)
        << said[0];
  }
#ifndef _WIN32
  // Read-only, for a player who is not root.
  int code = reliability::as_nobody([] {
    harness::Setup ro;
    ro.prepare = [](const harness::Sandbox &b) {
      chmod(b.dir.c_str(), 0755);
      chmod(b.images().c_str(), 0777);
      fs::create_directory(b.images() + "/rounds");
      chmod((b.images() + "/rounds").c_str(), 0555);
    };
    Played run = play_recorded("edges", ro);
    std::vector<std::string> said = logs::lines(run.err);
    bool ok = run.r.status == 0 &&
              run.r.out == recording::slurp(recordings + "edges/stdout") &&
              run.r.cfg == recording::slurp(recordings + "edges/handicap") &&
              said.size() == 1 &&
              said[0].rfind("zarngolf: rounds are not kept (images/rounds: ",
                            0) == 0 &&
              run.r.kept.empty();
    if (!ok)
      std::fprintf(stderr, "read-only: status %d, said:\n%s\n",
                   run.r.status.value_or(-1), run.err.c_str());
    return ok ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
#endif
}

// A kill at any instant while a run is kept: the folder as it stands at
// each step of each store, for every store the run makes, lists every
// earlier round whole and never a half file under a round's name.
std::vector<std::vector<std::pair<std::string, std::string>>> *snapshots;
std::string snapshot_dir;

void snapshot(const char *) {
  std::vector<std::pair<std::string, std::string>> now;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(snapshot_dir, ec)) {
    std::string name = e.path().filename().string();
    std::string bytes;
    try {
      bytes = recording::slurp(e.path().string());
    } catch (const std::runtime_error &) {
      // A file being written beside its name is the writer's alone while it
      // is open on Windows; a round's own name must always read.
      if (name.size() < 11 || name.substr(name.size() - 11) == ".zarnreplay")
        throw;
    }
    now.emplace_back(name, bytes);
  }
  snapshots->push_back(std::move(now));
}

TEST_F(RoundsKept, AKillAtAnyInstantLeavesEveryEarlierRoundAndNoHalfFile) {
  Played earlier = play_recorded("round");
  ASSERT_EQ(earlier.r.kept.size(), 1u);
  std::vector<std::vector<std::pair<std::string, std::string>>> seen;
  snapshots = &seen;
  harness::Setup setup;
  auto kept = earlier.r.kept;
  setup.prepare = [&](const harness::Sandbox &b) {
    fs::create_directory(b.images() + "/rounds");
    for (const auto &[name, bytes] : kept)
      recording::spill(b.images() + "/rounds/" + name, bytes);
    snapshot_dir = b.images() + "/rounds";
    // Every store's every step, the handicap's too, until the run's end.
    sys_test.store_step = snapshot;
  };
  fixed_now_ns += 60 * 1000000000LL;
  setup.keep_frames = false;
  std::vector<harness::Step> steps =
      recording::parse(recording::slurp(recordings + "edges/script"));
  harness::clock_now = *steps.front().clock;
  setup.rounds = true;
  harness::Result r = harness::play(steps, setup);
  snapshots = nullptr;
  ASSERT_EQ(r.kept.size(), 2u);
  ASSERT_GT(seen.size(), 30u) << "the run's stores were not seen";
  std::string name =
      r.kept[0].first == kept[0].first ? r.kept[1].first : r.kept[0].first;
  size_t holes_seen = 0;
  int aside = 0; // instants with the new bytes beside the name, not on it
  for (size_t i = 0; i < seen.size(); i++) {
    SCOPED_TRACE("instant " + std::to_string(i));
    std::vector<rounds_file> files;
    bool earlier_whole = false;
    for (const auto &[n, bytes] : seen[i]) {
      files.push_back({n, bytes});
      if (n == kept[0].first)
        earlier_whole = bytes == kept[0].second;
      aside += n.rfind(name + ".", 0) == 0;
    }
    EXPECT_TRUE(earlier_whole);
    rounds_table t = rounds_read(files, today);
    EXPECT_TRUE(t.errors.empty()) << t.errors[0];
    for (const round_row &row : t.rows)
      if (row.name == stem(name))
        holes_seen = std::max(holes_seen, static_cast<size_t>(row.holes));
  }
  EXPECT_EQ(holes_seen, 9u);
  // Ten stores at least (a hole each, and the end), each written aside.
  EXPECT_GE(aside, 10) << "the run's file was not written beside its name";
}

// A run is one kept file from its first hole to its end, however many
// rounds it plays: named once, by the UTC time it began (the clock here
// moves on a second with every press, so a name taken later would carry a
// later time), and written again, whole, at each hole's end. The run plays
// a round twice on the same holes, each hole scoring what it did the first
// time: the list gives each round its own line.
std::string *watched_folder;
std::vector<std::vector<std::pair<std::string, int>>> *writes;

TEST_F(RoundsKept, ARunIsOneFileNamedAtItsStartAndWrittenAtEachHolesEnd) {
  const int64_t began = today + day / 2;
  rounds_clock_ns = []() -> long long {
    return (today + day / 2 +
            static_cast<long long>(
                replay_one_by_one(replay_current().presses).size())) *
           1000000000LL;
  };
  std::string folder;
  std::vector<std::vector<std::pair<std::string, int>>> seen;
  watched_folder = &folder;
  writes = &seen;
  harness::Setup setup;
  setup.rounds = true;
  setup.keep_frames = false;
  setup.prepare = [&](const harness::Sandbox &b) {
    folder = b.images() + "/rounds";
    // At each store's last step: the kept runs, and the holes each holds.
    sys_test.store_step = [](const char *step) {
      if (std::strcmp(step, "rename") != 0 && std::strcmp(step, "close") != 0)
        return;
      std::vector<std::pair<std::string, int>> now;
      std::error_code ec;
      for (const auto &e : fs::directory_iterator(*watched_folder, ec)) {
        std::string name = e.path().filename().string();
        if (name.size() < 11 || name.substr(name.size() - 11) != ".zarnreplay")
          continue;
        replay r;
        std::string why;
        int holes = -1;
        if (replay_parse_file(recording::slurp(e.path().string()), &r, &why))
          holes = static_cast<int>(std::count_if(
              r.results.begin(), r.results.end(), [](const replay_result &res) {
                return res.kind == replay_result_kind::hole;
              }));
        now.emplace_back(name, holes);
      }
      writes->push_back(now);
    };
  };
  std::vector<harness::Step> steps =
      recording::played_again_on_the_same_holes();
  harness::clock_now = *steps.front().clock;
  harness::Result r = harness::play(steps, setup);
  writes = nullptr;
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.kept.size(), 1u) << "one run, one file";
  const std::string &name = r.kept[0].first;
  int64_t at = 0;
  ASSERT_TRUE(rounds_name_time(stem(name), &at)) << name;
  EXPECT_EQ(at, began) << name << ": named after its start";
  // The holes the file held, write after write: one more at each hole's end.
  std::vector<int> holes;
  for (const auto &instant : seen)
    for (const auto &[n, h] : instant) {
      EXPECT_EQ(n, name) << "another run's file";
      if (n == name && (holes.empty() || holes.back() != h))
        holes.push_back(h);
    }
  std::vector<int> one_by_one;
  for (int h = 1; h <= 18; h++)
    one_by_one.push_back(h);
  EXPECT_EQ(holes, one_by_one);

  Played list = with_kept(r.kept, {"--rounds"});
  std::vector<std::string> rows = logs::lines(list.r.out);
  ASSERT_EQ(rows.size(), 3u) << list.r.out;
  for (int i = 0; i < 2; i++) {
    std::vector<std::string> col = columns(rows[i]);
    ASSERT_EQ(col.size(), 7u) << rows[i];
    // The edges round: 61 strokes, par 33, net 33, ON PAR
    // (tests/recordings/README.md).
    EXPECT_EQ(col[1], "1700000028..1700000036");
    EXPECT_EQ(col[2], "61");
    EXPECT_EQ(col[3], "33");
    EXPECT_EQ(col[4], "33");
    EXPECT_EQ(col[5], "ON PAR");
    EXPECT_EQ(col[6], stem(name));
  }
  EXPECT_EQ(rows[2], "# rounds 2\tbest 0\tstreak 0");
}

// A run that ends no hole leaves nothing; one that is watched is not kept
// again (above); one quit at the first leaderboard is.
TEST_F(RoundsKept, ARunThatEndsNoHoleIsNotKept) {
  harness::Setup setup;
  setup.rounds = true;
  harness::clock_now = 1700002008;
  harness::Result r =
      harness::play({harness::press(BUTTON_B), harness::press(BUTTON_UP),
                     harness::press(BUTTON_Y), harness::press(BUTTON_X, 20)},
                    setup);
  EXPECT_NE(r.out.find("TYPE:"), std::string::npos) << "no shot was played";
  EXPECT_EQ(r.out.find("HOLENO"), std::string::npos) << "a hole was ended";
  EXPECT_TRUE(r.kept.empty());
}

} // namespace
