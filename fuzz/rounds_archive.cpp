// A file of rounds taken in on the page (rounds_unarchive,
// src/platform/rounds_archive.cpp): a tar archive from anywhere. What it
// takes are files named as kept runs, each name once, none larger than a
// replay can be, all within the input; archived again and read back they
// are the same files, and archiving those gives the same bytes. A refusal
// says why in one line.
// Reads: src/platform/rounds_archive.cpp rounds_unarchive rounds_archive

#include <algorithm>
#include <cstring>
#include <set>

#include "fuzz.h"
#include "replay_format.h"
#include "rounds_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);
  std::vector<rounds_file> files;
  std::string why;
  if (!rounds_unarchive(bytes, &files, &why)) {
    FUZZ_CHECK(!why.empty() && why.find('\n') == std::string::npos,
               "refused with '%s'", why.c_str());
    return 0;
  }
  std::set<std::string> names;
  size_t ext = std::strlen(rounds_extension);
  size_t total = 0;
  for (const rounds_file &f : files) {
    int64_t when;
    FUZZ_CHECK(
        f.name.size() > ext &&
            f.name.compare(f.name.size() - ext, ext, rounds_extension) == 0 &&
            rounds_name_time(f.name.substr(0, f.name.size() - ext), &when),
        "took '%s', no kept run's name", f.name.c_str());
    FUZZ_CHECK(names.insert(f.name).second, "took '%s' twice", f.name.c_str());
    FUZZ_CHECK(f.bytes.size() <= replay_max_bytes, "took %zu bytes",
               f.bytes.size());
    total += f.bytes.size();
  }
  FUZZ_CHECK(total <= size, "took %zu bytes of %zu", total, size);
  std::string again = rounds_archive(files);
  std::vector<rounds_file> back;
  FUZZ_CHECK(rounds_unarchive(again, &back, &why), "its archive is refused: %s",
             why.c_str());
  FUZZ_CHECK(back.size() == files.size(), "%zu files came back of %zu",
             back.size(), files.size());
  for (const rounds_file &f : back)
    FUZZ_CHECK(names.count(f.name) && std::find_if(files.begin(), files.end(),
                                                   [&f](const rounds_file &g) {
                                                     return g.name == f.name &&
                                                            g.bytes == f.bytes;
                                                   }) != files.end(),
               "'%s' came back otherwise", f.name.c_str());
  FUZZ_CHECK(rounds_archive(back) == again, "archived twice, it differs");
  return 0;
}
