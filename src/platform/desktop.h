// Inside the desktop platform: what its SDL files (vid_sdl, in_sdl,
// sys_sdl), shared by Linux and Windows, take from the files that stand on
// the operating system (sys_posix, or its Windows twin) and on the SDL
// underneath (vid_compat: sdl12-compat's SDL 2). The game never sees this.
#pragma once

#include <SDL.h>

#include <string>

// --- The operating system
// -----------------------------------------------------

// A monotonic clock in nanoseconds, and a sleep until a time on it.
long long sys_clock_ns();
void sys_sleep_until(long long when_ns);

// Before SDL starts: puts the game where its pictures are, or stops with a
// word on how to run it (status 1).
void sys_find_files();

// The settings the game makes for itself in the environment while SDL
// starts and opens the window; afterwards the user's own are put back, so
// the menu program gets the environment as it was. Restoring twice is
// harmless.
void sys_settings_make();
void sys_settings_restore();

// Says why the game must stop, on standard error; where nobody can read
// that (on Windows, a game started from Explorer), in a message box too.
void sys_say_stop(const std::string &words);

// Why no window could be opened, naming what the window system was looked
// for in ("cannot open display :7 (DISPLAY)").
std::string sys_no_display();

// --- The SDL underneath
// -------------------------------------------------------

// Keeps the picture at a whole multiple of 320 x 240 in the window or on the
// screen, after the window was made or switched to or from full screen.
void vid_whole_scaling();

// Just before the window is made for a width x height picture: the whole
// multiple it opens at, `asked` (--scale) or three times the console in the
// desktop's own units, no larger than fits the screen's usable area.
void vid_window_opening(int width, int height, int asked);
// Just after: the window made smaller where its frame does not fit, placed
// in the usable area, and free to be resized and maximised.
void vid_window_opened();

// --- Shared between the SDL files
// ---------------------------------------------

// vid_sdl: a new start; whether presentations go out to a real display.
void vid_reset(bool paced);
// What vid_sdl paces and presents with: the clock and the sleep above and
// SDL_Flip. Tests put their own in place, to hold the frame clock and see
// each picture the window is given.
extern long long (*vid_clock_ns)();
extern void (*vid_sleep_until)(long long when_ns);
extern int (*vid_present)(SDL_Surface *surface);
bool vid_paced();
// Whether anything was presented since the last call.
bool vid_take_presented();
// Nothing pressed: sleep until just before the next tick of the frame clock.
void vid_idle();
// A replay paused: a frame's sleep, the picture held.
void vid_pause();
// The frame clock starts again at the next present (a new replay speed).
void vid_restart_clock();
// Shows the last presented frame again (the window lost its picture).
void vid_show_again();
void vid_toggle_fullscreen();
// The command line asked for full screen from the start (--fullscreen).
extern bool vid_fullscreen_at_start;
// The whole multiple the command line asked the window for (--scale), or 0.
extern int vid_scale_asked;

// in_sdl: a new start; whether pads come through SDL's game controller layer.
void in_reset(bool pads_as_controllers);

// The user's pad layouts, each line ended with a comma (see sys_sdl.cpp).
std::string sys_commas_ended(const std::string &layouts);
