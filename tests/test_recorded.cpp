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
#include "recording.h"
#include "rules.h"

namespace {

const std::string dir = ZARN_SOURCE_DIR "/tests/recordings/";

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    v.push_back(l);
  return v;
}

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

// One shot as the log tells it: the ball's cell before and after, and the
// boxes the shot showed.
struct Shot {
  int from_x, from_y, to_x = -1, to_y = -1;
  bool interrupted = false; // a rebound or a miss-hit box
  bool penalty = false;     // out of bounds or water
  bool holed = false;
};

struct RoundLog {
  std::vector<Shot> shots;
  std::vector<int> pars;             // every PAR line
  std::vector<int> hole_scores;      // every hole holed, in order
  std::vector<std::string> verdicts; // OVER PAR, ON PAR, UNDER PAR
};

// Reads the game's log by the rules of stroke counting: a shot is one
// stroke, a penalty box adds one, the holed-out box ends the hole.
RoundLog read_log(const std::string &out) {
  RoundLog log;
  std::vector<std::string> l = lines(out);
  int x = -1, y = -1, strokes = 0;
  bool open = false, box4 = false;
  for (size_t i = 0; i < l.size(); i++) {
    const std::string &s = l[i];
    int a, b;
    if (std::sscanf(s.c_str(), "X : %d --- Y: %d", &a, &b) == 2) {
      if (open && !log.shots.back().holed) {
        log.shots.back().to_x = a;
        log.shots.back().to_y = b;
        open = false;
      }
      x = a, y = b;
    } else if (s.find("COS:") != std::string::npos) {
      Shot shot{x, y};
      shot.interrupted = box4;
      box4 = false;
      log.shots.push_back(shot);
      open = true;
      strokes++;
    } else if (s == "TYPE:4") {
      box4 = true;
    } else if (s == "TYPE:2" && open && i + 1 < l.size() &&
               l[i + 1].rfind("HOLENO", 0) != 0 &&
               l[i + 1].rfind("CHECKQUIT", 0) != 0) {
      log.shots.back().penalty = true;
      strokes++;
    } else if (s.rfind("HOLENO : ", 0) == 0) {
      log.shots.back().holed = true;
      open = false;
      log.hole_scores.push_back(strokes);
      strokes = 0;
    } else if (std::sscanf(s.c_str(), "PAR : %d", &a) == 1) {
      log.pars.push_back(a);
    } else if (s == "OVER PAR" || s == "ON PAR" || s == "UNDER PAR") {
      log.verdicts.push_back(s);
    }
  }
  return log;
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
