"""The X side: a private Xvfb, the game in a scratch directory, keys sent by
xdotool, screenshots taken by ImageMagick, and the close button."""

import ctypes
import ctypes.util
import os
import re
import shutil
import subprocess
import threading
import time

from .screen import Picture, Screen


class Game:
    """The game running in its own directory, its log read as it comes."""

    def __init__(self, exe, images, workdir, display, extra_env=None):
        self.dir = workdir
        shutil.copytree(images, os.path.join(workdir, "images"))
        env = dict(os.environ)
        env["DISPLAY"] = display
        env.pop("SDL_VIDEODRIVER", None)
        for k in ("SDL12COMPAT_WINDOW_SCALING", "SDL12COMPAT_SCALE_METHOD"):
            env.pop(k, None)
        env.update(extra_env or {})
        self.env = env
        self.lines = []
        self.cond = threading.Condition()
        self.log = open(os.path.join(workdir, "stdout.txt"), "w")
        self.proc = subprocess.Popen([exe], cwd=workdir, env=env,
                                     stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True,
                                     bufsize=1)
        self.stderr = []
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._read_err, daemon=True).start()
        self.pos = 0  # how far the player has read the log
        self.window = None

    def _read(self):
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            self.log.write(line + "\n")
            self.log.flush()
            with self.cond:
                self.lines.append(line)
                self.cond.notify_all()
        with self.cond:
            self.lines.append(None)  # end of output
            self.cond.notify_all()

    def _read_err(self):
        for line in self.proc.stderr:
            self.stderr.append(line.rstrip("\n"))

    def next_line(self, pattern, timeout):
        """The next line at or after self.pos matching pattern (regex);
        moves self.pos past it. None on timeout or end of output."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                while self.pos < len(self.lines):
                    line = self.lines[self.pos]
                    if line is None:
                        return None
                    self.pos += 1
                    m = rx.search(line)
                    if m:
                        return m
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def lines_since(self, start):
        with self.cond:
            return [l for l in self.lines[start:] if l is not None]

    def x(self, *args, timeout=10):
        return subprocess.run(["xdotool"] + list(args), env=self.env,
                              capture_output=True, text=True,
                              timeout=timeout)

    def find_window(self):
        r = self.x("search", "--sync", "--name", "^Zarn Golf$", timeout=15)
        ids = r.stdout.split()
        if not ids:
            raise RuntimeError("no window named Zarn Golf")
        self.window = ids[0]
        return self.window

    def geometry(self):
        out = subprocess.run(["xwininfo", "-id", self.window], env=self.env,
                             capture_output=True, text=True).stdout
        w = int(re.search(r"Width:\s+(\d+)", out).group(1))
        h = int(re.search(r"Height:\s+(\d+)", out).group(1))
        return w, h

    def keys(self, *names, delay=25):
        self.x("key", "--window", self.window, "--delay", str(delay), *names)

    def keys_apart(self, first, wait, second):
        """Two keys `wait` seconds apart, timed by xdotool itself; returns
        the running xdotool so the caller can look in between."""
        cmd = ["xdotool", "key", "--window", self.window, first, "sleep",
               "%.3f" % wait, "key", "--window", self.window, second]
        return subprocess.Popen(cmd, env=self.env)

    def grab(self):
        out = subprocess.run(["import", "-window", self.window, "-depth", "8",
                              "ppm:-"], env=self.env, capture_output=True,
                             timeout=10).stdout
        return Screen(Picture(out))

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0",
                             "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(w)
    num = b""
    deadline = time.monotonic() + 15
    while not num.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(r, 16)
        if not chunk:
            break
        num += chunk
    os.close(r)
    if not num.strip():
        proc.kill()
        raise RuntimeError("Xvfb did not start")
    return proc, ":" + num.decode().strip()


def close_window(display, window):
    """Asks the window to close as a window manager's close button does:
    a WM_DELETE_WINDOW client message."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                               ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open " + display)
    ev = Event()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.display = dpy
    ev.xclient.window = int(window)
    ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    ev.xclient.l[1] = 0  # CurrentTime
    x11.XSendEvent(dpy, int(window), 0, 0, ctypes.byref(ev))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)
