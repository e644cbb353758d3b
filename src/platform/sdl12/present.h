// The bridge between the SDL 1.2 subset (window.cpp, which sees SDL 1.2's
// headers) and SDL 2 underneath (present_sdl2.cpp, which sees SDL 2's): the
// two SDL.h declare the same names differently and never meet in one file,
// so what crosses here is plain C++. Keys cross in SDL 1.2's numbering
// (window.cpp checks the numbers against SDL 1.2's headers), pads in SDL's
// game controller layout (in_pads.h).
#pragma once

#include <cstdint>

namespace present {

// Starts SDL 2's video and game controller layers; false with error() set if
// it could not.
bool start();
void stop();
// SDL 2's last error.
const char *error();
// The video driver in use ("windows", "dummy"...), or null before start().
const char *driver();
// Whether the driver shows nothing (dummy, offscreen): no window is made.
bool headless();

// The window for a width x height picture, with crisp pixels: shown at the
// multiple scale_asked() gave, or three times as large in the desktop's own
// units, no larger than fits the screen's usable area with its frame; it
// can be resized and maximised, the picture kept at whole multiples, as in
// full screen. Made once, kept across modes; false with error() set if it
// could not be made.
bool open(int width, int height);
// The whole multiple the command line asked for (--scale), or 0.
void scale_asked(int n);
void close();
// Shows a picture of the open size in RGB565, `pitch` bytes a row.
void frame(const void *pixels, int pitch);
// The whole multiple of the picture that fits, kept after any change.
void whole_scaling();
// Window <-> full screen on the desktop's own mode; false if it failed.
bool toggle_fullscreen();
void caption(const char *title);
// 32-bit ARGB, kept for a window made later.
void icon(const uint32_t *argb, int width, int height);
// SDL_ShowCursor's toggle: 1 show, 0 hide, -1 ask; gives the state before.
int cursor(int toggle);

// How many pads the game controller layer knows are plugged in.
int pad_count();

// Milliseconds since start(), and a sleep.
uint32_t ticks();
void delay(uint32_t ms);

// What SDL 2 reports, in the terms SDL 1.2's events need.
struct event {
  enum kind {
    quit,     // the window closed
    expose,   // the window lost its picture
    active,   // shown or hidden (app), focus gained or lost (input)
    key_down, // key: SDL 1.2's SDLKey value; mod: its SDLMod bits
    key_up,
    pad_down, // which: the pad; control: its button in SDL's layout
    pad_up,
    pad_axis, // which; control: the axis; value: -32768 ... 32767
  } type;
  int key = 0, mod = 0, scancode = 0;
  int which = 0, control = 0, value = 0;
  bool gain = false, app = false, input = false;
};
// The next event SDL 2 has, false when none is waiting.
bool poll(event &e);

// SDL 1.2's numbers for the keys SDL 2 numbers otherwise (its printable
// keys, Backspace, Tab, Return, Escape and Delete have the same numbers in
// both).
enum key12 : int {
  k12_pause = 19,
  k12_kp0 = 256, // ... k12_kp0 + 9
  k12_kp_period = 266,
  k12_kp_divide,
  k12_kp_multiply,
  k12_kp_minus,
  k12_kp_plus,
  k12_kp_enter,
  k12_kp_equals,
  k12_up,
  k12_down,
  k12_right,
  k12_left,
  k12_insert,
  k12_home,
  k12_end,
  k12_pageup,
  k12_pagedown,
  k12_f1, // ... k12_f1 + 14
  k12_numlock = 300,
  k12_capslock,
  k12_scrollock,
  k12_rshift,
  k12_lshift,
  k12_rctrl,
  k12_lctrl,
  k12_ralt,
  k12_lalt,
  k12_rmeta,
  k12_lmeta,
  k12_lsuper,
  k12_rsuper,
  k12_mode,
  k12_help = 315,
  k12_print,
  k12_sysreq,
  k12_break,
  k12_menu,
};

// SDL 1.2's modifier bits, which SDL 2 kept (its GUI keys in META's place).
enum mod12 : int {
  m12_lshift = 0x0001,
  m12_rshift = 0x0002,
  m12_lctrl = 0x0040,
  m12_rctrl = 0x0080,
  m12_lalt = 0x0100,
  m12_ralt = 0x0200,
  m12_lmeta = 0x0400,
  m12_rmeta = 0x0800,
  m12_num = 0x1000,
  m12_caps = 0x2000,
  m12_mode = 0x4000,
};

} // namespace present
