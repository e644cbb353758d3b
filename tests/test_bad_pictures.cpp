// Broken picture files: the five the game needs stop it with the file and
// the reason before anything is drawn from them; the title and instructions
// pictures are only missed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "harness.h"
#include "player.h"
#include "reliability.h"
#include "zarngolf.h"

using harness::press;
namespace fs = std::filesystem;

namespace {

void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A valid 24-bit BMP of w x h grey pixels.
std::string bmp(int w, int h) {
  int row = (3 * w + 3) / 4 * 4;
  unsigned size = 54 + row * h;
  std::string b(size, '\0');
  auto put = [&](int at, unsigned v, int n) {
    for (int i = 0; i < n; i++)
      b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, w, 4);
  put(22, h, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  std::fill(b.begin() + 54, b.end(), '\x80');
  return b;
}

struct Spoil {
  const char *name;
  std::function<void(const std::string &path)> apply;
  const char *cause; // what the message gives as the reason
};

std::string random_bytes(size_t n) {
  std::mt19937 rng(7);
  std::string s(n, '\0');
  for (char &c : s)
    c = static_cast<char>(rng());
  s[0] = 'Z'; // no BMP signature by chance
  return s;
}

const Spoil spoils[] = {
    {"missing", [](const std::string &p) { fs::remove(p); },
     "No such file or directory"},
    {"empty", [](const std::string &p) { fs::resize_file(p, 0); }, "empty"},
    {"first 100 bytes", [](const std::string &p) { fs::resize_file(p, 100); },
     "cut short"},
    {"half the file",
     [](const std::string &p) { fs::resize_file(p, fs::file_size(p) / 2); },
     "cut short"},
    {"random bytes",
     [](const std::string &p) { write_file(p, random_bytes(4096)); },
     "not a Windows BMP"},
    {"a text file",
     [](const std::string &p) { write_file(p, "Zarn Golf pictures\n"); },
     "not a Windows BMP"},
    {"a directory",
     [](const std::string &p) {
       fs::remove(p);
       fs::create_directory(p);
     },
     "Is a directory"},
};

struct Needed {
  const char *file;
  int min_w, min_h;
};

const Needed needed[] = {{"fonts.bmp", 360, 90},
                         {"control.bmp", 60, 60},
                         {"power.bmp", 6, 40},
                         {"images.bmp", 80, 40},
                         {"hole.bmp", 320, 220}};

struct Stopped {
  harness::Result r;
  std::string err;
};

Stopped start_with(const char *file,
                   const std::function<void(const std::string &)> &spoil) {
  harness::Setup setup;
  setup.prepare = [&](const harness::Sandbox &b) {
    spoil(b.images() + "/" + file);
  };
  testing::internal::CaptureStderr();
  harness::Result r = harness::play({press(BUTTON_B)}, setup);
  return {r, testing::internal::GetCapturedStderr()};
}

// Stopped at gfx_init: status 1, one line on stderr with the file and the
// reason, and nothing after the title screen was drawn or logged.
void expect_stopped(const Stopped &s, const std::string &file,
                    const std::string &cause) {
  EXPECT_EQ(s.r.status, 1);
  EXPECT_NE(s.err.find("zarngolf: "), std::string::npos) << s.err;
  EXPECT_NE(s.err.find("images/" + file), std::string::npos) << s.err;
  EXPECT_NE(s.err.find(cause), std::string::npos) << s.err;
  EXPECT_EQ(std::count(s.err.begin(), s.err.end(), '\n'), 1) << s.err;
  EXPECT_EQ(s.r.out.find("PAR"), std::string::npos) << s.r.out;
  EXPECT_EQ(s.r.flips, 1) << "only the title screen was shown";
}

TEST(BadPictures, ANeededPictureStopsTheGameWithTheFileAndTheReason) {
  for (const Needed &n : needed) {
    for (const Spoil &sp : spoils) {
      SCOPED_TRACE(std::string(n.file) + ", " + sp.name);
      expect_stopped(start_with(n.file, sp.apply), n.file, sp.cause);
    }
  }
}

TEST(BadPictures, ANeededPictureSmallerThanItsLayoutStopsTheGame) {
  for (const Needed &n : needed) {
    struct {
      int w, h;
    } sizes[] = {{n.min_w - 1, n.min_h}, {n.min_w, n.min_h - 1}, {1, 1}};
    for (auto sz : sizes) {
      std::string dims = std::to_string(sz.w) + "x" + std::to_string(sz.h);
      SCOPED_TRACE(std::string(n.file) + " " + dims);
      Stopped s = start_with(n.file, [&](const std::string &p) {
        write_file(p, bmp(sz.w, sz.h));
      });
      expect_stopped(s, n.file,
                     "is " + dims + " pixels, smaller than the " +
                         std::to_string(n.min_w) + "x" +
                         std::to_string(n.min_h) + " it needs");
    }
  }
}

TEST(BadPictures, AnUnreadablePictureSaysPermissionDenied) {
#ifdef _WIN32
  GTEST_SKIP() << "needs another user (uid 65534) to lock a file from";
#else
  int code = reliability::as_nobody([] {
    Stopped s = start_with("control.bmp", [](const std::string &p) {
      chmod(fs::path(p).parent_path().parent_path().c_str(), 0755);
      chmod(p.c_str(), 0);
    });
    bool ok = s.r.status == 1 &&
              s.err.find("images/control.bmp: Permission denied") !=
                  std::string::npos &&
              s.r.out.find("PAR") == std::string::npos;
    if (!ok)
      std::fprintf(stderr, "%s", s.err.c_str());
    return ok ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
#endif
}

bool all_black(const harness::Frame &f) {
  return std::all_of(f.begin(), f.end(), [](uint16_t p) { return p == 0; });
}

// A start screen whose picture cannot be loaded leaves on the display what
// the other screen drew, waits for its buttons all the same (idle passes
// come before each press), and B still starts the game.
TEST(BadPictures, AStartScreenWithoutItsPictureDrawsNothingAndStillWaits) {
  struct {
    const char *file;
    size_t shown, broken; // the press at a drawn screen, at the broken one
  } cases[] = {{"splash.bmp", 1, 2}, {"instructs.bmp", 0, 1}};
  for (auto c : cases) {
    for (const Spoil &sp : spoils) {
      SCOPED_TRACE(std::string(c.file) + ", " + sp.name);
      harness::Setup setup;
      setup.prepare = [&](const harness::Sandbox &b) {
        sp.apply(b.images() + "/" + c.file);
      };
      // Title, instructions, title, game.
      harness::Result r = harness::play(
          {press(BUTTON_A, 5), press(BUTTON_B, 5), press(BUTTON_B, 5)}, setup);
      ASSERT_EQ(r.seen.size(), 3u);
      EXPECT_FALSE(all_black(r.seen[c.shown])) << "the other picture shows";
      EXPECT_EQ(r.seen[c.broken], r.seen[c.shown]) << "drawn over it";
      EXPECT_FALSE(r.status.has_value()) << "plays on and waits at the aim";
      EXPECT_NE(r.out.find("\nX : 0 --- Y: "), std::string::npos) << r.out;
    }
  }
}

// A picture that goes bad during a round stops the game when it plays again;
// the round's new handicap is stored by then.
TEST(BadPictures, LostBeforePlayingAgainTheHandicapIsStoredFirst) {
  harness::clock_now = 1700001000;
  scripted::Player p;
  p.rounds = 2;
  harness::Setup setup;
  setup.keep_frames = false;
  setup.more = scripted::losing_a_picture(p);
  testing::internal::CaptureStderr();
  harness::Result r = harness::play({press(BUTTON_B)}, setup);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(p.verdicts.size(), 1u);
  const scripted::Verdict &v = p.verdicts[0];
  ASSERT_EQ(v.line, "UNDER PAR") << "the round must lower the handicap";
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(err.find("images/hole.bmp: No such file or directory"),
            std::string::npos)
      << err;
  char stored[16];
  std::snprintf(stored, sizeof stored, "#%2d#", std::max(0, v.shots - v.par));
  EXPECT_EQ(r.cfg, stored);
}

} // namespace
