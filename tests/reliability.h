// Helpers of the reliability tests: run sizes, a child process without
// root's rights, the program's memory, and figure lines for the record.
#pragma once

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <malloc.h>
#include <psapi.h>
#else
#include <grp.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

#ifndef _WIN32
#include "recording.h"
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The sanitizer runtime's own count; GCC ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace reliability {

// How big a run is: the variable `name` if set, else the full size when
// ZARN_FULL is set (the `full` CTest label), else the quick size.
inline long size(const char *name, long quick, long full) {
  if (const char *v = std::getenv(name); v && *v)
    return std::strtol(v, nullptr, 10);
  return std::getenv("ZARN_FULL") ? full : quick;
}

#ifndef _WIN32
// Runs f in a forked child; the child's exit status, 97 if f threw (the
// child says what, and never goes on to run the other tests), or 98 if it
// died.
inline int in_child(const std::function<int()> &f) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    try {
      _exit(f());
    } catch (const std::exception &e) {
      std::fprintf(stderr, "in the child: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "in the child: an exception\n");
    }
    _exit(97);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// Becomes uid and gid 65534 for good, in no other group, where file
// permissions bite (the tests run as root); exits with status 99 if it
// cannot. It works from the root folder: the test's own may be closed to
// other users (a tree cloned or unpacked under umask 077). For the same
// reason, what the tree gives a test (the pictures, the recorded rounds and
// replays) is read first, while it still can be, and read from memory after.
inline void become_nobody() {
  if (geteuid() == 0) {
    harness::pictures();
    recording::keep_fixtures();
  }
  if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 ||
                         setuid(65534) != 0 || chdir("/") != 0))
    _exit(99);
}

// Runs f in a forked child as uid and gid 65534; the child's exit status, or
// 98 if it died.
inline int as_nobody(const std::function<int()> &f) {
  return in_child([&] {
    become_nobody();
    return f();
  });
}
#endif

struct Memory {
  long rss_kb = 0;  // resident now
  long peak_kb = 0; // resident at the most so far (VmHWM)
  size_t heap = 0;  // bytes the allocator has handed out and not got back
};

inline Memory memory_now() {
  Memory m;
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS pmc{};
  if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) {
    m.rss_kb = static_cast<long>(pmc.WorkingSetSize / 1024);
    m.peak_kb = static_cast<long>(pmc.PeakWorkingSetSize / 1024);
  }
  // The C library's heap, block by block: what is handed out.
  _HEAPINFO h{};
  while (_heapwalk(&h) == _HEAPOK)
    if (h._useflag == _USEDENTRY)
      m.heap += h._size;
#else
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0)
      m.rss_kb = std::stol(line.substr(6));
    if (line.rfind("VmHWM:", 0) == 0)
      m.peak_kb = std::stol(line.substr(6));
  }
#if defined(__SANITIZE_ADDRESS__)
  // Freed blocks wait in the sanitizer's quarantine; count live ones only.
  m.heap = __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 mi = mallinfo2();
  m.heap = mi.uordblks + mi.hblkhd; // small blocks and mapped large ones
#endif
#endif
  return m;
}

// How far `heap` may move with no leak at all. glibc counts the blocks in
// its per-thread cache as in use: up to 7 blocks of each of 64 sizes up to
// 1032 bytes. The sanitizers' count is exact, and so is glibc's with
// GLIBC_TUNABLES=glibc.malloc.tcache_count=0 (the `full` runs set it).
// Windows' C library counts block by block, as the sanitizers do.
inline size_t heap_noise() {
#if defined(__SANITIZE_ADDRESS__) || defined(_WIN32)
  return 0;
#else
  const char *t = std::getenv("GLIBC_TUNABLES");
  if (t &&
      std::string(t).find("glibc.malloc.tcache_count=0") != std::string::npos)
    return 0;
  return 7 * 16 * (64 * 65 / 2) + 16 * 1024; // the cache, and some over
#endif
}

// Whether a leak check now finds memory nothing points to any more; always
// false without the leak sanitizer.
inline bool leaks_now() {
#if defined(__SANITIZE_ADDRESS__)
  return __lsan_do_recoverable_leak_check() != 0;
#else
  return false;
#endif
}

inline const char *build_kind() {
#if defined(__SANITIZE_ADDRESS__)
  return "sanitizers";
#else
  return "plain";
#endif
}

// A figure of a run, on standard error, for docs/reliability.md.
#ifdef _WIN32
// mingw's own printf, which knows %zu, as libstdc++ asks for.
#define ZARN_NOTE_FORMAT gnu_printf
#else
#define ZARN_NOTE_FORMAT printf
#endif
__attribute__((format(ZARN_NOTE_FORMAT, 1, 2))) inline void
note(const char *fmt, ...) {
  std::fprintf(stderr, "reliability: ");
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fprintf(stderr, "\n");
}

} // namespace reliability
