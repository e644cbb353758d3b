// The Windows platform files: where the game finds its pictures and keeps
// the handicap, folders whose names hold any character, what the store
// keeps, the settings the game makes for itself, the clock, and the end of
// the game where the console would hand over.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h.
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "desktop.h"
#include "harness.h"
#include "spawn_child.h"
#include "zarngolf.h"

namespace fs = std::filesystem;

namespace {

// Paths to and from the UTF-8 the game and its messages use.
fs::path from_utf8(const std::string &s) {
  return fs::path(std::u8string(s.begin(), s.end()));
}
std::string utf8(const fs::path &p) {
  std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

std::string read_file(const fs::path &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void copy_pictures(const fs::path &to) {
  fs::create_directories(to / "images");
  for (const auto &e : fs::directory_iterator(ZARN_IMAGES_DIR))
    if (e.path().extension() == ".bmp")
      fs::copy_file(e.path(), to / "images" / e.path().filename());
}

// The game's program and the libraries beside it, as the zip holds them.
void copy_program(const fs::path &to) {
  fs::path game = ZARN_GAME_BIN;
  for (const auto &e : fs::directory_iterator(game.parent_path()))
    if (e.path().extension() == ".dll")
      fs::copy_file(e.path(), to / e.path().filename());
  fs::copy_file(game, to / "zarngolf.exe");
}

// While one lives, the working directory is `dir`.
struct InDir {
  explicit InDir(const fs::path &dir) : back(fs::current_path()) {
    fs::current_path(dir);
  }
  ~InDir() { fs::current_path(back); }
  fs::path back;
};

// A variable of this program set for the length of a test.
struct Variable {
  Variable(const char *n, const std::optional<std::string> &value) : name(n) {
    if (const char *v = std::getenv(name))
      old = v;
    put(value);
  }
  ~Variable() { put(old); }
  void put(const std::optional<std::string> &v) {
    if (v)
      setenv(name, v->c_str(), 1);
    else
      unsetenv(name);
  }
  const char *name;
  std::optional<std::string> old;
};

bool takes_new_files(const fs::path &folder) {
  fs::path probe = folder / "probe";
  HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return false;
  CloseHandle(h);
  return true;
}

// Runs a shell command on the machine beneath Wine: Wine starts a Linux
// program named by its Linux path, and does not wait for it. Whether and
// when it worked is for the caller to look at.
void run_beneath_wine(const std::string &command) {
  std::wstring line = L"/bin/sh -c \"" + from_utf8(command).wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, 60000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}

// The Linux name of a Windows path, under Wine; empty elsewhere.
std::string linux_name(const fs::path &p) {
  using unix_name_fn = char *(CDECL *)(const wchar_t *);
  auto f =
      reinterpret_cast<unix_name_fn>(reinterpret_cast<void *>(GetProcAddress(
          GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char *name = f ? f(p.c_str()) : nullptr;
  std::string s = name ? name : "";
  if (name)
    HeapFree(GetProcessHeap(), 0, name);
  return s;
}

// A folder that takes no new file, as Program Files is for a player: a
// denying entry in its permissions where Windows keeps to them; under Wine,
// which does not, and as root, whom Linux lets write anywhere, the folder is
// made immutable beneath (chattr +i). Undone when it goes.
struct LockedFolder {
  explicit LockedFolder(const fs::path &f) : folder(f) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    // Everyone: no new file or folder inside; all else allowed.
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:P(D;;0x6;;;WD)(A;OICI;FA;;;WD)", SDDL_REVISION_1, &sd,
            nullptr)) {
      BOOL present = FALSE, defaulted = FALSE;
      PACL dacl = nullptr;
      GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
      SetNamedSecurityInfoW(const_cast<wchar_t *>(folder.c_str()),
                            SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, dacl, nullptr);
      LocalFree(sd);
    }
    if (!takes_new_files(folder))
      return;
    beneath = linux_name(folder);
    if (!beneath.empty())
      run_beneath_wine("chattr +i '" + beneath + "'");
    if (!until_takes_new_files(false))
      why = "neither the folder's permissions nor chattr +i beneath Wine "
            "kept new files out of " +
            utf8(folder);
  }
  ~LockedFolder() {
    if (!beneath.empty()) {
      run_beneath_wine("chattr -i '" + beneath + "'");
      until_takes_new_files(true);
    }
    SetNamedSecurityInfoW(const_cast<wchar_t *>(folder.c_str()), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION |
                              UNPROTECTED_DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, nullptr, nullptr);
  }
  // Waits up to ten seconds for the folder to take new files or not.
  bool until_takes_new_files(bool takes) {
    for (int i = 0; i < 200; i++) {
      if (takes_new_files(folder) == takes)
        return true;
      Sleep(50);
    }
    return false;
  }
  LockedFolder(const LockedFolder &) = delete;
  LockedFolder &operator=(const LockedFolder &) = delete;
  fs::path folder;
  std::string beneath;
  std::string why; // empty when locked
};

const char accented[] =
    "Zarn Golf \xe2\x80\x93 J\xc3\xa9r\xc3\xb4me \xc3\x86r\xc3"
    "\xb8 \xc3\x9f \xe6\x97\xa5\xe6\x9c\xac";

// --- Where the files are ----------------------------------------------------

// A folder named with accents and letters of other scripts (a user name)
// holds the pictures and the handicap: both are read and written there.
TEST(WindowsFiles, AFolderNamedInAnyLettersHoldsThePicturesAndTheHandicap) {
  harness::Sandbox box;
  fs::path home = fs::path(box.dir) / from_utf8(accented);
  copy_pictures(home);
  InDir in(home);
  sys_find_files();
  EXPECT_EQ(fs::current_path(), home);
  SDL_Surface *fonts = sys_load_bmp("images/fonts.bmp");
  EXPECT_NE(fonts, nullptr) << SDL_GetError();
  SDL_FreeSurface(fonts);
  EXPECT_EQ(sys_load_bmp("images/none.bmp"), nullptr);
  EXPECT_STREQ(sys_load_failure("images/none.bmp"),
               "No such file or directory");
  handicap = 17;
  EXPECT_EQ(harness::capture(write_handicap), "");
  EXPECT_EQ(read_file(home / "images" / "Zarn.cfg"), "#17#");
  handicap = 0;
  EXPECT_EQ(harness::capture(read_handicap), "");
  EXPECT_EQ(handicap, 17);
}

// Where the pictures' folder takes no new file (Program Files), the
// handicap is the player's own, in zarngolf under the roaming application
// data folder as the system names it, whatever %APPDATA% says (a launcher
// may have emptied it or pointed it elsewhere); the pictures are still read
// from beside the program.
TEST(WindowsFiles,
     TheHandicapIsKeptInTheRoamingFolderWhenThePicturesAreLocked) {
  wchar_t *found = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE,
                                 nullptr, &found),
            S_OK);
  fs::path own = fs::path(found) / "zarngolf";
  CoTaskMemFree(found);
  fs::path cfg = own / "images" / "Zarn.cfg";
  // The player's real file, if this machine has one, is put back after.
  std::optional<std::string> kept;
  if (fs::exists(cfg))
    kept = read_file(cfg);
  harness::Sandbox box;
  fs::path home = fs::path(box.dir) / "game";
  fs::path decoy = fs::path(box.dir) / from_utf8(accented);
  copy_pictures(home);
  fs::create_directory(decoy);
  LockedFolder locked(home / "images");
  if (!locked.why.empty())
    GTEST_SKIP() << locked.why;
  for (const std::optional<std::string> &appdata :
       {std::optional<std::string>(utf8(decoy)), std::optional<std::string>(""),
        std::optional<std::string>()}) {
    SCOPED_TRACE(appdata ? "APPDATA=" + *appdata : "no APPDATA");
    Variable var("APPDATA", appdata);
    InDir in(home);
    sys_find_files();
    EXPECT_EQ(fs::current_path(), own);
    SDL_Surface *hole = sys_load_bmp("images/hole.bmp");
    EXPECT_NE(hole, nullptr) << "the pictures stay beside the program";
    SDL_FreeSurface(hole);
    handicap = 9;
    EXPECT_EQ(harness::capture(write_handicap), "");
    EXPECT_EQ(read_file(cfg), "# 9#");
    EXPECT_FALSE(fs::exists(home / "images" / "Zarn.cfg"));
    EXPECT_TRUE(fs::is_empty(decoy));
  }
  if (kept)
    std::ofstream(cfg, std::ios::binary) << *kept;
  else
    fs::remove(cfg);
}

// Started from another folder's prompt, the program finds images/ beside
// itself, in a folder with any letters in its name, and says once where the
// handicap is kept.
TEST(WindowsFiles, StartedFromAnotherFolderItFindsItsPicturesBesideIt) {
  harness::Sandbox box;
  fs::path home = fs::path(box.dir) / from_utf8(accented);
  fs::path elsewhere = fs::path(box.dir) / "elsewhere";
  copy_pictures(home);
  copy_program(home);
  fs::create_directory(elsewhere);
  std::vector<std::string> env = environment_now();
  env.push_back("SDL_VIDEODRIVER=dummy");
  ChildRun r = run_child({utf8(home / "zarngolf.exe")}, utf8(elsewhere), &env,
                         60000, "joystick init\n");
  ASSERT_TRUE(r.started) << r.err;
  EXPECT_FALSE(r.ended) << "it should wait at the title screen; status "
                        << r.status << "\n"
                        << r.err;
  EXPECT_EQ(r.out, "init done\nvideo mode set\njoystick init\n");
  // Standard error is text, with Windows' line ends.
  std::string place = "zarngolf: the handicap is kept in " +
                      utf8(home / "images" / "Zarn.cfg") + "\r\n";
  EXPECT_EQ(r.err, place);
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

// --- The store
// ----------------------------------------------------------------

// A file the player made hidden or a system file stays so after a store.
TEST(WindowsStore, AStoreKeepsTheFilesAttributes) {
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  for (DWORD attributes :
       {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM},
        DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
    SCOPED_TRACE(attributes);
    harness::Sandbox box;
    box.write_cfg("#15#");
    fs::path cfg = fs::path(box.images()) / "Zarn.cfg";
    ASSERT_TRUE(SetFileAttributesW(cfg.c_str(), attributes));
    {
      InDir in(box.dir);
      EXPECT_EQ(sys_store_file("images/Zarn.cfg", "#28#", 4), 0);
    }
    EXPECT_EQ(read_file(cfg), "#28#");
    EXPECT_EQ(GetFileAttributesW(cfg.c_str()) & kept, attributes);
    SetFileAttributesW(cfg.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// --- The environment
// ----------------------------------------------------------

struct Seen {
  std::optional<std::string> process, c_library;
  bool operator==(const Seen &) const = default;
};

// A variable as SDL 2 reads it (the process's environment) and as getenv
// reads it (the C library's copy).
Seen seen(const char *name) {
  Seen s;
  char buf[1024];
  SetLastError(0);
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  if (n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND)
    s.process = std::string(buf, n);
  if (const char *v = std::getenv(name))
    s.c_library = v;
  return s;
}

// The game's settings reach SDL and the C library while SDL starts; the
// player's own, set, empty or unset, are there again afterwards.
TEST(WindowsSettings, MadeForSDLAndTheCLibraryThenPutBack) {
  struct Case {
    const char *name;
    std::optional<std::string> user;
    std::string made;
  } cases[] = {
      {"SDL_AUDIODRIVER", std::nullopt, "dummy"},
      {"SDL_AUDIODRIVER", "directsound", "directsound"},
      {"SDL12COMPAT_USE_GAME_CONTROLLERS", std::nullopt, "1"},
      {"SDL_GAMECONTROLLERCONFIG", "03000000aaaa,My pad,a:b1",
       "03000000aaaa,My pad,a:b1,"},
      {"SDL_GAMECONTROLLERCONFIG", std::nullopt, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.user.value_or("(unset)"));
    Variable user(c.name, c.user);
    Seen before = seen(c.name);
    sys_settings_make();
    Seen made = seen(c.name);
    sys_settings_restore();
    Seen after = seen(c.name);
    if (!c.user && c.made.empty())
      EXPECT_EQ(made, Seen{});
    else
      EXPECT_EQ(made, (Seen{c.made, c.made}));
    EXPECT_EQ(after, before);
  }
  // Set empty: the process's environment holds it so (the C library holds
  // no empty variable), and holds it so again afterwards.
  SetEnvironmentVariableA("SDL_AUDIODRIVER", "");
  sys_settings_make();
  EXPECT_EQ(seen("SDL_AUDIODRIVER").process, std::optional<std::string>(""));
  sys_settings_restore();
  EXPECT_EQ(seen("SDL_AUDIODRIVER").process, std::optional<std::string>(""));
  SetEnvironmentVariableA("SDL_AUDIODRIVER", nullptr);
}

// --- The clock and the end
// ----------------------------------------------------

TEST(WindowsClock, ASleepEndsNoEarlierThanAskedAndTheClockGoesOnlyForward) {
  for (long long wait_ns :
       {-1000000LL, 0LL, 100000LL, 1000000LL, 2500000LL, 16666667LL}) {
    SCOPED_TRACE(wait_ns);
    long long until = sys_clock_ns() + wait_ns;
    sys_sleep_until(until);
    EXPECT_GE(sys_clock_ns(), until);
  }
  long long last = sys_clock_ns();
  for (int i = 0; i < 10000; i++) {
    long long now = sys_clock_ns();
    ASSERT_GE(now, last);
    last = now;
  }
}

[[noreturn]] void exit_by_throwing(int status) { throw status; }

// Windows has no menu program: where the console hands over, the game ends
// with status 0, the player's settings put back first.
TEST(WindowsEnd, WhereTheConsoleHandsOverTheGameEndsWithStatusZero) {
  Variable user("SDL_AUDIODRIVER", std::nullopt);
  sys_settings_make();
  sys_test = sys_hooks{};
  sys_test.exit = exit_by_throwing;
  std::optional<int> status;
  try {
    sys_handover("/usr/gp2x", "/usr/gp2x/gp2xmenu");
  } catch (int s) {
    status = s;
  }
  sys_test = sys_hooks{};
  EXPECT_EQ(status, 0);
  EXPECT_EQ(seen("SDL_AUDIODRIVER"), Seen{});
}

} // namespace
