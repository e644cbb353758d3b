// Built apart from the game: it speaks SDL 2, whose names are SDL 1.2's too,
// to the very library that sdl12-compat has loaded (the same soname gives
// the same copy), never linking it into the program.
#include "vpad.h"

#include <SDL2/SDL.h>
#include <cstdlib>
#include <dlfcn.h>

namespace vpad {
namespace {

void *lib;
SDL_Joystick *pad;
int pad_index = -1;
Uint32 started;

// SDL 2's function `f`, looked up in that library by name. decltype only
// reads its type: the program never links SDL 2 itself.
#define SDL2(f) (*reinterpret_cast<decltype(&f)>(dlsym(lib, #f)))

} // namespace

std::string attach(const Shape &shape, const char *config, std::string *why) {
  if (!lib)
    lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    *why = dlerror();
    return "";
  }
  if (SDL2(SDL_InitSubSystem)(SDL_INIT_JOYSTICK) < 0) {
    *why = SDL2(SDL_GetError)();
    return "";
  }
  started = SDL_INIT_JOYSTICK;
  SDL_VirtualJoystickDesc d{};
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = shape.known ? SDL_JOYSTICK_TYPE_GAMECONTROLLER
                       : SDL_JOYSTICK_TYPE_UNKNOWN;
  d.naxes = static_cast<Uint16>(shape.axes);
  d.nbuttons = static_cast<Uint16>(shape.buttons);
  d.nhats = static_cast<Uint16>(shape.hats);
  d.name = shape.known ? "Virtual pad" : "Virtual odd pad";
  // A maker and a model, as a real pad has: SDL matches a configured
  // mapping to a virtual pad only then.
  d.vendor_id = 0x1234;
  d.product_id = 0x5678;
  pad_index = SDL2(SDL_JoystickAttachVirtualEx)(&d);
  if (pad_index < 0) {
    *why = SDL2(SDL_GetError)();
    return "";
  }
  pad = SDL2(SDL_JoystickOpen)(pad_index);
  if (!pad) {
    *why = SDL2(SDL_GetError)();
    return "";
  }
  char guid[64];
  SDL2(SDL_JoystickGetGUIDString)
  (SDL2(SDL_JoystickGetGUID)(pad), guid, sizeof guid);
  if (config) {
    unplug();
    std::string line = std::string(guid) + "," + config;
    setenv("SDL_GAMECONTROLLERCONFIG", line.c_str(), 1);
    return attach(shape, nullptr, why);
  }
  return guid;
}

void controllers() {
  if (SDL2(SDL_InitSubSystem)(SDL_INIT_GAMECONTROLLER) == 0)
    started |= SDL_INIT_GAMECONTROLLER;
}

void button(int index, bool down) {
  SDL2(SDL_JoystickSetVirtualButton)(pad, index, down);
}
void axis(int index, int value) {
  SDL2(SDL_JoystickSetVirtualAxis)(pad, index, static_cast<Sint16>(value));
}
void hat(int index, int value) {
  SDL2(SDL_JoystickSetVirtualHat)(pad, index, static_cast<Uint8>(value));
}

void unplug() {
  if (pad)
    SDL2(SDL_JoystickClose)(pad);
  if (pad_index >= 0)
    SDL2(SDL_JoystickDetachVirtual)(pad_index);
  // All of SDL 2: what sdl12-compat left running holds on to this pad.
  if (started)
    SDL2(SDL_Quit)();
  pad = nullptr;
  pad_index = -1;
  started = 0;
}

} // namespace vpad
