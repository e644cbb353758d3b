// Replays on the page. Every run is recorded, in the page's memory (the
// in-memory file system), by the shared recorder; a replay the page was
// given is read here, in C++, and played back by the shared player, with the
// page's watch controls in place of the player's buttons. At a round's end,
// and at the run's, the page gets the run so far as a link's fragment and as
// a file, to watch again, share or save.
#include "replay_web.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "course_web.h"
#include "platform.h"
#include "rounds_web.h"
#include "sys_course.h"
#include "sys_replay.h"
#include "zarngolf.h"

extern "C" {
// library_zarn.js
int zarn_web_replay_given(void **data, int *len);
void zarn_web_replay_bad(const char *why);
void zarn_web_replay_watching(int speed, int paused);
void zarn_web_replay_run(const char *fragment, const void *bytes, int len);
void zarn_web_replay_round(int shots, int par, int handicap);
void zarn_web_replay_over(const char *course, const char *differs);
int zarn_web_next();
int zarn_web_wait();
int zarn_web_frame_hashes();
void zarn_web_frame_hash(const char *hex);
}

namespace {

// Where the recorder keeps the run: memory, as every file of the page is.
const char run_file[] = "/run.zarnreplay";

// What the page's watch controls send (kind 4), beside the keys.
enum watch_control { pause_control = 0, stop_control = 27, fastest = 16 };

bool told_round; // this round's end has gone to the page
bool told_over;  // the run's end has

void tell_watching() {
  zarn_web_replay_watching(replay_speed, replay_paused ? 1 : 0);
}

// The page's input while watching: the watch keys (as on the desktop: Space,
// 1 2 3 4, 0, Escape) and the page's own controls; the game gets none.
void watch_input(int e) {
  int kind = e >> 16, code = e & 0xFFFF;
  int speed = replay_speed;
  bool paused = replay_paused;
  if (kind == 1) {
    switch (code) {
    case ' ': paused = !paused; break;
    case '1': speed = 1; break;
    case '2': speed = 2; break;
    case '3': speed = 4; break;
    case '4': speed = 8; break;
    case '0': speed = 0; break;
    case 27: sys_exit(0);
    default: return;
    }
  } else if (kind == 4) {
    if (code == pause_control)
      paused = !paused;
    else if (code == stop_control)
      sys_exit(0);
    else if (code == 1 || code == 2 || code == 4 || code == 8)
      speed = code;
    else if (code == fastest)
      speed = 0;
  } else {
    return; // the console's buttons and a pad's: not while watching
  }
  replay_speed = speed;
  replay_paused = paused;
  tell_watching();
}

// The run as the recorder last wrote it whole: at a hole's end that is the
// run up to that hole, with no press after it.
replay recorded_so_far() {
  std::string bytes;
  if (FILE *f = std::fopen(run_file, "rb")) {
    char buf[4096];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;)
      bytes.append(buf, got);
    std::fclose(f);
  }
  replay r;
  std::string why;
  if (bytes.empty() || !replay_parse_file(bytes, &r, &why))
    return replay_current();
  return r;
}

// The page gets `r` as a link's fragment and as a file.
void tell_run(const replay &r) {
  std::string bytes = replay_file_bytes(r);
  zarn_web_replay_run(replay_link(r, "").c_str(), bytes.data(),
                      static_cast<int>(bytes.size()));
}

const replay &run_to_tell() {
  static replay r;
  r = replay_web_watching() ? replay_current() : recorded_so_far();
  return r;
}

// The game ended itself after the hand-over came back: the page hears of
// it once the game's last words are out.
void after_the_game(void *) { sys_exit(0); }

} // namespace

void replay_web_start() {
  void *data = nullptr;
  int len = 0;
  int kind = zarn_web_replay_given(&data, &len);
  if (kind) {
    std::string given(static_cast<const char *>(data),
                      static_cast<size_t>(len));
    std::free(data);
    replay r;
    std::string why;
    bool read = kind == 1 ? replay_from_link(given, &r, &why)
                          : replay_parse_file(given, &r, &why);
    if (read) {
      replay_play(r, replay_mode::watch);
      tell_watching();
      return;
    }
    zarn_web_replay_bad(why.c_str());
  }
  replay_record(run_file);
  rounds_web_record();
}

bool replay_web_watching() { return replay_now() == replay_mode::watch; }

int replay_web_poll(SDL_Event *event) {
  for (;;) {
    for (int e; (e = zarn_web_next());)
      watch_input(e);
    if (!replay_paused)
      break;
    // Paused: the frame holds until a control or a key comes (with a pad
    // connected the wait returns at once: look again a frame later).
    if (!zarn_web_wait())
      emscripten_sleep(17);
  }
  return replay_next(event);
}

double replay_web_frame_ms(double frame_ms) {
  if (!replay_web_watching() || replay_speed == 1)
    return frame_ms;
  return replay_speed > 1 ? frame_ms / replay_speed : 0;
}

void replay_web_round() {
  if (!course_web_round_over()) {
    told_round = false;
    return;
  }
  if (told_round)
    return;
  told_round = true;
  if (replay_web_watching())
    rounds_web_watched();
  tell_run(run_to_tell());
  zarn_web_replay_round(totalshots, totalpar, handicap);
}

bool replay_web_over(int) {
  if (told_over)
    return replay_web_watching();
  told_over = true;
  if (!replay_web_watching()) {
    tell_run(recorded_so_far());
    return false;
  }
  rounds_web_watched();
  const replay &r = replay_current();
  tell_run(r);
  std::string name;
  if (r.coded)
    name = course_name(course_code{r.code, r.code_day});
  // A link carries no results to compare with.
  std::string differs =
      r.no_results ? "" : replay_first_difference(r.results, replay_played());
  zarn_web_replay_over(name.c_str(), differs.c_str());
  return true;
}

void replay_web_presented(const SDL_Surface *s) {
  static int wanted = -1;
  if (wanted < 0)
    wanted = zarn_web_frame_hashes();
  if (!wanted)
    return;
  // FNV-1a over the 16-bit pixels, low byte first, as the recorded rounds
  // keep their frames.
  uint64_t h = 0xcbf29ce484222325ULL;
  for (int y = 0; y < s->h; y++) {
    const auto *row = reinterpret_cast<const Uint16 *>(
        static_cast<const Uint8 *>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; x++)
      for (unsigned byte : {row[x] & 0xffu, row[x] >> 8u & 0xffu}) {
        h ^= byte;
        h *= 0x100000001b3ULL;
      }
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  zarn_web_frame_hash(hex);
}

void replay_web_ends_itself() {
  emscripten_async_call(after_the_game, nullptr, 0);
}
