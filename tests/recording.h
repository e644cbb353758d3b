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
#include <fstream>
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

inline std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void spill(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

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
