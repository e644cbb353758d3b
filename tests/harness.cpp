#include "harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform.h"
#include "sys_course.h"
#include "sys_replay.h"
#include "sys_rounds.h"
#include "zarngolf.h"

int game_main(int argc, char *argv[]); // the game's main(), built for tests

namespace fs = std::filesystem;

namespace harness {
time_t clock_now = 1700000000;
std::vector<time_t> clock_reads;
// Off for a run played on by a scripted player, which may be thousands of
// rounds long: its heap is measured from round to round.
bool keep_clock_reads = true;
} // namespace harness

// Under the sanitizers: full stacks, so that a leak of sdl12-compat 1.2.60's
// own (it never frees the shadow surfaces it makes for the video mode) can be
// told from one of ours.
extern "C" const char *__asan_default_options() {
  return "fast_unwind_on_malloc=0:detect_leaks=1";
}
extern "C" const char *__lsan_default_suppressions() {
  return "leak:SDL_SetVideoMode\n";
}
extern "C" const char *__ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1";
}

// The fixed clock: the generator's only call of time().
namespace {
time_t fixed_time(time_t *t) {
  if (t)
    *t = harness::clock_now;
  if (harness::keep_clock_reads)
    harness::clock_reads.push_back(harness::clock_now);
  return harness::clock_now;
}
} // namespace
#ifdef _WIN32
// mingw's time() is an inline call of the C library's _time64, made through
// its import pointer: the pointer is the one replaced.
extern "C" {
__time64_t (*__imp__time64)(__time64_t *) = fixed_time;
}
#else
extern "C" time_t time(time_t *t) noexcept { return fixed_time(t); }
#endif

// Windows' C library turns "\n" into "\r\n" on a file opened as text; the
// game's log is compared byte for byte.
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace harness {

namespace {
int real_stdout = -1; // the test program's own standard output while redirected
}

// Standard output into a file for the length of a run.
struct Redirect {
  // Standard output (1), or standard error (2), into the file while it lives.
  explicit Redirect(const std::string &path, int fd_of = 1) : which(fd_of) {
    std::fflush(which == 1 ? stdout : stderr);
    saved = dup(which);
    if (which == 1 && real_stdout < 0)
      real_stdout = saved;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_BINARY, 0644);
    dup2(fd, which);
    close(fd);
  }
  ~Redirect() {
    std::fflush(which == 1 ? stdout : stderr);
    dup2(saved, which);
    if (real_stdout == saved)
      real_stdout = -1;
    close(saved);
  }
  Redirect(const Redirect &) = delete;
  Redirect &operator=(const Redirect &) = delete;
  int which;
  int saved;
};

namespace {

struct Runner {
  std::vector<Step> steps;
  size_t next = 0;
  int skip = -1;
  int idle_at_end = 0;
  bool endless = false;
  std::function<std::optional<Step>(const std::string &)> more;
  std::string out_path;
  long out_read = 0;
  bool keep_frames = true;
  bool hash_frames = false;
  bool menu_takes_over = false;
  std::vector<uint64_t> hashes;
  Frame last;
  std::vector<Frame> seen;
  long flips = 0;
  bool handed_over = false;
  std::string handover_dir, handover_path;
  std::vector<std::string> handover_args;
  std::vector<std::string> handover_env;
} runner;

void push(const Event &e) {
  SDL_Event ev{};
  switch (e.kind) {
  case Ev::Button:
    ev.type = SDL_JOYBUTTONDOWN;
    ev.jbutton.which = 0;
    ev.jbutton.button = static_cast<Uint8>(e.code);
    ev.jbutton.state = SDL_PRESSED;
    break;
  case Ev::Key:
  case Ev::KeyUp:
    ev.type = e.kind == Ev::Key ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = e.kind == Ev::Key ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = static_cast<SDLKey>(e.code);
    ev.key.keysym.mod = static_cast<SDLMod>(e.mod);
    break;
  case Ev::Quit: ev.type = SDL_QUIT; break;
  }
  if (SDL_PushEvent(&ev) != 0)
    throw std::runtime_error("SDL_PushEvent failed");
}

std::string slurp(const std::string &path, long from = 0) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(from);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void on_poll(bool pass_start) {
  if (!pass_start)
    return;
  Runner &r = runner;
  if (r.next >= r.steps.size() && r.more) {
    std::fflush(stdout);
    std::string fresh = slurp(r.out_path, r.out_read);
    r.out_read += static_cast<long>(fresh.size());
    if (std::optional<Step> s = r.more(fresh))
      r.steps.push_back(*s);
  }
  if (r.next >= r.steps.size()) {
    if (r.endless)
      return;
    // A prompt nested in another (the quit question) hands back to a pass
    // that still polls once; the game waits for good only after that.
    if (++r.idle_at_end >= 2)
      throw ScriptEnd{};
    return;
  }
  r.idle_at_end = 0;
  const Step &s = r.steps[r.next];
  if (r.skip < 0)
    r.skip = s.wait;
  if (r.skip > 0) {
    r.skip--;
    return;
  }
  if (r.keep_frames)
    r.seen.push_back(r.last);
  if (s.clock)
    clock_now = *s.clock;
  for (const Event &e : s.events)
    push(e);
  r.next++;
  r.skip = -1;
  // Steps a player hands over one at a time are not kept once pushed, so
  // that a run of many rounds holds no more memory at its end than early on.
  if (r.more && r.next == r.steps.size()) {
    r.steps.clear();
    r.next = 0;
  }
}

Frame grab(SDL_Surface *s) {
  Frame f(320 * 240);
  if (!s || s->w != 320 || s->h != 240 || s->format->BytesPerPixel != 2)
    return f;
  for (int y = 0; y < 240; y++)
    std::memcpy(&f[y * 320], static_cast<Uint8 *>(s->pixels) + y * s->pitch,
                320 * 2);
  return f;
}

void on_flip(SDL_Surface *s) {
  runner.flips++;
  if (runner.keep_frames || runner.hash_frames) {
    Frame f = grab(s);
    if (runner.hash_frames)
      runner.hashes.push_back(hash_frame(f));
    if (runner.keep_frames)
      runner.last = std::move(f);
  }
}

[[noreturn]] void on_exit(int status) { throw GameExit{status}; }

void on_handover(const char *dir, const char *path, char *const argv[]) {
  runner.handed_over = true;
  if (runner.menu_takes_over) {
    // The process is the menu program's from here: nothing of the game's
    // runs again, not even its end.
    throw GameExit{0};
  }
  runner.handover_dir = dir;
  runner.handover_path = path;
  for (char *const *a = argv; *a; a++)
    runner.handover_args.push_back(*a);
  for (char **e = environ; *e; e++)
    runner.handover_env.push_back(*e);
}

void install_hooks(const std::vector<Step> &script, bool keep_frames) {
  runner = Runner{};
  runner.steps = script;
  runner.keep_frames = keep_frames;
  sys_test.poll = on_poll;
  sys_test.flip = on_flip;
  sys_test.exit = on_exit;
  sys_test.handover = on_handover;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Scripted presses are joystick button numbers, passed on as they are.
  setenv("SDL12COMPAT_USE_GAME_CONTROLLERS", "0", 1);
}

// Runs f with the sandbox as the working directory.
template <class F> void in_dir(const std::string &dir, F f) {
  fs::path back = fs::current_path();
  fs::current_path(dir);
  try {
    f(back);
  } catch (...) {
    fs::current_path(back);
    throw;
  }
  fs::current_path(back);
}

} // namespace

std::string capture(const std::function<void()> &f) {
  std::string tmpl = temp_template("zarngolf-out");
  int fd = mkstemp(tmpl.data());
  close(fd);
  {
    Redirect redirect(tmpl);
    f();
  }
  std::string s = slurp(tmpl);
  unlink(tmpl.c_str());
  return s;
}

RealStdout::RealStdout() {
  if (real_stdout < 0)
    return;
  std::fflush(stdout);
  redirected = dup(1);
  dup2(real_stdout, 1);
}

RealStdout::~RealStdout() {
  if (redirected < 0)
    return;
  std::fflush(stdout);
  dup2(redirected, 1);
  close(redirected);
}

Step press(int button, int wait) { return Step{wait, {{Ev::Button, button}}}; }

Step together(std::initializer_list<int> buttons, int wait) {
  Step s{wait, {}};
  for (int b : buttons)
    s.events.push_back({Ev::Button, b});
  return s;
}

Step key(SDLKey k, int wait, int mod) {
  return Step{wait, {{Ev::Key, k, mod}}};
}

Step close_window(int wait) { return Step{wait, {{Ev::Quit, 0}}}; }

void append(std::vector<Step> &script, const std::vector<Step> &more) {
  script.insert(script.end(), more.begin(), more.end());
}

uint16_t rgb(int r, int g, int b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

const std::vector<std::pair<std::string, std::string>> &pictures() {
  static const auto kept = [] {
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto &e : fs::directory_iterator(ZARN_IMAGES_DIR))
      if (e.path().extension() == ".bmp")
        all.emplace_back(e.path().filename().string(),
                         slurp(e.path().string()));
    return all;
  }();
  return kept;
}

Sandbox::Sandbox() {
  std::string tmpl = temp_template("zarngolf-test");
  if (!mkdtemp(tmpl.data()))
    throw std::runtime_error("mkdtemp failed");
  dir = tmpl;
  fs::create_directory(images());
  fs::permissions(images(), fs::perms(0755));
  for (const auto &[name, bytes] : pictures()) {
    std::string path = images() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, fs::perms(0644));
  }
}

Sandbox::~Sandbox() {
  std::error_code ec;
  fs::permissions(images(), fs::perms::owner_all, fs::perm_options::add, ec);
#ifdef _WIN32
  // Windows removes no read-only file.
  for (const auto &e : fs::directory_iterator(images(), ec))
    fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add,
                    ec);
#endif
  fs::remove_all(dir, ec);
}

void Sandbox::write_cfg(const std::string &content) const {
  std::ofstream(images() + "/Zarn.cfg", std::ios::binary) << content;
}

std::optional<std::string> Sandbox::read_cfg() const {
  std::string path = images() + "/Zarn.cfg";
  if (!fs::is_regular_file(path))
    return std::nullopt;
  return slurp(path);
}

Result play(const std::vector<Step> &script, const Setup &setup) {
  Sandbox box;
  if (setup.cfg)
    box.write_cfg(*setup.cfg);
  if (setup.prepare)
    setup.prepare(box);
  rounds_reset();
  if (!setup.rounds)
    rounds_off();
  clear_state();
  install_hooks(script, setup.keep_frames);
  runner.more = setup.more;
  runner.endless = setup.endless;
  runner.hash_frames = setup.hash_frames;
  runner.menu_takes_over = setup.menu_takes_over;
  clock_reads.clear();
  course_stop();
  keep_clock_reads = !setup.more;

  Result res;
  std::string out_path = box.dir + "/stdout.txt";
  runner.out_path = out_path;
  std::string err_path = box.dir + "/stderr.txt";
  {
    Redirect redirect(out_path);
    std::optional<Redirect> err;
    if (setup.keep_stderr)
      err.emplace(err_path, 2);
    in_dir(box.dir, [&](const fs::path &back) {
      try {
        std::vector<std::string> words = setup.args;
        words.insert(words.begin(), "zarngolf");
        std::vector<char *> argv;
        for (std::string &w : words)
          argv.push_back(w.data());
        argv.push_back(nullptr);
        if (!setup.record.empty())
          replay_record((back / setup.record).string().c_str());
        if (setup.playback)
          replay_play(*setup.playback,
                      setup.verify ? replay_mode::verify : replay_mode::watch);
        res.status = game_main(static_cast<int>(words.size()), argv.data());
        // Returned from main: the program's end.
        res.status = replay_exit(*res.status);
      } catch (const GameExit &e) {
        res.status = e.status;
      } catch (const ScriptEnd &) {
      }
    });
  }
  std::error_code ec;
  if (setup.rounds)
    for (const auto &e : fs::directory_iterator(box.images() + "/rounds", ec))
      res.kept.emplace_back(e.path().filename().string(),
                            slurp(e.path().string()));
  res.out = slurp(out_path);
  if (setup.keep_stderr)
    res.err = slurp(err_path);
  res.handed_over = runner.handed_over;
  res.handover_dir = runner.handover_dir;
  res.handover_path = runner.handover_path;
  res.handover_args = runner.handover_args;
  res.frame_hashes = std::move(runner.hashes);
  res.seeds = clock_reads;
  res.handover_env = std::move(runner.handover_env);
  res.seen = std::move(runner.seen);
  res.last = std::move(runner.last);
  res.flips = runner.flips;
  res.cfg = box.read_cfg();
  res.played = replay_played();
  replay_stop();
  clear_state();
  // A course code lasts for its run only.
  course_stop();
  SDL_Quit();
  sys_test = sys_hooks{};
  return res;
}

Session::Session() {
  clear_state();
  install_hooks({}, true);
  out_path_ = box.dir + "/stdout.txt";
  redirect_ = std::make_unique<Redirect>(out_path_);
  back_ = fs::current_path().string();
  fs::current_path(box.dir);
  SDL_start();
  gfx_init();
  out();
}

Session::~Session() {
  fs::current_path(back_);
  redirect_.reset();
  clear_state();
  SDL_Quit();
  sys_test = sys_hooks{};
}

void Session::script(const std::vector<Step> &steps) {
  runner.steps = steps;
  runner.next = 0;
  runner.skip = -1;
  runner.idle_at_end = 0;
}

bool Session::script_done() const { return runner.next >= runner.steps.size(); }

std::string Session::out() {
  std::fflush(stdout);
  std::string s = slurp(out_path_, read_);
  read_ += static_cast<long>(s.size());
  return s;
}

Frame Session::frame() const { return grab(screen); }

long Session::flips() const { return runner.flips; }

bool handed_over() { return runner.handed_over; }

const std::vector<Frame> &Session::seen() const { return runner.seen; }

} // namespace harness
