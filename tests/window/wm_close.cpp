// Asks a window to close the way a window manager's close button does: a
// WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. The window tests run
// on a bare X server with no window manager, and Debian 12's xdotool can only
// destroy a window or kill its client, which is not what a player does.
//
//   zarn_wm_close WINDOW-ID
//   zarn_wm_close --maximise WINDOW-ID
//   zarn_wm_close --restore WINDOW-ID
//
// Fails if the window does not list WM_DELETE_WINDOW among its protocols: a
// window manager would then kill the client instead of asking it.
//
// --maximise and --restore ask the window manager to maximise the window or
// to give it back its size, as its title bar's button does (a _NET_WM_STATE
// message to the root window); Debian 12's xdotool has no word for either.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int on_x_error(Display *display, XErrorEvent *error) {
  char text[256];
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "zarn_wm_close: X error: %s\n", text);
  std::exit(1);
}

} // namespace

// _NET_WM_STATE's first word: remove 0, add 1.
int maximise(Display *display, Window window, long add) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = add;
  event.xclient.data.l[1] = static_cast<long>(
      XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  event.xclient.data.l[2] = static_cast<long>(
      XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  event.xclient.data.l[3] = 1; // from a normal program
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}

int main(int argc, char *argv[]) {
  long state = -1;
  if (argc == 3 && std::string(argv[1]) == "--maximise")
    state = 1;
  else if (argc == 3 && std::string(argv[1]) == "--restore")
    state = 0;
  if (state >= 0) {
    argc--;
    argv++;
  }
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: zarn_wm_close [--maximise | --restore] WINDOW-ID\n");
    return 2;
  }
  char *end = nullptr;
  Window window = std::strtoul(argv[1], &end, 0);
  if (*argv[1] == '\0' || *end != '\0' || window == 0) {
    std::fprintf(stderr, "zarn_wm_close: not a window id: %s\n", argv[1]);
    return 2;
  }
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "zarn_wm_close: cannot open display %s\n",
                 XDisplayName(nullptr));
    return 1;
  }
  XSetErrorHandler(on_x_error);
  if (state >= 0)
    return maximise(display, window, state);

  Atom wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Atom *protocols = nullptr;
  int count = 0;
  bool listed = false;
  if (XGetWMProtocols(display, window, &protocols, &count)) {
    for (int i = 0; i < count; i++)
      listed = listed || protocols[i] == wm_delete;
    XFree(protocols);
  }
  if (!listed) {
    std::fprintf(stderr,
                 "zarn_wm_close: window 0x%lx does not take WM_DELETE_WINDOW\n",
                 window);
    return 1;
  }

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = wm_protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(wm_delete);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
