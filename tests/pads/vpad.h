// A virtual game pad, made with SDL 2's virtual joystick beneath the
// compatibility layer: its buttons, axes and hats reach the game as a real
// pad's do, through SDL 2 and sdl12-compat.
#pragma once

#include <string>

namespace vpad {

struct Shape {
  int axes, buttons, hats;
  // Whether SDL makes a game controller mapping for it by itself; if not,
  // only SDL_GAMECONTROLLERCONFIG can describe it.
  bool known;
};

// Starts SDL 2's joystick layer and plugs the pad in as joystick 0; on
// success its GUID, else empty and `why` says why. SDL reads
// SDL_GAMECONTROLLERCONFIG as its joystick layer starts, so a layout for
// this pad takes a first attach to learn the GUID, unplug(), the variable
// set, and a second attach. Call before the game's SDL_Init (the tests plug
// in from sys_test.starting, after the game's own settings).
std::string attach(const Shape &shape, std::string *why);

// Starts SDL 2's game controller layer too, which reads
// SDL_GAMECONTROLLERCONFIG as it starts. sdl12-compat would start it
// as the game starts SDL, but under the dummy video driver it then passed no
// pad events on; started here first, it does.
void controllers();

void button(int index, bool down);
void axis(int index, int value);
void hat(int index, int value); // SDL_HAT_* bits

// Unplugs the pad and stops what attach and controllers started (the
// game's SDL_Quit leaves that running), after the game has shut SDL down.
void unplug();

} // namespace vpad
