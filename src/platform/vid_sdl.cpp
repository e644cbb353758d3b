// Desktop presentation over SDL 1.2: the window, its icon and full screen,
// and presentation paced like the console's 60 Hz display.
#include "platform.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "desktop.h"
#include "icon.h"
#include "sys_replay.h"

bool vid_fullscreen_at_start;
int vid_scale_asked;
long long (*vid_clock_ns)() = sys_clock_ns;
void (*vid_sleep_until)(long long) = sys_sleep_until;
int (*vid_present)(SDL_Surface *) = SDL_Flip;

namespace {

constexpr long long frame_ns = 1000000000LL / 60;

// A real display: presents go out, each at a tick of the frame clock.
bool paced;
// The frame clock's first tick.
long long frame_origin;
// Whether anything was presented since the last empty poll.
bool presented;

// A frame of the clock: a replay watched at N times goes N times faster.
long long tick_ns() {
  return replay_now() == replay_mode::watch && replay_speed > 1
             ? frame_ns / replay_speed
             : frame_ns;
}

// The frame clock's first tick after `now`.
long long next_tick(long long now) {
  long long tick = tick_ns();
  return frame_origin + ((now - frame_origin) / tick + 1) * tick;
}

// Watching a replay as fast as the machine goes.
bool unpaced_replay() {
  return replay_now() == replay_mode::watch && replay_speed == 0;
}

// The last frame presented, byte for byte, to show again when the window
// has lost its picture (uncovered, restored, switched to full screen).
std::vector<Uint8> shown;

void remember_shown(SDL_Surface *s) {
  const Uint8 *p = static_cast<const Uint8 *>(s->pixels);
  shown.assign(p, p + static_cast<size_t>(s->pitch) * s->h);
}

// The window's icon, drawn from the same shapes as the installed one.
void set_icon() {
  static uint32_t pixels[icon_size * icon_size];
  icon_draw(pixels);
  SDL_Surface *icon =
      SDL_CreateRGBSurfaceFrom(pixels, icon_size, icon_size, 32, icon_size * 4,
                               0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000);
  if (!icon)
    return;
  // SDL 1.2 takes what shows through as a mask of bits, row by row, the
  // first pixel in the high bit; without one it shows the whole square.
  static Uint8 mask[icon_size * icon_size / 8];
  for (int i = 0; i < icon_size * icon_size; i++)
    if (pixels[i] >> 31)
      mask[i / 8] |= static_cast<Uint8>(0x80 >> (i % 8));
  SDL_WM_SetIcon(icon, mask);
  SDL_FreeSurface(icon);
}

} // namespace

void vid_reset(bool is_paced) {
  paced = is_paced;
  frame_origin = 0;
  presented = false;
  shown.clear();
}

bool vid_paced() { return paced; }

bool vid_take_presented() {
  bool was = presented;
  presented = false;
  return was;
}

// Nothing pressed: nothing can change on screen before the next tick, so
// sleep until just before it (input then still makes that frame), and from
// there look again in short steps until the tick. Waking a
// thousand times a second to poll X costs more than a waiting game should.
void vid_idle() {
  if (!paced || frame_origin == 0 || unpaced_replay()) {
    SDL_Delay(1);
    return;
  }
  constexpr long long margin_ns = 2000000, glance_ns = 500000;
  long long now = vid_clock_ns();
  long long tick = next_tick(now);
  long long wake = tick - margin_ns;
  // Inside the margin, a short look at a time up to the tick: a sleep to
  // the next tick's margin would hold a press made now for a frame.
  if (wake <= now)
    wake = std::min(now + glance_ns, tick);
  vid_sleep_until(wake);
}

void vid_pause() {
  if (!paced) {
    SDL_Delay(10);
    return;
  }
  vid_sleep_until(vid_clock_ns() + frame_ns);
  vid_restart_clock();
}

void vid_restart_clock() { frame_origin = 0; }

void vid_show_again() {
  SDL_Surface *s = SDL_GetVideoSurface();
  if (!paced || !s || shown.size() != static_cast<size_t>(s->pitch) * s->h)
    return;
  // What the game has drawn since stays where it is until it presents it.
  Uint8 *p = static_cast<Uint8 *>(s->pixels);
  std::vector<Uint8> drawing(p, p + shown.size());
  std::memcpy(p, shown.data(), shown.size());
  vid_present(s);
  std::memcpy(p, drawing.data(), drawing.size());
}

void vid_toggle_fullscreen() {
  SDL_Surface *s = SDL_GetVideoSurface();
  if (!paced || !s)
    return;
  SDL_WM_ToggleFullScreen(s);
  vid_whole_scaling();
  vid_show_again();
}

SDL_Surface *vid_setmode(int width, int height, int bpp, Uint32 flags) {
  // SDL 1.2 takes the icon before the window is made.
  if (paced) {
    set_icon();
    vid_window_opening(width, height, vid_scale_asked);
  }
  // A window that can be resized, maximised and made to fit the screen.
  SDL_Surface *s =
      SDL_SetVideoMode(width, height, bpp, flags | (paced ? SDL_RESIZABLE : 0));
  // Everything the settings were for has read them by now.
  sys_settings_restore();
  if (!s)
    sys_fatal("zarngolf: cannot set the %dx%d video mode: %s\n", width, height,
              SDL_GetError());
  SDL_WM_SetCaption("Zarn Golf", "zarngolf");
  if (paced)
    vid_window_opened();
  // The switch F11 makes: SDL_FULLSCREEN on the mode itself would ask the
  // display for a 320x240 video mode instead of filling the screen.
  if (paced && vid_fullscreen_at_start)
    SDL_WM_ToggleFullScreen(s);
  if (paced)
    vid_whole_scaling();
  return s;
}

void vid_flip(SDL_Surface *surface) {
  if (paced) {
    // Each present waits for the next tick of an absolute 60 Hz schedule, as
    // a display's vertical blank would; time spent elsewhere does not push
    // it back. The first goes out at once and starts the clock.
    long long now = vid_clock_ns();
    if (frame_origin == 0)
      frame_origin = now;
    else if (!unpaced_replay())
      vid_sleep_until(next_tick(now));
    vid_present(surface);
    if (surface == SDL_GetVideoSurface())
      remember_shown(surface);
  }
  // Headless, a present would only scale the frame into a window nobody
  // sees; the display surface itself already holds the picture.
  presented = true;
  replay_presented();
  if (sys_test.flip)
    sys_test.flip(surface);
}
