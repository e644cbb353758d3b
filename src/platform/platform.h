// The platform stand-in: what the console gives the game and a desktop does
// not. Only this layer knows about keys, the window, presentation pacing,
// the monotonic clock and the hand-over to the console's menu program; a port
// to another device replaces these files and nothing else.
#pragma once

#include <SDL.h>

#include <cstddef>

#include "buttons.h"

#ifdef _WIN32
// Windows' C library has neither srandom nor random, and its rand() is
// another generator: the Windows build draws from glibc's, as the console
// does (src/platform/web/libc_random.cpp).
extern "C" void srandom(unsigned seed);
extern "C" long random(void);
#endif

// The command line, before anything else: --help and --version answer on
// stdout and exit 0; the desktop's options (--fullscreen, --scale N,
// --course CODE) are taken; a bad value or any other argument is named on
// stderr with a pointer to --help, exit 2. Without arguments it does nothing.
void sys_args(int argc, char *argv[]);

// SDL_Init. Stops first, with a word on how to run the game and status 1,
// when the working directory holds no images folder. If SDL cannot start, says
// why on stderr and exits with status 1.
void sys_init(Uint32 flags);

// SDL_SetVideoMode, shown in a window at an integer scale with crisp pixels.
// If the mode cannot be set, says why on stderr and exits with status 1.
SDL_Surface *vid_setmode(int width, int height, int bpp, Uint32 flags);

// SDL_Flip, paced like the console's 60 Hz display (unpaced when headless).
void vid_flip(SDL_Surface *surface);

// One SDL_PollEvent for one poll of a waiting loop. Keys come back as the
// console's joystick button-down events; closing the window ends the program.
int in_poll(SDL_Event *event);

// chdir(dir), then the process becomes `path` with the argument list
// {path, NULL}; returns only if that failed.
void sys_handover(const char *dir, const char *path);

// A BMP picture, or null if it cannot be loaded.
SDL_Surface *sys_load_bmp(const char *path);

// After sys_load_bmp(path) failed: why, in words that point at the file (no
// such file, permission denied, a directory, empty, cut short at N bytes, or
// SDL's own words). The text stays valid until the next call.
const char *sys_load_failure(const char *path);

// Replaces the file's contents with `len` bytes of `data`, as safely as the
// platform can. 0 on success; on failure one line on stderr naming the file
// and why, the old contents left as they were, and -1.
int sys_store_file(const char *path, const void *data, size_t len);

// Ends the program with `status`.
[[noreturn]] void sys_exit(int status);

// Writes a message to stderr, shuts SDL down and exits with status 1.
[[noreturn]] void sys_fatal(const char *fmt, ...)
    __attribute__((format(printf, 1, 2)));

// Seams for the test harness; all null in the game.
struct sys_hooks {
  // Before each poll; may push events.
  void (*poll)(bool pass_start);
  // After each presentation.
  void (*flip)(SDL_Surface *shown);
  // Instead of exit(); must not return.
  void (*exit)(int status);
  // Instead of chdir and exec: the folder, the program and its arguments.
  void (*handover)(const char *dir, const char *path, char *const argv[]);
  // After each step of sys_store_file ("start" before the first); may end
  // the program there.
  void (*store_step)(const char *step);
  // Just before SDL starts, once the game's own settings are made.
  void (*starting)();
};
extern sys_hooks sys_test;
