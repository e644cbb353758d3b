// Whole rounds through the real main loop with a scripted player.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>

#include "harness.h"
#include "player.h"
#include "zarngolf.h"

namespace {

// Matches whole lines only, so looking for "HOLENO : 1" does not also count "HOLENO : 10".
int count(const std::string &out, const std::string &line) {
  int n = 0;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    n += l == line;
  return n;
}

struct RoundRun {
  harness::Result r;
  scripted::Player p;
};

// The scripted player is called back with fresh output while harness::play runs, and the lambda
// holds run by reference, so run must outlive that call. The verdicts gathered on the way are
// returned beside the result.
RoundRun play_rounds(int rounds, std::optional<std::string> cfg = {}) {
  RoundRun run;
  run.p.rounds = rounds;
  harness::Setup setup;
  setup.cfg = cfg;
  setup.keep_frames = false;
  setup.more = [&](const std::string &fresh) { return run.p(fresh); };
  run.r = harness::play({harness::press(BUTTON_B)}, setup);
  return run;
}

TEST(Round, NineHolesThenTheRoundEndAndQuit) {
  harness::clock_now = 1700000000;
  RoundRun run = play_rounds(1);
  const std::string &out = run.r.out;
  EXPECT_EQ(run.r.status, 0);
  EXPECT_TRUE(run.r.handed_over);
  // The number is printed once for each value from 2 to 10, so 10 appears when the ninth hole is
  // done.
  for (int h = 2; h <= 10; h++)
    EXPECT_EQ(count(out, "HOLENO : " + std::to_string(h)), 1) << h;
  EXPECT_EQ(count(out, "TYPE:3"), 9);
  EXPECT_EQ(count(out, "TYPE:5"), 1);
  // ASSERT rather than EXPECT, as verdicts[0] is read below and must exist.
  ASSERT_EQ(run.p.verdicts.size(), 1u);
  // The round end quits with its flag; FINAL STANDINGS is never reached.
  EXPECT_NE(out.find("CHECKQUIT : 1\nHADENUFF : 1\nbye bye\n"),
            std::string::npos);
  EXPECT_EQ(out.find("FINAL STANDINGS"), std::string::npos);
  const scripted::Verdict &v = run.p.verdicts[0];
  // The verdict compares shots less handicap with par: 70 shots with handicap 28 is a net 42, over
  // a par of 36.
  int net = v.shots - v.handicap;
  EXPECT_EQ(v.line, net > v.par    ? "OVER PAR"
                    : net == v.par ? "ON PAR"
                                   : "UNDER PAR");
  EXPECT_EQ(v.handicap, 28);
}

TEST(Round, PlayingAgainStartsAFreshRoundAndReadsTheHandicapBack) {
  harness::clock_now = 1700000500;
  RoundRun run = play_rounds(2);
  const std::string &out = run.r.out;
  EXPECT_EQ(run.r.status, 0);
  ASSERT_EQ(run.p.verdicts.size(), 2u);
  EXPECT_EQ(count(out, "HADENUFF : 0"), 1);
  EXPECT_EQ(count(out, "FINAL STANDINGS"), 1);
  // After play again: the new round's first hole, then the reading of the file.
  std::regex again(
      "HADENUFF : 0\nPAR : [345]\nFINAL STANDINGS\nX : 0 --- Y: \\d+\n");
  EXPECT_TRUE(std::regex_search(out, again))
      << out.substr(out.find("HADENUFF : 0"), 200);
  EXPECT_EQ(count(out, "HOLENO : 10"), 2);
  // The handicap the second round showed is the file's.
  const scripted::Verdict &first = run.p.verdicts[0];
  // The handicap stays 28 unless the net score beats par. With par 36, 64 shots net 36 and keep
  // 28, 50 shots net 22 and give 14, and 30 shots would give -6, held at 0.
  int expected = 28;
  if (first.shots - 28 < first.par)
    expected = std::max(0, first.shots - first.par);
  EXPECT_EQ(run.p.verdicts[1].handicap, expected);
  char stored[8];
  // The width of 2 pads with a space, so 14 is stored as "#14#" and 5 as "# 5#".
  snprintf(stored, sizeof stored, "#%2d#", expected);
  EXPECT_EQ(run.r.cfg, stored);
}

} // namespace
