// The handicap file when it is odd, locked or huge, and when the program is
// killed while it stores the handicap.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "harness.h"
#include "player.h"
#include "reliability.h"
#include "spawn_child.h"
#include "zarngolf.h"

using harness::press;
namespace fs = std::filesystem;

extern char **environ;

namespace {

std::string junk(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char &c : s)
    c = static_cast<char>(rng());
  return s;
}

const size_t MB = 1 << 20;

TEST(HandicapFile, OddContentIsReadWithoutHarmAndReplaced) {
  struct {
    const char *name;
    std::string content;
    const char *logged;
  } cases[] = {
      {"1 MB of junk", std::string(1, 'x') + junk(MB, 1), "HANDICAP: 0"},
      {"1 MB of NUL bytes", std::string(MB, '\0'), "HANDICAP: 0"},
      {"1 MB of #", std::string(MB, '#'), "HANDICAP: 0"},
      {"# then 1 MB of blanks then 12#", "#" + std::string(MB, ' ') + "12#",
       "HANDICAP:12"},
      {"# then 1 MB of digits", "#" + std::string(MB, '7'), "HANDICAP:77"},
      {"#12# then 1 MB of junk", "#12#" + junk(MB, 2), "HANDICAP:12"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    harness::Setup setup;
    setup.cfg = c.content;
    harness::Result r = harness::play({press(BUTTON_B)}, setup);
    EXPECT_FALSE(r.status.has_value()) << "plays on to the aim";
    EXPECT_NE(r.out.find(std::string("\n") + c.logged + "\nX : 0"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("bombed out"), std::string::npos);
    EXPECT_EQ(r.cfg, "#28#");
  }
}

TEST(HandicapFile, ADirectoryInItsPlaceIsNeitherReadNorReplaced) {
  bool still_directory = false;
  harness::Setup setup;
  setup.prepare = [](const harness::Sandbox &b) {
    fs::create_directory(b.images() + "/Zarn.cfg");
    std::ofstream(b.images() + "/Zarn.cfg/inside") << "#12#";
  };
  // Looked at while the game waits at the aim, before the sandbox goes.
  setup.more = [&](const std::string &) -> std::optional<harness::Step> {
    still_directory = fs::is_directory("images/Zarn.cfg") &&
                      fs::exists("images/Zarn.cfg/inside");
    return std::nullopt;
  };
  harness::Result r = harness::play({press(BUTTON_B)}, setup);
  EXPECT_FALSE(r.status.has_value());
  EXPECT_NE(
      r.out.find("\nHANDICAP: 0\nbombed out writing handicap\nX : 0 --- Y: "),
      std::string::npos)
      << r.out;
  EXPECT_TRUE(still_directory);
}

// The outcome of a run as uid 65534 with the sandbox made so by `lock`.
struct LockedCase {
  const char *name;
  std::function<void(const harness::Sandbox &)> lock;
  const char *start_log; // from the handicap line to the first ball line
};

std::string cfg_path(const harness::Sandbox &b) {
  return b.images() + "/Zarn.cfg";
}

const LockedCase locked_cases[] = {
    {"an unreadable file",
     [](const harness::Sandbox &b) { chmod(cfg_path(b).c_str(), 0); },
     "bombed out loading handicap\nHANDICAP: 0\n"
     "bombed out writing handicap\nX : 0"},
    {"a read-only file",
     [](const harness::Sandbox &b) { chmod(cfg_path(b).c_str(), 0444); },
     "HANDICAP:15\nbombed out writing handicap\nX : 0"},
    {"a read-only images directory",
     [](const harness::Sandbox &b) { chmod(b.images().c_str(), 0555); },
     "HANDICAP:15\nbombed out writing handicap\nX : 0"},
};

// As the player may lock the file or its directory: the store fails the way
// a plain rewrite of the file would, says so, and leaves the file as it was.
TEST(HandicapFile, ALockedFileOrDirectoryIsLeftAsItWas) {
  for (const LockedCase &c : locked_cases) {
    SCOPED_TRACE(c.name);
    int code = reliability::as_nobody([&] {
      harness::Setup setup;
      setup.cfg = "#15#";
      setup.prepare = [&](const harness::Sandbox &b) {
        chmod(b.dir.c_str(), 0755);
        chmod(b.images().c_str(), 0777);
        c.lock(b);
      };
      harness::Result r = harness::play({press(BUTTON_B)}, setup);
      if (r.status || r.out.find(c.start_log) == std::string::npos) {
        std::fprintf(stderr, "%s\n", r.out.c_str());
        return 1;
      }
      return 0;
    });
    EXPECT_EQ(code, 0);
  }
}

// The sandbox of a child's run is gone with it; to see the file afterwards
// as root, the child stores into a directory made here.
TEST(HandicapFile, ALockedFileKeepsItsValueAndItsMode) {
  struct {
    mode_t mode;
  } cases[] = {{0}, {0444}};
  for (auto c : cases) {
    SCOPED_TRACE(c.mode);
    harness::Sandbox box;
    chmod(box.dir.c_str(), 0755);
    chmod(box.images().c_str(), 0777);
    box.write_cfg("#15#");
    chmod(cfg_path(box).c_str(), c.mode);
    int code = reliability::as_nobody([&] {
      if (chdir(box.dir.c_str()) != 0)
        return 2;
      handicap = 28;
      std::string out = harness::capture(write_handicap);
      return out == "bombed out writing handicap\n" ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(box.read_cfg(), "#15#");
    struct stat st;
    ASSERT_EQ(stat(cfg_path(box).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    for (const auto &e : fs::directory_iterator(box.images()))
      EXPECT_EQ(e.path().filename().string().rfind("Zarn.cfg.", 0),
                std::string::npos)
          << "a temporary file was left: " << e.path();
  }
}

// With the images directory read-only a whole round is played, the store at
// its end fails, and the next round reads the handicap the file still holds.
TEST(HandicapFile, ARoundEndStoreThatFailsLetsTheNextRoundPlay) {
  int code = reliability::as_nobody([] {
    harness::clock_now = 1700002000;
    scripted::Player p;
    p.rounds = 2;
    harness::Setup setup;
    setup.cfg = "#15#";
    setup.keep_frames = false;
    setup.prepare = [](const harness::Sandbox &b) {
      chmod(b.dir.c_str(), 0755);
      chmod(b.images().c_str(), 0555);
    };
    // The player knows a round end by its last line, which here is the
    // failed store: after the second round, quit for it.
    int quitting = 0;
    setup.more = [&](const std::string &fresh) {
      std::optional<harness::Step> s = p(fresh);
      if (p.verdicts.size() < 2)
        return s;
      return std::optional(press(quitting++ ? BUTTON_Y : BUTTON_SELECT));
    };
    harness::Result r = harness::play({press(BUTTON_B)}, setup);
    bool ok = r.status == 0 && p.verdicts.size() == 2 &&
              p.verdicts[0].line == "UNDER PAR" &&
              r.out.find("UNDER PAR\nbombed out writing handicap\n") !=
                  std::string::npos &&
              p.verdicts[1].handicap == 15 && r.cfg == "#15#";
    return ok ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}

// --- Killed while storing -------------------------------------------------

struct Writer {
  pid_t pid = -1;
  int out = -1; // its standard output
};

Writer start_writer(const std::string &dir) {
  int fds[2];
  if (pipe(fds) != 0)
    return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  const char *argv[] = {ZARN_HANDICAP_WRITER, dir.c_str(), "11", "22", nullptr};
  Writer w;
  if (spawn_child(&w.pid, ZARN_HANDICAP_WRITER, &fa, const_cast<char **>(argv),
                  environ) != 0)
    w.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  w.out = fds[0];
  return w;
}

// Reads n bytes of the writer's output; false if it ended or fell silent
// for a minute.
bool hear(const Writer &w, char *buf, size_t n) {
  for (size_t got = 0; got < n;) {
    pollfd p{w.out, POLLIN, 0};
    ssize_t r = poll(&p, 1, 60000) == 1 ? read(w.out, buf + got, n - got) : -1;
    if (r <= 0)
      return false;
    got += r;
  }
  return true;
}

TEST(HandicapKill, AKillWhileStoringLeavesTheOldValueOrTheNew) {
  const long kills = reliability::size("ZARN_KILLS", 200, 2000);
  harness::Sandbox box;
  box.write_cfg("#11#");
  std::mt19937 rng(2024);
  double store_us = 1000; // how long the last store seen took
  long old_value = 0, new_value = 0, strays = 0;
  for (long k = 0; k < kills; k++) {
    Writer w = start_writer(box.dir);
    ASSERT_GT(w.pid, 0);
    // Let 0 to 3 stores finish (a dot each), then kill at a random moment
    // of the next one or two, however long a store takes on this disk.
    char said[8];
    bool heard = hear(w, said, 6) && std::string(said, 6) == "ready\n";
    auto last = std::chrono::steady_clock::now();
    for (int stores = rng() % 4; heard && stores > 0; stores--) {
      heard = hear(w, said, 1) && said[0] == '.';
      auto now = std::chrono::steady_clock::now();
      store_us = std::max(
          50.0, std::chrono::duration<double, std::micro>(now - last).count());
      last = now;
    }
    int us = static_cast<int>(rng() % static_cast<unsigned>(2 * store_us));
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    kill(w.pid, SIGKILL);
    int status = 0;
    waitpid(w.pid, &status, 0);
    close(w.out);
    ASSERT_TRUE(heard) << "kill " << k;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
    std::optional<std::string> cfg = box.read_cfg();
    ASSERT_TRUE(cfg == "#11#" || cfg == "#22#")
        << "kill " << k << " after " << us << " us left "
        << (cfg ? "\"" + *cfg + "\"" : "no file");
    (*cfg == "#11#" ? old_value : new_value)++;
    int temps = 0;
    for (const auto &e : fs::directory_iterator(box.images())) {
      std::string name = e.path().filename();
      if (name.rfind("Zarn.cfg.", 0) == 0) {
        temps++;
        EXPECT_EQ(name.size(), std::string("Zarn.cfg.XXXXXX").size()) << name;
        fs::remove(e.path());
      } else {
        EXPECT_TRUE(name == "Zarn.cfg" || e.path().extension() == ".bmp")
            << name;
      }
    }
    ASSERT_LE(temps, 1) << "kill " << k;
    strays += temps;
  }
  // Kills at random moments find either value stored.
  EXPECT_GT(old_value, 0);
  EXPECT_GT(new_value, 0);
  reliability::note("%ld kills: %ld left #11#, %ld left #22#, %ld left a "
                    "temporary file (%s build)",
                    kills, old_value, new_value, strays,
                    reliability::build_kind());
}

} // namespace
