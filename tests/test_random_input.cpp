// Random input through the real main loop: every button, mapped and unmapped
// keys, releases, mouse, focus and expose events, in random batches. The
// game must never break, and at every pass its state must be one a game of
// golf can be in.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <random>
#include <sstream>
#include <string>

#include "harness.h"
#include "in_keys.h"
#include "player.h"
#include "reliability.h"
#include "zarngolf.h"

namespace {

// What must hold whenever the game waits for input once a hole is built;
// the first thing that does not, or "".
std::string broken_state() {
  std::ostringstream why;
  if (pl_1.x < 0 || pl_1.x > 31 || pl_1.y < 0 || pl_1.y > 21)
    why << "ball off the grid at " << pl_1.x << "," << pl_1.y;
  else if (shotangle < 0 || shotangle > 360)
    why << "aim " << shotangle << " outside 0 ... 360";
  else if (holeno < 1 || holeno > 10)
    why << "hole number " << holeno;
  if (!why.str().empty())
    return why.str();
  int tees = 0, cups = 0;
  for (int x = 0; x < 32; x++)
    for (int y = 0; y < 22; y++) {
      int t = hole[x][y];
      if (t < ROUGH || t > TEE)
        return "terrain code " + std::to_string(t);
      tees += t == TEE;
      cups += t == CUP;
    }
  if (tees != 1 || cups != 1)
    return std::to_string(tees) + " tees and " + std::to_string(cups) + " cups";
  // Holes before the current one were played; later ones are untouched.
  for (int i = 0; i < 10; i++) {
    const course_entry &c = course[i];
    bool played = i < holeno - 1, current = i == holeno - 1 && i < 9;
    bool zero = c.par == 0 && c.yards == 0 && c.shots == 0;
    bool fits = (c.par == 3 && c.yards >= 171 && c.yards <= 270) ||
                (c.par == 4 && c.yards >= 276 && c.yards <= 450) ||
                (c.par == 5 && c.yards >= 451 && c.yards <= 575);
    // The last hole's score is recorded as its leaderboard opens.
    bool scored = c.shots >= 1 || (i == holeno - 2 && c.shots == 0);
    bool ok = played    ? fits && scored
              : current ? zero || (fits && c.shots == 0)
                        : zero;
    if (!ok)
      return "course entry " + std::to_string(i) + " (par " +
             std::to_string(c.par) + ", " + std::to_string(c.yards) +
             " yards, " + std::to_string(c.shots) + " shots) at hole " +
             std::to_string(holeno);
  }
  return "";
}

// Relative weights of the 19 button indices: SELECT quits, so it is rare;
// B, X and Y move the game along, and L and R step a rebound's odd aim.
constexpr std::array<double, 19> button_weights = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 0.02, 6, 6, 2, 6, 6, 4, 1, 1, 1};

struct Chaos {
  std::mt19937 rng;
  long left;       // events still to push
  long pushed = 0; // events pushed
  std::array<long, 19> buttons{};
  std::string failure;
  bool quit_pushed = false;
  bool end_with_quit = false;
  // What the game's log says happened.
  long shots = 0, holed = 0, rounds = 0, interrupted = 0;
  // Within one run of the game.
  bool started = false; // a hole is built
  int hole_shots = 0;   // strokes seen on the current hole

  Chaos(unsigned seed, long events) : rng(seed), left(events) {}

  void new_run() {
    started = false;
    hole_shots = 0;
    meter_passes = -1;
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  SDL_Event random_event() {
    SDL_Event e{};
    int kind = pick(100);
    if (kind < 45) {
      std::discrete_distribution<int> which(button_weights.begin(),
                                            button_weights.end());
      int b = which(rng);
      buttons[b]++;
      e.type = SDL_JOYBUTTONDOWN;
      e.jbutton.button = static_cast<Uint8>(b);
      e.jbutton.state = SDL_PRESSED;
    } else if (kind < 70) {
      e.type = pick(3) ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.state = e.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      // Half the keys the game maps, half any key; Escape, the game's
      // SELECT, only rarely.
      SDLKey sym = pick(2) ? in_keytable[pick(std::size(in_keytable))].key
                           : static_cast<SDLKey>(pick(SDLK_LAST));
      if (sym == SDLK_ESCAPE && pick(50))
        sym = SDLK_SPACE;
      e.key.keysym.sym = sym;
    } else {
      switch (pick(8)) {
      case 0:
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<Uint16>(pick(960));
        e.motion.y = static_cast<Uint16>(pick(720));
        e.motion.xrel = static_cast<Sint16>(pick(41) - 20);
        break;
      case 1:
        e.type = pick(2) ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = static_cast<Uint8>(1 + pick(5));
        break;
      case 2:
        e.type = SDL_ACTIVEEVENT;
        e.active.gain = static_cast<Uint8>(pick(2));
        e.active.state = static_cast<Uint8>(1 << pick(3));
        break;
      case 3: e.type = SDL_VIDEOEXPOSE; break;
      case 4:
        e.type = SDL_JOYBUTTONUP;
        e.jbutton.button = static_cast<Uint8>(pick(19));
        break;
      case 5:
        e.type = SDL_JOYAXISMOTION;
        e.jaxis.axis = static_cast<Uint8>(pick(4));
        e.jaxis.value = static_cast<Sint16>(pick(65536) - 32768);
        break;
      case 6:
        e.type = SDL_JOYHATMOTION;
        e.jhat.value = static_cast<Uint8>(pick(16));
        break;
      default:
        e.type = SDL_USEREVENT;
        e.user.code = pick(1000);
        break;
      }
    }
    return e;
  }

  // The `more` of a run: checks the state, then pushes the next batch.
  // Most shots are aimed at the cup, as the scripted player aims them, so
  // that holes are holed and rounds end; the rest of the input is random.
  int meter_passes = -1; // of an aimed shot, before X; -1 outside one
  long aimed_events = 0;

  std::optional<harness::Step> aimed_shot(const std::string &fresh) {
    if (meter_passes > 0) {
      meter_passes--;
      return harness::Step{};
    }
    if (meter_passes == 0) {
      meter_passes = -1;
      aimed_events++;
      return harness::press(BUTTON_X);
    }
    size_t end = fresh.find_last_not_of('\n');
    size_t last = end == std::string::npos ? 0 : fresh.rfind('\n', end) + 1;
    bool at_aim = fresh.compare(last, 4, "X : ") == 0 && !fresh.empty();
    if (!at_aim || pick(4) == 0)
      return std::nullopt;
    int aim, power;
    scripted::plan_shot(aim, power);
    harness::Step s;
    s.events.push_back({harness::Ev::Button, BUTTON_UP});
    for (int i = 0; i < aim / 5; i++)
      s.events.push_back({harness::Ev::Button, BUTTON_R});
    s.events.push_back({harness::Ev::Button, BUTTON_Y});
    aimed_events += static_cast<long>(s.events.size());
    meter_passes = power - 1;
    return s;
  }

  void count(const std::string &fresh) {
    std::istringstream in(fresh);
    for (std::string l; std::getline(in, l);) {
      shots += l.rfind("ANG:", 0) == 0 && l.find("SIN:") != std::string::npos;
      holed += l.rfind("HOLENO : ", 0) == 0;
      rounds += l == "OVER PAR" || l == "ON PAR" || l == "UNDER PAR";
      interrupted += l == "TYPE:4"; // a tree rebound or a miss-hit
    }
  }

  std::optional<harness::Step> operator()(const std::string &fresh) {
    count(fresh);
    if (fresh.find("PAR : ") != std::string::npos) {
      started = true; // a new hole: its strokes count from 0
      hole_shots = 0;
      harness::clock_now++; // and the next one will be another
    }
    if (started) {
      std::string why = broken_state();
      if (why.empty() && pl_1.shots < hole_shots)
        why = "strokes fell from " + std::to_string(hole_shots) + " to " +
              std::to_string(pl_1.shots) + " on hole " + std::to_string(holeno);
      if (!why.empty()) {
        failure = why + " after " + std::to_string(pushed) + " events";
        return std::nullopt;
      }
      hole_shots = pl_1.shots;
    }
    if (left <= 0) {
      if (!end_with_quit || quit_pushed)
        return std::nullopt;
      quit_pushed = true;
      return harness::close_window();
    }
    if (std::optional<harness::Step> s = aimed_shot(fresh))
      return s;
    // Batches of 0 to 7 events: empty ones let the meter run.
    int n = std::min<long>(left, pick(8));
    for (int i = 0; i < n; i++) {
      SDL_Event e = random_event();
      if (SDL_PushEvent(&e) != 0) {
        failure = std::string("SDL_PushEvent: ") + SDL_GetError();
        return std::nullopt;
      }
    }
    left -= n;
    pushed += n;
    return harness::Step{};
  }
};

TEST(RandomInput, NothingBreaksAndTheGameStaysInAPlayableState) {
  const long events = reliability::size("ZARN_EVENTS", 30000, 1000000);
  const unsigned seed =
      static_cast<unsigned>(reliability::size("ZARN_SEED", 1, 1));
  Chaos chaos(seed, events);
  chaos.end_with_quit = true;
  int runs = 0, quits = 0;
  auto t0 = std::chrono::steady_clock::now();
  while (chaos.failure.empty()) {
    harness::clock_now = 1700004000 + 1000 * runs++;
    chaos.new_run();
    harness::Setup setup;
    setup.keep_frames = false;
    setup.more = [&](const std::string &fresh) { return chaos(fresh); };
    harness::Result r = harness::play({}, setup);
    if (!chaos.failure.empty())
      break;
    if (!chaos.quit_pushed) {
      // Ended by the game itself: SELECT and then Y, or SELECT at the aim;
      // a new game takes the next events.
      ASSERT_EQ(r.status, 0) << "after " << chaos.pushed << " events";
      ASSERT_TRUE(r.handed_over);
      ASSERT_NE(r.out.rfind("bye bye\n"), std::string::npos);
      quits++;
      continue;
    }
    // The last run ends with the window closed.
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.handed_over);
    break;
  }
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0)
          .count();
  EXPECT_EQ(chaos.failure, "");
  EXPECT_EQ(chaos.pushed, events);
  for (int b = 0; b < 19; b++)
    EXPECT_GT(chaos.buttons[b], 0) << "button " << b << " never pressed";
  // Quitting is rare by design: most events reach a game in progress.
  EXPECT_LT(quits, 1 + events / 500);
  reliability::note("%ld random events and %ld aiming presses (seed %u) in "
                    "%d runs of the game, %d ended by quitting: %ld shots, "
                    "%ld rebounds or miss-hits, %ld holes holed, %ld rounds "
                    "finished; %.1f s (%s build)",
                    chaos.pushed, chaos.aimed_events, seed, runs, quits,
                    chaos.shots, chaos.interrupted, chaos.holed, chaos.rounds,
                    seconds, reliability::build_kind());
}

} // namespace
