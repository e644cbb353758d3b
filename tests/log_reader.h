// The game's log read by the rules of stroke counting, for tests that take
// their expected strokes, pars and verdicts from a stored log.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace logs {

inline std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    v.push_back(l);
  return v;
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
inline RoundLog read_log(const std::string &out) {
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

} // namespace logs
