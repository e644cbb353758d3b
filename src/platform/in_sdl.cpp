// Desktop input over SDL 1.2: keys and pads become the console's button
// presses; closing the window ends the program.
#include "platform.h"

#include <iterator>

#include "desktop.h"
#include "in_keys.h"
#include "in_pads.h"
#include "sys_replay.h"

namespace {

// Whether the next poll starts a pass of a waiting loop.
bool pass_start = true;
// Whether pads arrive through the game controller layer, rather than as raw
// button numbers.
bool pads_as_controllers;
// Per axis of joystick 0: the way it is pushed past the threshold (-1, +1),
// or 0 once it has come back.
int stick_held[8];

// A pad's event as the console's: a button press, or nothing the game acts
// on. Returns false to leave the event as it is.
bool pad_event(SDL_Event *event) {
  int button = -1;
  if (event->type == SDL_JOYBUTTONDOWN) {
    button = in_pad_button(event->jbutton.button);
  } else if (event->type == SDL_JOYBUTTONUP) {
    // Raw numbers would mean other buttons; the game only acts on presses.
  } else if (event->type == SDL_JOYAXISMOTION &&
             event->jaxis.axis < std::size(stick_held)) {
    int &held = stick_held[event->jaxis.axis];
    int v = event->jaxis.value;
    int way = v <= -in_stick_press ? -1 : v >= in_stick_press ? 1 : 0;
    if (way != 0 && way != held) {
      held = way;
      button = in_pad_stick(event->jaxis.axis, way);
    } else if (v > -in_stick_release && v < in_stick_release) {
      held = 0;
    }
  } else {
    return false;
  }
  SDL_Event out{};
  if (button >= 0) {
    out.jbutton.type = SDL_JOYBUTTONDOWN;
    out.jbutton.which = event->jbutton.which;
    out.jbutton.button = static_cast<Uint8>(button);
    out.jbutton.state = SDL_PRESSED;
  } else {
    out.type = SDL_NOEVENT;
  }
  *event = out;
  return true;
}

// A key while watching a replay: the watch controls; the game gets none.
void watch_key(SDLKey key) {
  int speed = replay_speed;
  switch (key) {
  case SDLK_SPACE: replay_paused = !replay_paused; break;
  case SDLK_1: speed = 1; break;
  case SDLK_2: speed = 2; break;
  case SDLK_3: speed = 4; break;
  case SDLK_4: speed = 8; break;
  case SDLK_0: speed = 0; break;
  case SDLK_ESCAPE: sys_exit(0);
  case SDLK_F11: vid_toggle_fullscreen(); break;
  default: break;
  }
  if (speed != replay_speed) {
    replay_speed = speed;
    vid_restart_clock();
  }
}

void watch_event(const SDL_Event &e) {
  switch (e.type) {
  case SDL_QUIT: sys_exit(0);
  case SDL_VIDEOEXPOSE:
  case SDL_VIDEORESIZE: vid_show_again(); break;
  case SDL_ACTIVEEVENT:
    if (e.active.gain && (e.active.state & SDL_APPACTIVE))
      vid_show_again();
    break;
  case SDL_KEYDOWN: watch_key(e.key.keysym.sym); break;
  default: break;
  }
}

// Watching or checking a replay: the device's events are the watch
// controls; the game's presses come from the replay. Paused, the frame is
// held here until the player goes on.
int watch_poll(SDL_Event *event) {
  static std::string title;
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      watch_event(e);
    if (replay_now() == replay_mode::watch && title != replay_title()) {
      title = replay_title();
      SDL_WM_SetCaption(title.c_str(), "zarngolf");
    }
    if (!replay_paused)
      break;
    if (sys_test.poll)
      sys_test.poll(true);
    else
      vid_pause();
  }
  // A press the game waits for comes after the picture was held a while.
  static long long hold_until;
  int hold = vid_paced() && replay_speed > 0 ? replay_hold() : 0;
  if (hold > 0) {
    long long now = vid_clock_ns();
    if (hold_until == 0)
      hold_until = now + hold * (1000000000LL / 60) / replay_speed;
    if (now < hold_until) {
      vid_idle();
      pass_start = true;
      return 0;
    }
  }
  hold_until = 0;
  int got = replay_next(event);
  if (!got) {
    if (!vid_take_presented() && !sys_test.poll)
      vid_idle();
    pass_start = true;
  } else {
    pass_start = false;
  }
  return got;
}

} // namespace

void in_reset(bool as_controllers) {
  pads_as_controllers = as_controllers;
  pass_start = true;
  for (int &held : stick_held)
    held = 0;
}

int in_poll(SDL_Event *event) {
  if (sys_test.poll)
    sys_test.poll(pass_start);
  if (replay_now() == replay_mode::watch || replay_now() == replay_mode::verify)
    return watch_poll(event);
  if (!SDL_PollEvent(event)) {
    replay_empty_poll();
    // A prompt that only waits should not burn a core; a loop that presents
    // every pass is already paced by the display.
    if (!vid_take_presented() && !sys_test.poll)
      vid_idle();
    pass_start = true;
    return 0;
  }
  pass_start = false;
  switch (event->type) {
  case SDL_QUIT: replay_closed(); sys_exit(0);
  // A window of a new size (back from full screen, or dragged smaller) shows
  // the last frame fitted to it: a smaller window is uncovered nowhere, and
  // no expose need come.
  case SDL_VIDEOEXPOSE:
  case SDL_VIDEORESIZE: vid_show_again(); break;
  case SDL_ACTIVEEVENT:
    if (event->active.gain && (event->active.state & SDL_APPACTIVE))
      vid_show_again();
    break;
  case SDL_JOYBUTTONDOWN:
  case SDL_JOYBUTTONUP:
  case SDL_JOYAXISMOTION:
    // Without the game controller layer, buttons pass on by their numbers
    // (the console's own, and devices that present them so).
    if (pads_as_controllers)
      pad_event(event);
    break;
  case SDL_KEYDOWN: {
    SDLKey key = event->key.keysym.sym;
    SDLMod mod = event->key.keysym.mod;
    if (key == SDLK_F11 || (key == SDLK_RETURN && (mod & KMOD_ALT))) {
      vid_toggle_fullscreen();
      break;
    }
    // Alt, Ctrl and Super (Meta) with a key belong to the desktop.
    int button =
        (mod & (KMOD_ALT | KMOD_CTRL | KMOD_META)) ? -1 : in_key_button(key);
    if (button >= 0) {
      SDL_Event joy{};
      joy.jbutton.type = SDL_JOYBUTTONDOWN;
      joy.jbutton.which = 0;
      joy.jbutton.button = static_cast<Uint8>(button);
      joy.jbutton.state = SDL_PRESSED;
      *event = joy;
    }
    break;
  }
  default: break;
  }
  if (event->type == SDL_JOYBUTTONDOWN)
    replay_pressed(event->jbutton.button);
  return 1;
}
