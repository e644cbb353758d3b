// The desktop's stand-in for the console's buttons: which key presses which
// button. One table, read by the input code, the instructions picture and
// the README.
#pragma once

#include <SDL.h>

#include "buttons.h"

struct in_key {
  SDLKey key;          // the key on a desktop keyboard
  int button;          // the console button it stands for (buttons.h)
  const char *keyname; // the key as shown to the player (capitals, digits)
  const char *console; // the console button it stands for
};

inline constexpr in_key in_keytable[] = {
    {SDLK_UP, BUTTON_UP, "UP", "STICK UP"},
    {SDLK_LEFT, BUTTON_LEFT, "LEFT", "STICK LEFT"},
    {SDLK_DOWN, BUTTON_DOWN, "DOWN", "STICK DOWN"},
    {SDLK_RIGHT, BUTTON_RIGHT, "RIGHT", "STICK RIGHT"},
    {SDLK_ESCAPE, BUTTON_SELECT, "ESC", "SELECT"},
    {SDLK_l, BUTTON_L, "L", "L"},
    {SDLK_r, BUTTON_R, "R", "R"},
    {SDLK_a, BUTTON_A, "A", "A"},
    {SDLK_b, BUTTON_B, "B", "B"},
    {SDLK_RETURN, BUTTON_B, "ENTER", "B"},
    {SDLK_x, BUTTON_X, "X", "X"},
    {SDLK_y, BUTTON_Y, "Y", "Y"},
};

// The button a key stands for, or -1 if it stands for none.
inline int in_key_button(SDLKey key) {
  for (const in_key &k : in_keytable)
    if (k.key == key)
      return k.button;
  return -1;
}
