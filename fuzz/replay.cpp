// A replay file (replay_parse_file, src/platform/replay_format.cpp): the
// input is the file. A replay that is read, written and read again is the
// same, and is written again to the same bytes; one that is refused says
// why in one line.
// Reads: src/platform/replay_format.cpp replay_parse_file replay_decode
// Reads: src/platform/replay_format.cpp read_place read_press read_result
// Reads: src/platform/replay_format.cpp left fail num signed_num byte count
// Reads: src/platform/replay_format.cpp text unzigzag

#include "replay_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);
  replay r;
  std::string why;
  if (!replay_parse_file(bytes, &r, &why)) {
    fuzz::check_refusal(why);
    return 0;
  }
  FUZZ_CHECK(size <= replay_max_bytes, "%zu bytes read", size);
  FUZZ_CHECK(r.version >= 1 && r.version <= replay_version, "version %u",
             r.version);
  FUZZ_CHECK(r.game.size() <= replay_max_text &&
                 r.handicap.size() <= replay_max_handicap,
             "texts of %zu and %zu bytes", r.game.size(), r.handicap.size());
  std::string written = replay_file_bytes(r);
  replay again;
  std::string why_again;
  FUZZ_CHECK(replay_parse_file(written, &again, &why_again),
             "written, it is refused: %s", why_again.c_str());
  fuzz::check_same(r, again, "read again");
  FUZZ_CHECK(replay_file_bytes(again) == written, "written twice, it differs");
  return 0;
}
