// The real program started without a display: it says so and stops, unless
// headless was asked for by name.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"
#include "spawn_child.h"

#ifndef _WIN32
extern char **environ;
#endif

namespace {

// This program's environment less any display and video driver, plus
// SDL_VIDEODRIVER=driver when given and the variables `more` ("NAME=value",
// or "NAME" to unset).
std::vector<std::string> game_environment(std::optional<std::string> driver,
                                          const std::vector<std::string> &more,
                                          const std::vector<std::string> &now) {
  std::vector<std::string> env;
  for (const std::string &v : now) {
    bool dropped = false;
    for (const char *name : {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=",
                             "SDL_AUDIODRIVER=", "ASAN_OPTIONS="})
      dropped |= v.rfind(name, 0) == 0;
    if (!dropped)
      env.push_back(v);
  }
  env.push_back("SDL_AUDIODRIVER=dummy");
  // The game's own memory is checked in-process; here, in a sanitizer
  // build, the EGL library that the offscreen driver loads would report
  // leaks of its own at exit.
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  if (driver)
    env.push_back("SDL_VIDEODRIVER=" + *driver);
  for (const std::string &m : more) {
    if (m.find('=') != std::string::npos) {
      env.push_back(m);
      continue;
    }
    // A bare name unsets the variable.
    std::erase_if(
        env, [&](const std::string &v) { return v.rfind(m + "=", 0) == 0; });
  }
  return env;
}

// How long a game started here has to say what is awaited of it: a game
// that hangs fails its test in that time, not at the runner's limit (a
// program under Wine on a busy machine takes seconds to start).
constexpr unsigned answer_ms = 30000;

// A run that ends by itself: its output, its errors and its status;
// `ended` false if it had not ended after answer_ms (it was then killed).
struct Ended {
  std::string out, err;
  int status = -1;
  bool ended = false;
};

#ifdef _WIN32
// The game binary in `dir`, as game_environment() says, with the arguments;
// run to its end (a minute at most).
Ended run_game(const std::string &dir, std::optional<std::string> driver,
               const std::vector<std::string> &more = {},
               std::vector<std::string> args = {}) {
  std::vector<std::string> env =
      game_environment(driver, more, environment_now());
  args.insert(args.begin(), ZARN_GAME_BIN);
  ChildRun r = run_child(args, dir, &env, answer_ms);
  return {r.out, r.err, r.ended ? static_cast<int>(r.status) : -1, r.ended};
}

TEST(NoDisplay, WithoutADisplayTheGameSaysSoAndStops) {
  GTEST_SKIP() << "Windows always gives a program a desktop: there is no "
                  "DISPLAY to take away";
}

// Started with the dummy driver it logs up to the joystick and waits at the
// title screen until it is ended (Windows has no SIGTERM for SDL to turn
// into a close: it is ended from outside once it has said so much).
TEST(NoDisplay, AHeadlessDriverAskedForByNameRunsAndWaits) {
  harness::Sandbox box;
  std::vector<std::string> env =
      game_environment(std::string("dummy"), {}, environment_now());
  ChildRun r =
      run_child({ZARN_GAME_BIN}, box.dir, &env, answer_ms, "joystick init\n");
  ASSERT_TRUE(r.started) << r.err;
  EXPECT_FALSE(r.ended) << "it should wait at the title screen; status "
                        << r.status << "\n"
                        << r.err;
  EXPECT_EQ(r.out, "init done\nvideo mode set\njoystick init\n");
  EXPECT_EQ(r.err.find("no display"), std::string::npos) << r.err;
}

TEST(ClearWords, NoDisplayNamesTheDisplayItCouldNotOpen) {
  GTEST_SKIP() << "no DISPLAY on Windows";
}

// A copy of the program in a folder without images/: it says where it
// looked and how to keep its files, before any window.
TEST(ClearWords, StartedWithoutImagesItSaysHowToRunItBeforeAnyWindow) {
  harness::Sandbox box;
  namespace fs = std::filesystem;
  fs::path alone = fs::path(box.dir) / "alone";
  fs::create_directory(alone);
  fs::path game = ZARN_GAME_BIN;
  for (const auto &e : fs::directory_iterator(game.parent_path()))
    if (e.path().extension() == ".dll")
      fs::copy_file(e.path(), alone / e.path().filename());
  fs::copy_file(game, alone / "zarngolf.exe");
  std::vector<std::string> env =
      game_environment(std::string("dummy"), {}, environment_now());
  // Started from a folder without images/ too.
  fs::path elsewhere = fs::path(box.dir) / "elsewhere";
  fs::create_directory(elsewhere);
  ChildRun r = run_child({(alone / "zarngolf.exe").string()},
                         elsewhere.string(), &env, answer_ms);
  ASSERT_TRUE(r.ended) << "waited " << answer_ms / 1000
                       << " s for the game to stop";
  EXPECT_EQ(r.status, 1u);
  EXPECT_EQ(r.out, "") << "SDL was started";
  EXPECT_NE(r.err.find("no images folder beside " + alone.string()),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("images folder beside it"), std::string::npos) << r.err;
}
#else

struct Child {
  pid_t pid = -1;
  int out = -1, err = -1;
};

// The game binary in `dir`, with the environment of this program less any
// display and video driver, plus SDL_VIDEODRIVER=driver when given, the
// variables `more` ("NAME=value", or "NAME" to unset) and the arguments.
Child start_game(const std::string &dir, std::optional<std::string> driver,
                 const std::vector<std::string> &more = {},
                 std::vector<std::string> args = {}) {
  std::vector<std::string> now;
  for (char **e = environ; *e; e++)
    now.push_back(*e);
  std::vector<std::string> env = game_environment(driver, more, now);
  std::vector<char *> envp;
  for (std::string &v : env)
    envp.push_back(v.data());
  envp.push_back(nullptr);

  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0)
    return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addclose(&fa, err[0]);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  args.insert(args.begin(), ZARN_GAME_BIN);
  std::vector<char *> argv;
  for (std::string &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  Child r;
  if (spawn_child(&r.pid, ZARN_GAME_BIN, &fa, argv.data(), envp.data()) != 0)
    r.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  close(err[1]);
  r.out = out[0];
  r.err = err[0];
  return r;
}

// Reads fd until it ends, or until `until` has been read; false if that
// took longer than answer_ms (the game hangs).
bool read_from(int fd, std::string &text, const char *until = nullptr) {
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::milliseconds(answer_ms);
  char buf[4096];
  for (;;) {
    if (until && text.find(until) != std::string::npos)
      return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    end - clock::now())
                    .count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) != 1)
      return false;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0)
      return !until;
    text.append(buf, n);
  }
}

int wait_status(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(NoDisplay, WithoutADisplayTheGameSaysSoAndStops) {
  // An empty SDL_VIDEODRIVER names no driver: SDL picks as if it were unset.
  for (std::optional<std::string> driver :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    SCOPED_TRACE(driver ? "SDL_VIDEODRIVER empty" : "SDL_VIDEODRIVER unset");
    harness::Sandbox box;
    Child r = start_game(box.dir, driver);
    ASSERT_GT(r.pid, 0);
    std::string out, err;
    bool ended = read_from(r.out, out) && read_from(r.err, err);
    if (!ended)
      kill(r.pid, SIGKILL);
    int status = wait_status(r.pid);
    close(r.out);
    close(r.err);
    ASSERT_TRUE(ended) << "the game waited instead of stopping";
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("zarngolf: no display to open a window on"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("SDL_VIDEODRIVER=dummy"), std::string::npos) << err;
    EXPECT_EQ(out, "") << "stopped before SDL was reported started";
  }
}

TEST(NoDisplay, AHeadlessDriverAskedForByNameRunsAndWaits) {
  for (const char *driver : {"dummy", "offscreen"}) {
    SCOPED_TRACE(driver);
    harness::Sandbox box;
    Child r = start_game(box.dir, std::string(driver));
    ASSERT_GT(r.pid, 0);
    std::string out, err;
    bool started = read_from(r.out, out, "joystick init\n");
    // Still at the title screen: it has not ended by itself.
    bool running = started && waitpid(r.pid, nullptr, WNOHANG) == 0;
    // SDL takes SIGTERM as a request to close the window: exit status 0.
    kill(r.pid, started ? SIGTERM : SIGKILL);
    int status = wait_status(r.pid);
    read_from(r.err, err);
    close(r.out);
    close(r.err);
    EXPECT_TRUE(started) << out << err;
    EXPECT_TRUE(running);
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(out, "init done\nvideo mode set\njoystick init\n");
    EXPECT_EQ(err.find("no display"), std::string::npos) << err;
  }
}

Ended run_to_end(Child r) {
  Ended e;
  e.ended = read_from(r.out, e.out) && read_from(r.err, e.err);
  if (!e.ended)
    kill(r.pid, SIGKILL);
  e.status = wait_status(r.pid);
  close(r.out);
  close(r.err);
  return e;
}

// Whether an X server answers on display `n`: its socket, in the file
// system or Linux's abstract names, takes a connection.
bool served(int n) {
  std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
  for (bool abstract : {false, true}) {
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::memcpy(at.sun_path + abstract, path.data(), path.size());
    socklen_t len =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + abstract +
                               path.size() + (abstract ? 0 : 1));
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    bool took =
        fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&at), len) == 0;
    if (fd >= 0)
      close(fd);
    if (took)
      return true;
  }
  return false;
}

TEST(ClearWords, NoDisplayNamesTheDisplayItCouldNotOpen) {
  harness::Sandbox box;
  // A display number nobody serves (the window tests' servers come and go).
  int n = 77;
  while (served(n) ||
         access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0)
    n++;
  const std::string display = ":" + std::to_string(n);
  Ended e =
      run_to_end(start_game(box.dir, std::nullopt, {"DISPLAY=" + display}));
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(e.err.find("cannot open display " + display + " (DISPLAY)"),
            std::string::npos)
      << e.err;
  Ended unset = run_to_end(start_game(box.dir, std::nullopt));
  EXPECT_NE(unset.err.find("DISPLAY is not set"), std::string::npos)
      << unset.err;
}

TEST(ClearWords, StartedWithoutImagesItSaysHowToRunItBeforeAnyWindow) {
  harness::Sandbox box;
  std::string elsewhere = box.dir + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
  // With a display driver that would open a window: none may open.
  Ended e = run_to_end(start_game(elsewhere, std::string("dummy")));
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.out, "") << "SDL was started";
  EXPECT_NE(e.err.find("no images folder in " + elsewhere), std::string::npos)
      << e.err;
  EXPECT_NE(e.err.find("from its own folder"), std::string::npos) << e.err;
  EXPECT_NE(e.err.find("installed zarngolf"), std::string::npos) << e.err;
}

Ended run_game(const std::string &dir, std::optional<std::string> driver,
               const std::vector<std::string> &more = {},
               std::vector<std::string> args = {}) {
  return run_to_end(start_game(dir, driver, more, args));
}
#endif

TEST(ClearWords, HelpVersionAndUnknownOptions) {
  harness::Sandbox box;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> says;
  } cases[] = {
      {{"--help"},
       0,
       {"Usage: zarngolf", "ESC", "SELECT", "D-PAD UP", "F11",
        "SDL_GAMECONTROLLERCONFIG"}},
      {{"--version"}, 0, {"zarngolf 1."}},
      {{"--fast"}, 2, {"unknown option '--fast'", "zarngolf --help"}},
      // A word alone is a replay to watch (a launcher's %f): one that
      // cannot be played is named before any window.
      {{"course.txt"}, 2, {"cannot play course.txt: "}},
      {{"--replay", "missing.zarnreplay"}, 2, {"cannot play missing"}},
      {{"--verify", "missing.zarnreplay"}, 2, {"cannot play missing"}},
      {{"--verify"}, 2, {"--verify needs a file", "zarngolf --help"}},
      {{"--record"}, 2, {"--record needs a file", "zarngolf --help"}},
      {{"--link", "a.zarnreplay"}, 2, {"--link needs a file and the page's"}},
      {{"--help"},
       0,
       {"--record FILE", "--replay FILE", "--verify FILE", "--link FILE URL",
        "SPACE", "1 2 3 4"}},
      // Full screen from the start is an option like the others: it asks
      // for nothing to be answered, and a mistake beside it is still one.
      {{"--fullscreen", "--help"}, 0, {"Usage: zarngolf", "--fullscreen"}},
      {{"--help", "--fullscreen"}, 0, {"Usage: zarngolf"}},
      {{"--fullscreen", "--version"}, 0, {"zarngolf 1."}},
      {{"--fullscreen", "--fast"}, 2, {"unknown option '--fast'"}},
      {{"--full"}, 2, {"unknown option '--full'"}},
      {{"--fullscreen=yes"}, 2, {"unknown option '--fullscreen=yes'"}},
      // --scale takes a whole number from 1 to 100, as its own next word or
      // after '='.
      {{"--scale", "2", "--help"}, 0, {"Usage: zarngolf", "--scale N"}},
      {{"--scale", "1", "--version"}, 0, {"zarngolf 1."}},
      {{"--scale=100", "--version"}, 0, {"zarngolf 1."}},
      {{"--scale"}, 2, {"--scale takes a whole number", "--help"}},
      {{"--scale", "0"}, 2, {"--scale takes a whole number", "not '0'"}},
      {{"--scale", "101"}, 2, {"not '101'"}},
      {{"--scale", "2.5"}, 2, {"not '2.5'"}},
      {{"--scale", "-2"}, 2, {"not '-2'"}},
      {{"--scale="}, 2, {"--scale takes a whole number"}},
      {{"--scales", "2"}, 2, {"unknown option '--scales'"}},
      // A course code is taken like any option: a bad one is a mistake on
      // the command line, named before any window.
      {{"--help"}, 0, {"[--course CODE]", "--course CODE", "YYYY-MM-DD"}},
      {{"--course", "2026-12-15", "--version"}, 0, {"zarngolf 1."}},
      {{"--course=today", "--version"}, 0, {"zarngolf 1."}},
      {{"--course"}, 2, {"--course needs a code", "zarngolf --help"}},
      {{"--course", ""}, 2, {"bad course code '': it is empty", "--help"}},
      {{"--course", "fore"}, 2, {"bad course code 'fore'", "YYYY-MM-DD"}},
      {{"--course", "2026-02-30"}, 2, {"'2026-02-30': there is no such day"}},
      {{"--course=4294967296"}, 2, {"'4294967296'", "4294967295"}},
      // A bad code before --help is still a mistake.
      {{"--course", "x", "--help"}, 2, {"bad course code 'x'"}},
  };
  for (const Case &c : cases) {
    std::string named;
    for (const std::string &a : c.args)
      named += a + " ";
    SCOPED_TRACE(named);
    // No display at all: an answer that tried to open a window would fail.
    Ended e = run_game(box.dir, std::nullopt, {}, c.args);
    // One that hangs would hang for every case: the first one stops the test.
    ASSERT_TRUE(e.ended) << "waited " << answer_ms / 1000
                         << " s for the game to answer and stop";
    EXPECT_EQ(e.status, c.status) << e.err;
    // An answer asked for goes to standard output (`zarngolf --help | less`);
    // a mistake goes to standard error and leaves standard output empty.
    const std::string &said = c.status == 0 ? e.out : e.err;
    const std::string &quiet = c.status == 0 ? e.err : e.out;
    EXPECT_EQ(quiet, "") << "said on the wrong stream";
    for (const std::string &s : c.says)
      EXPECT_NE(said.find(s), std::string::npos) << s << " in " << said;
    EXPECT_EQ(said.find("no display"), std::string::npos) << said;
  }
}

// A course code is named on standard error as the game starts, today's by
// its date, so that it can be passed on; then the game goes on to its window.
TEST(ClearWords, TheCoursePlayedIsNamed) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows always gives a program a desktop";
#endif
  harness::Sandbox box;
  Ended day = run_game(box.dir, std::nullopt, {}, {"--course", "2026-12-15"});
  EXPECT_EQ(day.status, 1);
  EXPECT_NE(day.err.find("zarngolf: playing the course 2026-12-15\n"),
            std::string::npos)
      << day.err;
  EXPECT_NE(day.err.find("no display"), std::string::npos) << day.err;
  EXPECT_EQ(day.out, "");
  Ended today = run_game(box.dir, std::nullopt, {}, {"--course", "today"});
  EXPECT_TRUE(std::regex_search(
      today.err, std::regex("playing the course \\d{4}-\\d\\d-\\d\\d\n")))
      << today.err;
}

// Given alone, the option is taken and the game goes on to open its window:
// without a display it says so, as it does without the option.
TEST(ClearWords, FullscreenAloneGoesOnToTheWindow) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows always gives a program a desktop: there is no "
                  "DISPLAY to take away";
#endif
  harness::Sandbox box;
  Ended none = run_game(box.dir, std::nullopt, {}, {"--fullscreen"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no display to open a window on"), std::string::npos)
      << none.err;
}

} // namespace
