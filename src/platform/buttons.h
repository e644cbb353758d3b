// The console's buttons, as joystick 0 delivers them: the game reads these
// and the platform's key and pad tables press them.
#pragma once

enum {
  BUTTON_UP = 0,
  BUTTON_UPLEFT = 1,
  BUTTON_LEFT = 2,
  BUTTON_DOWNLEFT = 3,
  BUTTON_DOWN = 4,
  BUTTON_DOWNRIGHT = 5,
  BUTTON_RIGHT = 6,
  BUTTON_UPRIGHT = 7,
  BUTTON_START = 8,
  BUTTON_SELECT = 9,
  BUTTON_L = 10,
  BUTTON_R = 11,
  BUTTON_A = 12,
  BUTTON_B = 13,
  BUTTON_X = 14,
  BUTTON_Y = 15,
  BUTTON_VOLUP = 16,
  BUTTON_VOLDOWN = 17,
  BUTTON_CLICK = 18, // the stick pressed in
};
