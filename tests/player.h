// A scripted player for whole rounds: reads the game's log to know which
// prompt waits, aims at the cup and picks the power that lands nearest it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"

namespace scripted {

struct Verdict {
  std::string line; // OVER PAR, ON PAR or UNDER PAR
  int shots, par, handicap;
};

struct Player {
  int rounds = 1;      // rounds to play before quitting at the round end
  int max_shots = 400; // a stuck player gives up (the run then ends)
  // What it saw.
  std::vector<Verdict> verdicts;
  int shots_played = 0;
  // Called after every shot (at the next aim) with the game state.
  std::function<void()> after_shot;

  std::optional<harness::Step> operator()(const std::string &fresh);

private:
  std::string last_line_;
  int handicap_ = 0;    // as the last shot was played
  int meter_power_ = 0; // set when the aim was sent: X goes next
  bool quitting_ = false;
  bool round_end_ = false; // a verdict was logged: the round-end screen waits
  bool gave_up_ = false;
};

// The best multiple-of-5 aim and power from the ball towards the cup.
void plan_shot(int &aim, int &power);

// The presses that set a multiple-of-5 aim from UP, the shorter way round
// with R or L, then Y.
harness::Step aim_presses(int aim);

// The player's moves for Setup::more, with images/hole.bmp of the working
// folder removed once a round has been judged: a picture lost before the
// next round's are loaded, which stops the game as it plays again.
std::function<std::optional<harness::Step>(const std::string &)>
losing_a_picture(Player &p);

} // namespace scripted
