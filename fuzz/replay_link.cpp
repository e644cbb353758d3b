// A replay link (replay_from_link, src/platform/replay_format.cpp): the
// input is the address, or the bare payload. A replay read from a link makes
// a link that reads back as the same replay; a payload that decodes is the
// one encoding of its bytes, and they come back from it. A link leaves the
// results out (they are what a playback checks against, not what it
// plays), so the replay read back is the one read, less its results.
// Reads: src/platform/replay_format.cpp replay_from_link replay_unbase64url

#include "replay_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  std::string payload = text.substr(text.find("#replay=") == std::string::npos
                                        ? 0
                                        : text.find("#replay=") + 8);
  std::string bytes;
  if (replay_unbase64url(payload, &bytes)) {
    // Each byte string has one encoding: text taken is that encoding (no
    // stray bits in the last character, no length no encoding has).
    FUZZ_CHECK(replay_base64url(bytes) == payload,
               "'%s' taken for %zu bytes encoded otherwise", payload.c_str(),
               bytes.size());
    std::string back;
    FUZZ_CHECK(replay_unbase64url(replay_base64url(bytes), &back) &&
                   back == bytes,
               "%zu bytes do not come back", bytes.size());
  }
  replay r;
  std::string why;
  if (!replay_from_link(text, &r, &why)) {
    fuzz::check_refusal(why);
    return 0;
  }
  std::string link = replay_link(r, "https://example.org/zarngolf/");
  replay again;
  std::string why_again;
  FUZZ_CHECK(replay_from_link(link, &again, &why_again),
             "its link is refused: %s", why_again.c_str());
  r.results.clear();
  r.no_results = true;
  fuzz::check_same(r, again, "read from its link");
  return 0;
}
