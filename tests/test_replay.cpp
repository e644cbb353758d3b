// Replays through the real main loop: recording changes nothing, a recorded
// run played back (in the window, headless, and checked) gives the same log,
// every frame and leaves the handicap file alone; the committed replay files
// of the recorded rounds play back as the rounds were recorded, on whatever
// machine runs this; a replay edited by hand is caught at its first
// difference, and files that cannot be played are refused in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "desktop.h"
#include "harness.h"
#include "held_screen.h"
#include "log_reader.h"
#include "platform.h"
#include "player.h"
#include "recording.h"
#include "replay_format.h"
#include "sys_replay.h"

namespace fs = std::filesystem;

namespace {

const std::string recordings = ZARN_SOURCE_DIR "/tests/recordings/";
const std::string replays = ZARN_SOURCE_DIR "/tests/replays/";

// A file in a folder of the test's own, removed with it.
struct TempFile {
  harness::Sandbox box;
  std::string path = box.dir + "/run.zarnreplay";
};

struct Recorded {
  harness::Result result;
  replay run;
};

Recorded record(const std::vector<harness::Step> &steps,
                harness::Setup setup = {}) {
  TempFile file;
  setup.record = file.path;
  setup.keep_frames = false;
  setup.hash_frames = true;
  Recorded r;
  r.result = harness::play(steps, setup);
  std::string why;
  EXPECT_TRUE(replay_read(file.path.c_str(), &r.run, &why)) << why;
  return r;
}

harness::Result play_back(const replay &run, bool verify,
                          std::optional<std::string> cfg = std::nullopt,
                          std::vector<harness::Step> keys = {}) {
  harness::Setup setup;
  setup.playback = run;
  setup.verify = verify;
  setup.endless = true;
  setup.keep_frames = false;
  setup.hash_frames = true;
  setup.cfg = cfg;
  return harness::play(keys, setup);
}

std::vector<harness::Step> script_of(const std::string &name) {
  std::vector<harness::Step> steps =
      recording::parse(recording::slurp(recordings + name + "/script"));
  harness::clock_now = *steps.front().clock;
  return steps;
}

// The runs recorded and played back: the recorded rounds, and runs that end
// in the other ways a run ends.
struct RunCase {
  const char *name;
  std::vector<harness::Step> (*script)();
  std::optional<std::string> cfg; // the handicap file before the run
  // A folder where the handicap file goes: it reads as empty, and every
  // store fails ("bombed out writing handicap").
  bool cfg_folder = false;
};

std::vector<harness::Step> closed_mid_hole() {
  std::vector<harness::Step> s = script_of("round");
  s.resize(12);
  s.push_back(harness::close_window(3));
  return s;
}

// The window closed at the first poll of the first leaderboard: the hole's
// score is entered after the last poll of the report before it, and that
// poll is the first to see it.
std::vector<harness::Step> closed_as_the_hole_ends() {
  std::vector<harness::Step> s = script_of("round");
  size_t at = 0;
  while (s[at].clock != *s.front().clock + 1)
    at++;
  s.resize(at + 1);
  s.push_back(harness::close_window(0));
  return s;
}

std::vector<harness::Step> closed_in_the_meter() {
  std::vector<harness::Step> s = script_of("leaderboard_quit");
  s.resize(3);
  s.push_back(harness::close_window(7));
  return s;
}

const RunCase runs[] = {
    {"edges: play again, quit while aiming", [] { return script_of("edges"); },
     std::nullopt},
    {"round: a quit question answered no, then yes",
     [] { return script_of("round"); }, std::string("#12#")},
    {"leaderboard_quit", [] { return script_of("leaderboard_quit"); },
     std::string("junk")},
    {"the window closed after a shot", closed_mid_hole, std::string("# 7#")},
    {"the window closed in the power meter", closed_in_the_meter, std::nullopt},
    {"every store of the handicap fails", [] { return script_of("round"); },
     std::nullopt, true},
};

// --- Recording changes nothing
// -----------------------------------------------

class RecordedRound : public ::testing::TestWithParam<const char *> {};

TEST_P(RecordedRound, RecordingChangesNothing) {
  const std::string here = recordings + GetParam() + "/";
  Recorded r = record(script_of(GetParam()));
  EXPECT_EQ(r.result.status, 0);
  EXPECT_EQ(recording::slurp(here + "stdout"), r.result.out);
  EXPECT_EQ(recording::slurp(here + "handicap"), r.result.cfg.value_or(""));
  EXPECT_EQ(recording::slurp(here + "frames"),
            recording::format_hashes(r.result.frame_hashes));
  EXPECT_EQ(r.run.end, replay_end::ended) << "the hand-over came back";
  EXPECT_FALSE(r.run.handicap_file) << "the rounds start with no file";
  if (std::getenv("ZARN_RECORD")) {
    fs::create_directories(replays);
    recording::spill(replays + GetParam() + ".zarnreplay",
                     replay_file_bytes(r.run));
  }
}

// The committed replay of each recorded round, made by recording its script
// (ZARN_RECORD=1 writes them again), plays back as the round was recorded:
// a file made on one machine plays the same on every other.
TEST_P(RecordedRound, CommittedReplayPlaysAsRecorded) {
  const std::string here = recordings + GetParam() + "/";
  replay run;
  std::string why;
  std::string file = replays + GetParam() + ".zarnreplay";
  ASSERT_TRUE(replay_read(file.c_str(), &run, &why)) << file << ": " << why;
  harness::Result r = play_back(run, false);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(recording::slurp(here + "stdout"), r.out);
  EXPECT_EQ(recording::format_hashes(r.frame_hashes),
            recording::slurp(here + "frames"));
  EXPECT_EQ(r.played, run.results);
  EXPECT_EQ(r.cfg, std::nullopt) << "nothing of the player's is written";

  harness::Result v = play_back(run, true);
  EXPECT_EQ(v.status, 0) << v.out;
  EXPECT_NE(v.out.find("matches\n"), std::string::npos) << v.out;
  EXPECT_EQ(v.out.find("PAR :"), std::string::npos)
      << "the game's own log is not among the lines";
}

INSTANTIATE_TEST_SUITE_P(Replays, RecordedRound,
                         ::testing::Values("edges", "round",
                                           "leaderboard_quit"));

// --- Round trips
// ---------------------------------------------------------------

class RoundTrip : public ::testing::TestWithParam<RunCase> {};

TEST_P(RoundTrip, PlaysBackTheSameLogFramesAndHandicapFile) {
  const RunCase &run = GetParam();
  harness::Setup setup{.cfg = run.cfg};
  if (run.cfg_folder)
    setup.prepare = [](const harness::Sandbox &box) {
      fs::create_directory(box.images() + "/Zarn.cfg");
    };
  Recorded rec = record(run.script(), setup);
  ASSERT_FALSE(rec.result.frame_hashes.empty());
  ASSERT_FALSE(rec.run.presses.empty());
#ifdef _WIN32
  // Windows opens no folder as a file: a folder in the file's place reads
  // as no file there, and plays back so on every home.
  EXPECT_EQ(rec.run.handicap_file, run.cfg.has_value());
#else
  EXPECT_EQ(rec.run.handicap_file, run.cfg.has_value() || run.cfg_folder);
#endif
  if (run.cfg_folder) {
    EXPECT_NE(rec.result.out.find("bombed out writing handicap"),
              std::string::npos);
    EXPECT_EQ(rec.run.stores, (std::vector<uint8_t>{0, 0}))
        << "at start-up, and at the round's end under par";
  }
  EXPECT_EQ(rec.run.handicap, run.cfg.value_or(""));

  // A file that names nothing of the machine's: the same from any folder.
  replay again;
  std::string why;
  ASSERT_TRUE(replay_parse_file(replay_file_bytes(rec.run), &again, &why))
      << why;
  EXPECT_EQ(again, rec.run);

  const std::string before = "#99#";
  for (bool verify : {false, true}) {
    SCOPED_TRACE(verify ? "verify" : "watch");
    harness::Result r = play_back(rec.run, verify, before);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.cfg, before) << "the player's handicap file untouched";
    EXPECT_EQ(r.played, rec.run.results);
    if (verify) {
      EXPECT_NE(r.out.find("matches\n"), std::string::npos) << r.out;
      continue;
    }
    EXPECT_EQ(r.out, rec.result.out);
    EXPECT_EQ(r.frame_hashes, rec.result.frame_hashes);
  }
}

INSTANTIATE_TEST_SUITE_P(Replays, RoundTrip, ::testing::ValuesIn(runs),
                         [](const auto &param) {
                           return "run" + std::to_string(param.index);
                         });

// The run's end as it happened: the hand-over, or the window closed where it
// was closed.
TEST(Replays, RecordTheWayTheRunEnded) {
  EXPECT_EQ(record(closed_mid_hole()).run.end, replay_end::closed);
  Recorded meter = record(closed_in_the_meter());
  EXPECT_EQ(meter.run.end, replay_end::closed);
  EXPECT_GT(meter.run.end_at.frames, 0u)
      << "the meter presented frames before the window closed";
}

// --- Written to its end
// ------------------------------------------------------

std::vector<harness::Step> played_again() {
  std::vector<harness::Step> s = recording::played_again_on_the_same_holes();
  harness::clock_now = *s.front().clock;
  return s;
}

// The strokes of every hole a run's results say it ended, in order.
std::vector<int> hole_strokes(const std::vector<replay_result> &results) {
  std::vector<int> strokes;
  for (const replay_result &res : results)
    if (res.kind == replay_result_kind::hole)
      strokes.push_back(res.v[1]);
  return strokes;
}

// However a recorded run ends, its file is written to that end: read back
// afterwards it ends as the run did, holds every hole the game's log shows
// holed, and its own playback checks against it (a file written only up to
// an earlier point is gone past by the playback, and differs).
TEST(ReplayEnds, EveryWayARunEndsLeavesItWrittenToItsEnd) {
  struct Case {
    const char *name;
    std::vector<harness::Step> (*script)();
    bool menu_takes_over;
    replay_end end;
  } cases[] = {
      {"the hand-over comes back and the game ends itself",
       [] { return script_of("round"); }, false, replay_end::ended},
      {"the menu program takes the process's place",
       [] { return script_of("round"); }, true, replay_end::handed_over},
      {"a quit at the first leaderboard, the menu taking over",
       [] { return script_of("leaderboard_quit"); }, true,
       replay_end::handed_over},
      {"a quit at the first leaderboard, the hand-over back",
       [] { return script_of("leaderboard_quit"); }, false, replay_end::ended},
      {"the window closed after a shot", closed_mid_hole, false,
       replay_end::closed},
      {"the window closed in the power meter", closed_in_the_meter, false,
       replay_end::closed},
      {"the window closed in the pass that ended a hole",
       closed_as_the_hole_ends, false, replay_end::closed},
      {"a round played again on the same holes", played_again, false,
       replay_end::ended},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    harness::Setup setup;
    setup.menu_takes_over = c.menu_takes_over;
    Recorded rec = record(c.script(), setup);
    EXPECT_EQ(rec.result.status, 0);
    EXPECT_EQ(rec.result.handed_over, c.end != replay_end::closed);
    EXPECT_EQ(rec.run.end, c.end);
    logs::RoundLog log = logs::read_log(rec.result.out);
    EXPECT_EQ(hole_strokes(rec.run.results), log.hole_scores);
    harness::Result v = play_back(rec.run, true);
    EXPECT_EQ(v.status, 0) << v.out;
    EXPECT_NE(v.out.find("matches\n"), std::string::npos) << v.out;
  }
}

// A run stopped by a fault of the machine's (a picture gone before the
// next round's are loaded): the file is written where it stopped, after
// the press that played again and the empty poll that ended its drain, no
// frame on, with every hole of the round it finished.
TEST(ReplayEnds, AFaultThatStopsTheGameKeepsWhereItStopped) {
  harness::clock_now = 1700001000;
  scripted::Player p;
  p.rounds = 2;
  harness::Setup setup;
  setup.keep_frames = false;
  setup.keep_stderr = true;
  setup.more = scripted::losing_a_picture(p);
  Recorded rec = record({harness::press(BUTTON_B)}, setup);
  ASSERT_EQ(p.verdicts.size(), 1u);
  EXPECT_EQ(rec.result.status, 1);
  EXPECT_NE(rec.result.err.find("images/hole.bmp"), std::string::npos)
      << rec.result.err;
  EXPECT_EQ(rec.run.end, replay_end::unfinished);
  EXPECT_EQ(hole_strokes(rec.run.results).size(), 9u);
  std::vector<replay_press> presses = replay_one_by_one(rec.run.presses);
  ASSERT_FALSE(presses.empty());
  EXPECT_EQ(presses.back().button, BUTTON_B) << "the press that played again";
  EXPECT_EQ(rec.run.end_at, (replay_point{0, true}));
}

#ifndef _WIN32
// SIGINT or SIGTERM while recording: the run is written up to the poll
// that noticed it, and the signal ends the program as it would have
// (killed by it, not an exit). Run in a child, which the signal ends.
TEST(ReplayEnds, ASignalWritesTheRunAndEndsTheProgramByIt) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    TempFile file;
    // The round up to the third hole's tee, then the signal.
    std::vector<harness::Step> steps = script_of("round");
    size_t third = 0;
    while (steps[third].clock != *steps.front().clock + 2)
      third++;
    steps.resize(third + 1);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      // The harness's own files go where the parent removes them.
      setenv("TMPDIR", file.box.dir.c_str(), 1);
      harness::Setup setup;
      setup.record = file.path;
      setup.keep_frames = false;
      setup.more = [sig, sent = false](const std::string &) mutable {
        if (!sent)
          std::raise(sig);
        sent = true;
        return std::optional<harness::Step>(harness::Step{});
      };
      harness::play(steps, setup);
      _exit(3); // the signal did not end it
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);

    replay left;
    std::string why;
    ASSERT_TRUE(replay_read(file.path.c_str(), &left, &why)) << why;
    EXPECT_EQ(left.end, replay_end::signal);
    EXPECT_EQ(left.end_signal, sig);
    // The round's first two holes: 2 and 4 strokes (tests/recordings/README).
    EXPECT_EQ(hole_strokes(left.results), (std::vector<int>{2, 4}));
    harness::Result v = play_back(left, true);
    EXPECT_EQ(v.status, 0) << v.out;
    EXPECT_NE(v.out.find("matches\n"), std::string::npos) << v.out;
    harness::Result watched = play_back(left, false);
    std::string whole = recording::slurp(recordings + "round/stdout");
    EXPECT_EQ(whole.rfind(watched.out, 0), 0u)
        << "the log up to there is the recorded round's";
    EXPECT_NE(watched.out.find("HOLENO : 3"), std::string::npos);
  }
}
#endif

// A round played again on the very holes of the first, with the same
// presses: each round keeps its own nine scores and its own result, though
// every hole scores what it did before.
TEST(ReplayEnds, ARoundPlayedAgainOnTheSameHolesKeepsItsOwnScores) {
  Recorded rec = record(played_again());
  // The edges round twice: 16, 12, 12, 2, 3, 3, 2, 4, 7 (61 strokes, par
  // 33), tests/recordings/README.md.
  const std::vector<int> once = {16, 12, 12, 2, 3, 3, 2, 4, 7};
  std::vector<int> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(hole_strokes(rec.run.results), twice);
  std::vector<int> holes;
  for (const replay_result &res : rec.run.results)
    if (res.kind == replay_result_kind::hole)
      holes.push_back(res.v[0]);
  std::vector<int> one_to_nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<int> both = one_to_nine;
  both.insert(both.end(), one_to_nine.begin(), one_to_nine.end());
  EXPECT_EQ(holes, both);
  std::vector<replay_round> rounds = replay_rounds(rec.run);
  ASSERT_EQ(rounds.size(), 2u) << "the third round ended no hole";
  for (const replay_round &r : rounds) {
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.holes, 9);
    EXPECT_EQ(r.strokes, 61);
    EXPECT_EQ(r.par, 33);
    EXPECT_EQ(r.handicap, 28);
  }
  harness::Result v = play_back(rec.run, true);
  EXPECT_EQ(v.status, 0);
  const std::string line = "seconds 1700000028 to 1700000036: 61 strokes, "
                           "par 33, net 33, ON PAR\n";
  EXPECT_EQ(v.out, "round 1: " + line + "round 2: " + line + "matches\n");

  // The second round's fourth hole scored one more in the file: the check
  // names that hole, not the first round's.
  replay edited = rec.run;
  int fourth = 0;
  for (replay_result &res : edited.results)
    if (res.kind == replay_result_kind::hole && res.v[0] == 4 && ++fourth == 2)
      res.v[1] += 1;
  harness::Result e = play_back(edited, true);
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(e.out.find("round 2: " + line), std::string::npos)
      << "the playback's own second round: " << e.out;
  EXPECT_NE(e.out.find("differs at hole 4, its score"), std::string::npos)
      << e.out;
}

// --- Checking
// ------------------------------------------------------------------

replay committed(const char *name) {
  replay run;
  std::string why;
  std::string file = replays + name + ".zarnreplay";
  EXPECT_TRUE(replay_read(file.c_str(), &run, &why)) << why;
  return run;
}

// The verify lines name the rounds by their seconds and give what the
// round end judged: the "round" recording's strokes and par are checked by
// hand in tests/recordings/README.md (34 strokes, par 31, handicap 28).
TEST(Replays, VerifyPrintsOneLineARound) {
  harness::Result v = play_back(committed("round"), true);
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "round 1: seconds 1700001004 to 1700001012: 34 strokes, "
                   "par 31, net 6, UNDER PAR\nmatches\n");
}

// A replay watched in the window, its standard error kept.
harness::Result watch_with_stderr(const replay &run) {
  harness::Setup setup;
  setup.playback = run;
  setup.endless = true;
  setup.keep_frames = false;
  setup.keep_stderr = true;
  return harness::play({}, setup);
}

// A replay edited by hand stops matching its results where the edit shows,
// checked and watched.
TEST(Replays, VerifyNamesTheFirstPlaceThatDiffers) {
  const replay good = committed("round");
  struct Edit {
    const char *name;
    void (*edit)(replay &);
    const char *names; // the start of the line naming the place
  } edits[] = {
      {"a clock second changed (the third hole's)",
       [](replay &r) { r.seeds[2] += 1000; }, "differs at hole 3"},
      {"the first hole's tee moved in the results",
       [](replay &r) {
         for (replay_result &res : r.results)
           if (res.kind == replay_result_kind::ball && res.v[0] == 1) {
             res.v[3] += 1;
             return;
           }
       },
       "differs at hole 1, its tee"},
      {"the fourth hole's score changed",
       [](replay &r) {
         for (replay_result &res : r.results)
           if (res.kind == replay_result_kind::hole && res.v[0] == 4)
             res.v[1] += 1;
       },
       "differs at hole 4, its score"},
      {"the round's result changed",
       [](replay &r) {
         for (replay_result &res : r.results)
           if (res.kind == replay_result_kind::round)
             res.v[0] -= 1;
       },
       "differs at the round's result"},
      {"the first hole's first aim lost an R",
       [](replay &r) {
         std::vector<replay_press> p = replay_one_by_one(r.presses);
         for (size_t i = 0; i < p.size(); i++)
           if (p[i].button == BUTTON_R) {
             p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
             break;
           }
         r.presses = p;
       },
       "differs at hole 1, shot 1"},
      // Both ways: a playback that makes more than the file holds differs
      // as surely as one that makes less or other.
      {"the file's last result left out: the playback makes one more",
       [](replay &r) { r.results.pop_back(); },
       "differs at the round's result (after the recorded run's end)\n"},
      {"the file's last hole and result left out",
       [](replay &r) { r.results.resize(r.results.size() - 2); },
       "differs at hole 9, its score (after the recorded run's end)\n"},
      {"a ball more in the file than the playback makes",
       [](replay &r) {
         replay_result more = r.results.back();
         more.kind = replay_result_kind::ball;
         more.v[0] = 10;
         more.v[1] = 0;
         r.results.push_back(more);
       },
       "differs at hole 10, its tee\n"},
      {"the file's results all left out (not a link's)",
       [](replay &r) { r.results.clear(); },
       "differs at hole 1, its tee (after the recorded run's end)\n"},
  };
  for (const Edit &e : edits) {
    SCOPED_TRACE(e.name);
    replay r = good;
    e.edit(r);
    harness::Result v = play_back(r, true);
    EXPECT_EQ(v.status, 1) << v.out;
    EXPECT_NE(v.out.find(e.names), std::string::npos) << v.out;
    EXPECT_EQ(v.out.find("matches"), std::string::npos) << v.out;
    // Watched, the same place is named on standard error.
    harness::Result w = watch_with_stderr(r);
    EXPECT_EQ(w.status, 0) << "watching ends as the run did";
    std::string place = std::string(e.names).substr(strlen("differs at "));
    EXPECT_NE(w.err.find("zarngolf: the replay stopped matching at " + place),
              std::string::npos)
        << w.err;
  }
}

// A link's replay carries no results: nothing to differ from. One that
// matches is watched without a word.
TEST(Replays, ALinksReplayAndAMatchingOneSayNothingOfDiffering) {
  replay link = committed("round");
  link.no_results = true;
  link.results.clear();
  harness::Result v = play_back(link, true);
  EXPECT_EQ(v.status, 0) << v.out;
  harness::Result w = watch_with_stderr(committed("round"));
  EXPECT_EQ(w.status, 0);
  EXPECT_EQ(w.err, "");
}

// A press of the power meter moved one pass: the meter stops one step on,
// and where that moves the ball, the check names the hole and shot it was
// played on; where the ball comes to rest on the same cell, the game's log
// is the recorded one and the replay still matches.
TEST(Replays, APowerPressMovedOnePass) {
  const replay good = committed("round");
  std::vector<replay_press> presses = replay_one_by_one(good.presses);
  const std::string recorded_log =
      recording::slurp(recordings + "round/stdout");
  int moved = 0, differed = 0;
  for (size_t i = 0; i < presses.size() && moved < 4; i++) {
    if (presses[i].button != BUTTON_X || presses[i].at.frames < 2)
      continue;
    SCOPED_TRACE("press " + std::to_string(i));
    moved++;
    replay r = good;
    std::vector<replay_press> p = presses;
    p[i].at.frames += 1;
    r.presses = p;
    harness::Result watched = play_back(r, false);
    harness::Result v = play_back(r, true);
    if (watched.out == recorded_log) {
      EXPECT_EQ(v.status, 0) << v.out;
      continue;
    }
    differed++;
    EXPECT_EQ(v.status, 1) << v.out;
    EXPECT_NE(v.out.find("differs at hole "), std::string::npos) << v.out;
  }
  EXPECT_EQ(moved, 4);
  EXPECT_GT(differed, 0) << "one step of the meter moves some shots";
}

// --- A playback's own folder
// ---------------------------------------------------------

#ifndef _WIN32
// Plays with TMPDIR naming what `tmpdir` says of the game's folder (once
// `setup.prepare` has made it); TMPDIR as it was afterwards.
harness::Result play_with_tmpdir(
    harness::Setup setup,
    const std::function<std::string(const harness::Sandbox &)> &tmpdir) {
  std::optional<std::string> was;
  if (const char *v = std::getenv("TMPDIR"))
    was = v;
  auto prepare = setup.prepare;
  setup.prepare = [&](const harness::Sandbox &box) {
    if (prepare)
      prepare(box);
    setenv("TMPDIR", tmpdir(box).c_str(), 1);
  };
  harness::Result r = harness::play({}, setup);
  if (was)
    setenv("TMPDIR", was->c_str(), 1);
  else
    unsetenv("TMPDIR");
  return r;
}

// A playback plays in a new folder under the temporary one (TMPDIR), with
// copies of the pictures (*.bmp in any case, not a bare ".bmp") and the
// recorded handicap file, and leaves nothing there when it ends.
TEST(ReplayFolder, PlaysInANewFolderUnderTheTemporaryOneAndLeavesNothing) {
  harness::Sandbox tmp;
  replay run = committed("round");
  run.handicap_file = true;
  run.handicap = "#28#";
  for (bool verify : {false, true}) {
    SCOPED_TRACE(verify ? "verify" : "watch");
    std::string where;
    std::vector<std::string> inside;
    harness::Setup setup;
    setup.playback = run;
    setup.verify = verify;
    setup.endless = true;
    setup.keep_frames = false;
    setup.cfg = "#99#";
    setup.prepare = [&](const harness::Sandbox &box) {
      for (const char *name : {"EXTRA.Bmp", "notes.txt", ".bmp"})
        std::ofstream(box.images() + "/" + name) << "x";
    };
    setup.more = [&](const std::string &) -> std::optional<harness::Step> {
      if (where.empty()) {
        where = fs::current_path().string();
        for (const auto &e : fs::directory_iterator("images"))
          inside.push_back(e.path().filename().string());
        std::sort(inside.begin(), inside.end());
      }
      return std::nullopt;
    };
    harness::Result r = play_with_tmpdir(
        setup, [&](const harness::Sandbox &) { return tmp.dir; });
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.cfg, "#99#") << "the player's handicap file untouched";
    EXPECT_EQ(fs::path(where).parent_path(), fs::path(tmp.dir));
    EXPECT_EQ(fs::path(where).filename().string().rfind("zarngolf-replay-", 0),
              0u)
        << where;
    std::vector<std::string> expected = {"EXTRA.Bmp", "Zarn.cfg"};
    for (const auto &[name, bytes] : harness::pictures())
      expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inside, expected);
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(tmp.dir))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"images"})
        << "the playback's folder is gone, the sandbox's own pictures stay";
  }
}

// With no temporary folder (TMPDIR naming none), the playback's folder is
// made in the working one, by its full name, and goes again at the end.
TEST(ReplayFolder, WithNoTemporaryFolderPlaysBesideTheGameAndLeavesNothing) {
  std::string where, game;
  harness::Setup setup;
  setup.playback = committed("round");
  setup.verify = true;
  setup.endless = true;
  setup.keep_frames = false;
  setup.cfg = "#99#";
  setup.more = [&](const std::string &) -> std::optional<harness::Step> {
    if (where.empty()) {
      where = fs::current_path().string();
      game = fs::canonical(game).string();
    }
    return std::nullopt;
  };
  harness::Result r = play_with_tmpdir(setup, [&](const harness::Sandbox &box) {
    game = box.dir;
    return box.dir + "/no-such-folder";
  });
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.cfg, "#99#");
  EXPECT_EQ(fs::path(where).parent_path(), fs::path(game)) << where;
  EXPECT_EQ(fs::path(where).filename().string().rfind("zarngolf-replay-", 0),
            0u)
      << where;
  EXPECT_FALSE(fs::exists(where)) << "the playback's folder is left";
}

// A picture that cannot be copied (here a link to nothing) stops the
// playback before the game starts, rather than at its first picture, and
// leaves no folder behind.
TEST(ReplayFolder, APictureThatCannotBeCopiedStopsThePlaybackFirst) {
  harness::Sandbox tmp;
  harness::Setup setup;
  setup.playback = committed("round");
  setup.endless = true;
  setup.keep_frames = false;
  setup.cfg = "#99#";
  bool started = false;
  setup.prepare = [&](const harness::Sandbox &box) {
    fs::create_symlink(box.dir + "/nowhere", box.images() + "/gone.bmp");
  };
  setup.more = [&](const std::string &) -> std::optional<harness::Step> {
    started = true;
    return std::nullopt;
  };
  harness::Result r = play_with_tmpdir(
      setup, [&](const harness::Sandbox &) { return tmp.dir; });
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(started) << "the game never started";
  EXPECT_EQ(r.cfg, "#99#");
  std::vector<std::string> left;
  for (const auto &e : fs::directory_iterator(tmp.dir))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"images"});
}
#endif

// A path made absolute against the working directory, as the recording
// keeps it: the game may move its working directory before it writes.
TEST(ReplayFolder, AbsolutePaths) {
  const std::string here = fs::current_path().string();
  const struct {
    const char *path;
    std::string absolute;
  } cases[] = {
#ifndef _WIN32
      {"/a/b.zarnreplay", "/a/b.zarnreplay"},
#endif
      {"run.zarnreplay", (fs::path(here) / "run.zarnreplay").string()},
      {"sub/run.zarnreplay",
       (fs::path(here) / "sub" / "run.zarnreplay").string()},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(sys_absolute(c.path), c.absolute) << c.path;
}

// --- Files that cannot be played
// ----------------------------------------------

bool refused(const std::string &bytes, std::string *why) {
  replay r;
  why->clear();
  bool ok = replay_parse_file(bytes, &r, why);
  return !ok && !why->empty() && why->find('\n') == std::string::npos;
}

TEST(ReplayFiles, CutShortAnywhereIsRefusedInOneLine) {
  const std::string good = replay_file_bytes(committed("round"));
  for (size_t n = 0; n < good.size(); n++) {
    std::string why;
    EXPECT_TRUE(refused(good.substr(0, n), &why)) << "cut at " << n;
  }
  replay r;
  std::string why;
  EXPECT_TRUE(replay_parse_file(good, &r, &why)) << why;
}

// A body by hand: the version, an empty game, the flags, then `rest`.
std::string body(const std::string &rest, unsigned version = 1) {
  std::string b(replay_magic);
  b += static_cast<char>(version);
  b += '\0'; // the game's version, empty
  b += '\0'; // no code, no handicap file
  return b + rest;
}

TEST(ReplayFiles, BadFilesAreNamed) {
  struct Bad {
    const char *name;
    std::string bytes;
    const char *why;
  } bad[] = {
      {"empty", "", "empty"},
      {"not a replay", "BM6\x04\0\0\0\0", "not a zarngolf replay"},
      {"a text file", "zarngolf golf\n", "not a zarngolf replay"},
      {"a future version", body("", 2), "made by a later zarngolf"},
      {"version 0", body("", 0), "format version 0"},
      {"seconds counted past the file", body("\x7f"), "a count larger"},
      {"presses counted past the file",
       body(std::string("\0\0\x02\x70\x09", 5)), "cut short in the presses"},
      {"a count of presses too large",
       body(std::string("\0\0\xff\xff\xff\xff\x0f", 7)), "a count larger"},
      {"a number too large", body("\x01\xff\xff\xff\xff\x7f"), "too large"},
      {"an unknown end", body(std::string("\0\0\0\x09", 4)), "unknown end"},
      {"bytes after the end", body(std::string("\0\0\0\x01\0\0\0", 7)),
       "bytes after the end"},
      {"unknown flags",
       std::string(replay_magic) + std::string("\x01\x00\x80", 3),
       "unknown flags"},
      // Refused by its size before a byte of it is read.
      {"larger than a replay can be", body(std::string(replay_max_bytes, '\0')),
       "larger than a replay can"},
  };
  for (const Bad &b : bad) {
    SCOPED_TRACE(b.name);
    std::string why;
    EXPECT_TRUE(refused(b.bytes, &why));
    EXPECT_NE(why.find(b.why), std::string::npos) << why;
  }
}

// A handicap file of any bytes is kept as it was, up to 4096 of them.
TEST(ReplayFiles, AHandicapFileOfAnyBytes) {
  replay r = committed("leaderboard_quit");
  r.handicap_file = true;
  for (int i = 0; i < 256; i++)
    r.handicap += static_cast<char>(i);
  replay back;
  std::string why;
  ASSERT_TRUE(replay_parse_file(replay_file_bytes(r), &back, &why)) << why;
  EXPECT_EQ(back.handicap, r.handicap);
  r.handicap.assign(replay_max_handicap + 1, ' ');
  std::string bytes = replay_file_bytes(r);
  EXPECT_TRUE(replay_parse_file(bytes, &back, &why))
      << "the writer keeps the first 4096";
  // By hand, one byte more is refused.
  std::string big = body(std::string("", 0));
  big[replay_magic_len + 2] = 4; // the handicap flag
  std::string len;
  len += static_cast<char>(0x81);
  len += static_cast<char>(0x20); // 4097
  EXPECT_TRUE(refused(big + len + std::string(4097, ' '), &why));
  EXPECT_NE(why.find("longer than 4096"), std::string::npos) << why;
}

// Random bytes, with and without the first line: refused or read, never a
// crash, a hang or a large allocation (the sanitizers watch this).
TEST(ReplayFiles, RandomBytes) {
  uint32_t s = 12345;
  auto next = [&s] {
    s = s * 1103515245u + 12345u;
    return static_cast<char>(s >> 16);
  };
  for (int i = 0; i < 2000; i++) {
    std::string bytes = i % 2 ? std::string(replay_magic) : "";
    int n = static_cast<int>(static_cast<unsigned char>(next())) % 64;
    for (int k = 0; k < n; k++)
      bytes += next();
    replay r;
    std::string why;
    if (!replay_parse_file(bytes, &r, &why)) {
      EXPECT_EQ(why.find('\n'), std::string::npos);
    }
  }
}

// The link carries the body, and gives the same replay back.
TEST(ReplayLinks, RoundTripAndBrokenLinks) {
  replay r = committed("round");
  std::string link = replay_link(r, "https://example.org/zarngolf/");
  ASSERT_EQ(link.rfind("https://example.org/zarngolf/#replay=", 0), 0u);
  replay back;
  std::string why;
  ASSERT_TRUE(replay_from_link(link, &back, &why)) << why;
  replay without = r;
  without.results.clear();
  without.no_results = true;
  EXPECT_EQ(back, without) << "the link carries all but the results";
  std::printf("a nine-hole round's link: %zu characters\n", link.size());
  EXPECT_LT(link.size(), 1000u);
  for (const char *broken :
       {"https://example.org/#replay=", "https://example.org/#replay=!!",
        "https://example.org/#replay=A", "https://example.org/#replay=AAAA"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(replay_from_link(broken, &back, &why));
    EXPECT_FALSE(why.empty());
  }
  // Longer than the largest replay's encoding: refused before decoding.
  std::string endless = "https://example.org/#replay=" +
                        std::string(replay_max_bytes / 3 * 4 + 8, 'A');
  EXPECT_FALSE(replay_from_link(endless, &back, &why));
  EXPECT_NE(why.find("longer than a replay can be"), std::string::npos) << why;
}

TEST(ReplayLinks, Base64urlByTheTable) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"", ""},        {"f", "Zg"},        {"fo", "Zm8"},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg"}, {"\xfb\xff", "-_8"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(replay_base64url(c.bytes), c.text);
    std::string back;
    EXPECT_TRUE(replay_unbase64url(c.text, &back));
    EXPECT_EQ(back, c.bytes);
  }
  std::string back;
  EXPECT_FALSE(replay_unbase64url("Zh", &back)) << "bits left over that are "
                                                   "not zero";
  EXPECT_FALSE(replay_unbase64url("Zm9v=", &back));
}

} // namespace

// --- Killed mid-run
// -----------------------------------------------------------

// The recording is rewritten whole at each hole's end: a game killed while
// writing it after the third hole leaves the one written after the second,
// and that plays back as the run went up to there.
TEST(Replays, AKilledGameLeavesTheRunUpToItsLastWholeHole) {
  static int starts, killed_at;
  starts = 0;
  // The stores in order: the recording at the start, the handicap at
  // start-up, then the recording at the end of each hole.
  killed_at = 5;
  sys_test.store_step = [](const char *name) {
    if (std::string(name) == "start")
      starts++;
    if (starts == killed_at && std::string(name) == "close")
      throw harness::GameExit{137};
  };
  TempFile file;
  harness::Setup setup;
  setup.record = file.path;
  setup.keep_frames = false;
  harness::Result r = harness::play(script_of("round"), setup);
  ASSERT_EQ(r.status, 137) << "killed while writing the third hole's";

  replay left;
  std::string why;
  ASSERT_TRUE(replay_read(file.path.c_str(), &left, &why)) << why;
  EXPECT_EQ(left.end, replay_end::unfinished);
  std::vector<int> holes;
  for (const replay_result &res : left.results)
    if (res.kind == replay_result_kind::hole)
      holes.push_back(res.v[0]);
  EXPECT_EQ(holes, (std::vector<int>{1, 2}));
  // The round's first two holes: 2 and 4 strokes (tests/recordings/README).
  EXPECT_EQ(replay_rounds(left).at(0).strokes, 6);

  harness::Result v = play_back(left, true);
  EXPECT_EQ(v.status, 0) << v.out;
  EXPECT_NE(v.out.find("unfinished after 2 holes, 6 strokes"),
            std::string::npos)
      << v.out;
  harness::Result watched = play_back(left, false);
  std::string whole = recording::slurp(recordings + "round/stdout");
  EXPECT_EQ(whole.rfind(watched.out, 0), 0u)
      << "the log up to there is the recorded round's";
  EXPECT_NE(watched.out.find("HOLENO : 3"), std::string::npos);
}

// --- Watching
// -----------------------------------------------------------------

// A display whose frame clock the test holds, the game's screen up and a
// replay loaded to watch.
using harness::held;

class Watching {
public:
  explicit Watching(const replay &r) {
    held = harness::Held{};
    sys_test = sys_hooks{};
    sys_test.exit = [](int status) { throw harness::GameExit{status}; };
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    back_ = fs::current_path();
    fs::current_path(box_.dir);
    replay_play(r, replay_mode::watch);
    harness::capture(SDL_start);
    screen_.emplace();
  }
  ~Watching() {
    screen_.reset();
    replay_stop();
    SDL_Quit();
    sys_test = sys_hooks{};
    fs::current_path(back_);
  }
  Watching(const Watching &) = delete;
  Watching &operator=(const Watching &) = delete;

private:
  harness::Sandbox box_;
  fs::path back_;
  std::optional<harness::HeldScreen> screen_;
};

void push_key(SDLKey k) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = k;
  SDL_PushEvent(&e);
}

constexpr long long second = 1'000'000'000LL;

// At N times the game's frames go out N times as often by the program's
// clock: 61 presents span a second at 1x, half of one at 2x, an eighth at
// 8x; as fast as the machine goes, the clock is not waited for.
TEST(ReplayWatch, SpeedsPresentTheFramesFasterByTheProgramsClock) {
  struct Case {
    SDLKey key;
    long long span;
  } cases[] = {{SDLK_1, second},
               {SDLK_2, second / 2},
               {SDLK_3, second / 4},
               {SDLK_4, second / 8},
               {SDLK_0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.span);
    Watching w(committed("round"));
    push_key(c.key);
    SDL_Event e;
    in_poll(&e); // the key taken, and the first press of the replay
    held.shown_at.clear();
    for (int k = 0; k < 61; k++)
      vid_flip(screen);
    ASSERT_EQ(held.shown_at.size(), 61u);
    EXPECT_NEAR(held.shown_at.back() - held.shown_at.front(), c.span, 1000);
  }
}

// Paused, the poll holds the game where it is: no frame, no press, the
// program sleeping a frame at a time, until Space again.
TEST(ReplayWatch, PauseHoldsTheFrameUntilResumed) {
  Watching w(committed("round"));
  vid_flip(screen); // the splash screen, as the game starts
  push_key(SDLK_SPACE);
  held.on_sleep = [] {
    if (held.sleeps.size() == 30)
      push_key(SDLK_SPACE);
  };
  size_t shown = held.shown_at.size();
  SDL_Event e;
  ASSERT_EQ(in_poll(&e), 1) << "the replay's first press, once resumed";
  EXPECT_EQ(e.jbutton.button, BUTTON_B);
  EXPECT_EQ(held.sleeps.size(), 30u) << "paused for 30 sleeps";
  EXPECT_EQ(held.shown_at.size(), shown) << "nothing presented while paused";
  EXPECT_GE(held.sleeps.back() - held.sleeps.front(), 29 * (second / 60))
      << "a frame a sleep";
}

TEST(ReplayWatch, EscapeEndsWithStatus0) {
  Watching w(committed("round"));
  push_key(SDLK_ESCAPE);
  SDL_Event e;
  try {
    in_poll(&e);
    ADD_FAILURE() << "Escape did not end the replay";
  } catch (const harness::GameExit &end) {
    EXPECT_EQ(end.status, 0);
  }
}

// Watching, a press the game sits waiting for comes after the picture was
// held (0.6 s at 1x, a message's time to be read), at N times in 1/N of it,
// and at once as fast as the machine goes.
TEST(ReplayWatch, AWaitedPressComesAfterTheHold) {
  struct Case {
    SDLKey key;
    long long at_least, at_most;
  } cases[] = {{SDLK_1, 36 * (second / 60), 40 * (second / 60)},
               {SDLK_2, 18 * (second / 60), 21 * (second / 60)},
               {SDLK_0, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.at_least);
    Watching w(committed("round"));
    push_key(c.key);
    vid_flip(screen); // the splash
    SDL_Event e;
    ASSERT_EQ(in_poll(&e), 1);
    ASSERT_EQ(e.jbutton.button, BUTTON_B) << "pressed in the same drain";
    // The round's next press is UP, four frames and a drain later.
    for (int k = 0; k < 4; k++)
      vid_flip(screen);
    const long long from = held.now;
    int polls = 0;
    while (in_poll(&e) == 0)
      ASSERT_LT(++polls, 10000) << "the press never came";
    EXPECT_EQ(e.jbutton.button, BUTTON_UP);
    EXPECT_GE(held.now - from, c.at_least);
    EXPECT_LE(held.now - from, c.at_most);
  }
}
