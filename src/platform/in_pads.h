// The desktop's game pads as the console's buttons: which control of a pad
// presses which button. One table, read by the input code, the instructions
// picture, the --help text and the README, like the key table beside it.
//
// It holds for every pad that SDL's game controller database knows (or that
// SDL_GAMECONTROLLERCONFIG describes): sdl12-compat then presents the pad as
// joystick buttons numbered in SDL's controller layout, the d-pad included
// (never as a hat), and its sticks as axes.
#pragma once

#include "buttons.h"

// A pad's buttons as they arrive, in SDL's controller layout.
enum {
  PAD_A = 0,
  PAD_B = 1,
  PAD_X = 2,
  PAD_Y = 3,
  PAD_BACK = 4,
  PAD_GUIDE = 5,
  PAD_START = 6,
  PAD_LEFTSTICK = 7,
  PAD_RIGHTSTICK = 8,
  PAD_LEFTSHOULDER = 9,
  PAD_RIGHTSHOULDER = 10,
  PAD_DPAD_UP = 11,
  PAD_DPAD_DOWN = 12,
  PAD_DPAD_LEFT = 13,
  PAD_DPAD_RIGHT = 14,
};

// A pad's axes as they arrive: the left stick, negative up and left.
enum { PAD_LEFTX = 0, PAD_LEFTY = 1 };

// How far a stick must be pushed to press (of 32767), and how near the
// middle it must come back before it can press again: a held stick presses
// once.
inline constexpr int in_stick_press = 16384;
inline constexpr int in_stick_release = 8192;

enum in_pad_kind {
  PAD_BUTTON,    // a button, by its number in the layout above
  PAD_STICK_NEG, // an axis pushed below -in_stick_press
  PAD_STICK_POS, // an axis pushed above in_stick_press
};

struct in_pad {
  in_pad_kind kind;
  int control;         // the button or axis
  int button;          // the console button it stands for (buttons.h)
  const char *padname; // the control as the pad marks it
  const char *console; // the console button it stands for, as in_keytable
  const char *brief;   // padname as short as the instructions picture needs
};

inline constexpr in_pad in_padtable[] = {
    {PAD_BUTTON, PAD_DPAD_UP, BUTTON_UP, "D-PAD UP", "STICK UP", "DPAD"},
    {PAD_BUTTON, PAD_DPAD_LEFT, BUTTON_LEFT, "D-PAD LEFT", "STICK LEFT",
     "DPAD"},
    {PAD_BUTTON, PAD_DPAD_DOWN, BUTTON_DOWN, "D-PAD DOWN", "STICK DOWN",
     "DPAD"},
    {PAD_BUTTON, PAD_DPAD_RIGHT, BUTTON_RIGHT, "D-PAD RIGHT", "STICK RIGHT",
     "DPAD"},
    {PAD_STICK_NEG, PAD_LEFTY, BUTTON_UP, "LEFT STICK UP", "STICK UP", "STICK"},
    {PAD_STICK_NEG, PAD_LEFTX, BUTTON_LEFT, "LEFT STICK LEFT", "STICK LEFT",
     "STICK"},
    {PAD_STICK_POS, PAD_LEFTY, BUTTON_DOWN, "LEFT STICK DOWN", "STICK DOWN",
     "STICK"},
    {PAD_STICK_POS, PAD_LEFTX, BUTTON_RIGHT, "LEFT STICK RIGHT", "STICK RIGHT",
     "STICK"},
    {PAD_BUTTON, PAD_BACK, BUTTON_SELECT, "BACK", "SELECT", "BACK"},
    {PAD_BUTTON, PAD_START, BUTTON_START, "START", "START", "START"},
    {PAD_BUTTON, PAD_LEFTSHOULDER, BUTTON_L, "LEFT SHOULDER", "L", "LB"},
    {PAD_BUTTON, PAD_RIGHTSHOULDER, BUTTON_R, "RIGHT SHOULDER", "R", "RB"},
    {PAD_BUTTON, PAD_A, BUTTON_A, "A", "A", "A"},
    {PAD_BUTTON, PAD_B, BUTTON_B, "B", "B", "B"},
    {PAD_BUTTON, PAD_X, BUTTON_X, "X", "X", "X"},
    {PAD_BUTTON, PAD_Y, BUTTON_Y, "Y", "Y", "Y"},
};

// The console button a pad's button stands for, or -1 if it stands for none.
inline int in_pad_button(int control) {
  for (const in_pad &p : in_padtable)
    if (p.kind == PAD_BUTTON && p.control == control)
      return p.button;
  return -1;
}

// The console button a stick pushed past the threshold on `axis` stands for
// (direction -1 or +1), or -1 if it stands for none.
inline int in_pad_stick(int axis, int direction) {
  in_pad_kind kind = direction < 0 ? PAD_STICK_NEG : PAD_STICK_POS;
  for (const in_pad &p : in_padtable)
    if (p.kind == kind && p.control == axis)
      return p.button;
  return -1;
}
