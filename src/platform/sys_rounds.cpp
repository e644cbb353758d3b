// Your rounds, kept and listed (see sys_rounds.h and docs/history.md): the
// desktop's side, over the C++ library's files and the store every home
// keeps its files with.
#include "sys_rounds.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <ctime>
#include <unistd.h>
#endif

#include "desktop.h"
#include "platform.h"
#include "rounds_list.h"
#include "sys_replay.h"

namespace fs = std::filesystem;

const char rounds_folder[] = "images/rounds";

long long rounds_system_clock_ns() {
#ifdef _WIN32
  // 100 ns steps since 1601.
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  long long t =
      (static_cast<long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (t - 116444736000000000LL) * 100;
#else
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
#endif
}

long long (*rounds_clock_ns)() = rounds_system_clock_ns;

namespace {

bool wanted = true;
// This run: its folder and file once it began (whole paths: a hand-over
// that came back may have left another working directory), whether the
// folder was tried, and whether it failed it.
fs::path folder;
std::string path;
bool tried_folder, given_up;

unsigned long this_process() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

// The time, floored to the second, and the nanoseconds within it.
void split(long long ns, int64_t *seconds, long *within) {
  long long s = ns / 1000000000LL, n = ns % 1000000000LL;
  if (n < 0) {
    s--;
    n += 1000000000LL;
  }
  *seconds = s;
  *within = static_cast<long>(n);
}

void give_up(const std::string &why) {
  given_up = true;
  std::fprintf(stderr, "zarngolf: rounds are not kept (%s: %s)\n",
               rounds_folder, why.c_str());
}

// The folder, made if need be, and tried with a file of its own: a folder
// that takes none (read-only) is said here, in one line, before the store
// would say more.
bool folder_takes_files() {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) {
    give_up(ec ? ec.message() : std::strerror(ENOTDIR));
    return false;
  }
  fs::path probe = folder / (".probe-" + std::to_string(this_process()));
  bool made = static_cast<bool>(std::ofstream(probe, std::ios::binary));
  int err = errno;
  fs::remove(probe, ec);
  if (!made) {
    give_up(std::strerror(err ? err : EACCES));
    return false;
  }
  return true;
}

bool ended_a_hole(const replay &run) {
  for (const replay_result &r : run.results)
    if (r.kind == replay_result_kind::hole)
      return true;
  return false;
}

// A path as the store and the messages take it: UTF-8 on every home.
std::string utf8(const fs::path &p) {
  std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

std::string name_of(const fs::path &p) { return utf8(p.filename()); }

// A file's bytes. One larger than a replay can be is told by its size and
// not read (the list names it as too large).
bool slurp(const fs::path &p, std::string *bytes, std::string *why) {
  std::ifstream in(p, std::ios::binary | std::ios::ate);
  if (!in) {
    *why = std::strerror(errno ? errno : EIO);
    return false;
  }
  std::streamoff size = in.tellg();
  constexpr std::streamoff most = replay_max_bytes + replay_magic_len + 1;
  bytes->assign(static_cast<size_t>(size < 0 ? 0 : std::min(size, most)), '\0');
  in.seekg(0);
  in.read(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  if (size < 0 || in.bad()) {
    *why = "it cannot be read";
    return false;
  }
  bytes->resize(static_cast<size_t>(in.gcount()));
  return true;
}

} // namespace

void rounds_off() { wanted = false; }

bool rounds_wanted() { return wanted; }

void rounds_reset() {
  wanted = true;
  path.clear();
  tried_folder = given_up = false;
  replay_written = nullptr;
}

const std::string &rounds_kept_path() { return path; }

void rounds_keep(const replay &run, const std::string &bytes) {
  if (!wanted || given_up)
    return;
  if (path.empty()) {
    int64_t seconds;
    long within;
    split(rounds_clock_ns(), &seconds, &within);
    std::error_code ec;
    folder = fs::absolute(rounds_folder, ec);
    if (ec)
      folder = rounds_folder;
    path = utf8(folder / (rounds_name(seconds, within, this_process()) +
                          rounds_extension));
  }
  if (!ended_a_hole(run))
    return;
  if (!tried_folder) {
    tried_folder = true;
    if (!folder_takes_files())
      return;
  }
  // The store names the file and why on stderr itself; once is enough.
  if (sys_keep_file(path.c_str(), bytes.data(), bytes.size()) != 0)
    given_up = true;
}

std::string rounds_file_of(const char *arg) {
  std::error_code ec;
  if (fs::exists(arg, ec))
    return arg;
  std::string name = arg;
  std::string ext = rounds_extension;
  if (name.size() > ext.size() &&
      name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
    name.resize(name.size() - ext.size());
  int64_t when;
  if (!rounds_name_time(name, &when))
    return arg;
  // The rounds are where the handicap is.
  sys_find_files();
  return std::string(rounds_folder) + "/" + name + ext;
}

const char rounds_help[] =
    "Your rounds: every run that ends a hole is kept as a replay in "
    "images/rounds\nbeside the handicap file.\n"
    "--rounds lists them, newest first, one tab-separated line a round "
    "(played,\ncourse, strokes, par, net, verdict, name), then a line "
    "starting with '#':\nrounds played, the best net against par, the "
    "days in a row on the day's\ncourse. --rounds --json gives the same as "
    "JSON. --replay NAME and --verify NAME\ntake a round's name.\n"
    "--no-history keeps none of this run's rounds.\n";

namespace {

[[noreturn]] void misused(const char *words) {
  sys_say_stop(std::string("zarngolf: ") + words +
               "\nTry 'zarngolf --help' for what it takes.\n");
  // The test harness's exit where it has one, as the command line's other
  // mistakes end.
  if (sys_test.exit)
    sys_test.exit(2);
  std::exit(2);
}

bool is(const char *word, const char *option) {
  return std::strcmp(word, option) == 0;
}

} // namespace

int rounds_args(int argc, char *argv[]) {
  bool list = false, json = false, asked = false;
  for (int i = 1; i < argc; i++) {
    list = list || is(argv[i], "--rounds");
    json = json || is(argv[i], "--json");
    // --help and --version answer whatever else is there.
    asked = asked || is(argv[i], "--help") || is(argv[i], "-h") ||
            is(argv[i], "--version");
  }
  if (asked)
    list = json = false;
  if (json && !list)
    misused("--json goes with --rounds");
  if (list) {
    if (argc - 1 != (json ? 2 : 1))
      misused("--rounds takes nothing but --json");
    rounds_print(json);
  }
  // The files named, alive for the program's run (a deque moves none).
  static std::deque<std::string> &files = *new std::deque<std::string>;
  int kept = 1;
  for (int i = 1; i < argc; i++) {
    if (is(argv[i], "--no-history") ||
        (asked && (is(argv[i], "--rounds") || is(argv[i], "--json")))) {
      rounds_off();
      continue;
    }
    bool a_value =
        i > 1 && (is(argv[i - 1], "--record") || is(argv[i - 1], "--course") ||
                  is(argv[i - 1], "--scale"));
    if (!a_value && argv[i][0] != '-') {
      std::string file = rounds_file_of(argv[i]);
      if (file != argv[i]) {
        files.push_back(file);
        argv[kept++] = files.back().data();
        continue;
      }
    }
    argv[kept++] = argv[i];
  }
  if (kept < argc)
    argv[kept] = nullptr;
  return kept;
}

void rounds_start() {
  if (!wanted)
    return;
  if (replay_now() == replay_mode::off) {
    // Recorded for the rounds alone, a run ends on a signal as it would
    // have without them (SDL's close, status 0): the recorder's own
    // handlers are for --record.
    void (*before_int)(int) = std::signal(SIGINT, SIG_DFL);
    void (*before_term)(int) = std::signal(SIGTERM, SIG_DFL);
    replay_record(nullptr);
    std::signal(SIGINT, before_int);
    std::signal(SIGTERM, before_term);
  }
  if (replay_now() == replay_mode::record)
    replay_written = rounds_keep;
}

void rounds_print(bool json) {
  sys_find_files();
  std::vector<rounds_file> files;
  std::error_code ec;
  int status = 0;
  if (fs::exists(rounds_folder, ec)) {
    fs::directory_iterator it(rounds_folder, ec);
    if (ec) {
      std::fprintf(stderr, "zarngolf: cannot read %s: %s\n", rounds_folder,
                   ec.message().c_str());
      status = 1;
    }
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      rounds_file f{name_of(it->path()), {}};
      std::string why;
      bool is_file = it->is_regular_file(ec);
      if (f.name.size() <= std::strlen(rounds_extension) ||
          f.name.compare(f.name.size() - std::strlen(rounds_extension),
                         std::string::npos, rounds_extension) != 0)
        continue;
      if (!is_file || !slurp(it->path(), &f.bytes, &why)) {
        std::fprintf(stderr, "zarngolf: skipped %s/%s: %s\n", rounds_folder,
                     f.name.c_str(), is_file ? why.c_str() : "not a file");
        continue;
      }
      files.push_back(std::move(f));
    }
  }
  // In the order of their names, whatever order the folder gives.
  std::sort(files.begin(), files.end(),
            [](const rounds_file &a, const rounds_file &b) {
              return a.name < b.name;
            });
  int64_t now;
  long within;
  split(rounds_clock_ns(), &now, &within);
  rounds_table t = rounds_read(files, now);
  for (const std::string &e : t.errors)
    std::fprintf(stderr, "zarngolf: skipped %s/%s\n", rounds_folder, e.c_str());
  std::string out = json ? rounds_json(t) : rounds_text(t);
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) != 0)
    status = 1;
  sys_exit(status);
}
