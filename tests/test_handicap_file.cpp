// The handicap file when it is odd, locked or huge, and when the program is
// killed while it stores the handicap.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// After windows.h.
#include <io.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "harness.h"
#include "player.h"
#include "reliability.h"
#include "spawn_child.h"
#include "zarngolf.h"

using harness::press;
namespace fs = std::filesystem;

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

std::string cfg_path(const harness::Sandbox &b) {
  return b.images() + "/Zarn.cfg";
}

std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// sys_store_file's result and what it said on standard error.
std::pair<int, std::string> store_saying(const std::string &path) {
  std::string err_path = harness::temp_template("zarngolf-stderr");
  int fd = mkstemp(err_path.data());
  std::fflush(stderr);
  int saved = dup(2);
  dup2(fd, 2);
  int r = sys_store_file(path.c_str(), "#28#", 4);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(fd);
  std::string said = read_file(err_path);
  fs::remove(err_path);
  return {r, said};
}

#ifndef _WIN32
// The outcome of a run as uid 65534 with the sandbox made so by `lock`.
struct LockedCase {
  const char *name;
  std::function<void(const harness::Sandbox &)> lock;
  const char *start_log; // from the handicap line to the first ball line
};

const LockedCase locked_cases[] = {
    {"an unreadable file",
     [](const harness::Sandbox &b) { chmod(cfg_path(b).c_str(), 0); },
     "bombed out loading handicap\nHANDICAP: 0\n"
     "bombed out writing handicap\nX : 0"},
    {"a read-only file",
     [](const harness::Sandbox &b) { chmod(cfg_path(b).c_str(), 0444); },
     "HANDICAP:15\nbombed out writing handicap\nX : 0"},
    {"a read-only file in a read-only images directory",
     [](const harness::Sandbox &b) {
       chmod(cfg_path(b).c_str(), 0444);
       chmod(b.images().c_str(), 0555);
     },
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

// With the handicap file and its directory read-only a whole round is
// played, the store at its end fails, and the next round reads the handicap
// the file still holds.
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
      chmod((b.images() + "/Zarn.cfg").c_str(), 0444);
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

// --- Links, other names, other owners --------------------------------------

const int NOBODY = 65534;

// What is wrong with the files of a store case; empty if nothing.
using FileCheck = std::function<std::string(const harness::Sandbox &)>;

struct StoreCase {
  const char *name;
  bool nobody; // the game runs as uid 65534, set up by root first
  std::function<void(const harness::Sandbox &)> prepare;
  const char *handicap_log; // what start-up logs in place of "HANDICAP:15\n"
  FileCheck check;          // looked at while the game waits at the aim
};

std::string expect_file(const std::string &path, const std::string &want) {
  std::string got = read_file(path);
  return got == want ? "" : path + " holds \"" + got + "\"";
}

std::string expect_link(const std::string &path, const std::string &to) {
  std::error_code ec;
  if (!fs::is_symlink(path, ec))
    return path + " is no longer a link";
  return fs::read_symlink(path, ec) == to ? "" : path + " points elsewhere";
}

// Nothing in images/ but the pictures and Zarn.cfg.
std::string expect_nothing_new(const harness::Sandbox &b) {
  for (const auto &e : fs::directory_iterator(b.images()))
    if (e.path().filename() != "Zarn.cfg" && e.path().extension() != ".bmp")
      return e.path().string() + " was made";
  return "";
}

std::string expect_owner(const std::string &path, uid_t uid, gid_t gid,
                         mode_t mode) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return path + " is gone";
  if (st.st_uid != uid || st.st_gid != gid || (st.st_mode & 07777) != mode)
    return path + " is now owned by " + std::to_string(st.st_uid) + ":" +
           std::to_string(st.st_gid) + " with mode " +
           std::to_string(st.st_mode & 07777);
  return "";
}

const StoreCase store_cases[] = {
    {"a link to a file in another folder", false,
     [](const harness::Sandbox &b) {
       fs::create_directory(b.dir + "/synced");
       fs::rename(cfg_path(b), b.dir + "/synced/Zarn.cfg");
       fs::create_symlink(b.dir + "/synced/Zarn.cfg", cfg_path(b));
     },
     "HANDICAP:15\n",
     [](const harness::Sandbox &b) {
       return expect_file(b.dir + "/synced/Zarn.cfg", "#28#") +
              expect_link(cfg_path(b), b.dir + "/synced/Zarn.cfg");
     }},
    {"a link into a folder that is not there", false,
     [](const harness::Sandbox &b) {
       fs::remove(cfg_path(b));
       fs::create_symlink(b.dir + "/gone/Zarn.cfg", cfg_path(b));
     },
     "bombed out loading handicap\nHANDICAP: 0\nbombed out writing handicap\n",
     [](const harness::Sandbox &b) {
       return expect_link(cfg_path(b), b.dir + "/gone/Zarn.cfg") +
              (fs::exists(b.dir + "/gone") ? "the folder was made" : "") +
              expect_nothing_new(b);
     }},
    {"a relative link to a file not there yet", false,
     [](const harness::Sandbox &b) {
       fs::remove(cfg_path(b));
       fs::create_directory(b.dir + "/synced");
       fs::create_symlink("../synced/Zarn.cfg", cfg_path(b));
     },
     "bombed out loading handicap\nHANDICAP: 0\n",
     [](const harness::Sandbox &b) {
       return expect_file(b.dir + "/synced/Zarn.cfg", "#28#") +
              expect_link(cfg_path(b), "../synced/Zarn.cfg") +
              expect_nothing_new(b);
     }},
    {"a writable file in a read-only folder", true,
     [](const harness::Sandbox &b) {
       chmod(cfg_path(b).c_str(), 0666);
       chmod(b.images().c_str(), 0555);
     },
     "HANDICAP:15\n",
     [](const harness::Sandbox &b) {
       return expect_file(cfg_path(b), "#28#") +
              expect_owner(cfg_path(b), 0, 0, 0666);
     }},
    {"a file with a second name", false,
     [](const harness::Sandbox &b) {
       fs::create_hard_link(cfg_path(b), b.dir + "/backup.cfg");
     },
     "HANDICAP:15\n",
     [](const harness::Sandbox &b) {
       std::error_code ec;
       return expect_file(cfg_path(b), "#28#") +
              expect_file(b.dir + "/backup.cfg", "#28#") +
              (fs::hard_link_count(cfg_path(b), ec) == 2 ? "" : "unlinked");
     }},
    {"root's file, writable by the player's group", true,
     [](const harness::Sandbox &b) {
       chmod(b.images().c_str(), 0777);
       chown(cfg_path(b).c_str(), 0, NOBODY);
       chmod(cfg_path(b).c_str(), 0664);
     },
     "HANDICAP:15\n",
     [](const harness::Sandbox &b) {
       return expect_file(cfg_path(b), "#28#") +
              expect_owner(cfg_path(b), 0, NOBODY, 0664) +
              expect_nothing_new(b);
     }},
    {"another user's file, stored by root", false,
     [](const harness::Sandbox &b) {
       chown(cfg_path(b).c_str(), 1234, 4321);
       chmod(cfg_path(b).c_str(), 0640);
     },
     "HANDICAP:15\n",
     [](const harness::Sandbox &b) {
       return expect_file(cfg_path(b), "#28#") +
              expect_owner(cfg_path(b), 1234, 4321, 0640);
     }},
};

// Start-up through to the aim, with the sandbox made by root and then, for
// an unprivileged case, played as uid 65534. Empty if all is as it should
// be; else what was wrong and the whole log.
// The sandbox's folder goes to `tell_dir`, for root to remove afterwards.
std::string start_up(const StoreCase &c, const std::string &want_log,
                     int tell_dir) {
  const harness::Sandbox *box = nullptr;
  std::string wrong;
  harness::Setup setup;
  setup.cfg = "#15#";
  setup.prepare = [&](const harness::Sandbox &b) {
    box = &b;
    if (write(tell_dir, b.dir.data(), b.dir.size()) < 0)
      std::perror("telling the sandbox");
    c.prepare(b);
    if (c.nobody) {
      chmod(b.dir.c_str(), 0777); // for the harness's own log file
      reliability::become_nobody();
    }
  };
  setup.more = [&](const std::string &) -> std::optional<harness::Step> {
    wrong = c.check(*box);
    return std::nullopt;
  };
  harness::Result r = harness::play({press(BUTTON_B)}, setup);
  if (r.status)
    wrong += " the game ended";
  // The log up to the aim, line for line.
  if (r.out.substr(0, r.out.find("\nX : 0") + 1) != want_log)
    wrong += " the log differs";
  return wrong.empty() ? "" : wrong + "\n" + r.out;
}

// Each case as a player would meet it: start-up's log is the plain
// rewrite's, the value lands in the file the name stands for, and the file
// stays what it was: a link, a second name, its owner.
TEST(HandicapStore, KeepsLinksOtherNamesAndOwners) {
  // The log of a start-up over a plain file holding 15, up to the aim.
  harness::Setup plain;
  plain.cfg = "#15#";
  std::string plain_out = harness::play({press(BUTTON_B)}, plain).out;
  size_t at = plain_out.find("\nHANDICAP:15\nX : 0");
  ASSERT_NE(at, std::string::npos) << plain_out;
  std::string before = plain_out.substr(0, at + 1);
  std::string after =
      plain_out.substr(at + 13, plain_out.find("\nX : 0") - at - 12);
  for (const StoreCase &c : store_cases) {
    SCOPED_TRACE(c.name);
    std::string want = before + c.handicap_log + after;
    // The sandbox is root's; a child that gave up root cannot remove it.
    int dir_pipe[2];
    ASSERT_EQ(pipe(dir_pipe), 0);
    int code = reliability::in_child([&] {
      close(dir_pipe[0]);
      std::string wrong = start_up(c, want, dir_pipe[1]);
      if (!wrong.empty())
        std::fprintf(stderr, "%s: %s\n", c.name, wrong.c_str());
      return wrong.empty() ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    close(dir_pipe[1]);
    char dir[256];
    ssize_t n = read(dir_pipe[0], dir, sizeof dir);
    close(dir_pipe[0]);
    std::error_code ec;
    if (n > 0)
      fs::remove_all(std::string(dir, n), ec);
  }
}

// --- What a store that fails says ------------------------------------------

// A player whose handicap is not kept learns it from one line on standard
// error naming the file and the reason; a store that works says nothing.
TEST(HandicapStore, AFailedStoreSaysWhyAndWhichFile) {
  struct {
    const char *name;
    std::function<void(const harness::Sandbox &)> make;
    int error; // 0: the store works
  } cases[] = {
      {"a plain file", [](const harness::Sandbox &b) { b.write_cfg("#15#"); },
       0},
      {"a link into a folder that is not there",
       [](const harness::Sandbox &b) {
         fs::create_symlink(b.dir + "/gone/Zarn.cfg", cfg_path(b));
       },
       ENOENT},
      {"a read-only file",
       [](const harness::Sandbox &b) {
         b.write_cfg("#15#");
         chmod(cfg_path(b).c_str(), 0444);
       },
       EACCES},
      {"a folder in its place",
       [](const harness::Sandbox &b) { fs::create_directory(cfg_path(b)); },
       EISDIR},
      {"a link to itself",
       [](const harness::Sandbox &b) {
         fs::create_symlink("Zarn.cfg", cfg_path(b));
       },
       ELOOP},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    int code = reliability::as_nobody([&] {
      harness::Sandbox box;
      c.make(box);
      auto [r, said] = store_saying(cfg_path(box));
      std::string reason = c.error ? std::strerror(c.error) : "";
      bool ok = c.error
                    ? r == -1 && said.find(cfg_path(box)) == said.find("/") &&
                          said.find(cfg_path(box)) != std::string::npos &&
                          said.find(reason) != std::string::npos &&
                          said.find('\n') == said.size() - 1
                    : r == 0 && said.empty();
      if (!ok)
        std::fprintf(stderr, "%s: store gave %d and said \"%s\"\n", c.name, r,
                     said.c_str());
      return ok ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
  }
}

// --- Killed while storing -------------------------------------------------

// What a writer said and how it ended.
struct Stopped {
  std::vector<std::string> steps; // its lines, in order
  std::string out;                // the same, whole
  bool killed = false;
};

// The writer where uid 65534 may run it: a copy in a folder open to all, made
// once (the build's own folder may be closed to other users, in a tree
// cloned or unpacked under umask 077).
const std::string &writer_for_all() {
  static const struct Copy {
    std::string dir = harness::temp_template("zarngolf-writer"), path;
    Copy() {
      if (!mkdtemp(dir.data()))
        throw std::runtime_error("mkdtemp failed");
      path = dir + "/" + fs::path(ZARN_HANDICAP_WRITER).filename().string();
      fs::copy_file(ZARN_HANDICAP_WRITER, path);
      fs::permissions(dir, fs::perms(0755));
      fs::permissions(path, fs::perms(0755));
    }
    ~Copy() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } copy;
  return copy.path;
}

// Runs the writer to store `value`, stopping it after step `stop`.
Stopped run_writer(const std::string &dir, int value, int stop, bool nobody) {
  const std::string &writer = nobody ? writer_for_all() : ZARN_HANDICAP_WRITER;
  Stopped s;
  int fds[2];
  if (pipe(fds) != 0)
    return s;
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    if (nobody)
      reliability::become_nobody();
    std::string v = std::to_string(value), n = std::to_string(stop);
    const char *argv[] = {writer.c_str(), dir.c_str(), v.c_str(), n.c_str(),
                          nullptr};
    exec_child(writer.c_str(), const_cast<char **>(argv));
    _exit(127);
  }
  close(fds[1]);
  // Everything it says, until it ends; one that hangs is ended after a
  // minute of silence, and what it said so far is the evidence.
  char buf[512];
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    ssize_t n = poll(&p, 1, 60000) == 1 ? read(fds[0], buf, sizeof buf) : -1;
    if (n < 0) {
      s.out += "(silent for a minute: ended)\n";
      kill(pid, SIGTERM);
    }
    if (n <= 0)
      break;
    s.out.append(buf, n);
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  s.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  std::istringstream lines(s.out);
  for (std::string line; std::getline(lines, line);)
    s.steps.push_back(line);
  return s;
}

struct KillCase {
  const char *name;
  bool nobody; // the writer runs as uid 65534
  std::function<void(const harness::Sandbox &)> prepare;
  std::string (*file)(const harness::Sandbox &); // where the value lands
  const char *commit; // the step after which the new value is there
};

std::string synced_cfg(const harness::Sandbox &b) {
  return b.dir + "/synced/Zarn.cfg";
}

const KillCase kill_cases[] = {
    {"a plain file, replaced", false, [](const harness::Sandbox &) {}, cfg_path,
     "rename"},
    {"a link to another folder, replaced there", false,
     [](const harness::Sandbox &b) {
       fs::create_directory(b.dir + "/synced");
       fs::rename(cfg_path(b), synced_cfg(b));
       fs::create_symlink(synced_cfg(b), cfg_path(b));
     },
     synced_cfg, "rename"},
    {"a file with a second name, rewritten in place", false,
     [](const harness::Sandbox &b) {
       fs::create_hard_link(cfg_path(b), b.dir + "/backup.cfg");
     },
     cfg_path, "write"},
    {"a writable file in a read-only folder, rewritten in place", true,
     [](const harness::Sandbox &b) {
       chmod(b.dir.c_str(), 0755);
       chmod(cfg_path(b).c_str(), 0666);
       chmod(b.images().c_str(), 0555);
     },
     cfg_path, "write"},
};

// A store stopped after each of its steps in turn, as a kill or a crash
// would stop it, leaves the whole old value until the step that commits the
// new one, and the whole new value from then on; never an empty or a mixed
// file. At most one temporary file is left, beside the file, under its name.
TEST(HandicapKill, AKillWhileStoringLeavesTheOldValueOrTheNew) {
  for (const KillCase &c : kill_cases) {
    SCOPED_TRACE(c.name);
    harness::Sandbox box;
    box.write_cfg("#11#");
    c.prepare(box);
    std::string file = c.file(box);
    std::string folder = fs::path(file).parent_path();
    bool committed = false, finished = false;
    int stop = 0;
    for (; !finished && stop < 40; stop++) {
      std::ofstream(file, std::ios::binary) << "#11#"; // in place: links stay
      Stopped s = run_writer(box.dir, 22, stop, c.nobody);
      finished = !s.steps.empty() && s.steps.back() == "done";
      ASSERT_TRUE(s.killed || finished) << "stop " << stop << ":\n" << s.out;
      if (finished)
        EXPECT_EQ(s.steps.size(), static_cast<size_t>(stop) + 1) << s.out;
      else
        ASSERT_EQ(s.steps.size(), static_cast<size_t>(stop) + 1) << s.out;
      committed = committed || s.steps.back() == c.commit;
      std::string want = committed || finished ? "#22#" : "#11#";
      EXPECT_EQ(read_file(file), want)
          << "stopped after \"" << s.steps.back() << "\":\n"
          << s.out;
      EXPECT_EQ(read_file(cfg_path(box)), want) << "through its own name";
      int temps = 0;
      for (const auto &e : fs::directory_iterator(folder)) {
        std::string name = e.path().filename();
        if (name.rfind("Zarn.cfg.", 0) == 0) {
          temps++;
          EXPECT_EQ(name.size(), std::string("Zarn.cfg.XXXXXX").size()) << name;
          fs::remove(e.path());
        }
      }
      EXPECT_LE(temps, 1) << "stopped after \"" << s.steps.back() << "\"";
    }
    EXPECT_TRUE(finished) << "the store never ended";
    EXPECT_TRUE(committed) << "never took the step \"" << c.commit << "\"";
    EXPECT_TRUE(fs::is_symlink(cfg_path(box)) == (file != cfg_path(box)));
  }
}

#else
// --- On Windows
// --------------------------------------------------------------- Windows has
// no other users to run as here (Wine runs as root, whom no permission stops),
// no symbolic links a player makes, and no fork: the player locks a file with
// its read-only attribute, and the kill test's writer is a child started with
// CreateProcess that ends itself with TerminateProcess.

bool read_only(const std::string &path) {
  DWORD a = GetFileAttributesW(fs::path(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

void set_attributes(const std::string &path, DWORD attributes) {
  SetFileAttributesW(fs::path(path).c_str(), attributes);
}

// Temporary files of the store left in `folder`, removed.
int temporary_files_removed(const std::string &folder) {
  int n = 0;
  for (const auto &e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    if (name.rfind("Zarn.cfg.", 0) == 0) {
      n++;
      set_attributes(e.path().string(), FILE_ATTRIBUTE_NORMAL);
      fs::remove(e.path());
    }
  }
  return n;
}

TEST(HandicapFile, ALockedFileOrDirectoryIsLeftAsItWas) {
  GTEST_SKIP() << "needs another user (uid 65534); on Windows a read-only "
                  "file is HandicapFile.ALockedFileKeepsItsValueAndItsMode";
}

// A read-only file: the store says it cannot, the file keeps its value and
// stays read-only, and nothing is left beside it.
TEST(HandicapFile, ALockedFileKeepsItsValueAndItsMode) {
  harness::Sandbox box;
  box.write_cfg("#15#");
  set_attributes(cfg_path(box), FILE_ATTRIBUTE_READONLY);
  fs::path back = fs::current_path();
  fs::current_path(box.dir);
  handicap = 28;
  std::string out = harness::capture(write_handicap);
  fs::current_path(back);
  EXPECT_EQ(out, "bombed out writing handicap\n");
  EXPECT_EQ(box.read_cfg(), "#15#");
  EXPECT_TRUE(read_only(cfg_path(box)));
  EXPECT_EQ(temporary_files_removed(box.images()), 0)
      << "a temporary file was left";
  set_attributes(cfg_path(box), FILE_ATTRIBUTE_NORMAL);
}

// With the handicap file read-only a whole round is played, the store at
// its end fails, and the next round reads the handicap the file still holds.
TEST(HandicapFile, ARoundEndStoreThatFailsLetsTheNextRoundPlay) {
  harness::clock_now = 1700002000;
  scripted::Player p;
  p.rounds = 2;
  harness::Setup setup;
  setup.cfg = "#15#";
  setup.keep_frames = false;
  setup.prepare = [](const harness::Sandbox &b) {
    set_attributes(cfg_path(b), FILE_ATTRIBUTE_READONLY);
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
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(p.verdicts.size(), 2u);
  EXPECT_EQ(p.verdicts[0].line, "UNDER PAR");
  EXPECT_NE(r.out.find("UNDER PAR\nbombed out writing handicap\n"),
            std::string::npos);
  EXPECT_EQ(p.verdicts[1].handicap, 15);
  EXPECT_EQ(r.cfg, "#15#");
}

TEST(HandicapStore, KeepsLinksOtherNamesAndOwners) {
  GTEST_SKIP() << "symbolic links and other owners; on Windows attributes "
                  "and second names are WindowsStore's tests";
}

// A player whose handicap is not kept learns it from one line on standard
// error naming the file (as Windows writes it) and the reason; a store that
// works says nothing.
TEST(HandicapStore, AFailedStoreSaysWhyAndWhichFile) {
  struct {
    const char *name;
    std::function<void(const harness::Sandbox &)> make;
    const char *reason; // empty: the store works
  } cases[] = {
      {"a plain file", [](const harness::Sandbox &b) { b.write_cfg("#15#"); },
       ""},
      {"a read-only file",
       [](const harness::Sandbox &b) {
         b.write_cfg("#15#");
         set_attributes(cfg_path(b), FILE_ATTRIBUTE_READONLY);
       },
       "the file is read-only"},
      {"a folder in its place",
       [](const harness::Sandbox &b) { fs::create_directory(cfg_path(b)); },
       "Is a directory"},
      {"a folder that is not there",
       [](const harness::Sandbox &b) { fs::remove_all(b.images()); },
       "No such file or directory"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    harness::Sandbox box;
    c.make(box);
    auto [r, said] = store_saying(cfg_path(box));
    std::string shown = fs::path(cfg_path(box)).make_preferred().string();
    if (*c.reason) {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(said.rfind("zarngolf: cannot store " + shown + ": ", 0), 0u)
          << said;
      EXPECT_NE(said.find(c.reason), std::string::npos) << said;
      EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(said, "");
      EXPECT_EQ(box.read_cfg(), "#28#");
    }
    if (fs::exists(cfg_path(box)))
      set_attributes(cfg_path(box), FILE_ATTRIBUTE_NORMAL);
  }
}

struct KillCase {
  const char *name;
  std::function<void(const harness::Sandbox &)> prepare;
  const char *commit; // the step after which the new value is there
  DWORD attributes;   // the file's, kept through every store
};

const KillCase kill_cases[] = {
    {"a plain file, replaced", [](const harness::Sandbox &) {}, "replace",
     FILE_ATTRIBUTE_ARCHIVE},
    {"a hidden file, replaced",
     [](const harness::Sandbox &b) {
       set_attributes(cfg_path(b), FILE_ATTRIBUTE_HIDDEN);
     },
     "replace", FILE_ATTRIBUTE_HIDDEN},
    {"a file with a second name, rewritten in place",
     [](const harness::Sandbox &b) {
       CreateHardLinkW(fs::path(b.dir + "/backup.cfg").c_str(),
                       fs::path(cfg_path(b)).c_str(), nullptr);
     },
     "write", FILE_ATTRIBUTE_ARCHIVE},
};

// A store stopped after each of its steps in turn, as a crash or the task
// manager would stop it, leaves the whole old value until the step that
// commits the new one, and the whole new value from then on; never an empty
// or a mixed file. At most one temporary file is left, beside the file.
TEST(HandicapKill, AKillWhileStoringLeavesTheOldValueOrTheNew) {
  for (const KillCase &c : kill_cases) {
    SCOPED_TRACE(c.name);
    harness::Sandbox box;
    box.write_cfg("#11#");
    c.prepare(box);
    bool committed = false, finished = false;
    int stop = 0;
    for (; !finished && stop < 40; stop++) {
      {
        // In place: a second name stays one.
        std::fstream f(cfg_path(box),
                       std::ios::binary | std::ios::in | std::ios::out);
        f << "#11#";
      }
      ChildRun run = run_child(
          {ZARN_HANDICAP_WRITER, box.dir, "22", std::to_string(stop)}, "");
      std::vector<std::string> steps;
      std::istringstream lines(run.out);
      for (std::string line; std::getline(lines, line);)
        steps.push_back(line);
      finished = !steps.empty() && steps.back() == "done";
      bool killed = run.ended && run.status == 137;
      ASSERT_TRUE(killed || (finished && run.status == 0))
          << "stop " << stop << ", status " << run.status << ":\n"
          << run.out << run.err;
      ASSERT_EQ(steps.size(), static_cast<size_t>(stop) + 1) << run.out;
      const std::string &last = steps.back();
      committed = committed || last == c.commit;
      std::string want = committed || finished ? "#22#" : "#11#";
      EXPECT_EQ(read_file(cfg_path(box)), want)
          << "stopped after \"" << last << "\":\n"
          << run.out;
      if (std::string(c.commit) == "write") {
        EXPECT_EQ(read_file(box.dir + "/backup.cfg"), want)
            << "through its second name";
      }
      DWORD a = GetFileAttributesW(fs::path(cfg_path(box)).c_str());
      EXPECT_EQ(a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
                c.attributes & FILE_ATTRIBUTE_HIDDEN)
          << "stopped after \"" << last << "\"";
      EXPECT_LE(temporary_files_removed(box.images()), 1)
          << "stopped after \"" << last << "\"";
    }
    EXPECT_TRUE(finished) << "the store never ended";
    EXPECT_TRUE(committed) << "never took the step \"" << c.commit << "\"";
  }
}
#endif

} // namespace
