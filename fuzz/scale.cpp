// --scale's number (fit_scale_asked, src/platform/fit.h): the input is the
// text after --scale. Taken, it is a whole number from 1 to 100 written in
// plain digits, and it prints back to the text less its leading zeros;
// refused (0), the text is anything else. Then the window's scale that
// comes of it, at 320 x 240 on a screen whose numbers follow the text after
// a NUL byte: never more than asked, never below 1, and fitting the screen
// unless it is 1.
// Reads: src/platform/fit.h fit_scale_asked fit_desktop_scale fit_scale

#include <algorithm>
#include <cstring>

#include "fit.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text = fuzz::text_of(data, size);
  int n = fit_scale_asked(text.c_str());
  int want = fuzz::scale_of(text);
  FUZZ_CHECK(n == want, "'%s' gives %d, not %d", text.c_str(), n, want);
  if (n)
    FUZZ_CHECK(std::to_string(n) == text.substr(text.find_first_not_of('0')),
               "'%s' gives %d", text.c_str(), n);
  FUZZ_CHECK(fit_scale_asked(nullptr) == 0, "no text");

  // The screen: its usable width and height and the window's frame (top,
  // left, bottom, right), four bytes each, then the dots an inch it claims.
  struct {
    int32_t area_w = 1920, area_h = 1080, frame[4] = {30, 2, 2, 2};
    float dpi = 96;
  } screen;
  size_t rest = size - std::min(size, text.size() + 1);
  std::memcpy(&screen, data + size - rest, std::min(rest, sizeof screen));
  // Up to 65535 pixels either way, as large as screens and frames come.
  for (int32_t *v : {&screen.area_w, &screen.area_h, &screen.frame[0],
                     &screen.frame[1], &screen.frame[2], &screen.frame[3]})
    *v = *v < 0 ? -(*v & 0xFFFF) : *v & 0xFFFF;
  fit_frame frame{screen.frame[0], screen.frame[1], screen.frame[2],
                  screen.frame[3]};
  int by_dpi = fit_desktop_scale(screen.dpi);
  FUZZ_CHECK(by_dpi >= 1 && by_dpi <= 100, "%g dots an inch give %d",
             screen.dpi, by_dpi);
  if (!(screen.dpi > 0))
    FUZZ_CHECK(by_dpi == 3, "%g dots an inch give %d", screen.dpi, by_dpi);
  int wanted = n ? n : by_dpi;
  int s = fit_scale(wanted, 320, 240, screen.area_w, screen.area_h, frame);
  FUZZ_CHECK(s >= 1 && s <= wanted, "scale %d of %d", s, wanted);
  if (s > 1)
    FUZZ_CHECK(s * 320 + frame.left + frame.right <= screen.area_w &&
                   s * 240 + frame.top + frame.bottom <= screen.area_h,
               "scale %d does not fit", s);
  if (s < wanted)
    FUZZ_CHECK((s + 1) * 320 + frame.left + frame.right > screen.area_w ||
                   (s + 1) * 240 + frame.top + frame.bottom > screen.area_h,
               "scale %d where %d fits", s, s + 1);
  return 0;
}
