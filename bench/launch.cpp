// Launches a program and measures it from outside.
//
//   zarn_launch first-frame -- PROGRAM [ARGS...]
//     Milliseconds from the fork to the program's first presentation, as the
//     program reports it on the descriptor named by ZARN_PROBE_FD (see
//     probe.h). Prints "first_frame_ms <ms>".
//
//   zarn_launch cpu SETTLE WINDOW -- PROGRAM [ARGS...]
//     Lets the program run SETTLE seconds, then reads its user+system time
//     (/proc/<pid>/stat, all threads) over WINDOW seconds of wall time and
//     ends it. Prints "cpu_percent <percent of one core>".
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {

long long mono_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: zarn_launch first-frame -- PROGRAM [ARGS...]\n"
               "       zarn_launch cpu SETTLE WINDOW -- PROGRAM [ARGS...]\n");
  std::exit(2);
}

pid_t spawn(char **argv, int probe_fd) {
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("zarn_launch: fork");
    std::exit(1);
  }
  if (pid == 0) {
    if (probe_fd >= 0) {
      char num[16];
      std::snprintf(num, sizeof num, "%d", probe_fd);
      setenv("ZARN_PROBE_FD", num, 1);
    }
    execvp(argv[0], argv);
    std::fprintf(stderr, "zarn_launch: cannot run %s: %s\n", argv[0],
                 std::strerror(errno));
    _exit(127);
  }
  return pid;
}

// Ends the child: a polite SIGTERM (SDL turns it into a quit), then SIGKILL.
int finish(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; i++) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return status;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
  return status;
}

// utime + stime of the whole process, in clock ticks.
long long cpu_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)),
                  std::istreambuf_iterator<char>());
  size_t close = all.rfind(')');
  if (close == std::string::npos)
    return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // Fields after the command: state is field 3; utime 14, stime 15.
  for (int n = 3; n <= 15 && rest >> field; n++) {
    if (n == 14)
      utime = std::stoll(field);
    if (n == 15)
      stime = std::stoll(field);
  }
  return utime + stime;
}

int first_frame(char **argv) {
  int fds[2];
  if (pipe(fds) != 0) {
    std::perror("zarn_launch: pipe");
    return 1;
  }
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  long long t0 = mono_ns();
  pid_t pid = spawn(argv, fds[1]);
  close(fds[1]);
  std::string got;
  long long deadline = t0 + 20000000000LL;
  while (got.find('\n') == std::string::npos) {
    long long left_ms = (deadline - mono_ns()) / 1000000;
    if (left_ms <= 0)
      break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left_ms)) <= 0)
      break;
    char buf[128];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0)
      break;
    got.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  long long shown = 0;
  if (std::sscanf(got.c_str(), "presented %lld", &shown) != 1) {
    std::fprintf(stderr, "zarn_launch: %s never presented\n", argv[0]);
    finish(pid);
    return 1;
  }
  int status;
  waitpid(pid, &status, 0);
  std::printf("first_frame_ms %.3f\n", (shown - t0) / 1e6);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

int cpu(double settle, double window, char **argv) {
  pid_t pid = spawn(argv, -1);
  usleep(static_cast<useconds_t>(settle * 1e6));
  long long c0 = cpu_ticks(pid), w0 = mono_ns();
  usleep(static_cast<useconds_t>(window * 1e6));
  long long c1 = cpu_ticks(pid), w1 = mono_ns();
  int status;
  if (waitpid(pid, &status, WNOHANG) == pid || c0 < 0 || c1 < 0) {
    std::fprintf(stderr, "zarn_launch: %s ended before the window closed\n",
                 argv[0]);
    return 1;
  }
  finish(pid);
  double cpu_s = static_cast<double>(c1 - c0) / sysconf(_SC_CLK_TCK);
  double wall_s = (w1 - w0) / 1e9;
  std::printf("cpu_percent %.2f\n", 100.0 * cpu_s / wall_s);
  return 0;
}

} // namespace

int main(int argc, char *argv[]) {
  if (argc < 4)
    usage();
  std::string mode = argv[1];
  if (mode == "first-frame" && std::strcmp(argv[2], "--") == 0)
    return first_frame(argv + 3);
  if (mode == "cpu" && argc >= 6 && std::strcmp(argv[4], "--") == 0)
    return cpu(std::atof(argv[2]), std::atof(argv[3]), argv + 5);
  usage();
}
