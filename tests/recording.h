// Recorded rounds: a button script in plain text, and the files a run of it
// is compared with (tests/recordings/NAME/).
//
// A script holds one step per line, `#` starting a comment:
//   clock 1700000123     the clock from the next step on (the seed of every
//                        hole generated after it)
//   B                    one press at the next pass of a waiting loop
//   UP R*6 Y             presses taken in one pass; R*6 is six R presses
//   wait 11 X            the press after 11 passes with nothing
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness.h"
#include "zarngolf.h"

namespace recording {

struct Name {
  const char *word;
  int button;
};

inline constexpr Name buttons[] = {
    {"UP", BUTTON_UP},       {"LEFT", BUTTON_LEFT},     {"DOWN", BUTTON_DOWN},
    {"RIGHT", BUTTON_RIGHT}, {"SELECT", BUTTON_SELECT}, {"L", BUTTON_L},
    {"R", BUTTON_R},         {"A", BUTTON_A},           {"B", BUTTON_B},
    {"X", BUTTON_X},         {"Y", BUTTON_Y},
};

inline int button_of(const std::string &word) {
  for (const Name &n : buttons)
    if (word == n.word)
      return n.button;
  throw std::runtime_error("no button called " + word);
}

inline const char *word_of(int button) {
  for (const Name &n : buttons)
    if (n.button == button)
      return n.word;
  throw std::runtime_error("no name for button " + std::to_string(button));
}

inline std::vector<harness::Step> parse(const std::string &text) {
  std::vector<harness::Step> steps;
  std::optional<time_t> clock;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string w;
    if (!(words >> w))
      continue;
    if (w == "clock") {
      long long t;
      if (!(words >> t))
        throw std::runtime_error("clock without a second: " + line);
      clock = static_cast<time_t>(t);
      continue;
    }
    harness::Step s;
    if (w == "wait") {
      if (!(words >> s.wait) || !(words >> w))
        throw std::runtime_error("wait without a count and a press: " + line);
    }
    do {
      int times = 1;
      size_t star = w.find('*');
      if (star != std::string::npos) {
        times = std::stoi(w.substr(star + 1));
        w = w.substr(0, star);
      }
      for (int i = 0; i < times; i++)
        s.events.push_back({harness::Ev::Button, button_of(w)});
    } while (words >> w);
    s.clock = clock;
    clock.reset();
    steps.push_back(s);
  }
  return steps;
}

// The script of `steps`, one line a step; a clock line wherever the clock
// changes.
inline std::string format(const std::vector<harness::Step> &steps) {
  std::string out;
  std::optional<time_t> clock;
  for (const harness::Step &s : steps) {
    if (s.clock && s.clock != clock) {
      out += "clock " + std::to_string(static_cast<long long>(*s.clock)) + "\n";
      clock = s.clock;
    }
    std::string line = s.wait ? "wait " + std::to_string(s.wait) + " " : "";
    for (size_t i = 0; i < s.events.size();) {
      size_t j = i;
      while (j < s.events.size() && s.events[j].code == s.events[i].code)
        j++;
      line += word_of(s.events[i].code);
      if (j - i > 1)
        line += "*" + std::to_string(j - i);
      line += j < s.events.size() ? " " : "";
      i = j;
    }
    out += line + "\n";
  }
  return out;
}

// The tree's fixtures (recorded rounds, committed replays) by path, once
// kept_fixtures() has read them: a child that drops its rights reads them
// from memory, however closed the tree is (a clone under umask 077).
inline std::map<std::string, std::string> &fixtures_in_memory() {
  static std::map<std::string, std::string> &kept =
      *new std::map<std::string, std::string>;
  return kept;
}

#ifdef ZARN_SOURCE_DIR
// Reads every fixture of the tree into memory; call it while the rights to
// read the tree are still there (reliability::become_nobody does).
inline void keep_fixtures() {
  namespace fs = std::filesystem;
  for (const char *dir : {"/tests/recordings", "/tests/replays"})
    for (const auto &e :
         fs::recursive_directory_iterator(ZARN_SOURCE_DIR + std::string(dir)))
      if (e.is_regular_file()) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        fixtures_in_memory()[e.path().string()] = ss.str();
      }
}
#endif

inline std::string slurp(const std::string &path) {
  auto kept = fixtures_in_memory().find(path);
  if (kept != fixtures_in_memory().end())
    return kept->second;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void spill(const std::string &path, const std::string &bytes) {
  fixtures_in_memory().erase(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

#ifdef ZARN_SOURCE_DIR
// A run that plays a round, plays again on the very same holes (the clock
// set back to the first round's seconds) with the same presses, so that
// every hole of the second round scores what the same hole of the first
// did, then plays again and quits from the first aim: the round of
// tests/recordings/edges (61 strokes, par 33, ON PAR, its README) twice.
inline std::vector<harness::Step> played_again_on_the_same_holes() {
  std::vector<harness::Step> edges =
      parse(slurp(ZARN_SOURCE_DIR "/tests/recordings/edges/script"));
  // The round's end: the first step with the clock of the tenth second,
  // three Bs (the hole's report, the leaderboard, play again), then the
  // next round.
  size_t end = 0;
  while (end < edges.size() && edges[end].clock != *edges.front().clock + 9)
    end++;
  if (end + 3 >= edges.size())
    throw std::runtime_error("the edges script no longer ends as it did");
  std::vector<harness::Step> steps(edges.begin(), edges.begin() + end);
  for (size_t i = end; i < end + 3; i++) {
    steps.push_back(edges[i]);
    steps.back().clock = edges.front().clock; // the same holes again
  }
  // The round's presses after the title's B.
  steps.insert(steps.end(), edges.begin() + 1, edges.begin() + end);
  steps.insert(steps.end(), edges.begin() + end, edges.end());
  return steps;
}
#endif

inline std::string format_hashes(const std::vector<uint64_t> &hashes) {
  std::string out;
  char line[24];
  for (uint64_t h : hashes) {
    std::snprintf(line, sizeof line, "%016llx\n",
                  static_cast<unsigned long long>(h));
    out += line;
  }
  return out;
}

} // namespace recording
