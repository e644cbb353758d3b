// The desktop platform's side that stands on POSIX: the clock, where the
// game's files are, the settings it makes for itself in the environment,
// and the hand-over to the console's menu program.
#include "platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop.h"
#include "sys_replay.h"

long long sys_clock_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void sys_sleep_until(long long when_ns) {
  timespec ts{static_cast<time_t>(when_ns / 1000000000LL),
              static_cast<long>(when_ns % 1000000000LL)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
  }
}

void sys_find_files() {
  // The pictures are looked for in the working directory, as on the console.
  struct stat st;
  if (stat("images", &st) != 0 || !S_ISDIR(st.st_mode)) {
    char here[4096];
    if (!getcwd(here, sizeof here))
      std::strcpy(here, ".");
    sys_fatal("zarngolf: no images folder in %s, so no pictures to show.\n"
              "Run the game from its own folder (the one holding images/), "
              "or run the installed zarngolf.\n",
              here);
  }
}

namespace {

// Settings the game makes for itself unless the user made them. They only
// need to be there while SDL starts and opens the window.
struct own_setting {
  const char *name;
  const char *value;
};
constexpr own_setting own_settings[] = {
    // Crisp pixels (the window's size is vid_compat.cpp's business).
    {"SDL12COMPAT_SCALE_METHOD", "nearest"},
    // Pads through SDL's game controller layer: one layout for all of them.
    {"SDL12COMPAT_USE_GAME_CONTROLLERS", "1"},
    // The game plays no sound: probing for a sound server only puts lines
    // on stderr that a player can do nothing about.
    {"SDL_AUDIODRIVER", "dummy"},
};
struct user_setting {
  bool set = false;
  std::string value;
};
user_setting user_settings[std::size(own_settings)];
user_setting user_pad_config;
bool settings_made;

constexpr const char *pad_config = "SDL_GAMECONTROLLERCONFIG";

void put_back(const char *name, const user_setting &user) {
  if (user.set)
    setenv(name, user.value.c_str(), 1);
  else
    unsetenv(name);
}

} // namespace

void sys_settings_make() {
  for (size_t i = 0; i < std::size(own_settings); i++) {
    const char *v = std::getenv(own_settings[i].name);
    user_settings[i] = {v != nullptr, v ? v : ""};
    setenv(own_settings[i].name, own_settings[i].value, 0);
  }
  const char *layouts = std::getenv(pad_config);
  user_pad_config = {layouts != nullptr, layouts ? layouts : ""};
  if (layouts)
    setenv(pad_config, sys_commas_ended(layouts).c_str(), 1);
  settings_made = true;
}

void sys_settings_restore() {
  if (!settings_made)
    return;
  for (size_t i = 0; i < std::size(own_settings); i++)
    put_back(own_settings[i].name, user_settings[i]);
  put_back(pad_config, user_pad_config);
  settings_made = false;
}

void sys_say_stop(const std::string &words) {
  std::fputs(words.c_str(), stderr);
}

std::string sys_no_display() {
  const char *x = std::getenv("DISPLAY");
  const char *wl = std::getenv("WAYLAND_DISPLAY");
  std::string s;
  if (x && *x)
    s = std::string("cannot open display ") + x + " (DISPLAY)";
  if (wl && *wl)
    s += std::string(s.empty() ? "" : " nor ") +
         "cannot open Wayland display " + wl + " (WAYLAND_DISPLAY)";
  if (s.empty())
    s = "DISPLAY is not set";
  return s;
}

void sys_handover(const char *dir, const char *path) {
  std::fflush(stdout);
  // A replay played back ends as the recorded run did, never in the menu.
  if (replay_handover())
    return;
  // The menu program gets the environment as the user had it.
  sys_settings_restore();
  // The menu program gets its own path as argument 0 and nothing else.
  char *const argv[] = {const_cast<char *>(path), nullptr};
  if (sys_test.handover) {
    sys_test.handover(dir, path, argv);
    replay_handover_returned();
    return;
  }
  if (chdir(dir) != 0) {
    // As on the console: the menu is started by its full path regardless.
  }
  execv(path, argv);
  replay_handover_returned();
}
