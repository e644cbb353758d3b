// Replays, live (see sys_replay.h and docs/replay.md): the recorder and the
// player, shared by every home, and the one observer that reads the game's
// results from its state at polls, only reading.
#include "sys_replay.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
constexpr char null_device[] = "NUL";
#else
#include <unistd.h>
constexpr char null_device[] = "/dev/null";
#endif

#include "platform.h"
#include "sys_course.h"
#include "zarngolf.h"

bool replay_paused;
void (*replay_written)(const replay &run, const std::string &bytes);
int replay_speed = 1;

const char replay_watch_help[] =
    "  SPACE              pause or go on\n"
    "  1 2 3 4            1x 2x 4x 8x\n"
    "  0                  as fast as the machine goes\n"
    "  ESC                stop watching\n";

const char replay_help[] =
    "--record FILE plays as usual and writes the run to FILE, a replay (at "
    "the\nstart, at the end of every hole and at the end).\n"
    "--replay FILE (or just FILE) plays a replay back in the window; your "
    "buttons\ndo not reach the game and nothing of yours is written. While "
    "watching:\n";

namespace {

const char handicap_path[] = "images/Zarn.cfg";

replay_mode mode = replay_mode::off;
replay run;
std::string record_path;

// The place since the last press.
uint64_t frames;
bool drained;

// Playing back: the next press (entry, and how many of its times are
// given), the next second and store, what the game made of it, and the
// empty polls in a row that presented nothing.
size_t press_at;
uint32_t press_times;
size_t seed_at, store_at;
std::vector<replay_result> played;
int idle_polls;
bool presented_since_empty;
std::string own_folder, came_from;
bool finished;
int final_status;
std::chrono::steady_clock::time_point started;
// Checking: the real standard output, while the game's log goes nowhere.
int real_stdout = -1;

// What the game last showed, as the results keep it.
struct seen_state {
  bool ball = false;
  int32_t v[4] = {};
  int entered[9] = {};
} seen;

volatile std::sig_atomic_t caught_signal;

extern "C" void on_signal(int sig) { caught_signal = sig; }

std::vector<replay_result> &results() {
  return mode == replay_mode::record ? run.results : played;
}

bool playing_back() {
  return mode == replay_mode::watch || mode == replay_mode::verify;
}

// Written whole, as the handicap is: aside, flushed, renamed. A recording
// that cannot be written is said once on stderr; the game plays on.
void write_recording() {
  std::string bytes = replay_file_bytes(run);
  if (replay_written)
    replay_written(run, bytes);
  if (record_path.empty())
    return; // recorded for the rounds alone
  static bool said;
  if (sys_keep_file(record_path.c_str(), bytes.data(), bytes.size()) != 0 &&
      !said) {
    said = true;
    std::fprintf(stderr, "zarngolf: the replay %s is not being kept\n",
                 record_path.c_str());
  }
}

replay_point here() {
  return {static_cast<uint32_t>(frames > 0xffffffffu ? 0xffffffffu : frames),
          drained};
}

// Reads the game's state at a poll: a ball that moved or a stroke counted,
// a hole's score entered, a round's end.
void observe() {
  std::vector<replay_result> &out = results();
  // No ball to read before a hole is generated (start-up, a new round, the
  // leaderboard before the next hole); a score entered is read at once, so
  // a run quit at a leaderboard keeps the hole it ended.
  bool on_hole = holeno >= 1 && (holeno >= 10 || course[holeno - 1].par != 0);
  int32_t ball[4] = {holeno, pl_1.shots, pl_1.x, pl_1.y};
  if (on_hole && (!seen.ball || std::memcmp(ball, seen.v, sizeof ball) != 0)) {
    replay_result r;
    r.kind = replay_result_kind::ball;
    std::memcpy(r.v, ball, sizeof ball);
    out.push_back(r);
    std::memcpy(seen.v, ball, sizeof ball);
    seen.ball = true;
  }
  bool hole_done = false;
  for (int k = 0; k < 9; k++) {
    if (course[k].shots == seen.entered[k])
      continue;
    seen.entered[k] = course[k].shots;
    if (course[k].shots == 0)
      continue; // a new round's reset
    replay_result r;
    r.kind = replay_result_kind::hole;
    r.v[0] = k + 1;
    r.v[1] = course[k].shots;
    r.v[2] = course[k].par;
    out.push_back(r);
    hole_done = true;
    if (k == 8 && holeno == 10) {
      // The leaderboard's totals, and the handicap before the round end
      // may lower it.
      replay_result round;
      round.kind = replay_result_kind::round;
      round.v[0] = totalshots;
      round.v[1] = totalpar;
      round.v[2] = handicap;
      out.push_back(round);
    }
  }
  if (hole_done && mode == replay_mode::record) {
    run.end_at = here();
    write_recording();
  }
}

// --- Playing back
// --------------------------------------------------------------

// Empty polls in a row with nothing presented: the game only waits, and no
// frame will come before a press.
constexpr int stalled = 100;
// Frames with no press past the last one before a run that should have
// ended by itself is taken as over (the meter swings for ever).
constexpr uint64_t frames_past_end = 600;

bool due(const replay_point &at) {
  return (frames >= at.frames && (drained || !at.drained)) ||
         idle_polls >= stalled;
}

void verify_lines() {
  replay shown = run;
  shown.results = played;
  std::vector<replay_round> rounds = replay_rounds(shown);
  for (size_t i = 0; i < rounds.size(); i++) {
    const replay_round &r = rounds[i];
    std::string where;
    if (run.coded) {
      course_code c{static_cast<uint32_t>(run.code + 9 * i), run.code_day};
      if (i > 0)
        c.day = false;
      where = "course " + course_name(c);
    } else {
      where = "seconds " + std::to_string(r.first_seed) + " to " +
              std::to_string(r.last_seed);
    }
    if (r.finished)
      std::printf("round %zu: %s: %lld strokes, par %lld, net %lld, %s\n",
                  i + 1, where.c_str(), static_cast<long long>(r.strokes),
                  static_cast<long long>(r.par),
                  static_cast<long long>(r.strokes - r.handicap),
                  replay_verdict(r));
    else
      std::printf("round %zu: %s: unfinished after %d holes, %lld strokes, "
                  "par %lld\n",
                  i + 1, where.c_str(), r.holes,
                  static_cast<long long>(r.strokes),
                  static_cast<long long>(r.par));
  }
}

// Where the playback ends: checks it against the recorded run.
int finish_playback(int status) {
  std::string differs =
      run.no_results ? "" : replay_first_difference(run.results, played);
  if (mode == replay_mode::verify) {
    std::fflush(stdout);
    if (real_stdout >= 0) {
      dup2(real_stdout, 1);
      close(real_stdout);
      real_stdout = -1;
    }
    FILE *out = stdout;
    verify_lines();
    if (!differs.empty())
      std::fprintf(out, "differs at %s\n", differs.c_str());
    else
      std::fprintf(out, "matches\n");
    std::fflush(out);
    double took = std::chrono::duration<double>(
                      std::chrono::steady_clock::now() - started)
                      .count();
    uint64_t all = 0;
    for (const replay_press &p : replay_one_by_one(run.presses))
      all += p.at.frames;
    std::fprintf(stderr,
                 "zarngolf: verified in %.3f s; the run presented at least "
                 "%.1f s of frames\n",
                 took, static_cast<double>(all) / 60.0);
    status = differs.empty() ? 0 : 1;
  } else if (!differs.empty()) {
    std::fprintf(stderr, "zarngolf: the replay stopped matching at %s\n",
                 differs.c_str());
  }
  if (!came_from.empty()) {
    sys_playback_folder_gone(own_folder, came_from);
    came_from.clear();
    own_folder.clear();
  }
  return status;
}

// Ends the program before the game starts (the test harness's exit where
// it has one, as the command line's mistakes do).
[[noreturn]] void end_now(int status) {
  if (sys_test.exit)
    sys_test.exit(status);
  std::exit(status);
}

// A private folder holding the pictures and the recorded handicap file: the
// game reads and writes there, and nothing of the player's is touched.
void move_into_own_folder() {
  if (!sys_playback_folder(handicap_path,
                           run.handicap_file ? &run.handicap : nullptr,
                           &own_folder, &came_from)) {
    std::fprintf(stderr, "zarngolf: no folder to play the replay in\n");
    end_now(1);
  }
}

[[noreturn]] void bad_file(const std::string &path, const std::string &why) {
  std::fprintf(stderr, "zarngolf: cannot play %s: %s\n", path.c_str(),
               why.c_str());
  end_now(2);
}

void start(replay_mode m) {
  mode = m;
  frames = 0;
  drained = false;
  press_at = seed_at = store_at = 0;
  press_times = 0;
  played.clear();
  idle_polls = 0;
  seen = seen_state{};
  finished = false;
  final_status = 0;
  caught_signal = 0;
  replay_paused = false;
  replay_speed = m == replay_mode::verify ? 0 : 1;
  started = std::chrono::steady_clock::now();
}

} // namespace

void replay_record(const char *path) {
  start(replay_mode::record);
  run = replay{};
  record_path = path ? sys_absolute(path) : "";
  if (path && record_path.empty())
    record_path = path;
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
}

namespace {
// A playback whose game ended by returning from main: checked, and ended
// with the check's status.
void at_exit() {
  if (!playing_back() || finished)
    return;
  int status = replay_exit(0);
  std::fflush(nullptr);
  std::_Exit(status);
}
} // namespace

void replay_play(const replay &r, replay_mode m) {
  static bool registered;
  if (!registered)
    std::atexit(at_exit);
  registered = true;
  start(m);
  run = r;
  if (run.coded)
    course_play({run.code, run.code_day});
}

bool replay_read(const char *path, replay *r, std::string *why) {
  FILE *in = std::fopen(path, "rb");
  if (!in) {
    *why = std::strerror(errno);
    return false;
  }
  // One byte more than the largest file may hold tells a larger one.
  std::string bytes(replay_max_bytes + replay_magic_len + 1, '\0');
  size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
  bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    *why = "it cannot be read";
    return false;
  }
  bytes.resize(got);
  if (bytes.size() > replay_max_bytes + replay_magic_len) {
    *why = "larger than a replay can be (" + std::to_string(replay_max_bytes) +
           " bytes)";
    return false;
  }
  return replay_parse_file(bytes, r, why);
}

void replay_play(const char *path, replay_mode m) {
  replay r;
  std::string why;
  if (!replay_read(path, &r, &why))
    bad_file(path, why);
  replay_play(r, m);
}

replay_mode replay_now() { return mode; }

void replay_stop() {
  if (!came_from.empty())
    finish_playback(0);
  mode = replay_mode::off;
  run = replay{};
  played.clear();
  record_path.clear();
  replay_paused = false;
  replay_speed = 1;
}

void replay_begin() {
  if (mode == replay_mode::record) {
    run.game = ZARN_VERSION;
    if (const course_code *c = course_playing()) {
      run.coded = true;
      run.code = c->first;
      run.code_day = c->day;
    }
    // The file as the game will read it; a directory reads as nothing.
    if (FILE *f = std::fopen(handicap_path, "rb")) {
      char buf[replay_max_handicap];
      size_t got = std::fread(buf, 1, sizeof buf, f);
      std::fclose(f);
      run.handicap_file = true;
      run.handicap.assign(buf, got);
    }
    run.end_at = here();
    write_recording();
  } else if (playing_back()) {
    move_into_own_folder();
    if (mode == replay_mode::verify) {
      std::fflush(stdout);
      real_stdout = dup(1);
      int null = open(null_device, O_WRONLY);
      if (null >= 0) {
        dup2(null, 1);
        close(null);
      }
    }
  }
}

void replay_presented() {
  frames++;
  presented_since_empty = true;
}

void replay_empty_poll() {
  if (mode != replay_mode::record)
    return;
  replay_check_signal();
  observe();
  drained = true;
}

void replay_pressed(int button) {
  if (mode != replay_mode::record)
    return;
  replay_check_signal();
  observe();
  replay_press p;
  p.at = here();
  p.button = static_cast<uint8_t>(button);
  run.presses.push_back(p);
  frames = 0;
  drained = false;
}

int replay_next(SDL_Event *event) {
  observe();
  if (press_at < run.presses.size()) {
    const replay_press &p = run.presses[press_at];
    if (due(p.at)) {
      *event = SDL_Event{};
      event->jbutton.type = SDL_JOYBUTTONDOWN;
      event->jbutton.which = 0;
      event->jbutton.button = p.button;
      event->jbutton.state = SDL_PRESSED;
      if (++press_times >= p.times) {
        press_at++;
        press_times = 0;
      }
      frames = 0;
      drained = false;
      idle_polls = 0;
      presented_since_empty = false;
      return 1;
    }
  } else {
    bool ends_at_a_place = run.end == replay_end::closed ||
                           run.end == replay_end::signal ||
                           run.end == replay_end::unfinished;
    if ((ends_at_a_place && due(run.end_at)) || idle_polls >= stalled ||
        frames > frames_past_end) {
      // The window closed as it was; a run cut short ends where it was cut.
      sys_exit(0);
    }
  }
  idle_polls = presented_since_empty ? 0 : idle_polls + 1;
  presented_since_empty = false;
  drained = true;
  return 0;
}

// Every home's store of the handicap file: its own store (sys_keep_file),
// and while a replay plays back, what the recorded one did.
int sys_store_file(const char *path, const void *data, size_t len) {
  int due = replay_store_due();
  if (due == 0)
    return -1;
  int stored = sys_keep_file(path, data, len);
  replay_stored(stored == 0);
  return stored;
}

int replay_hold() {
  if (mode != replay_mode::watch || press_at >= run.presses.size())
    return 0;
  const replay_press &p = run.presses[press_at];
  // Only a press the game sits waiting for: the waits kept no time.
  if (!drained || presented_since_empty || !due(p.at))
    return 0;
  bool again = press_times > 0 ||
               (press_at > 0 && run.presses[press_at - 1].button == p.button);
  return again ? 6 : 36;
}

unsigned replay_seed(unsigned seed) {
  if (mode == replay_mode::record) {
    run.seeds.push_back(seed);
    return seed;
  }
  if (!playing_back())
    return seed;
  if (seed_at < run.seeds.size())
    return run.seeds[seed_at++];
  // A playback gone past its recording: one second on from the last.
  return run.seeds.empty() ? 0 : run.seeds.back() + 1;
}

int replay_store_due() {
  if (!playing_back())
    return -1;
  if (store_at < run.stores.size())
    return run.stores[store_at++];
  return 1;
}

void replay_stored(bool done) {
  if (mode == replay_mode::record)
    run.stores.push_back(done ? 1 : 0);
}

bool replay_handover() {
  if (mode == replay_mode::record) {
    run.end = replay_end::handed_over;
    write_recording();
    return false;
  }
  if (!playing_back())
    return false;
  if (run.end == replay_end::ended)
    return true;
  sys_exit(0);
}

void replay_handover_returned() {
  if (mode != replay_mode::record)
    return;
  run.end = replay_end::ended;
  write_recording();
}

void replay_closed() {
  if (mode != replay_mode::record)
    return;
  observe();
  run.end = replay_end::closed;
  run.end_at = here();
  write_recording();
}

void replay_check_signal() {
  int sig = caught_signal;
  if (!sig || mode != replay_mode::record)
    return;
  observe();
  run.end = replay_end::signal;
  run.end_at = here();
  run.end_signal = static_cast<uint8_t>(sig);
  write_recording();
  mode = replay_mode::off;
  SDL_Quit();
  std::fflush(stdout);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

int replay_exit(int status) {
  if (finished)
    return final_status;
  finished = true;
  final_status = status;
  if (mode == replay_mode::record) {
    // An end with no word of how (a fatal error) stops where it was; a
    // hand-over that ended the program (Windows) stays one.
    if (run.end == replay_end::unfinished)
      run.end_at = here();
    write_recording();
  } else if (playing_back()) {
    final_status = finish_playback(status);
  }
  return final_status;
}

std::string replay_title() {
  std::string speed =
      replay_speed == 0 ? "fastest" : std::to_string(replay_speed) + "x";
  return std::string("Zarn Golf replay ") + (replay_paused ? "paused" : speed) +
         " - SPACE pause, 1 2 3 4 speed, 0 fastest, ESC stop";
}

const replay &replay_current() { return run; }

const std::vector<replay_result> &replay_played() { return played; }
