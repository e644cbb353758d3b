// The desktop's start-up, command line and exit over SDL 1.2, shared by
// every desktop; what stands on the operating system is in sys_posix.cpp.
#include "platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "desktop.h"
#include "fit.h"
#include "in_keys.h"
#include "in_pads.h"
#include "sys_course.h"
#include "sys_replay.h"

sys_hooks sys_test;

namespace {

bool headless_driver(const char *name) {
  return std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0;
}

void usage(FILE *to) {
  std::fputs(
      "Usage: zarngolf [--fullscreen] [--scale N] [--course CODE] "
      "[--record FILE]\n"
      "       zarngolf [--fullscreen] [--scale N] [--replay] FILE\n"
      "       zarngolf --verify FILE | --link FILE URL | --help | --version\n"
      "Nine holes of golf for one player. Run it from the folder that "
      "holds the\n"
      "game's images/ folder, or run the installed zarngolf, which "
      "gives each\n"
      "player a folder of their own.\n\nKeys:\n",
      to);
  for (const in_key &k : in_keytable)
    std::fprintf(to, "  %-18s %s\n", k.keyname, k.console);
  std::fputs("  F11, ALT+ENTER     full screen or window\n\n"
             "--fullscreen starts in full screen (the picture at the largest "
             "whole\nmultiple of 320x240 that fits, centred).\n"
             "--scale N opens the window at N times 320x240, or at the "
             "largest whole\nmultiple that fits the screen. Without it the "
             "window opens at 3 times (more\non a screen the desktop scales "
             "up), or smaller where that does not fit.\nThe window can be "
             "resized; the picture stays a whole multiple, centred.\n\n",
             to);
  std::fputs(course_help, to);
  std::fputs("\n", to);
  std::fputs(replay_help, to);
  std::fputs(replay_watch_help, to);
  std::fputs("--verify FILE plays a replay with no window, as fast as it "
             "goes, one line a\nround; status 0 when it matches its "
             "recorded results, 1 naming the first\nhole and shot that "
             "differ, 2 for a file that cannot be played.\n"
             "--link FILE URL prints the address that plays FILE on the "
             "page at URL.\n",
             to);
  std::fputs("\nGame pads:\n", to);
  for (const in_pad &p : in_padtable)
    std::fprintf(to, "  %-18s %s\n", p.padname, p.console);
  std::fputs("A pad SDL does not know can be described in "
             "SDL_GAMECONTROLLERCONFIG.\n",
             to);
}

// printf's words, whatever their length.
std::string words_of(const char *fmt, va_list ap) {
  va_list again;
  va_copy(again, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  std::string words(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  std::vsnprintf(words.data(), words.size() + 1, fmt, again);
  va_end(again);
  return words;
}

// The words for a mistake on the command line, then the end with `status`
// (SDL is not started yet).
[[noreturn]] __attribute__((format(printf, 2, 3))) void
stop_with(int status, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string words = words_of(fmt, ap);
  va_end(ap);
  sys_say_stop(words);
  std::exit(status);
}

} // namespace

// SDL 2.26 adds its own name check to a layout without a comma in between,
// which loses the layout's last control: a layout ending "lefty:a1", as one
// written by hand does, left the stick dead.
std::string sys_commas_ended(const std::string &layouts) {
  std::string out;
  size_t from = 0;
  while (from < layouts.size()) {
    size_t end = layouts.find('\n', from);
    if (end == std::string::npos)
      end = layouts.size();
    std::string line = layouts.substr(from, end - from);
    size_t last = line.find_last_not_of(" \t\r");
    if (last != std::string::npos && line[last] != ',')
      line.insert(line.begin() + static_cast<std::ptrdiff_t>(last) + 1, ',');
    out += line;
    if (end < layouts.size())
      out += '\n';
    from = end + 1;
  }
  return out;
}

namespace {

// --course CODE: a bad code is a mistake on the command line, as an unknown
// option is.
void take_course(const char *text) {
  if (!text)
    stop_with(2, "zarngolf: --course needs a code: a number, a day YYYY-MM-DD "
                 "or today\nTry 'zarngolf --help' for what it takes.\n");
  course_code code;
  std::string why;
  // "today" is the day the C library's clock says, in UTC.
  if (!course_parse(text, static_cast<long long>(std::time(nullptr)), &code,
                    &why))
    stop_with(2,
              "zarngolf: bad course code '%s': %s\nTry 'zarngolf --help' "
              "for what it takes.\n",
              text, why.c_str());
  course_play(code);
}

// The option's file, or the words for a missing one.
const char *file_of(int argc, char *argv[], int *i) {
  const char *opt = argv[*i];
  if (*i + 1 >= argc)
    stop_with(2,
              "zarngolf: %s needs a file\nTry 'zarngolf --help' for what "
              "it takes.\n",
              opt);
  return argv[++*i];
}

// --link FILE URL: the address, on stdout, and the end.
[[noreturn]] void print_link(const char *file, const char *url) {
  replay r;
  std::string why;
  if (!replay_read(file, &r, &why))
    stop_with(2, "zarngolf: cannot play %s: %s\n", file, why.c_str());
  std::printf("%s\n", replay_link(r, url).c_str());
  std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}

// --verify: no window, whatever the desktop has.
void headless() {
#ifdef _WIN32
  _putenv_s("SDL_VIDEODRIVER", "dummy");
#else
  setenv("SDL_VIDEODRIVER", "dummy", 1);
#endif
}

} // namespace

void sys_args(int argc, char *argv[]) {
  for (int i = 1; i < argc; i++) {
    // What was asked for is the answer, so it goes where answers go.
    if (std::strcmp(argv[i], "--help") == 0 ||
        std::strcmp(argv[i], "-h") == 0) {
      usage(stdout);
      std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("zarngolf %s\n", ZARN_VERSION);
      std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    }
    if (std::strcmp(argv[i], "--fullscreen") == 0) {
      vid_fullscreen_at_start = true;
      continue;
    }
    if (std::strcmp(argv[i], "--course") == 0 ||
        std::strncmp(argv[i], "--course=", 9) == 0) {
      take_course(argv[i][8] == '=' ? argv[i] + 9
                  : i + 1 < argc    ? argv[++i]
                                    : nullptr);
      continue;
    }
    if (std::strcmp(argv[i], "--record") == 0) {
      replay_record(file_of(argc, argv, &i));
      continue;
    }
    if (std::strcmp(argv[i], "--replay") == 0) {
      replay_play(file_of(argc, argv, &i), replay_mode::watch);
      continue;
    }
    if (std::strcmp(argv[i], "--verify") == 0) {
      replay_play(file_of(argc, argv, &i), replay_mode::verify);
      headless();
      continue;
    }
    if (std::strcmp(argv[i], "--link") == 0) {
      const char *file = file_of(argc, argv, &i);
      if (i + 1 >= argc)
        stop_with(2, "zarngolf: --link needs a file and the page's address\n"
                     "Try 'zarngolf --help' for what it takes.\n");
      print_link(file, argv[i + 1]);
    }
    // A file given alone, as a launcher or a double-click gives it.
    if (argv[i][0] != '-') {
      replay_play(argv[i], replay_mode::watch);
      continue;
    }
    if (std::strcmp(argv[i], "--scale") == 0 ||
        std::strncmp(argv[i], "--scale=", 8) == 0) {
      const char *n = argv[i][7] == '=' ? argv[i] + 8
                      : i + 1 < argc    ? argv[++i]
                                        : nullptr;
      vid_scale_asked = fit_scale_asked(n);
      if (vid_scale_asked)
        continue;
      stop_with(2,
                "zarngolf: --scale takes a whole number from 1 to 100%s%s%s"
                "\nTry 'zarngolf --help' for what it takes.\n",
                n ? ", not '" : "", n ? n : "", n ? "'" : "");
    }
    stop_with(2,
              "zarngolf: %s '%s'\nTry 'zarngolf --help' for what it "
              "takes.\n",
              argv[i][0] == '-' ? "unknown option" : "unexpected argument",
              argv[i]);
  }
}

void sys_init(Uint32 flags) {
  // Lines of the game's log should reach a pipe as they are written.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Without its pictures the game could only show a black window: say so
  // before opening one.
  sys_find_files();
  replay_begin();
  // The code as it can be passed on (today's is the day's date).
  if (const course_code *c = course_playing())
    std::fprintf(stderr, "zarngolf: playing the course %s\n",
                 course_name(*c).c_str());
  sys_settings_make();
  // sdl12-compat reads the variable as a number.
  const char *pads = std::getenv("SDL12COMPAT_USE_GAME_CONTROLLERS");
  in_reset(pads && std::atoi(pads) != 0);
  if (sys_test.starting)
    sys_test.starting();
  if (SDL_Init(flags) < 0) {
    // The game plays no sound: a machine without audio still gets to play.
    if (!(flags & SDL_INIT_AUDIO) || SDL_Init(flags & ~SDL_INIT_AUDIO) < 0)
      sys_fatal("zarngolf: cannot start SDL: %s\n", SDL_GetError());
    const char *why = SDL_GetError();
    if (*why)
      std::fprintf(stderr, "zarngolf: no sound (%s); carrying on\n", why);
  }
  char name[32] = "";
  SDL_VideoDriverName(name, sizeof name);
  // Without a display SDL falls back to an invisible driver; a player would
  // see nothing at all, so say so unless headless was asked for. An empty
  // SDL_VIDEODRIVER asks for nothing: SDL then picks as if unset.
  const char *asked = std::getenv("SDL_VIDEODRIVER");
  if (headless_driver(name) && !(asked && *asked))
    sys_fatal("zarngolf: no display to open a window on: %s; set "
              "SDL_VIDEODRIVER=dummy to run without one\n",
              sys_no_display().c_str());
  vid_reset(!headless_driver(name));
}

void sys_exit(int status) {
  status = replay_exit(status);
  SDL_Quit();
  if (sys_test.exit)
    sys_test.exit(status);
  std::exit(status);
}

void sys_fatal(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string words = words_of(fmt, ap);
  va_end(ap);
  sys_say_stop(words);
  sys_exit(1);
}
