// Why a picture would not load (sys_load_failure, src/platform/sys_files.cpp,
// with the header check of src/platform/bmp_head.h): the input is the
// picture file. The words must be the file's own story: empty, cut short at
// its size when a BMP says it is longer, or else what SDL said.
// Reads: src/platform/sys_files.cpp sys_load_failure
// Reads: src/platform/bmp_head.h bmp_head_failure

#include <SDL.h>

#include <cstring>

#include "bmp_head.h"
#include "fuzz.h"
#include "platform.h"

namespace {

const char picture[] = "images/picture.bmp";

// The rule, from the file as a whole.
std::string expected(const uint8_t *data, size_t size, const char *sdl_says) {
  if (size == 0)
    return "the file is empty";
  bool bmp = size >= 2 && data[0] == 'B' && data[1] == 'M';
  if (bmp) {
    uint64_t length = size >= 6 ? data[2] | data[3] << 8 | data[4] << 16 |
                                      uint64_t{data[5]} << 24
                                : 0;
    if (size < 6 || length > size)
      return "the file is cut short (" + std::to_string(size) + " bytes)";
  }
  return sdl_says;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::write_file(picture, data, size);
  // SDL's own words after a failed load, whatever they are.
  SDL_SetError("SDL says %zu", size);
  std::string sdl_says = SDL_GetError();
  std::string got = sys_load_failure(picture);
  std::string want = expected(data, size, sdl_says.c_str());
  FUZZ_CHECK(got == want, "'%s', not '%s'", got.c_str(), want.c_str());
  // A read that gave fewer of the first six bytes than the file holds (a
  // pipe, a file still being written) says nothing it cannot know.
  for (size_t got_n = 0; got_n <= 6 && got_n <= size; got_n++) {
    std::string head = bmp_head_failure(data, static_cast<long long>(got_n),
                                        static_cast<long long>(size));
    if (got_n == 0)
      FUZZ_CHECK(head == "the file is empty", "'%s' from no bytes",
                 head.c_str());
    else if (got_n == 6 || got_n == size)
      FUZZ_CHECK(head == expected(data, size, ""), "'%s' from %zu bytes",
                 head.c_str(), got_n);
    else
      FUZZ_CHECK(head.empty() ||
                     head.find("cut short (" + std::to_string(size) +
                               " bytes)") != std::string::npos,
                 "'%s' from %zu bytes", head.c_str(), got_n);
  }
  return 0;
}
