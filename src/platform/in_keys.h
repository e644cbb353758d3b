// The desktop's stand-in for the console's buttons: which key presses which
// button. One table, read by the input code, the instructions picture and
// the README.
#pragma once

#include <SDL.h>

struct in_key {
  SDLKey key;          // the key on a desktop keyboard
  int button;          // the console button index it stands for
  const char *keyname; // the key as shown to the player (capitals, digits)
  const char *console; // the console button it stands for
};

inline constexpr in_key in_keytable[] = {
    {SDLK_UP, 0, "UP", "STICK UP"},
    {SDLK_LEFT, 2, "LEFT", "STICK LEFT"},
    {SDLK_DOWN, 4, "DOWN", "STICK DOWN"},
    {SDLK_RIGHT, 6, "RIGHT", "STICK RIGHT"},
    {SDLK_ESCAPE, 9, "ESC", "SELECT"},
    {SDLK_l, 10, "L", "L"},
    {SDLK_r, 11, "R", "R"},
    {SDLK_a, 12, "A", "A"},
    {SDLK_b, 13, "B", "B"},
    {SDLK_RETURN, 13, "ENTER", "B"},
    {SDLK_x, 14, "X", "X"},
    {SDLK_y, 15, "Y", "Y"},
};

// The button a key stands for, or -1 if it stands for none.
inline int in_key_button(SDLKey key) {
  for (const in_key &k : in_keytable)
    if (k.key == key)
      return k.button;
  return -1;
}
