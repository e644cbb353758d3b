// Your rounds on the page (see rounds_web.h). The recorder's writes go to
// the page as they are made, at each hole's end: nothing waits for the page
// to close. The page's calls below take and give bytes through the heap;
// library_zarn.js wraps them as Module.zarnRounds.
#include "rounds_web.h"

#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rounds_archive.h"
#include "rounds_list.h"
#include "sys_replay.h"

extern "C" {
// library_zarn.js
double zarn_web_now_ms();
unsigned zarn_web_tab();
void zarn_web_keep(const char *name, const void *bytes, int len);
}

namespace {

std::string run_name;

std::string new_name(bool watched) {
  double ms = zarn_web_now_ms();
  auto whole = static_cast<int64_t>(ms);
  int64_t seconds = whole / 1000 - (whole % 1000 < 0 ? 1 : 0);
  long nanos = static_cast<long>((whole - seconds * 1000) * 1000000);
  return rounds_name(seconds, nanos, zarn_web_tab()) +
         (watched ? rounds_watched : "");
}

bool ended_a_hole(const replay &run) {
  for (const replay_result &r : run.results)
    if (r.kind == replay_result_kind::hole)
      return true;
  return false;
}

void keep(const replay &run, const std::string &bytes) {
  if (run_name.empty())
    run_name = new_name(false);
  if (ended_a_hole(run))
    zarn_web_keep(run_name.c_str(), bytes.data(),
                  static_cast<int>(bytes.size()));
}

// The page's list: names (without the extension) and bytes.
std::vector<rounds_file> files;
std::string answer;

const rounds_file *named(const char *name) {
  std::string file = std::string(name) + rounds_extension;
  for (const rounds_file &f : files)
    if (f.name == file)
      return &f;
  return nullptr;
}

} // namespace

void rounds_web_record() {
  run_name.clear();
  replay_written = keep;
}

void rounds_web_watched() {
  if (run_name.empty())
    run_name = new_name(true);
  replay r = replay_current();
  if (r.no_results) {
    // A link's: what the playback made of it so far.
    r.results = replay_played();
    r.no_results = false;
  }
  if (!ended_a_hole(r))
    return;
  std::string bytes = replay_file_bytes(r);
  zarn_web_keep(run_name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

extern "C" {

EMSCRIPTEN_KEEPALIVE void zarn_rounds_clear() { files.clear(); }

EMSCRIPTEN_KEEPALIVE void zarn_rounds_add(const char *name, const char *bytes,
                                          int len) {
  files.push_back({std::string(name) + rounds_extension,
                   std::string(bytes, static_cast<size_t>(len))});
}

// The list as --rounds --json gives it, today being `now` (UTC seconds).
EMSCRIPTEN_KEEPALIVE const char *zarn_rounds_json(double now) {
  answer = rounds_json(rounds_read(files, static_cast<int64_t>(now)));
  return answer.c_str();
}

// The fragment (#replay=…) of the link that plays the run `name`; "" if it
// cannot be read.
EMSCRIPTEN_KEEPALIVE const char *zarn_rounds_link(const char *name) {
  answer.clear();
  const rounds_file *f = named(name);
  replay r;
  std::string why;
  if (f && replay_parse_file(f->bytes, &r, &why))
    answer = replay_link(r, "");
  return answer.c_str();
}

// The archive of every run; its length at *len.
EMSCRIPTEN_KEEPALIVE const char *zarn_rounds_archive(int *len) {
  answer = rounds_archive(files);
  *len = static_cast<int>(answer.size());
  return answer.data();
}

// The runs an archive holds, in place of the list, those that list rounds
// only: their count, or -1 with why (zarn_rounds_why) if the bytes are no
// archive. zarn_rounds_name and zarn_rounds_bytes give each.
EMSCRIPTEN_KEEPALIVE int zarn_rounds_unarchive(const char *bytes, int len) {
  std::vector<rounds_file> all;
  answer.clear();
  files.clear();
  if (!rounds_unarchive(std::string(bytes, static_cast<size_t>(len)), &all,
                        &answer))
    return -1;
  for (const rounds_file &f : all) {
    rounds_table t = rounds_read({f}, 0);
    if (t.errors.empty() && !t.rows.empty())
      files.push_back(f);
  }
  return static_cast<int>(files.size());
}

EMSCRIPTEN_KEEPALIVE const char *zarn_rounds_why() { return answer.c_str(); }

EMSCRIPTEN_KEEPALIVE const char *zarn_rounds_name(int i) {
  const std::string &n = files.at(static_cast<size_t>(i)).name;
  answer = n.substr(0, n.size() - std::strlen(rounds_extension));
  return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char *zarn_rounds_bytes(int i, int *len) {
  const std::string &b = files.at(static_cast<size_t>(i)).bytes;
  *len = static_cast<int>(b.size());
  return b.data();
}

} // extern "C"
