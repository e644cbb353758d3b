// Many rounds in one run, playing again each time: the pictures reloaded for
// every round replace the old ones, and memory does not grow.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <vector>

#include "harness.h"
#include "player.h"
#include "reliability.h"
#include "zarngolf.h"

namespace {

TEST(LongPlay, RoundAfterRoundHoldsNoMoreMemory) {
  const long rounds = reliability::size("ZARN_ROUNDS", 30, 1000);
  ASSERT_GE(rounds, 3);
  harness::clock_now = 1700003000;
  scripted::Player p;
  p.rounds = static_cast<int>(rounds);
  p.max_shots = static_cast<int>(400 * rounds); // its limit counts every round
  p.verdicts.reserve(rounds + 1);               // the player's record stays put
  // Taken after the first shot of each round; entry r is round r.
  std::vector<reliability::Memory> at(rounds + 1);
  std::vector<bool> taken(rounds + 1, false);
  bool leaked = false;
  p.after_shot = [&] {
    size_t round = p.verdicts.size() + 1;
    if (round > static_cast<size_t>(rounds) || taken[round])
      return;
    taken[round] = true;
    at[round] = reliability::memory_now();
    // Every surface a reload replaced must have been released by now.
    if (round == static_cast<size_t>(rounds))
      leaked = reliability::leaks_now();
  };
  harness::Setup setup;
  setup.keep_frames = false;
  std::mt19937 rng(5);
  int nudged = 0;
  bool nudge_power = false;
  setup.more = [&](const std::string &fresh) {
    // The clock moves on a second a pass, so every hole is a new one.
    harness::clock_now++;
    std::optional<harness::Step> s = p(fresh);
    if (!s)
      return s;
    // From the same lie the player always plays the same shot; where that
    // shot goes nowhere (a rough lie it cannot get out of), it would play
    // on for ever. After 20 strokes on a hole every other shot is played
    // at any aim and power: that gets the ball out, the next goes for the cup.
    std::vector<harness::Event> &aim = s->events;
    if (nudge_power) {
      s->wait = static_cast<int>(rng() % 40); // the X after the aim
      nudge_power = false;
    } else if (aim.size() >= 2 && aim.front().code == BUTTON_UP &&
               pl_1.shots >= 20 && pl_1.shots % 2 == 0) {
      aim.assign(1 + rng() % 72, {harness::Ev::Button, BUTTON_R});
      aim.front().code = BUTTON_UP;
      aim.push_back({harness::Ev::Button, BUTTON_Y});
      nudge_power = true;
      nudged++;
    }
    return s;
  };
  auto t0 = std::chrono::steady_clock::now();
  harness::Result r = harness::play({harness::press(BUTTON_B)}, setup);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0)
          .count();

  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(static_cast<long>(p.verdicts.size()), rounds) << "rounds played";
  ASSERT_TRUE(taken[1] && taken[2] && taken[rounds]);
  EXPECT_FALSE(leaked) << "memory nothing points to, at round " << rounds;
  // From the second round on (the first reload done) the heap is the same
  // at the same point of every round, but for what the allocator itself
  // keeps back; a picture not released on a reload would add 900 bytes (the
  // power bar) to 210 kB (the hole) a round.
  const long slack = 4096 + static_cast<long>(reliability::heap_noise());
  long grown =
      static_cast<long>(at[rounds].heap) - static_cast<long>(at[2].heap);
  EXPECT_LT(grown, slack) << "heap grew by " << grown
                          << " bytes from round 2 to " << rounds;
  reliability::note("%ld rounds (%d shots, %d of them aimed anywhere) in %.1f "
                    "s (%s build); heap in use at round 1: %zu B, round 2: %zu "
                    "B, round %ld: %zu B (leeway %zu B); resident at round 1: "
                    "%ld kB (peak %ld kB), at round %ld: %ld kB (peak %ld kB)",
                    rounds, p.shots_played, nudged, seconds,
                    reliability::build_kind(), at[1].heap, at[2].heap, rounds,
                    at[rounds].heap, static_cast<size_t>(slack), at[1].rss_kb,
                    at[1].peak_kb, rounds, at[rounds].rss_kb,
                    at[rounds].peak_kb);
}

} // namespace
