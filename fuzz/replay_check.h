// What the replay targets (replay.cpp, replay_link.cpp) check alike.
#pragma once

#include "fuzz.h"
#include "replay_format.h"

namespace fuzz {

// A refusal says why, in one line.
inline void check_refusal(const std::string &why) {
  FUZZ_CHECK(!why.empty() && why.find('\n') == std::string::npos,
             "refused with '%s'", why.c_str());
}

// `again`, read from what `read` was written to, is `read`. The same
// presses may be kept as one repeated entry or as several: they are
// compared joined.
inline void check_same(replay read, const replay &again, const char *how) {
  read.presses = replay_joined(read.presses);
  FUZZ_CHECK(again == read, "%s, it differs", how);
}

} // namespace fuzz
