// The whole command line (sys_args, src/platform/sys_sdl.cpp): the input is
// the arguments, each ended by a NUL byte. --help, -h and --version answer
// and end with status 0; --fullscreen, --scale N and --course CODE (also
// written --scale=N, --course=CODE) are taken; anything else, or a bad
// value, ends with status 2 before anything is taken from later words.
// Taken, the last --scale and --course given are in force.
// Reads: src/platform/sys_sdl.cpp sys_args take_course stop_with leave usage
// Reads: src/platform/sys_sdl.cpp words_of

#include <cstring>
#include <optional>
#include <vector>

#include "desktop.h"
#include "fit.h"
#include "fuzz.h"
#include "platform.h"
#include "sys_course.h"

namespace {

struct ended {
  int status;
};

[[noreturn]] void on_exit(int status) { throw ended{status}; }

// What the words ask for, read word by word: the status they end with, or
// none and what is in force.
struct outcome {
  std::optional<int> status;
  bool fullscreen = false;
  int scale = 0;
  std::optional<std::string> course;
};

std::optional<std::string> value_of(const std::vector<std::string> &words,
                                    size_t &i, const std::string &option) {
  const std::string &w = words[i];
  if (w.size() > option.size() &&
      w.compare(0, option.size() + 1, option + "=") == 0)
    return w.substr(option.size() + 1);
  if (i + 1 < words.size())
    return words[++i];
  return std::nullopt;
}

outcome expected(const std::vector<std::string> &words) {
  outcome o;
  for (size_t i = 0; i < words.size(); i++) {
    const std::string &w = words[i];
    if (w == "--help" || w == "-h" || w == "--version") {
      o.status = 0;
      return o;
    }
    if (w == "--fullscreen") {
      o.fullscreen = true;
    } else if (w == "--scale" || w.compare(0, 8, "--scale=") == 0) {
      std::optional<std::string> v = value_of(words, i, "--scale");
      int n = v ? fuzz::scale_of(*v) : 0;
      if (!n) {
        o.status = 2;
        return o;
      }
      o.scale = n;
    } else if (w == "--course" || w.compare(0, 9, "--course=") == 0) {
      std::optional<std::string> v = value_of(words, i, "--course");
      course_code c;
      std::string why;
      // ("today" is a day at any clock.)
      if (!v || !course_parse(v->c_str(), 0, &c, &why)) {
        o.status = 2;
        return o;
      }
      o.course = v;
    } else {
      // An unknown word; or one that plays or links a replay file
      // (--replay, --verify, --link FILE URL, a file given alone), which
      // is not there: the fuzzer's folder holds none, so it cannot play.
      o.status = 2;
      return o;
    }
  }
  return o;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  sys_test.exit = on_exit;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The words: split at NUL bytes, the last one ended by the input's end.
  std::vector<std::string> words = {"zarngolf"};
  for (size_t i = 0; i < size;) {
    std::string w = fuzz::text_of(data + i, size - i);
    i += w.size() + 1;
    words.push_back(w);
  }
  // The words that write files (--record), read the player's kept rounds
  // (--rounds, --json) or keep none (--no-history) act on the folder the
  // fuzzer runs in; their own tests cover them.
  for (const std::string &w : words)
    if (w.compare(0, 8, "--record") == 0 || w.compare(0, 8, "--rounds") == 0 ||
        w.compare(0, 6, "--json") == 0 || w.compare(0, 12, "--no-history") == 0)
      return 0;
  if (words.size() > 64)
    return 0; // a command line of a few words is what is looked at
  // A path could name any file on the machine (a device that blocks, a
  // replay kept elsewhere); the words looked at name files in the folder.
  for (const std::string &w : words)
    if (w.find('/') != std::string::npos)
      return 0;
  std::vector<char *> argv;
  for (std::string &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);

  vid_fullscreen_at_start = false;
  vid_scale_asked = 0;
  course_stop();
  std::optional<int> status;
  try {
    sys_args(static_cast<int>(words.size()), argv.data());
  } catch (const ended &e) {
    status = e.status;
  }
  std::vector<std::string> given(words.begin() + 1, words.end());
  outcome want = expected(given);
  FUZZ_CHECK(status == want.status, "status %d, not %d (%zu words)",
             status ? *status : -1, want.status ? *want.status : -1,
             given.size());
  if (status)
    return 0;
  FUZZ_CHECK(vid_fullscreen_at_start == want.fullscreen, "full screen %d",
             vid_fullscreen_at_start);
  FUZZ_CHECK(vid_scale_asked == want.scale, "scale %d, not %d", vid_scale_asked,
             want.scale);
  const course_code *c = course_playing();
  FUZZ_CHECK(!c == !want.course, "a course played: %d", c != nullptr);
  if (c) {
    // The code in force is the last one given ("today" the clock's day).
    course_code asked;
    std::string why;
    if (*want.course != "today") {
      FUZZ_CHECK(course_parse(want.course->c_str(), 0, &asked, &why), "%s",
                 why.c_str());
      FUZZ_CHECK(c->first == asked.first && c->day == asked.day,
                 "playing %u, not '%s'", c->first, want.course->c_str());
    } else {
      FUZZ_CHECK(c->day, "today is a day");
    }
  }
  course_stop();
  return 0;
}
