// Finds clock seconds and button scripts for the recorded rounds: plays the
// real game headless with a director that aims for the cases a recording
// should hold (the ball at rest exactly on each edge of the grid, out of
// bounds on each side, water, a tree rebound, a miss-hit from a bunker) and
// otherwise plays for the cup, then prints what each second gave.
//
//   zarn_find_rounds edges FIRST COUNT [OUT]           the edge cases, a
//       round, play again, then a quit from the aim of the next round
//   zarn_find_rounds round FIRST COUNT [OUT]           a round with a quit
//       question answered no, ending with a quit at the round end
//   zarn_find_rounds leaderboard FIRST COUNT [OUT]     the first hole, then a
//       quit answered yes in its leaderboard
//
// With OUT, the script of the best second is written there. The scripts it
// writes are checked by hand before they are stored (tests/recordings/).
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "player.h"
#include "recording.h"
#include "rules.h"
#include "zarngolf.h"

namespace {

enum Goal {
  REST_RIGHT,
  OUT_RIGHT,
  REST_BOTTOM,
  OUT_BOTTOM,
  REST_TOP,
  OUT_TOP,
  REST_LEFT,
  OUT_LEFT,
  WATER_IN,
  REBOUND,
  MISS_HIT,
  GOALS
};

const char *goal_names[GOALS] = {
    "rest on column 31", "out right",     "rest on row 21",
    "out bottom",        "rest on row 0", "out top",
    "rest on column 0",  "out left",      "water",
    "rebound",           "miss-hit"};

enum class Mode { Edges, Round, Leaderboard };

struct Director {
  Mode mode;
  time_t base;
  std::vector<harness::Step> steps;
  bool achieved[GOALS] = {};
  std::string log; // since the last aim
  int holes = 0;   // HOLENO lines seen
  int verdicts = 0;
  std::string verdict;
  int meter = 0;
  bool answer_yes = false, answer_no = false, said_no = false;
  bool quit = false; // a quit was answered yes: nothing more to press
  int goal = -1;     // what the last shot was for
  int lie = -1;      // where it was played from
  rules::Landing aimed{};

  harness::Step give(harness::Step s) {
    s.clock = base + holes;
    steps.push_back(s);
    return s;
  }

  void judge_last_shot() {
    if (goal < 0 && lie < 0)
      return;
    bool box4 = log.find("TYPE:4\n") != std::string::npos;
    bool box2 = log.find("TYPE:2\n") != std::string::npos;
    if (box4 && lie == TREES)
      achieved[REBOUND] = true;
    if (box4 && lie == BUNKER)
      achieved[MISS_HIT] = true;
    if (goal >= 0 && !box4) {
      if (goal == WATER_IN && box2)
        achieved[goal] = true;
      else if (goal <= OUT_LEFT && goal % 2 == 1 && box2)
        achieved[goal] = true;
      else if (goal <= OUT_LEFT && goal % 2 == 0 && !box2 &&
               pl_1.x == aimed.x && pl_1.y == aimed.y)
        achieved[goal] = true;
    }
    goal = lie = -1;
  }

  // An aim and power that does `g` from here, if the lie lets the carry be
  // known (anything but the rough).
  bool find(int g, int &aim, int &power) {
    if (hole[pl_1.x][pl_1.y] == ROUGH)
      return false;
    static const int aims[] = {90, 90, 180, 180, 0, 0, 270, 270};
    for (int p = 1; p <= 40; p++) {
      float s = rules::carry(p, step);
      if (g == WATER_IN || g == REBOUND || g == MISS_HIT) {
        int want = g == WATER_IN ? WATER : g == REBOUND ? TREES : BUNKER;
        for (int a = 0; a < 360; a += 5) {
          rules::Landing l = rules::land(pl_1.x, pl_1.y, a, s);
          if (!l.out && hole[l.x][l.y] == want) {
            aim = a, power = p, aimed = l;
            return true;
          }
        }
        continue;
      }
      rules::Landing l = rules::land(pl_1.x, pl_1.y, aims[g], s);
      bool ok = false;
      switch (g) {
      case REST_RIGHT: ok = !l.out && l.x == 31; break;
      case OUT_RIGHT: ok = l.x > 31 && l.y >= 0 && l.y <= 21; break;
      case REST_BOTTOM: ok = !l.out && l.y == 21; break;
      case OUT_BOTTOM: ok = l.y > 21; break;
      case REST_TOP: ok = !l.out && l.y == 0; break;
      case OUT_TOP: ok = l.y < 0; break;
      case REST_LEFT: ok = !l.out && l.x == 0 && pl_1.x > 0; break;
      case OUT_LEFT: ok = l.x < 0; break;
      }
      if (ok && !l.out && hole[l.x][l.y] == CUP)
        ok = false;
      if (ok) {
        aim = aims[g], power = p, aimed = l;
        return true;
      }
    }
    return false;
  }

  harness::Step aim_step(int aim, int power, bool select) {
    harness::Step s = scripted::aim_presses(aim);
    if (select)
      s.events.insert(s.events.begin(), {harness::Ev::Button, BUTTON_SELECT});
    meter = power;
    return s;
  }

  harness::Step at_aim() {
    judge_last_shot();
    log.clear();
    int aim = 0, power = 1;
    lie = hole[pl_1.x][pl_1.y];
    bool select = false;
    if (mode == Mode::Edges && verdicts > 0) {
      select = true; // the next round: quit from the aim
    }
    if (mode == Mode::Edges && verdicts == 0 && pl_1.shots < 14) {
      for (int g = 0; g < GOALS && goal < 0; g++) {
        if (achieved[g])
          continue;
        if ((g == REBOUND && lie == TREES) || (g == MISS_HIT && lie == BUNKER))
          break; // play on from here: four chances in ten
        if (find(g, aim, power))
          goal = g;
      }
    }
    if (goal < 0)
      scripted::plan_shot(aim, power);
    return aim_step(aim, power, select);
  }

  std::optional<harness::Step> operator()(const std::string &fresh) {
    log += fresh;
    std::string last;
    std::istringstream in(fresh);
    bool round_end = false;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("HOLENO : ", 0) == 0)
        holes++;
      if (line == "OVER PAR" || line == "ON PAR" || line == "UNDER PAR") {
        verdicts++;
        verdict = line;
        round_end = true;
      }
      if (!line.empty())
        last = line;
    }
    if (meter) {
      int p = meter;
      meter = 0;
      return give(harness::press(BUTTON_X, p - 1));
    }
    if (quit)
      return std::nullopt;
    if (answer_yes || answer_no) {
      bool yes = answer_yes;
      quit = yes;
      answer_yes = answer_no = false;
      return give(harness::press(yes ? BUTTON_Y : BUTTON_X));
    }
    if (last.rfind("X : ", 0) == 0)
      return give(at_aim());
    // A message, a leaderboard or the round end waits for B.
    if (mode == Mode::Round && !said_no && last == "TYPE:1") {
      said_no = answer_no = true;
      return give(harness::press(BUTTON_SELECT));
    }
    if (mode == Mode::Round && round_end) {
      answer_yes = true;
      return give(harness::press(BUTTON_SELECT));
    }
    if (mode == Mode::Leaderboard && last == "TYPE:3") {
      answer_yes = true;
      return give(harness::press(BUTTON_SELECT));
    }
    if (pl_1.shots > 60 || holes > 12)
      return std::nullopt; // stuck: this second is no good
    return give(harness::press(BUTTON_B));
  }
};

} // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: %s edges|round|leaderboard FIRST COUNT [OUT]\n",
                 argv[0]);
    return 2;
  }
  std::string what = argv[1];
  Mode mode = what == "edges"         ? Mode::Edges
              : what == "leaderboard" ? Mode::Leaderboard
                                      : Mode::Round;
  long long first = std::atoll(argv[2]);
  int count = std::atoi(argv[3]);
  std::string best_script;
  size_t best_len = 0;
  int best_score = -1;
  for (int i = 0; i < count; i++) {
    Director d{mode, static_cast<time_t>(first + i)};
    harness::clock_now = d.base;
    harness::Setup setup;
    setup.keep_frames = false;
    setup.more = [&](const std::string &fresh) { return d(fresh); };
    harness::Result r =
        harness::play({d.give(harness::press(BUTTON_B))}, setup);
    d.judge_last_shot();
    bool ended = r.handed_over && r.status == 0;
    int score = 0;
    std::string got;
    for (int g = 0; g < GOALS; g++)
      if (d.achieved[g]) {
        score++;
        got += std::string(" [") + goal_names[g] + "]";
      }
    std::printf("%lld: %s, %zu steps, %d holes, %s%s\n",
                static_cast<long long>(d.base), ended ? "ends" : "stuck",
                d.steps.size(), d.holes, d.verdict.c_str(), got.c_str());
    if (!ended)
      continue;
    if (score > best_score ||
        (score == best_score && d.steps.size() < best_len)) {
      best_score = score;
      best_len = d.steps.size();
      best_script = recording::format(d.steps);
    }
  }
  if (argc > 4 && best_score >= 0)
    recording::spill(argv[4], best_script);
  return 0;
}
