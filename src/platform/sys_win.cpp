// The desktop platform's side that stands on Windows: the clock, where the
// game's files are, the settings it makes for itself in the environment,
// and the end where the console would hand over to its menu program. The
// twin of sys_posix.cpp.
#include "platform.h"

#include <windows.h>
// After windows.h.
#include <fcntl.h>
#include <io.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <string>

#include "desktop.h"
#include "sys_replay.h"
#include "sys_win.h"

// --- Text -------------------------------------------------------------------

std::wstring sys_wide(const std::string &utf8) {
  if (utf8.empty())
    return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                              static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      w.data(), n);
  return w;
}

std::string sys_utf8(const std::wstring &wide) {
  if (wide.empty())
    return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                      s.data(), n, nullptr, nullptr);
  return s;
}

std::string sys_win_error(unsigned long code) {
  wchar_t *text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
  std::wstring w = n && text ? std::wstring(text, n) : L"";
  LocalFree(text);
  while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' ||
                        w.back() == L' ' || w.back() == L'.'))
    w.pop_back();
  if (w.empty())
    return "error " + std::to_string(code);
  return sys_utf8(w);
}

// --- The clock --------------------------------------------------------------

// Windows 10 1803's flag; older headers (mingw-w64 10) do not name it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

long long counter_hz() {
  static long long hz = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  return hz;
}

// A timer that wakes within a fraction of a millisecond where Windows has
// one (Windows 10 1803 on); else a plain one, with the system's timer
// resolution at 1 ms while the game runs (as SDL's own timer asks).
HANDLE sleep_timer() {
  static HANDLE timer = [] {
    HANDLE t = CreateWaitableTimerExW(nullptr, nullptr,
                                      CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                      TIMER_ALL_ACCESS);
    if (!t) {
      t = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
      using period_fn = UINT(WINAPI *)(UINT);
      if (HMODULE mm = LoadLibraryW(L"winmm.dll"))
        if (auto begin = reinterpret_cast<period_fn>(reinterpret_cast<void *>(
                GetProcAddress(mm, "timeBeginPeriod"))))
          begin(1);
    }
    return t;
  }();
  return timer;
}

} // namespace

long long sys_clock_ns() {
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  long long hz = counter_hz();
  // In two parts, so that a counter running for days does not overflow.
  return c.QuadPart / hz * 1000000000LL + c.QuadPart % hz * 1000000000LL / hz;
}

void sys_sleep_until(long long when_ns) {
  // Timers wake up to a millisecond late (more under Wine): the timer is set
  // for a millisecond early, and the rest is given away a time slice at a
  // time.
  constexpr long long early_ns = 1000000;
  for (;;) {
    long long left = when_ns - sys_clock_ns();
    if (left <= 0)
      return;
    HANDLE t = sleep_timer();
    if (left > early_ns + 500000) {
      LARGE_INTEGER due;
      due.QuadPart = -((left - early_ns) / 100); // relative, in 100 ns units
      if (t && SetWaitableTimer(t, &due, 0, nullptr, nullptr, FALSE))
        WaitForSingleObject(t, INFINITE);
      else
        Sleep(static_cast<DWORD>((left - early_ns) / 1000000));
      continue;
    }
    if (!SwitchToThread())
      Sleep(0);
  }
}

// --- Where the files are ----------------------------------------------------

namespace {

std::wstring pictures_home;
bool place_said;

bool is_folder(const std::wstring &path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring folder_of_program() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(),
                                 static_cast<DWORD>(path.size()));
    if (n == 0)
      return L"";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::wstring working_directory() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring w(n, L'\0');
  n = GetCurrentDirectoryW(n, w.data());
  w.resize(n);
  if (w.size() > 3 && (w.back() == L'\\' || w.back() == L'/'))
    w.pop_back();
  return w;
}

// Whether a new file can be made in the folder: the store makes one beside
// the handicap file each time. Tried, as Windows' permissions can only be
// read by asking.
bool takes_new_files(const std::wstring &folder) {
  std::wstring probe = folder + L"\\zarngolf-write-test-" +
                       std::to_wstring(GetCurrentProcessId());
  HANDLE h = CreateFileW(
      probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return false;
  CloseHandle(h);
  return true;
}

std::wstring variable(const wchar_t *name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0)
    return L"";
  std::wstring w(n, L'\0');
  n = GetEnvironmentVariableW(name, w.data(), n);
  w.resize(n);
  return w;
}

// The player's own folder for the handicap: zarngolf in the roaming
// application data folder, with the images folder inside it that the game's
// path names. Empty if it cannot be made. The system is asked for the
// folder: %APPDATA% is only a copy, which whatever started the game may
// have emptied or pointed elsewhere.
std::wstring players_folder() {
  wchar_t *roaming = nullptr;
  std::wstring base;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr,
                           &roaming) == S_OK &&
      roaming)
    base = roaming;
  CoTaskMemFree(roaming);
  if (base.empty())
    return L"";
  std::wstring own = base + L"\\zarngolf";
  CreateDirectoryW(own.c_str(), nullptr);
  CreateDirectoryW((own + L"\\images").c_str(), nullptr);
  return is_folder(own + L"\\images") ? own : L"";
}

} // namespace

const std::wstring &sys_pictures_home() { return pictures_home; }

std::wstring sys_win_path(const char *path, bool pictures) {
  std::wstring p = sys_wide(path);
  for (wchar_t &c : p)
    if (c == L'/')
      c = L'\\';
  bool absolute =
      (p.size() > 1 && p[1] == L':') || (!p.empty() && p[0] == L'\\');
  if (!pictures || absolute || pictures_home.empty())
    return p;
  return pictures_home + L"\\" + p;
}

void sys_find_files() {
  // The game's log, line by line as on Linux: Windows' C library buffers a
  // line-buffered stream fully, and in text mode it would end each line with
  // \r\n. The log is the same bytes on every desktop.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  _setmode(_fileno(stdout), _O_BINARY);
  // The pictures are beside the program, wherever it was started from (a
  // shortcut, a double-click, another folder's prompt); failing that, in the
  // working directory, as on the console.
  std::wstring program = folder_of_program();
  std::wstring here = working_directory();
  if (!program.empty() && is_folder(program + L"\\images"))
    pictures_home = program;
  else if (is_folder(here + L"\\images"))
    pictures_home = here;
  else
    sys_fatal("zarngolf: no images folder beside %s, so no pictures to "
              "show.\nKeep zarngolf.exe in its own folder with the images "
              "folder beside it, as the zip holds them.\n",
              sys_utf8(program.empty() ? here : program).c_str());
  // The game names its files from the working directory. The handicap file
  // stays beside the pictures where that folder takes new files (an
  // unpacked zip); otherwise (Program Files) it is the player's own.
  std::wstring keeper = pictures_home;
  if (!takes_new_files(pictures_home + L"\\images")) {
    std::wstring own = players_folder();
    if (!own.empty())
      keeper = own;
  }
  if (!SetCurrentDirectoryW(keeper.c_str()))
    keeper = here;
  if (!place_said) {
    std::fprintf(stderr,
                 "zarngolf: the handicap is kept in %s\\images\\Zarn.cfg\n",
                 sys_utf8(keeper).c_str());
    place_said = true;
  }
}

// --- The environment --------------------------------------------------------

namespace {

// Settings the game makes for itself unless the user made them. They only
// need to be there while SDL starts and opens the window. The names are the
// desktop's own: sys_sdl.cpp reads the pad switch.
struct own_setting {
  const wchar_t *name;
  const wchar_t *value;
};
constexpr own_setting own_settings[] = {
    {L"SDL12COMPAT_SCALE_METHOD", L"nearest"},
    {L"SDL12COMPAT_USE_GAME_CONTROLLERS", L"1"},
    // The game plays no sound.
    {L"SDL_AUDIODRIVER", L"dummy"},
};
struct user_setting {
  bool set = false;
  std::wstring value;
};
user_setting user_settings[std::size(own_settings)];
user_setting user_pad_config;
bool settings_made;

constexpr const wchar_t *pad_config = L"SDL_GAMECONTROLLERCONFIG";

user_setting read_setting(const wchar_t *name) {
  // An empty variable is set all the same.
  SetLastError(0);
  if (GetEnvironmentVariableW(name, nullptr, 0) == 0 &&
      GetLastError() == ERROR_ENVVAR_NOT_FOUND)
    return {};
  return {true, variable(name)};
}

// Windows keeps two copies of the environment: the process's, which SDL 2
// reads (GetEnvironmentVariable), and the C runtime's, which getenv reads
// (the game's platform files). Both are set. The C runtime cannot hold an
// empty value, so an empty one is the process's alone.
void put(const wchar_t *name, const user_setting &s) {
  _wputenv_s(name, s.set ? s.value.c_str() : L"");
  SetEnvironmentVariableW(name, s.set ? s.value.c_str() : nullptr);
}

} // namespace

void sys_settings_make() {
  for (size_t i = 0; i < std::size(own_settings); i++) {
    user_settings[i] = read_setting(own_settings[i].name);
    if (!user_settings[i].set)
      put(own_settings[i].name, {true, own_settings[i].value});
  }
  user_pad_config = read_setting(pad_config);
  if (user_pad_config.set)
    put(pad_config,
        {true, sys_wide(sys_commas_ended(sys_utf8(user_pad_config.value)))});
  settings_made = true;
}

void sys_settings_restore() {
  if (!settings_made)
    return;
  for (size_t i = 0; i < std::size(own_settings); i++)
    put(own_settings[i].name, user_settings[i]);
  put(pad_config, user_pad_config);
  settings_made = false;
}

// A program started from Explorer or a shortcut has no standard error: its
// words would be lost. A console, a file or a pipe (NUL too) is read, or was
// thrown away on purpose.
void sys_say_stop(const std::string &words) {
  std::fputs(words.c_str(), stderr);
  std::fflush(stderr);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD type =
      err && err != INVALID_HANDLE_VALUE ? GetFileType(err) : FILE_TYPE_UNKNOWN;
  if (type == FILE_TYPE_DISK || type == FILE_TYPE_CHAR ||
      type == FILE_TYPE_PIPE)
    return;
  std::wstring text = sys_wide(words);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
    text.pop_back();
  MessageBoxW(nullptr, text.c_str(), L"Zarn Golf",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

std::string sys_no_display() {
  // A program started as a service, or in a session with no desktop, has a
  // window station that shows nothing.
  HWINSTA station = GetProcessWindowStation();
  USEROBJECTFLAGS flags{};
  if (station &&
      GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags,
                                nullptr) &&
      !(flags.dwFlags & WSF_VISIBLE))
    return "this session has no desktop to show a window on (a service?)";
  return "Windows gave no desktop to show a window on";
}

void sys_handover(const char *dir, const char *path) {
  std::fflush(stdout);
  // A replay played back ends as the recorded run did.
  if (replay_handover())
    return;
  sys_settings_restore();
  char *const argv[] = {const_cast<char *>(path), nullptr};
  if (sys_test.handover) {
    sys_test.handover(dir, path, argv);
    replay_handover_returned();
    return;
  }
  // Windows has no menu program to go back to: the game ends here, as it
  // would once the menu had taken over.
  sys_exit(0);
}
