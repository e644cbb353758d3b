// Runs the real game headless with scripted button presses, a fixed clock
// and its own working directory; captures standard output, the handicap file
// and what the display showed.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "portable.h"
#include "replay_format.h"

namespace harness {

// What time() returns in the test program: the generator's seed.
extern time_t clock_now;
// What time() returned during the last play(), in order: the seeds (not
// kept while Setup::more plays on, so a run of many rounds does not grow).
extern std::vector<time_t> clock_reads;

enum class Ev { Button, Key, KeyUp, Quit };
struct Event {
  Ev kind;
  int code;
  int mod = 0; // keys: the modifiers held (SDLMod)
};

// Events pushed together at the start of one pass of a waiting loop, after
// `wait` passes of the game's waiting loops have gone by with nothing.
// A pass ends at every empty poll; after the quit question is answered, the
// prompt that raised it polls once more, so a press meant for the next prompt
// then needs wait 1. A run ends at the second pass that finds the script
// spent.
struct Step {
  int wait = 0;
  std::vector<Event> events;
  // The clock is set to this as the presses are made (the holes generated
  // from then on take it as their seed).
  std::optional<time_t> clock;
};

Step press(int button, int wait = 0);
Step together(std::initializer_list<int> buttons, int wait = 0);
Step key(SDLKey k, int wait = 0, int mod = 0);
Step close_window(int wait = 0);
void append(std::vector<Step> &script, const std::vector<Step> &more);

using Frame = std::vector<uint16_t>; // 320 x 240, as presented

uint16_t rgb(int r, int g, int b); // a colour in the display's format
// FNV-1a over the 16-bit pixel values, low byte first: the same on any
// machine, whatever its byte order.
inline uint64_t hash_frame(const Frame &f) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (uint16_t v : f)
    for (int byte : {v & 0xff, v >> 8}) {
      h ^= static_cast<uint64_t>(byte);
      h *= 0x100000001b3ULL;
    }
  return h;
}
inline uint16_t at(const Frame &f, int x, int y) { return f[y * 320 + x]; }

// The game's pictures (file name, bytes), read from the tree once: call it
// before a test drops its rights, so that a sandbox made then does not
// depend on the tree being open to everyone (a clone under umask 077).
const std::vector<std::pair<std::string, std::string>> &pictures();

// A working directory holding images/ with the game's pictures, the folder
// open to all (0755) and each picture readable by all (0644), whatever the
// umask.
struct Sandbox {
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox &) = delete;
  Sandbox &operator=(const Sandbox &) = delete;
  std::string dir;
  std::string images() const { return dir + "/images"; }
  void write_cfg(const std::string &content) const;
  std::optional<std::string> read_cfg() const;
};

struct Result {
  std::string out;           // standard output
  std::string err;           // standard error, with Setup::keep_stderr
  std::optional<int> status; // exit status; empty if the script ran out
  bool handed_over = false;  // tidy_up tried the menu program
  // What the hand-over asked for: the folder, the program, its arguments.
  std::string handover_dir, handover_path;
  std::vector<std::string> handover_args;
  std::vector<std::string> handover_env; // the environment it passed on
  std::vector<Frame> seen;        // the display when each step was pressed
  Frame last;                     // the last frame presented
  long flips = 0;                 // presentations
  std::optional<std::string> cfg; // images/Zarn.cfg afterwards
  // With Setup::hash_frames: one hash_frame() per presentation, in order.
  std::vector<uint64_t> frame_hashes;
  // What time() returned, in order; not kept when Setup::more plays on.
  std::vector<time_t> seeds;
  // Playing back: the results the playback made.
  std::vector<replay_result> played;
  // With Setup::rounds: the files in images/rounds afterwards, by name.
  std::vector<std::pair<std::string, std::string>> kept;
};

struct Setup {
  std::optional<std::string> cfg;               // handicap file before the run
  std::function<void(const Sandbox &)> prepare; // change the sandbox first
  bool keep_frames = true;
  bool hash_frames = false;
  // Called at the start of every pass after the script ran out, with the
  // standard output written since the last call; returns a step to push, or
  // nothing to end the run (scripted players).
  std::function<std::optional<Step>(const std::string &new_out)> more;
  // The game's command line after its name (--course CODE).
  std::vector<std::string> args;
  // Plays on when the script is spent (a replay played back brings its own
  // presses; the script holds the watch keys).
  bool endless = false;
  // Records the run into this file (--record), relative to the test's
  // working directory.
  std::string record;
  // Plays this replay back (watch: in the "window"; verify: checked).
  std::optional<replay> playback;
  bool verify = false;
  // Keeps the run's rounds, as the game does unless told not to; off here,
  // so that every other test's files are the game's alone.
  bool rounds = false;
  // Standard error kept in Result::err rather than shown.
  bool keep_stderr = false;
  // The hand-over's program takes the process's place, as exec does when it
  // works: the run ends there (status 0) and nothing of the game's runs
  // after it. Otherwise the hand-over comes back, as when exec fails.
  bool menu_takes_over = false;
};

// Runs main() of the game with the script.
Result play(const std::vector<Step> &script, const Setup &setup = {});

struct Redirect; // standard output into a file while it lives

// For tests of single operations: a started game screen (SDL, the display
// and the pictures loaded) in a sandbox, with standard output captured.
class Session {
public:
  Session();
  ~Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
  // Presses for the waiting loops that the next calls will run.
  void script(const std::vector<Step> &steps);
  bool script_done() const;
  // Standard output written since the last call.
  std::string out();
  Frame frame() const;                    // the display surface now
  long flips() const;                     // presentations so far
  const std::vector<Frame> &seen() const; // the display at each scripted step
  Sandbox box;

private:
  std::unique_ptr<Redirect> redirect_;
  std::string out_path_;
  std::string back_;
  long read_ = 0;
};

// Standard output written while f runs.
std::string capture(const std::function<void()> &f);

// While one lives, standard output is the test program's own again, even
// when a run or a session has the game's in a file.
struct RealStdout {
  RealStdout();
  ~RealStdout();
  RealStdout(const RealStdout &) = delete;
  RealStdout &operator=(const RealStdout &) = delete;
  int redirected = -1;
};

// Thrown when a waiting loop polls and the script has nothing more.
struct ScriptEnd {};

// Thrown where the game would end the program.
struct GameExit {
  int status;
};

// Whether tidy_up has tried the menu program since the session began.
bool handed_over();

} // namespace harness
