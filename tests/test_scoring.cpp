// The hole leaderboard, the round end and the handicap file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"
#include "pixels.h"
#include "reliability.h"
#include "rules.h"
#include "zarngolf.h"

using harness::press;
namespace fs = std::filesystem;

namespace {

// Drives do_leaderboard, final_standings and the handicap file functions directly instead of
// through a whole game. A test sets the game's globals (course, holeno, pl_1, handicap), queues
// button presses with s.script where the function waits for them, calls the function and compares
// the globals, the log and the picture. s.out() hands over the text logged since it was last
// called, and s.seen() holds the frames recorded at the waits, so the leaderboard can still be
// checked after the game has moved on to the next hole.
class Scoring : public ::testing::Test {
protected:
  harness::Session s;
  bool shows(int x, int y, int colour, const std::string &text) {
    return pixels::shows_text(s.frame(), font, x, y, colour, text);
  }
  // The leaderboard after holing `holed` holes with these scores: the holes
  // before the last have their scores recorded, the last is still the
  // ball's (do_leaderboard records it).
  void holes(int holed, const int *pars, const int *shots) {
    // The yards 300 + i tell the rows apart on the board. Pars {5, 3} with shots {12, 100} give
    // course[0] = {5, 300, 12} and course[1] = {3, 301, 0}, with the 100 left in pl_1.shots.
    for (int i = 0; i < holed; i++)
      course[i] = {pars[i], 300 + i, i < holed - 1 ? shots[i] : 0};
    // holeno counts from 1 and has already moved on when the leaderboard comes up: the finished
    // hole is course[holeno - 2] and the next one is generated into course[holeno - 1].
    holeno = holed + 1;
    pl_1.shots = shots[holed - 1];
  }
};

TEST_F(Scoring, AfterTheFirstHoleOneRowAndTheNextHole) {
  int pars[] = {4}, shots[] = {5};
  holes(1, pars, shots);
  handicap = 28;
  harness::clock_now = 777;
  s.script({press(BUTTON_B)});
  // Frames are counted from here, so the check below asks for exactly one wait during the call.
  size_t seen = s.seen().size();
  do_leaderboard();
  // Fatal on purpose: without a new frame, back() would give an older picture or none.
  ASSERT_EQ(s.seen().size(), seen + 1);
  const harness::Frame &f = s.seen().back();
  auto on = [&](int x, int y, int c, const char *t) {
    return pixels::shows_text(f, font, x, y, c, t);
  };
  EXPECT_TRUE(on(80, 18, 1, "ZARN LEADERBOARD"));
  EXPECT_TRUE(on(45, 36, 0, "HOLE  YARDS  PAR  SHOTS"));
  EXPECT_TRUE(on(45, 48, 6, "  1    300    4     5"));
  EXPECT_TRUE(on(45, 156, 0, "TOTALS"));
  // Drawn at the same place as TOTALS but in another colour; the leading spaces draw nothing, so
  // the word stays visible.
  EXPECT_TRUE(on(45, 156, 4, "              4     5"));
  EXPECT_TRUE(on(55, 170, 1, "YOU ARE 1 ABOVE PAR"));
  EXPECT_TRUE(on(75, 194, 1, "CURRENT HANDICAP 28"));
  // Row 2's line is empty: only the box's ground.
  EXPECT_TRUE(pixels::filled(f, 45, 60, 230, 10, harness::rgb(0, 51, 0)));
  // holes() left this entry at 0, so the 5 can only have come from pl_1.shots.
  EXPECT_EQ(course[0].shots, 5);
  EXPECT_EQ(totalpar, 4);
  EXPECT_EQ(totalshots, 5);
  // Then hole 2: shots reset, generated and rendered, aim back at 0.
  EXPECT_EQ(s.out(), "TYPE:3\nPAR : " + std::to_string(course[1].par) + "\n");
  EXPECT_EQ(pl_1.shots, 0);
  EXPECT_EQ(holeno, 2);
  // Rendering the new hole is what resets the aim (make_hole_gfx).
  EXPECT_EQ(shotangle, 0);
}

TEST_F(Scoring, StandingAgainstPar) {
  struct {
    int par_total, shot_total;
    int x;
    const char *line;
  } cases[] = {{36, 38, 55, "YOU ARE 2 ABOVE PAR"},
               {36, 33, 55, "YOU ARE 3 BELOW PAR"},
               {36, 36, 85, "YOU ARE ON PAR"}};
  for (auto c : cases) {
    SCOPED_TRACE(c.line);
    // Eight holes played; the ninth-to-be is not: keep the round going.
    for (int i = 0; i < 8; i++)
      course[i] = {4, 400, 4};
    // The case before generated hole 9 into this entry, so it has to be emptied again.
    course[8] = {0, 0, 0};
    // Seven holes of par 4 make 28 and hole 8 carries the rest: a total of 36 needs par 8 here,
    // and 38 shots need 10 in pl_1.shots.
    course[7].par = c.par_total - 28;
    holeno = 9;
    pl_1.shots = c.shot_total - 28;
    s.script({press(BUTTON_B)});
    do_leaderboard();
    EXPECT_TRUE(pixels::shows_text(s.seen().back(), font, c.x, 170, 1, c.line));
    // The totals are not cleared between the cases, so a sum that ran on from the last leaderboard
    // would show 72 in the second case.
    EXPECT_EQ(totalpar, c.par_total);
    EXPECT_EQ(totalshots, c.shot_total);
  }
}

TEST_F(Scoring, WideScoresStayInTheirOwnField) {
  int pars[] = {5, 3}, shots[] = {12, 100};
  holes(2, pars, shots);
  s.script({press(BUTTON_B)});
  do_leaderboard();
  const harness::Frame &f = s.seen().back();
  // In both rows four spaces part the par from the shots, so a score of 100 grows to the right and
  // ends one column after 12 does. The total is right-aligned in three columns instead: three
  // spaces before 112, five before the single 5 of the first test.
  EXPECT_TRUE(pixels::shows_text(f, font, 45, 48, 6, "  1    300    5    12"));
  EXPECT_TRUE(pixels::shows_text(f, font, 45, 60, 6, "  2    301    3    100"));
  EXPECT_TRUE(pixels::shows_text(f, font, 45, 156, 4, "              8   112"));
}

TEST_F(Scoring, QuitAnsweredInTheLeaderboardStillBuildsTheNextHole) {
  int pars[] = {3}, shots[] = {3};
  holes(1, pars, shots);
  s.script({press(BUTTON_SELECT), press(BUTTON_Y)});
  do_leaderboard();
  // The confirmed quit is just a flag here: do_leaderboard still returns normally and generates
  // hole 2, and the flag is left for later code to act on.
  EXPECT_EQ(hadenuff, 1);
  EXPECT_NE(course[1].par, 0);
}

struct VerdictCase {
  int shots, par, handicap;
  const char *out;
  // Compared only for a round under par. The other rounds store nothing, so there the 99 from the
  // file is expected.
  int new_handicap;
  std::vector<std::pair<int, std::string>> lines; // x at y 88, 102, 116
};

TEST_F(Scoring, RoundEndVerdicts) {
  // The verdict is shots - handicap - par: 70 - 28 - 36 = 6 over, 64 gives level, 60 gives 4
  // under. Strokes under par come off the handicap, 28 - 4 = 24, but it stops at 0: 35 shots are
  // 29 under, and 28 - 29 would be -1.
  const VerdictCase cases[] = {
      {70,
       36,
       28,
       "OVER PAR",
       28,
       {{55, "BETTER LUCK NEXT TIME"}, {50, "YOU END UP 6 OVER PAR"}}},
      {64,
       36,
       28,
       "ON PAR",
       28,
       {{65, "A NICE STEADY ROUND"}, {70, "YOU MADE LEVEL PAR"}}},
      {66,
       36,
       28,
       "OVER PAR",
       28,
       {{55, "BETTER LUCK NEXT TIME"}, {50, "YOU END UP 2 OVER PAR"}}},
      {60,
       36,
       28,
       "UNDER PAR",
       24,
       {{70, "AN EXCELLENT ROUND"},
        {45, "YOU END UP 4 UNDER PAR"},
        {45, "YOUR NEW HANDICAP IS 24"}}},
      {35,
       36,
       28,
       "UNDER PAR",
       0,
       {{70, "AN EXCELLENT ROUND"},
        {45, "YOU END UP 29 UNDER PAR"},
        {45, "YOUR NEW HANDICAP IS 0"}}},
      {36, 36, 0, "ON PAR", 0, {{65, "A NICE STEADY ROUND"}}},
      {35,
       36,
       0,
       "UNDER PAR",
       0,
       {{70, "AN EXCELLENT ROUND"},
        {45, "YOU END UP 1 UNDER PAR"},
        {45, "YOUR NEW HANDICAP IS 0"}}},
  };
  for (const VerdictCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.shots) + "/" + std::to_string(c.par) + "/" +
                 std::to_string(c.handicap));
    // 99 is no case's handicap, so finding it afterwards, in the file and in memory, proves that
    // nothing was stored and that the file was read again.
    s.box.write_cfg("#99#");
    totalshots = c.shots;
    totalpar = c.par;
    handicap = c.handicap;
    hadenuff = 0;
    holeno = 10;
    // B chooses another round, so final_standings returns instead of leaving the game.
    s.script({press(BUTTON_B)});
    final_standings();
    const harness::Frame &f = s.seen().back();
    EXPECT_TRUE(pixels::shows_text(f, font, 85, 30, 1, "ROUND COMPLETED"));
    EXPECT_TRUE(pixels::shows_text(f, font, 35, 46, 6,
                                   "YOU GOT ROUND IN " +
                                       std::to_string(c.shots) + " SHOTS"));
    EXPECT_TRUE(pixels::shows_text(
        f, font, 35, 60, 6, "PAR FOR THE COURSE WAS " + std::to_string(c.par)));
    EXPECT_TRUE(pixels::shows_text(f, font, 25, 74, 6,
                                   "YOUR PRESENT HANDICAP IS " +
                                       std::to_string(c.handicap)));
    int y = 88;
    for (auto &[x, text] : c.lines) {
      EXPECT_TRUE(pixels::shows_text(f, font, x, y, 8, text)) << text;
      y += 14;
    }
    EXPECT_TRUE(
        pixels::shows_text(f, font, 25, 130, 4, "SELECT QUIT    B PLAY AGAIN"));
    // From HADENUFF on the log belongs to the new round, whose par varies, so the comparison stops
    // there.
    std::string out = s.out();
    EXPECT_EQ(out.substr(0, out.find("HADENUFF")),
              std::string("TYPE:5\n") + c.out + "\n");
    // Stored only after a round under par; read back for the new round.
    bool under = std::string(c.out) == "UNDER PAR";
    char stored[8];
    // The number is padded to two places: 24 is stored as "#24#" and 0 as "# 0#".
    snprintf(stored, sizeof stored, "#%2d#", c.new_handicap);
    EXPECT_EQ(s.box.read_cfg(), under ? std::string(stored) : "#99#");
    EXPECT_EQ(handicap, under ? c.new_handicap : 99);
  }
}

TEST_F(Scoring, PlayingAgainLeavesAFreshRound) {
  for (int i = 0; i < 9; i++)
    course[i] = {4, 400, 5};
  // The tenth entry is filled as well, so the check at the end shows that clearing reaches it.
  course[9] = {3, 200, 3};
  totalshots = 45;
  totalpar = 36;
  // 45 - 5 - 36 = 4 over par, so this round stores nothing, and the 7 in the file must replace the
  // 5 in memory.
  handicap = 5;
  holeno = 10;
  shotangle = 135;
  pl_1.shots = 4;
  s.box.write_cfg("# 7#");
  // A hold of our own on each picture: the game's release of the old ones
  // then shows as their count dropping back to ours.
  SDL_Surface **slots[] = {&font, &control, &power, &sprites, &holegfx};
  SDL_Surface *old[5];
  for (int i = 0; i < 5; i++) {
    old[i] = *slots[i];
    // SDL_FreeSurface lowers the count and frees the surface only at zero. With our hold the old
    // surface stays allocated, so no new picture can get its address and the pointer comparison
    // below means something.
    old[i]->refcount++;
  }
  // The same number goes to rules::replay_hole below to get the expected par; change both
  // together.
  harness::clock_now = 31337;
  // SELECT opens the quit question and X declines it. That alone starts the new round, without a
  // further B.
  s.script({press(BUTTON_SELECT), press(BUTTON_X)});
  final_standings();
  EXPECT_EQ(s.out(),
            "TYPE:5\nOVER PAR\nTYPE:2\nCHECKQUIT : 0\nHADENUFF : 0\nPAR : " +
                std::to_string(rules::replay_hole(31337).par) + "\n");
  EXPECT_EQ(holeno, 1);
  EXPECT_EQ(hadenuff, 0);
  EXPECT_EQ(totalpar, 0);
  EXPECT_EQ(totalshots, 0);
  EXPECT_EQ(pl_1.shots, 0);
  EXPECT_EQ(pl_1.x, 0);
  EXPECT_EQ(hole[0][pl_1.y], TEE);
  EXPECT_EQ(shotangle, 0);
  EXPECT_NE(course[0].par, 0);
  // One sum stands for three zeros, which holds as long as no field is negative.
  for (int i = 1; i < 10; i++)
    EXPECT_EQ(course[i].par + course[i].yards + course[i].shots, 0);
  EXPECT_EQ(handicap, 7);
  // Each picture was loaded afresh and the old one released.
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    ASSERT_NE(*slots[i], nullptr);
    EXPECT_NE(*slots[i], old[i]);
    EXPECT_EQ(old[i]->refcount, 1) << "released once";
    // Gives back the hold taken above; the count goes from 1 to 0 and the surface is freed.
    SDL_FreeSurface(old[i]);
  }
}

TEST_F(Scoring, QuittingAtTheRoundEnd) {
  struct {
    const char *name;
    // With the flag already set, even B, which otherwise means play again, must end the game.
    int flag_before;
    std::vector<harness::Step> presses;
  } cases[] = {{"SELECT then Y", 0, {press(BUTTON_SELECT), press(BUTTON_Y)}},
               {"flag set in the last shot, then B", 1, {press(BUTTON_B)}}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    totalshots = 50;
    totalpar = 36;
    handicap = 28;
    hadenuff = c.flag_before;
    holeno = 10;
    s.script(c.presses);
    // In the harness the game's exit arrives as a GameExit exception, so returning normally from
    // final_standings is the failure.
    try {
      final_standings();
      ADD_FAILURE() << "played on after quitting";
    } catch (const harness::GameExit &e) {
      EXPECT_EQ(e.status, 0);
    }
    EXPECT_TRUE(harness::handed_over());
    std::string out = s.out();
    EXPECT_NE(out.find("HADENUFF : 1\nbye bye\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("FINAL STANDINGS"), std::string::npos);
    // The session's SDL is gone; start it again for the next case.
    SDL_start();
    gfx_init();
    // Drops what the restart may have logged, so the next case starts with an empty log.
    s.out();
  }
}

TEST_F(Scoring, ReadingTheHandicapFile) {
  struct {
    const char *name;
    // nullopt means no file at all, while "" means a file that exists and is empty; only the
    // missing one logs an error.
    std::optional<std::string> content;
    bool directory;
    int handicap;
    const char *out;
  } cases[] = {
      {"missing", std::nullopt, false, 33, "bombed out loading handicap\n"},
      {"#12#", "#12#", false, 12, ""},
      {"# 5#", "# 5#", false, 5, ""},
      {"three digits read as two", "#123#", false, 12, ""},
      {"negative", "#-7#", false, -7, ""},
      {"no line end needed", "#28#\n", false, 28, ""},
      {"garbage", "garbage", false, 33, ""},
      {"empty", "", false, 33, ""},
      {"# without a number", "#x#", false, 33, ""},
  // glibc opens a directory for reading (and reads nothing from it);
  // Windows' C library does not.
#ifdef _WIN32
      {"a directory in its place", std::nullopt, true, 33,
       "bombed out loading handicap\n"},
#else
      {"a directory in its place", std::nullopt, true, 33, ""},
#endif
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all rather than remove, so that whatever stands at the path goes, be it a file or a
    // directory.
    fs::remove_all("images/Zarn.cfg");
    if (c.content)
      s.box.write_cfg(*c.content);
    if (c.directory)
      fs::create_directory("images/Zarn.cfg");
    // 33 appears in none of the files, so it survives only if nothing was read. The number is read
    // at most two characters wide, sign included: "#123#" gives 12 and "#-7#" gives -7.
    handicap = 33;
    read_handicap();
    EXPECT_EQ(handicap, c.handicap);
    EXPECT_EQ(s.out(), c.out);
  }
  fs::remove_all("images/Zarn.cfg");
}

TEST_F(Scoring, StoringTheHandicapFile) {
  struct {
    int handicap;
    const char *stored;
  } cases[] = {
      {28, "#28#"}, {5, "# 5#"}, {0, "# 0#"}, {123, "#123#"}, {-3, "#-3#"}};
  // Two is the least width, not the greatest: 5 becomes "# 5#" but 123 is written whole, and
  // read_handicap would then take just 12 from it.
  for (auto c : cases) {
    handicap = c.handicap;
    write_handicap();
    EXPECT_EQ(s.box.read_cfg(), c.stored);
  }
  EXPECT_EQ(s.out(), "");
  // Stored by a rename: nothing else is left in the directory.
  for (const auto &e : fs::directory_iterator("images")) {
    std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "Zarn.cfg" || e.path().extension() == ".bmp") << name;
  }
}

TEST_F(Scoring, StoringKeepsTheFilesPermissions) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX permission bits; Windows keeps attributes instead "
                  "(WindowsStore.AStoreKeepsTheFilesAttributes)";
#endif
  s.box.write_cfg("#10#");
  // A rename puts a new file in the old one's place, so the store has to carry the mode over for
  // 0640 to survive.
  chmod("images/Zarn.cfg", 0640);
  handicap = 9;
  write_handicap();
  struct stat st;
  ASSERT_EQ(stat("images/Zarn.cfg", &st), 0);
  // The mask drops the file type bits of st_mode and keeps the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(s.box.read_cfg(), "# 9#");
}

TEST_F(Scoring, AStoreThatCannotBeMadeSaysSoAndKeepsTheOld) {
  // A directory at the path defeats the store, since a file can be neither renamed over it nor
  // written in its place.
  fs::create_directory("images/Zarn.cfg");
  handicap = 12;
  write_handicap();
  EXPECT_EQ(s.out(), "bombed out writing handicap\n");
  EXPECT_TRUE(fs::is_directory("images/Zarn.cfg"));
  for (const auto &e : fs::directory_iterator("images"))
    EXPECT_TRUE(e.path().filename() == "Zarn.cfg" ||
                e.path().extension() == ".bmp")
        << e.path();
  fs::remove("images/Zarn.cfg");
}

// The player's own file in a folder that takes no new file: stored in place,
// as the plain rewrite stores it.
TEST(ReadOnlyImages, TheFileIsRewrittenAndPlayGoesOn) {
#ifdef _WIN32
  GTEST_SKIP() << "needs another user (uid 65534) for whom the folder is "
                  "read-only";
#else
  // The check runs as another user because directory modes do not hold back root. The body answers
  // with a number, 0 for success, which is compared outside.
  int code = reliability::as_nobody([] {
    harness::Setup setup;
    setup.cfg = "#15#";
    setup.prepare = [](const harness::Sandbox &b) {
      chmod(b.dir.c_str(), 0755);
      // Without write permission on the folder no file can be created or renamed in it, yet the
      // existing handicap file can still be opened and rewritten by its owner.
      chmod(b.images().c_str(), 0555);
    };
    harness::Result r =
        harness::play({press(BUTTON_B), press(BUTTON_Y)}, setup);
    // The log shows that 15 was read and that play got as far as drawing the ball; "#28#" shows
    // that the later store reached the file.
    bool ok = r.out.find("HANDICAP:15\nX : 0") != std::string::npos &&
              r.cfg == "#28#";
    return ok ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
#endif
}

} // namespace
