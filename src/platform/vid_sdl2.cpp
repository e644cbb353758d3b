// What the desktop asks of the SDL underneath on Windows: the project's SDL
// 1.2 subset over SDL 2 (src/platform/sdl12/), which keeps the picture at
// whole multiples itself; asking again after a change does no harm.
#include "desktop.h"
#include "present.h"

void vid_whole_scaling() { present::whole_scaling(); }

void vid_window_opening(int, int, int asked) { present::scale_asked(asked); }

// The presenter made the window to fit as it opened it.
void vid_window_opened() {}
