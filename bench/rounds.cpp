// `zarngolf --rounds` over a thousand kept runs: the real program, started
// in a player's folder whose images/rounds holds 1000 copies of a kept
// nine-hole round under names a minute apart, listing them to /dev/null;
// and the list alone (rounds_read over the same bytes in memory). Also the
// size of one kept run, for a year of daily rounds.
//
//   zarn_bench_rounds [Google Benchmark's options]
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "recording.h"
#include "rounds_list.h"

namespace fs = std::filesystem;

namespace {

constexpr int runs = 1000;

// The recorded round of the tests, played with its rounds kept: the bytes
// of its kept run.
std::string kept_round() {
  std::vector<harness::Step> steps = recording::parse(
      recording::slurp(ZARN_SOURCE_DIR "/tests/recordings/round/script"));
  harness::clock_now = *steps.front().clock;
  harness::Setup setup;
  setup.rounds = true;
  setup.keep_frames = false;
  harness::Result r = harness::play(steps, setup);
  if (r.kept.size() != 1) {
    std::fprintf(stderr, "the recorded round was not kept\n");
    std::exit(1);
  }
  return r.kept[0].second;
}

std::vector<rounds_file> &files() {
  static std::vector<rounds_file> f = [] {
    std::string bytes = kept_round();
    std::vector<rounds_file> v;
    const int64_t first = 1765929600; // 2025-12-17, a minute apart
    for (int i = 0; i < runs; i++)
      v.push_back(
          {rounds_name(first + 60 * i, i, 1) + rounds_extension, bytes});
    return v;
  }();
  return f;
}

struct Folder {
  Folder() {
    dir = (fs::temp_directory_path() / "zarngolf-bench-rounds").string();
    fs::remove_all(dir);
    fs::create_directories(dir + "/images/rounds");
    for (const rounds_file &f : files())
      recording::spill(dir + "/images/rounds/" + f.name, f.bytes);
  }
  ~Folder() { fs::remove_all(dir); }
  std::string dir;
};

void BM_RoundsCommand1000(benchmark::State &state) {
  Folder folder;
  std::string out = folder.dir + "/out.txt";
  double child_cpu = 0;
  for (auto _ : state) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string cwd = folder.dir;
    const char *argv[] = {ZARN_GAME_BIN, "--rounds", nullptr};
    fs::path back = fs::current_path();
    fs::current_path(cwd);
    pid_t pid;
    int rc = posix_spawn(&pid, ZARN_GAME_BIN, &fa, nullptr,
                         const_cast<char **>(argv), environ);
    fs::current_path(back);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    rusage used{};
    if (rc != 0 || wait4(pid, &status, 0, &used) != pid || status != 0) {
      state.SkipWithError("zarngolf --rounds failed");
      break;
    }
    child_cpu += used.ru_utime.tv_sec + used.ru_stime.tv_sec +
                 (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
  }
  // The program's own CPU time, which the machine's load does not stretch.
  state.counters["program_cpu_ms"] =
      1000 * child_cpu / static_cast<double>(state.iterations());
  std::string listed = recording::slurp(out);
  state.counters["lines"] =
      static_cast<double>(std::count(listed.begin(), listed.end(), '\n'));
}
BENCHMARK(BM_RoundsCommand1000)->Unit(benchmark::kMillisecond);

void BM_RoundsRead1000(benchmark::State &state) {
  const std::vector<rounds_file> &f = files();
  size_t rows = 0;
  for (auto _ : state) {
    rounds_table t = rounds_read(f, 1765929600 + 86400 * 3);
    rows = t.rows.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["bytes_per_run"] = static_cast<double>(f[0].bytes.size());
  state.counters["bytes_a_year_daily"] =
      static_cast<double>(365 * f[0].bytes.size());
}
BENCHMARK(BM_RoundsRead1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
