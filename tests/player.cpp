/*
 * Plays rounds by reading the game's standard output and answering with button presses. When the
 * newest line is a position, the player searches the possible shots with the rules' landing
 * function and sends the aiming presses; the next call presses for power. Verdicts are recorded as
 * they appear, and after enough rounds it quits.
 */
#include "player.h"

#include <climits>
#include <filesystem>
#include <sstream>

#include "rules.h"
#include "zarngolf.h"

namespace scripted {

namespace {

using rules::land;
using rules::Landing;

// Squared distance to the cup plus a charge for the lie, lower being better. On the 32 by 22 grid
// that is at most 1402 + 400, so a shot out of bounds loses to one that stays in.
int badness(const Landing &l, int cx, int cy) {
  if (l.out)
    return 100000;
  int dx = l.x - cx, dy = l.y - cy;
  int d = dx * dx + dy * dy;
  if (d == 0)
    return 0;
  int lie = hole[l.x][l.y];
  if (lie == WATER)
    d += 400;
  if (lie == TREES || lie == BUNKER)
    d += 3;
  return d;
}

} // namespace

void plan_shot(int &aim, int &power) {
  int cx = 0, cy = 0;
  for (int x = 0; x < 32; x++)
    for (int y = 0; y < 22; y++)
      if (hole[x][y] == CUP)
        cx = x, cy = y;
  int best = INT_MAX;
  aim = 0;
  power = 1;
  for (int p = 1; p <= 40; p++) {
    float s = rules::carry(p, step);
    for (int a = 0; a < 360; a += 5) {
      int worst = 0;
      // From the rough the shot carries a third or a quarter: plan for both.
      const float divisors[] = {1.0f, 3.0f, 4.0f};
      bool rough = hole[pl_1.x][pl_1.y] == ROUGH;
      for (int i = rough ? 1 : 0; i < (rough ? 3 : 1); i++) {
        int b = badness(land(pl_1.x, pl_1.y, a, s / divisors[i]), cx, cy);
        if (b > worst)
          worst = b;
      }
      // Strictly less, so ties keep the lowest power, then the smallest angle.
      if (worst < best)
        best = worst, aim = a, power = p;
    }
  }
}

harness::Step aim_presses(int aim) {
  harness::Step s;
  s.events.push_back({harness::Ev::Button, BUTTON_UP});
  // Five degrees a press, the shorter way round: 270 is 54 steps, over 36, so 18 presses left.
  int turns = aim / 5;
  bool left = turns > 36;
  for (int i = 0; i < (left ? 72 - turns : turns); i++)
    s.events.push_back({harness::Ev::Button, left ? BUTTON_L : BUTTON_R});
  s.events.push_back({harness::Ev::Button, BUTTON_Y});
  return s;
}

std::optional<harness::Step> Player::operator()(const std::string &fresh) {
  if (!fresh.empty()) {
    std::istringstream in(fresh);
    for (std::string line; std::getline(in, line);) {
      if (line == "OVER PAR" || line == "ON PAR" || line == "UNDER PAR") {
        verdicts.push_back({line, totalshots, totalpar, handicap_});
        round_end_ = true;
      }
      if (!line.empty())
        last_line_ = line;
    }
  }
  if (gave_up_)
    return std::nullopt;
  if (meter_power_) {
    int p = meter_power_;
    meter_power_ = 0;
    // Power 7 is pressed after 6 empty passes.
    return harness::press(BUTTON_X, p - 1);
  }
  if (quitting_)
    return harness::press(BUTTON_Y);
  // The last line outlives the call, so without fresh output an old position would be played
  // again.
  bool at_aim = !fresh.empty() && last_line_.rfind("X : ", 0) == 0;
  if (at_aim) {
    // Noted at each aim, so a verdict carries the handicap from before the round ended.
    handicap_ = handicap;
    if (shots_played > 0 && after_shot)
      after_shot();
    if (++shots_played > max_shots) {
      gave_up_ = true;
      return std::nullopt;
    }
    int aim, power;
    plan_shot(aim, power);
    meter_power_ = power;
    return aim_presses(aim);
  }
  // The verdict may be followed by a line of the handicap store.
  bool round_end = round_end_;
  round_end_ = false;
  if (round_end && static_cast<int>(verdicts.size()) >= rounds) {
    quitting_ = true;
    return harness::press(BUTTON_SELECT);
  }
  return harness::press(BUTTON_B);
}

std::function<std::optional<harness::Step>(const std::string &)>
losing_a_picture(Player &p) {
  // Holds the player by reference: it must outlive the returned function.
  return [&p](const std::string &fresh) {
    std::optional<harness::Step> s = p(fresh);
    if (!p.verdicts.empty())
      std::filesystem::remove("images/hole.bmp");
    return s;
  };
}

} // namespace scripted
