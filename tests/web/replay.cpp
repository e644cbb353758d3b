// A recorded round (tests/recordings/NAME/script) played by the browser
// build's game: the game modules and the browser platform layer as the page
// links them (sys_web.cpp, the SDL 1.2 subset, glibc's generator, the file
// calls over emscripten's in-memory file system with the pictures in
// images/), compiled by emscripten and run under node. The page's
// JavaScript half (library_zarn.js: the canvas, the key queue, the wait for
// input) is stood in for here, and time runs by the game's own sleeps rather
// than the wall's, so a round of thousands of frames replays in seconds.
//
//   node zarn_web_replay.js      (in a folder holding the recording's script)
// Afterwards the folder holds what the run left: `stdout` (the game's
// standard output), `handicap` (images/Zarn.cfg, if the game made one),
// `frames` (one FNV-1a hash per presentation, as tests/recordings/*/frames),
// `ending` (the exit status and the hand-over asked for), `replay` (the
// run as the page recorded it, a .zarnreplay file) and `round-link` (the
// first round's, as the page links it at its end). A file `course` in the
// folder plays the script on that course code, as ?course= does.
//
// A folder holding `given` (a replay file, as opened on the page) or `link`
// (an address with #replay=) plays that replay back as the page does (the
// script, if there is one too, plays only if the replay cannot be read), at 1x
// on the game's own clock; `over` then holds where it stopped matching its
// results (empty when it matched all), or `bad` why it could not be read.
// tests/web/replay_test.mjs compares them with the recording.
#include <emscripten.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness.h"
#include "platform.h"
#include "recording.h"
#include "sys_replay.h"

int game_main(int argc, char *argv[]); // the game's main(), renamed

namespace {

std::vector<harness::Step> steps;
size_t next = 0;
int skip = -1;
int idle_at_end = 0;
time_t clock_now = 0;
double now_ms = 0;     // the game's clock, moved on by its sleeps alone
std::deque<int> queue; // console buttons pressed, for zarn_web_next
std::vector<uint64_t> hashes;
std::string handover = "none";
// The replay given to play back (kind 1 a link, 2 a file), or none.
int given_kind = 0;
std::string given;

bool exists(const char *path) {
  struct stat st;
  return stat(path, &st) == 0;
}

// Writes what the run left behind into the folder it runs in, and ends the
// program.
[[noreturn]] void finish(const std::string &status) {
  std::fflush(stdout);
  // A playback: where it stopped matching its recorded results, if it did.
  if (replay_now() == replay_mode::watch && !replay_current().no_results)
    recording::spill(
        "/out/over",
        replay_first_difference(replay_current().results, replay_played()));
  recording::spill("/out/frames", recording::format_hashes(hashes));
  recording::spill("/out/ending",
                   "status " + status + "\nhandover " + handover + "\n");
  // The test reads the handicap file whatever permissions it was given.
  EM_ASM({
    FS.ignorePermissions = true;
    FS.writeFile('/out/stdout', FS.readFile('/stdout'));
    if (FS.analyzePath('/images/Zarn.cfg').exists)
      FS.writeFile('/out/handicap', FS.readFile('/images/Zarn.cfg'));
    if (FS.analyzePath('/run.zarnreplay').exists)
      FS.writeFile('/out/replay', FS.readFile('/run.zarnreplay'));
  });
  std::exit(0);
}

// The steps of the script, pass by pass of the game's waiting loops, as the
// native harness hands them out (tests/harness.h, Step).
void on_poll(bool pass_start) {
  if (!pass_start)
    return;
  if (next >= steps.size()) {
    // The prompt that raised a nested one polls once more before waiting.
    if (++idle_at_end >= 2)
      finish("none (the script ran out)");
    return;
  }
  idle_at_end = 0;
  const harness::Step &s = steps[next];
  if (skip < 0)
    skip = s.wait;
  if (skip > 0) {
    skip--;
    return;
  }
  if (s.clock)
    clock_now = *s.clock;
  for (const harness::Event &e : s.events) {
    if (e.kind != harness::Ev::Button)
      throw std::runtime_error("a recording presses buttons only");
    queue.push_back(e.code);
  }
  next++;
  skip = -1;
}

void on_flip(SDL_Surface *s) {
  harness::Frame f(320 * 240);
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x++)
      f[y * 320 + x] = reinterpret_cast<const Uint16 *>(
          static_cast<const Uint8 *>(s->pixels) + y * s->pitch)[x];
  hashes.push_back(harness::hash_frame(f));
}

[[noreturn]] void on_exit(int status) { finish(std::to_string(status)); }

void on_handover(const char *dir, const char *path, char *const argv[]) {
  handover = std::string(dir) + " " + path;
  for (char *const *a = argv; *a; a++)
    handover += std::string(" ") + *a;
}

} // namespace

// What library_zarn.js gives sys_web.cpp in the page.
extern "C" {
double zarn_web_start(int, int) { return -1; } // the clock: time(), below
void zarn_web_button(const char *, int) {}
// An input is always at hand: the script's next step.
int zarn_web_wait() { return 1; }
void zarn_web_present(const void *, int, int, int, int) {}
void zarn_web_paced(double, double, int) {}
int zarn_web_next() {
  if (queue.empty())
    return 0;
  int button = queue.front();
  queue.pop_front();
  return 3 * 65536 + button; // a console button, as the page's controls press
}
void zarn_web_end() { finish("none (the page's end screen)"); }
// The course code in the folder's `course`, as if in the address; else the
// rounds play on the script's clock.
int zarn_web_course(char *text, int size) {
  if (!exists("/out/course"))
    return -1;
  std::string code = recording::slurp("/out/course");
  code = code.substr(0, code.find('\n'));
  std::snprintf(text, static_cast<size_t>(size), "%s", code.c_str());
  return static_cast<int>(code.size());
}
void zarn_web_playing(const char *) {}
void zarn_web_round(const char *, int, int, int) {}
// The replay the folder gives, as the page gives one.
int zarn_web_replay_given(void **data, int *len) {
  if (!given_kind)
    return 0;
  *data = std::malloc(given.size() + 1);
  std::memcpy(*data, given.data(), given.size());
  *len = static_cast<int>(given.size());
  return given_kind;
}
void zarn_web_replay_bad(const char *why) {
  recording::spill("/out/bad", std::string(why) + "\n");
  // With no script, nobody would press anything.
  if (steps.empty())
    finish("none (the replay could not be read)");
}
void zarn_web_replay_watching(int, int) {}
int zarn_web_frame_hashes() { return 0; } // kept here by sys_test.flip
void zarn_web_frame_hash(const char *) {}
// The first round's end: the link the page then offers.
void zarn_web_replay_run(const char *fragment, const void *, int) {
  if (!exists("/out/round-link"))
    recording::spill("/out/round-link", fragment);
}
void zarn_web_replay_round(int, int, int) {}
// Your rounds: the run as the page is last given it to keep, and its name.
double zarn_web_now_ms() { return 1765929600000.0; }
unsigned zarn_web_tab() { return 4312; }
void zarn_web_keep(const char *name, const void *bytes, int len) {
  recording::spill("/out/kept", std::string(static_cast<const char *>(bytes),
                                            static_cast<size_t>(len)));
  recording::spill("/out/kept-name", name);
}
void zarn_web_replay_over(const char *, const char *differs) {
  recording::spill("/out/over", differs);
}
void zarn_web_fatal(const char *text) {
  std::fprintf(stderr, "zarn_web_replay: fatal: %s", text);
  finish("fatal");
}

// The clocks sys_web.cpp reads: the script's second for time(), and the
// game's own time for its 60 Hz schedule.
int gettimeofday(struct timeval *__restrict tv, void *__restrict) {
  tv->tv_sec = clock_now;
  tv->tv_usec = 0;
  return 0;
}
double emscripten_get_now(void) { return now_ms; }
void emscripten_sleep(unsigned int ms) { now_ms += ms; }
}

int main() {
  // The folder this runs in, for the script and what the run leaves.
  EM_ASM({
    FS.mkdir('/out');
    FS.mount(NODEFS, {root : '.'}, '/out');
  });
  if (exists("/out/given") || exists("/out/link")) {
    given_kind = exists("/out/link") ? 1 : 2;
    given = recording::slurp(given_kind == 1 ? "/out/link" : "/out/given");
  }
  // A script beside a replay plays if the replay cannot be read.
  if (exists("/out/script")) {
    steps = recording::parse(recording::slurp("/out/script"));
    if (steps.empty() || !steps.front().clock) {
      std::fprintf(stderr, "zarn_web_replay: a script starts with its clock\n");
      return 2;
    }
    clock_now = *steps.front().clock;
  }
  // The game's log, byte for byte (the page has it line by line).
  if (!std::freopen("/stdout", "w", stdout)) {
    std::fprintf(stderr, "zarn_web_replay: cannot capture the log\n");
    return 1;
  }
  // A replay plays itself: no script to hand out.
  if (!steps.empty())
    sys_test.poll = on_poll;
  sys_test.flip = on_flip;
  sys_test.exit = on_exit;
  sys_test.handover = on_handover;
  char name[] = "zarngolf";
  char *args[] = {name, nullptr};
  finish(std::to_string(game_main(1, args)));
}
