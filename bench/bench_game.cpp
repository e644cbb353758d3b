// Google Benchmark figures of the game, headless (the harness selects SDL's
// dummy video driver): one hole generated and rendered, the full redraw of
// the game screen, one 27-character line of text, and a whole nine-hole round
// played by a scripted player through the real main loop.
#include <benchmark/benchmark.h>

#include <string>

#include "harness.h"
#include "player.h"
#include "sys_replay.h"
#include "zarngolf.h"

namespace {

void BM_GenerateAndRenderHole(benchmark::State &state) {
  harness::Session session;
  holeno = 1;
  for (auto _ : state) {
    generate_hole();
    make_hole_gfx();
    benchmark::ClobberMemory();
  }
  session.out();
}
BENCHMARK(BM_GenerateAndRenderHole)->Unit(benchmark::kMicrosecond);

void BM_UpdateDisplay(benchmark::State &state) {
  harness::Session session;
  holeno = 1;
  generate_hole();
  make_hole_gfx();
  for (auto _ : state) {
    update_display();
    benchmark::ClobberMemory();
  }
  session.out();
}
BENCHMARK(BM_UpdateDisplay)->Unit(benchmark::kMicrosecond);

void BM_DrawString27(benchmark::State &state) {
  harness::Session session;
  static const char line[] = "SELECT QUIT    B PLAY AGAIN";
  static_assert(sizeof line - 1 == 27);
  for (auto _ : state) {
    draw_string(screen, 25, 130, 4, line);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawString27)->Unit(benchmark::kMicrosecond);

void BM_NineHoleRound(benchmark::State &state) {
  harness::clock_now = 1700000000;
  long flips = 0;
  int shots = 0;
  for (auto _ : state) {
    scripted::Player player; // one round, then quit at its end
    harness::Setup setup;
    setup.keep_frames = false;
    setup.more = [&player](const std::string &fresh) { return player(fresh); };
    harness::Result r = harness::play({harness::press(BUTTON_B)}, setup);
    if (r.status != 0 || player.verdicts.size() != 1 ||
        r.out.find("HOLENO : 10") == std::string::npos ||
        r.out.find("HADENUFF : 1") == std::string::npos) {
      state.SkipWithError("the scripted round did not reach its end");
      break;
    }
    flips = r.flips;
    shots = player.shots_played;
  }
  state.SetLabel(std::to_string(flips) + " presents, " + std::to_string(shots) +
                 " shots");
}
BENCHMARK(BM_NineHoleRound)->Unit(benchmark::kMillisecond);

// The harness's own share of the round: a run that starts the game and closes
// the window at the splash screen.
void BM_StartAndClose(benchmark::State &state) {
  for (auto _ : state) {
    harness::Setup setup;
    setup.keep_frames = false;
    harness::Result r = harness::play({harness::close_window()}, setup);
    if (r.status != 0) {
      state.SkipWithError("the game did not close");
      break;
    }
  }
}
BENCHMARK(BM_StartAndClose)->Unit(benchmark::kMillisecond);

// --verify of the recorded nine-hole round (tests/replays/round.zarnreplay)
// against the time the round took to play: its frames at 60 a second, the
// least it can have taken (a player's waits at the prompts come on top).
void BM_VerifyNineHoleRound(benchmark::State &state) {
  replay run;
  std::string why;
  if (!replay_read(ZARN_SOURCE_DIR "/tests/replays/round.zarnreplay", &run,
                   &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  double frames = 0;
  for (const replay_press &p : replay_one_by_one(run.presses))
    frames += p.at.frames;
  for (auto _ : state) {
    harness::Setup setup;
    setup.keep_frames = false;
    setup.endless = true;
    setup.playback = run;
    setup.verify = true;
    harness::Result r = harness::play({}, setup);
    if (r.status != 0) {
      state.SkipWithError("the replay did not match");
      break;
    }
  }
  state.counters["played_s"] = frames / 60;
}
BENCHMARK(BM_VerifyNineHoleRound)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
