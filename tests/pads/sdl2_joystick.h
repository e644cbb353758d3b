// The few SDL 2 declarations the virtual pad needs, written out here: SDL 2's
// own headers need its per-architecture config header, which a cross build
// does not have (and installing SDL 2's development files for a target would
// replace the build machine's pkg-config). Where SDL 2's headers are the
// build machine's own, vpad.cpp checks these against them.
#pragma once

#include <cstdint>

namespace sdl2 {

using Uint8 = std::uint8_t;
using Uint16 = std::uint16_t;
using Sint16 = std::int16_t;
using Uint32 = std::uint32_t;

struct Joystick;

struct JoystickGUID {
  Uint8 data[16];
};

struct VirtualJoystickDesc {
  Uint16 version;
  Uint16 type;
  Uint16 naxes;
  Uint16 nbuttons;
  Uint16 nhats;
  Uint16 vendor_id;
  Uint16 product_id;
  Uint16 padding;
  Uint32 button_mask;
  Uint32 axis_mask;
  const char *name;
  void *userdata;
  void (*Update)(void *userdata);
  void (*SetPlayerIndex)(void *userdata, int player_index);
  int (*Rumble)(void *userdata, Uint16 low, Uint16 high);
  int (*RumbleTriggers)(void *userdata, Uint16 left, Uint16 right);
  int (*SetLED)(void *userdata, Uint8 red, Uint8 green, Uint8 blue);
  int (*SendEffect)(void *userdata, const void *data, int size);
};

inline constexpr Uint32 INIT_JOYSTICK = 0x00000200u;
inline constexpr Uint32 INIT_GAMECONTROLLER = 0x00002000u;
inline constexpr Uint16 JOYSTICK_TYPE_UNKNOWN = 0;
inline constexpr Uint16 JOYSTICK_TYPE_GAMECONTROLLER = 1;
inline constexpr Uint16 VIRTUAL_JOYSTICK_DESC_VERSION = 1;

// The functions, by their SDL 2 names, as the types they are looked up as.
using InitSubSystem = int(Uint32 flags);
using GetError = const char *();
using JoystickAttachVirtualEx = int(const VirtualJoystickDesc *desc);
using JoystickOpen = Joystick *(int device_index);
using JoystickGetGUID = JoystickGUID(Joystick *joystick);
using JoystickGetGUIDString = void(JoystickGUID guid, char *text, int size);
using JoystickSetVirtualButton = int(Joystick *joystick, int button,
                                     Uint8 value);
using JoystickSetVirtualAxis = int(Joystick *joystick, int axis, Sint16 value);
using JoystickSetVirtualHat = int(Joystick *joystick, int hat, Uint8 value);
using JoystickClose = void(Joystick *joystick);
using JoystickDetachVirtual = int(int device_index);
using Quit = void();

} // namespace sdl2
