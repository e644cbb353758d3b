// Built apart from the game: it speaks SDL 2, whose names are SDL 1.2's too,
// to the very library that sdl12-compat has loaded (the same soname gives
// the same copy), never linking it into the program.
#include "vpad.h"

#include <cstddef>
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "sdl2_joystick.h"

#ifdef ZARN_HOST_SDL2_HEADERS
// SDL 2's own headers are the build machine's: hold the written-out
// declarations to them.
#include <SDL2/SDL.h>
#define SAME_FIELD(f)                                                          \
  static_assert(offsetof(sdl2::VirtualJoystickDesc, f) ==                      \
                offsetof(SDL_VirtualJoystickDesc, f))
static_assert(sizeof(sdl2::VirtualJoystickDesc) ==
              sizeof(SDL_VirtualJoystickDesc));
SAME_FIELD(version);
SAME_FIELD(type);
SAME_FIELD(naxes);
SAME_FIELD(nbuttons);
SAME_FIELD(nhats);
SAME_FIELD(vendor_id);
SAME_FIELD(product_id);
SAME_FIELD(button_mask);
SAME_FIELD(axis_mask);
SAME_FIELD(name);
SAME_FIELD(SendEffect);
static_assert(sizeof(sdl2::JoystickGUID) == sizeof(SDL_JoystickGUID));
static_assert(sdl2::INIT_JOYSTICK == sdl2::INIT_JOYSTICK);
static_assert(sdl2::INIT_GAMECONTROLLER == sdl2::INIT_GAMECONTROLLER);
static_assert(sdl2::JOYSTICK_TYPE_UNKNOWN == SDL_JOYSTICK_TYPE_UNKNOWN);
static_assert(sdl2::JOYSTICK_TYPE_GAMECONTROLLER ==
              SDL_JOYSTICK_TYPE_GAMECONTROLLER);
static_assert(sdl2::VIRTUAL_JOYSTICK_DESC_VERSION ==
              SDL_VIRTUAL_JOYSTICK_DESC_VERSION);
#endif

namespace vpad {
namespace {

void *lib;
sdl2::Joystick *pad;
int pad_index = -1;
sdl2::Uint32 started;

// SDL 2's function SDL_f, looked up in that library by name as the type
// sdl2::f: the program never links SDL 2 itself.
#ifdef _WIN32
// On Windows the game's SDL 2 is SDL2.dll beside the program.
#define SDL2(f)                                                                \
  (*reinterpret_cast<sdl2::f *>(reinterpret_cast<void *>(                      \
      GetProcAddress(static_cast<HMODULE>(lib), "SDL_" #f))))
void *open_sdl2(std::string *why) {
  HMODULE m = LoadLibraryW(L"SDL2.dll");
  if (!m)
    *why = "SDL2.dll not found (Windows error " +
           std::to_string(GetLastError()) + ")";
  return m;
}
#else
#define SDL2(f) (*reinterpret_cast<sdl2::f *>(dlsym(lib, "SDL_" #f)))
void *open_sdl2(std::string *why) {
  void *l = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!l)
    *why = dlerror();
  return l;
}
#endif

} // namespace

std::string attach(const Shape &shape, std::string *why) {
  if (!lib)
    lib = open_sdl2(why);
  if (!lib)
    return "";
  if (SDL2(InitSubSystem)(sdl2::INIT_JOYSTICK) < 0) {
    *why = SDL2(GetError)();
    return "";
  }
  started = sdl2::INIT_JOYSTICK;
  sdl2::VirtualJoystickDesc d{};
  d.version = sdl2::VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = shape.known ? sdl2::JOYSTICK_TYPE_GAMECONTROLLER
                       : sdl2::JOYSTICK_TYPE_UNKNOWN;
  d.naxes = static_cast<sdl2::Uint16>(shape.axes);
  d.nbuttons = static_cast<sdl2::Uint16>(shape.buttons);
  d.nhats = static_cast<sdl2::Uint16>(shape.hats);
  d.name = shape.known ? "Virtual pad" : "Virtual odd pad";
  // A maker and a model, as a real pad has: SDL matches a configured
  // mapping to a virtual pad only then.
  d.vendor_id = 0x1234;
  d.product_id = 0x5678;
  pad_index = SDL2(JoystickAttachVirtualEx)(&d);
  if (pad_index < 0) {
    *why = SDL2(GetError)();
    return "";
  }
  pad = SDL2(JoystickOpen)(pad_index);
  if (!pad) {
    *why = SDL2(GetError)();
    return "";
  }
  char guid[64];
  SDL2(JoystickGetGUIDString)
  (SDL2(JoystickGetGUID)(pad), guid, sizeof guid);
  return guid;
}

void controllers() {
  if (SDL2(InitSubSystem)(sdl2::INIT_GAMECONTROLLER) == 0)
    started |= sdl2::INIT_GAMECONTROLLER;
}

void button(int index, bool down) {
  SDL2(JoystickSetVirtualButton)(pad, index, down);
}
void axis(int index, int value) {
  SDL2(JoystickSetVirtualAxis)(pad, index, static_cast<sdl2::Sint16>(value));
}
void hat(int index, int value) {
  SDL2(JoystickSetVirtualHat)(pad, index, static_cast<sdl2::Uint8>(value));
}

void unplug() {
  if (pad)
    SDL2(JoystickClose)(pad);
  if (pad_index >= 0)
    SDL2(JoystickDetachVirtual)(pad_index);
  // All of SDL 2: what sdl12-compat left running holds on to this pad.
  if (started)
    SDL2(Quit)();
  pad = nullptr;
  pad_index = -1;
  started = 0;
}

} // namespace vpad
