// How large the desktop window opens: plain sums shared by the Linux and the
// Windows windows, which ask their own SDL for the numbers.
#pragma once

// The console's display three times over, in the desktop's own units: a
// screen scaled to 150 % (144 dots an inch where 96 is 100 %) gives 4.5,
// so 4 whole multiples. A screen that says nothing (dpi 0 or less) gives 3;
// one that claims more than any screen has gives at most 100, as --scale.
constexpr int fit_desktop_scale(float dpi) {
  if (!(dpi > 0))
    return 3;
  float s = 3 * dpi / 96;
  return s < 1 ? 1 : s >= 100 ? 100 : static_cast<int>(s);
}

// The window's frame around the picture, in the screen's pixels.
struct fit_frame {
  int top, left, bottom, right;
};

// The largest whole multiple, `wanted` at most and never below 1, at which
// a width x height picture and the frame around it fit an area of
// area_w x area_h (the screen less its panels, docks and taskbars).
constexpr int fit_scale(int wanted, int width, int height, int area_w,
                        int area_h, fit_frame frame) {
  int s = wanted;
  while (s > 1 && (s * width + frame.left + frame.right > area_w ||
                   s * height + frame.top + frame.bottom > area_h))
    s--;
  return s < 1 ? 1 : s;
}

// Where the window's inside goes for the window and its frame to be centred
// in the area at (area_x, area_y), or at the area's top left where they are
// larger.
struct fit_point {
  int x, y;
};
constexpr fit_point fit_place(int area_x, int area_y, int area_w, int area_h,
                              int win_w, int win_h, fit_frame frame) {
  int free_w = area_w - (win_w + frame.left + frame.right);
  int free_h = area_h - (win_h + frame.top + frame.bottom);
  return {area_x + (free_w > 0 ? free_w / 2 : 0) + frame.left,
          area_y + (free_h > 0 ? free_h / 2 : 0) + frame.top};
}

// --scale's number: a whole number from 1 to 100 (more would not fit any
// screen there is), or 0 if the text is not one.
inline int fit_scale_asked(const char *text) {
  int n = 0;
  if (!text || !*text)
    return 0;
  for (const char *p = text; *p; p++) {
    if (*p < '0' || *p > '9')
      return 0;
    n = n * 10 + (*p - '0');
    if (n > 100)
      return 0;
  }
  return n;
}
