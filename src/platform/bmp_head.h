// What the first bytes of a picture file tell about why it would not load,
// shared by every platform's sys_load_failure.
#pragma once

#include <string>

// `got` bytes read from the start of a file of `size` bytes (at most six
// are looked at): "the file is empty", "the file is cut short (N bytes)",
// or empty when the start says nothing and SDL's own words stand.
inline std::string bmp_head_failure(const unsigned char *head, long long got,
                                    long long size) {
  if (got == 0)
    return "the file is empty";
  // A BMP gives its own length in bytes 2 to 5; a shorter file was cut.
  unsigned long long length = 0;
  for (int i = 5; i >= 2 && got >= 6; i--)
    length = length << 8 | head[i];
  bool bmp = got >= 2 && head[0] == 'B' && head[1] == 'M';
  if (bmp && (got < 6 || length > static_cast<unsigned long long>(size)))
    return "the file is cut short (" + std::to_string(size) + " bytes)";
  return "";
}
