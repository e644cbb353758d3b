// Course codes: what a code names, and two rounds played on one, hole for
// hole the holes the clock's seconds C, C + 1, ... give.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"
#include "player.h"
#include "recording.h"
#include "sys_course.h"
#include "sys_replay.h"
#include "zarngolf.h"

namespace {

// 2026-12-15 00:00:00 UTC.
constexpr long long dec15 = 1797292800;

TEST(Course, CodesNameTheirFirstSecond) {
  struct Case {
    const char *text;
    long long now;                  // the clock, for today
    std::optional<long long> first; // empty: refused
    bool day;
    const char *why; // a word of the reason, when refused
  } cases[] = {
      {"1797292800", 0, dec15, false, ""},
      {"42", 0, 42, false, ""},
      {"0042", 0, 42, false, ""},
      {"0", 0, 0, false, ""},
      {"4294967295", 0, 4294967295LL, false, ""},
      {"4294967296", 0, {}, false, "4294967295"},
      {"99999999999999999999999", 0, {}, false, "4294967295"},
      {"2026-12-15", 0, dec15, true, ""},
      {"1970-01-01", 0, 0, true, ""},
      {"1970-01-02", 0, 86400, true, ""},
      // A leap day; 2100 has none, 2000 had one.
      {"2024-02-29", 0, 1709164800, true, ""},
      {"2000-02-29", 0, 951782400, true, ""},
      {"2100-02-29", 0, {}, false, "no such day"},
      {"2026-02-29", 0, {}, false, "no such day"},
      {"2026-04-31", 0, {}, false, "no such day"},
      {"2026-13-01", 0, {}, false, "no such day"},
      {"2026-00-10", 0, {}, false, "no such day"},
      {"2026-12-00", 0, {}, false, "no such day"},
      // The last day whose midnight is a code, and the first past it.
      {"2106-02-07", 0, 4294944000LL, true, ""},
      {"2106-02-08", 0, {}, false, "2106-02-07"},
      {"1969-12-31", 0, {}, false, "1970-01-01"},
      // Today is the day in UTC, from midnight to the second before the next.
      {"today", dec15, dec15, true, ""},
      {"today", dec15 + 86399, dec15, true, ""},
      {"today", dec15 - 1, dec15 - 86400, true, ""},
      // A clock before 1970, however far: no course, and no overflow.
      {"today", -1, {}, false, "1970-01-01"},
      {"today", std::numeric_limits<long long>::min(), {}, false, "1970-01-01"},
      {"", 0, {}, false, "empty"},
      {"abc", 0, {}, false, "YYYY-MM-DD"},
      {"12abc", 0, {}, false, "YYYY-MM-DD"},
      {"-5", 0, {}, false, "YYYY-MM-DD"},
      {"+5", 0, {}, false, "YYYY-MM-DD"},
      {" 5", 0, {}, false, "YYYY-MM-DD"},
      {"2026-1-15", 0, {}, false, "YYYY-MM-DD"},
      {"2026/12/15", 0, {}, false, "YYYY-MM-DD"},
      {"Today", 0, {}, false, "YYYY-MM-DD"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' at " + std::to_string(c.now));
    course_code code;
    std::string why;
    bool ok = course_parse(c.text, c.now, &code, &why);
    ASSERT_EQ(ok, c.first.has_value()) << why;
    if (ok) {
      EXPECT_EQ(code.first, *c.first);
      EXPECT_EQ(code.day, c.day);
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

TEST(Course, ACodeIsGivenBackAsItCanBeTyped) {
  EXPECT_EQ(course_name({static_cast<uint32_t>(dec15), true}), "2026-12-15");
  EXPECT_EQ(course_name({0, true}), "1970-01-01");
  EXPECT_EQ(course_name({4294944000u, true}), "2106-02-07");
  EXPECT_EQ(course_name({static_cast<uint32_t>(dec15), false}), "1797292800");
  EXPECT_EQ(course_name({4294967295u, false}), "4294967295");
}

TEST(Course, OneSecondAHoleWrappingAsTheSeedDoes) {
  course_play({4294967294u, false});
  EXPECT_EQ(course_seed(7), 4294967294u);
  EXPECT_EQ(course_seed(7), 4294967295u);
  // The clock's second as the game takes it: unsigned, 32 bits.
  EXPECT_EQ(course_seed(7), 0u);
  EXPECT_EQ(course_holes(), 3);
  course_stop();
  EXPECT_EQ(course_seed(7), 7u) << "without a code the clock's seed stays";
}

// The round's own code is what a player shares at its end: the second
// round of a day's course is the number nine seconds on, no longer a day.
TEST(Course, EachRoundHasACodeOfItsOwn) {
  course_play({static_cast<uint32_t>(dec15), true});
  for (int k = 1; k <= 19; k++) {
    course_seed(0);
    course_code r = course_round();
    SCOPED_TRACE(k);
    if (k <= 9) {
      EXPECT_EQ(r.first, dec15);
      EXPECT_TRUE(r.day);
    } else if (k <= 18) {
      EXPECT_EQ(r.first, dec15 + 9);
      EXPECT_FALSE(r.day);
    } else {
      EXPECT_EQ(r.first, dec15 + 18);
    }
  }
  course_stop();
}

std::vector<std::string> par_lines(const std::string &out) {
  std::vector<std::string> lines;
  std::regex par("PAR : \\d+\n");
  for (auto m = std::sregex_iterator(out.begin(), out.end(), par);
       m != std::sregex_iterator(); ++m)
    lines.push_back(m->str());
  return lines;
}

struct Rounds {
  harness::Result r;
  scripted::Player p;
};

// Two rounds by the scripted player, every frame hashed. With `code`, on
// the command line; without, the clock is stepped instead: it reads
// `first` + n whenever n holes have been generated.
Rounds two_rounds(std::optional<std::string> code, long long first) {
  Rounds run;
  run.p.rounds = 2;
  harness::Setup setup;
  setup.keep_frames = false;
  setup.hash_frames = true;
  if (code)
    setup.args = {"--course", *code};
  long long holes = 0;
  setup.more = [&](const std::string &fresh) {
    holes += static_cast<long long>(par_lines(fresh).size());
    std::optional<harness::Step> s = run.p(fresh);
    if (s && !code)
      s->clock = static_cast<time_t>(first + holes);
    return s;
  };
  run.r = harness::play({harness::press(BUTTON_B)}, setup);
  return run;
}

TEST(Course, TwoRoundsOnACodeAreTheHolesOfItsSeconds) {
  // The hole the k-th generation gives at the clock second C + k - 1, made
  // by the generator itself on the test's clock.
  std::vector<std::string> expected;
  for (int k = 1; k <= 18; k++) {
    holeno = (k - 1) % 9 + 1;
    harness::clock_now = static_cast<time_t>(dec15 + k - 1);
    expected.push_back(harness::capture(generate_hole));
  }
  // The real clock says something else all along: the code wins.
  harness::clock_now = 1700000000;
  Rounds coded = two_rounds("2026-12-15", dec15);
  ASSERT_EQ(coded.p.verdicts.size(), 2u) << "two rounds were not played";
  EXPECT_EQ(par_lines(coded.r.out), expected);
  // Hole pictures, shots and the log: as the game plays on a clock that
  // reads those seconds hole by hole.
  harness::clock_now = static_cast<time_t>(dec15);
  Rounds clocked = two_rounds(std::nullopt, dec15);
  EXPECT_EQ(coded.r.out, clocked.r.out);
  EXPECT_TRUE(coded.r.frame_hashes == clocked.r.frame_hashes)
      << "the frames differ";
  EXPECT_EQ(coded.r.cfg, clocked.r.cfg);
}

// A run of two rounds on a day's course, recorded and kept: its check and
// its list name each round by its own code, the day's for the first and
// the number nine seconds on for the second, with the strokes and par the
// round end judged.
TEST(Course, TwoRoundsOnACodeAreCheckedAndListedEachByItsOwnCode) {
  harness::clock_now = 1700000000;
  Rounds run;
  run.p.rounds = 2;
  harness::Sandbox keep;
  const std::string file = keep.dir + "/run.zarnreplay";
  harness::Setup setup;
  setup.keep_frames = false;
  setup.args = {"--course", "2026-12-15"};
  setup.record = file;
  setup.rounds = true;
  setup.more = [&](const std::string &fresh) { return run.p(fresh); };
  run.r = harness::play({harness::press(BUTTON_B)}, setup);
  ASSERT_EQ(run.p.verdicts.size(), 2u) << "two rounds were not played";
  ASSERT_EQ(run.r.kept.size(), 1u);
  const char *codes[] = {"2026-12-15", "1797292809"};

  replay rec;
  std::string why;
  ASSERT_TRUE(replay_read(file.c_str(), &rec, &why)) << why;
  harness::Setup check;
  check.playback = rec;
  check.verify = true;
  check.endless = true;
  check.keep_frames = false;
  harness::Result v = harness::play({}, check);
  EXPECT_EQ(v.status, 0) << v.out;
  std::string want;
  for (int i = 0; i < 2; i++) {
    const scripted::Verdict &d = run.p.verdicts[i];
    want += "round " + std::to_string(i + 1) + ": course " + codes[i] + ": " +
            std::to_string(d.shots) + " strokes, par " + std::to_string(d.par) +
            ", net " + std::to_string(d.shots - d.handicap) + ", " + d.line +
            "\n";
  }
  EXPECT_EQ(v.out, want + "matches\n");

  harness::Setup list;
  list.rounds = true;
  list.args = {"--rounds"};
  list.prepare = [&](const harness::Sandbox &b) {
    std::filesystem::create_directory(b.images() + "/rounds");
    recording::spill(b.images() + "/rounds/" + run.r.kept[0].first,
                     run.r.kept[0].second);
  };
  harness::Result l = harness::play({}, list);
  EXPECT_EQ(l.status, 0);
  // Newest first: the second round's line, then the first's.
  for (int i = 0; i < 2; i++) {
    const scripted::Verdict &d = run.p.verdicts[1 - i];
    std::string cells = std::string("\t") + codes[1 - i] + "\t" +
                        std::to_string(d.shots) + "\t" + std::to_string(d.par) +
                        "\t";
    EXPECT_NE(l.out.find(cells), std::string::npos) << cells << " in " << l.out;
    size_t at = l.out.find(cells);
    if (i == 0) {
      EXPECT_LT(at, l.out.find(std::string("\t") + codes[0] + "\t")) << l.out;
    }
  }
}

TEST(Course, TodayIsTheDayOfTheClockInUtc) {
  // Late on 2026-12-15: the course is that day's, first hole from midnight.
  harness::clock_now = static_cast<time_t>(dec15 + 86399);
  harness::Setup today;
  today.args = {"--course", "today"};
  harness::Result coded = harness::play({harness::press(BUTTON_B)}, today);
  harness::clock_now = static_cast<time_t>(dec15);
  harness::Result clocked = harness::play({harness::press(BUTTON_B)});
  ASSERT_NE(coded.out.find("PAR : "), std::string::npos) << coded.out;
  EXPECT_EQ(coded.out, clocked.out);
  EXPECT_TRUE(coded.last == clocked.last) << "the first hole differs";
}

// The recording `edges` was played on a clock that read 1700000028 for the
// first hole and one second more for each hole after, into a second round:
// the course 1700000028. Its presses on that code, with the clock stopped
// elsewhere, give the recorded log, handicap file and frames byte for byte,
// on every home the quick tests run on.
TEST(Course, TheRecordedRoundOnAClockStepHoleByHoleIsItsCourse) {
  const std::string here = ZARN_SOURCE_DIR "/tests/recordings/edges/";
  std::vector<harness::Step> steps =
      recording::parse(recording::slurp(here + "script"));
  int clocks = 0;
  for (harness::Step &s : steps) {
    if (s.clock) {
      EXPECT_EQ(*s.clock, 1700000028 + clocks) << "not one second a hole";
      clocks++;
    }
    s.clock.reset();
  }
  ASSERT_EQ(clocks, 10) << "nine holes and the next round's first";
  harness::clock_now = 1600000000;
  harness::Setup setup;
  setup.keep_frames = false;
  setup.hash_frames = true;
  setup.args = {"--course", "1700000028"};
  harness::Result r = harness::play(steps, setup);
  EXPECT_EQ(r.out, recording::slurp(here + "stdout"));
  EXPECT_EQ(r.cfg.value_or(""), recording::slurp(here + "handicap"));
  EXPECT_TRUE(recording::format_hashes(r.frame_hashes) ==
              recording::slurp(here + "frames"))
      << "the frames differ from the recorded ones";
}

} // namespace
