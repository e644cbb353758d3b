// Recorded rounds, replayed byte for byte through the real main loop: the
// standard output, the handicap file left at the end and a hash of every
// presented frame must be exactly what was recorded. What each recording
// covers, and what was checked by hand before it was first stored, is in
// tests/recordings/README.md.
//
// After an intended change of behaviour or pictures, record again with
//   bash tools/record.sh
// and read the diff of tests/recordings/*/stdout before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "log_reader.h"
#include "recording.h"
#include "rules.h"

namespace {

using logs::lines;
using logs::read_log;
using logs::RoundLog;

const std::string dir = ZARN_SOURCE_DIR "/tests/recordings/";

// Where two texts part, with the lines around it.
std::string first_difference(const std::string &want, const std::string &got) {
  std::vector<std::string> a = lines(want), b = lines(got);
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i])
    i++;
  std::string msg = "first difference at line " + std::to_string(i + 1) + "\n";
  for (size_t j = i >= 3 ? i - 3 : 0; j < i + 3; j++) {
    msg += "  recorded: " + (j < a.size() ? a[j] : "<end>") + "\n";
    msg += "  replayed: " + (j < b.size() ? b[j] : "<end>") + "\n";
  }
  return msg;
}

// The telling lines of a recorded log against the rules: each hole's par is
// the one its seed gives, and each round's verdict and handicap follow from
// the strokes the log shows.
void check_round_lines(const harness::Result &r, const RoundLog &log) {
  ASSERT_EQ(log.pars.size(), r.seeds.size()) << "one PAR line a generation";
  for (size_t i = 0; i < r.seeds.size(); i++)
    EXPECT_EQ(log.pars[i],
              rules::replay_hole(static_cast<unsigned>(r.seeds[i])).par)
        << "hole generated from second " << r.seeds[i];
  int handicap = 28; // every run starts from 28
  for (size_t round = 0; round < log.verdicts.size(); round++) {
    int shots = 0, par = 0;
    for (size_t h = 9 * round; h < 9 * round + 9; h++) {
      shots += log.hole_scores.at(h);
      par += log.pars.at(h);
    }
    int net = shots - handicap;
    EXPECT_EQ(log.verdicts[round], net > par    ? "OVER PAR"
                                   : net == par ? "ON PAR"
                                                : "UNDER PAR")
        << shots << " shots, par " << par << ", handicap " << handicap;
    if (net < par)
      handicap = std::max(0, shots - par);
  }
  char stored[16];
  std::snprintf(stored, sizeof stored, "#%2d#", handicap);
  EXPECT_EQ(r.cfg, stored);
}

class Recorded : public ::testing::TestWithParam<const char *> {};

TEST_P(Recorded, ReplaysByteForByte) {
  const std::string here = dir + GetParam() + "/";
  std::vector<harness::Step> steps =
      recording::parse(recording::slurp(here + "script"));
  ASSERT_FALSE(steps.empty());
  ASSERT_TRUE(steps.front().clock) << "a script starts with its clock";
  harness::clock_now = *steps.front().clock;
  harness::Setup setup;
  setup.keep_frames = false;
  setup.hash_frames = true;
  harness::Result r = harness::play(steps, setup);

  // Every recording ends with the hand-over to the console's menu.
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.handed_over);
  EXPECT_EQ(r.handover_dir, "/usr/gp2x");
  EXPECT_EQ(r.handover_path, "/usr/gp2x/gp2xmenu");
  EXPECT_EQ(r.handover_args, std::vector<std::string>{"/usr/gp2x/gp2xmenu"});

  check_round_lines(r, read_log(r.out));

  std::string hashes = recording::format_hashes(r.frame_hashes);
  if (std::getenv("ZARN_RECORD")) {
    recording::spill(here + "stdout", r.out);
    recording::spill(here + "handicap", r.cfg.value_or(""));
    recording::spill(here + "frames", hashes);
    GTEST_SKIP() << "recorded " << GetParam();
  }
  std::string out = recording::slurp(here + "stdout");
  EXPECT_EQ(out, r.out) << first_difference(out, r.out);
  EXPECT_EQ(recording::slurp(here + "handicap"), r.cfg.value_or(""));
  std::string frames = recording::slurp(here + "frames");
  EXPECT_EQ(lines(frames).size(), r.frame_hashes.size()) << "frames presented";
  if (frames != hashes)
    ADD_FAILURE() << "frames differ; " << first_difference(frames, hashes);
}

INSTANTIATE_TEST_SUITE_P(Rounds, Recorded,
                         ::testing::Values("edges", "round",
                                           "leaderboard_quit"));

} // namespace
