// The crash-safe store, call by call: the operating system's calls a store
// makes are seen as it makes them. A replacement is written, flushed to
// disk and closed before it is put in the old file's place; a file rewritten
// in place is flushed before it is closed. A flush left out shows no crash
// and loses nothing in a test, only on a power cut: here it fails.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "platform.h"

namespace fs = std::filesystem;

namespace {

// One call of the operating system's on a file of the store's folder.
struct Call {
  enum Kind { Flush, Close, Put } kind;
  std::string file;    // Put: the new file
  std::string to;      // Put: the file it takes the place of
  std::string written; // Flush: what the file held, or was given, by then
};

std::string describe(const Call &c) {
  switch (c.kind) {
  case Call::Flush: return "flush " + c.file + " holding \"" + c.written + "\"";
  case Call::Close: return "close " + c.file;
  case Call::Put: return "put " + c.file + " in place of " + c.to;
  }
  return "";
}

// While `tracing`, calls on files in the folder are kept. Never destroyed:
// the calls below are the whole program's, up to its very end.
bool tracing;
std::string &traced_folder = *new std::string;
std::vector<Call> &calls = *new std::vector<Call>;

// A path as every call here names it: whole, and in the system's own way.
std::string norm(const fs::path &p) {
  std::error_code ec;
  return fs::weakly_canonical(p, ec).make_preferred().string();
}

bool traced(const std::string &file) {
  return tracing && file.rfind(traced_folder, 0) == 0;
}

void keep(Call c) {
  if (traced(c.file))
    calls.push_back(std::move(c));
}

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

} // namespace

// --- The calls, seen on their way to the system
// ------------------------------

#ifndef _WIN32
// The program's own definitions come before the C library's.
namespace {

template <class F> F next_definition(const char *name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

std::string file_of(int fd) {
  char link[64], to[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, to, sizeof to);
  return n > 0 ? std::string(to, n) : "";
}

std::string full(const char *path) { return norm(path); }

} // namespace

extern "C" int fsync(int fd) {
  static auto real = next_definition<int (*)(int)>("fsync");
  if (tracing) {
    std::string f = file_of(fd);
    if (!fs::is_directory(f))
      keep({Call::Flush, f, "", slurp(f)});
  }
  return real(fd);
}

extern "C" int close(int fd) {
  static auto real = next_definition<int (*)(int)>("close");
  if (tracing) {
    std::string f = file_of(fd);
    if (fs::is_regular_file(f))
      keep({Call::Close, f, "", ""});
  }
  return real(fd);
}

extern "C" int rename(const char *from, const char *to) noexcept {
  static auto real =
      next_definition<int (*)(const char *, const char *)>("rename");
  if (tracing)
    keep({Call::Put, full(from), full(to), ""});
  return real(from, to);
}

#else
// mingw calls a system function through its import pointer: the pointers
// are the ones replaced, each with a call that notes and passes on.
namespace {

// The system's own function, looked up once. No guarded static: the first
// call may come from the threads library's own locking.
template <class F> F system_function(F &real, const char *name) {
  if (!real)
    real = reinterpret_cast<F>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name));
  return real;
}

std::string full(const wchar_t *path) {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetFullPathNameW(path, MAX_PATH * 4, buf, nullptr);
  return norm(n && n < MAX_PATH * 4 ? fs::path(buf) : fs::path(path));
}

// The traced files open, by handle: the file and what was written to it.
struct Open {
  std::string file, written;
};
std::map<HANDLE, Open> &open_files = *new std::map<HANDLE, Open>;

HANDLE WINAPI create_file(LPCWSTR name, DWORD access, DWORD share,
                          LPSECURITY_ATTRIBUTES sa, DWORD how, DWORD flags,
                          HANDLE templ) {
  static decltype(&create_file) real_fn;
  auto real = system_function(real_fn, "CreateFileW");
  HANDLE h = real(name, access, share, sa, how, flags, templ);
  if (tracing && h != INVALID_HANDLE_VALUE && (access & GENERIC_WRITE) &&
      traced(full(name)))
    open_files[h] = {full(name), ""};
  return h;
}

BOOL WINAPI write_file(HANDLE h, LPCVOID data, DWORD n, LPDWORD done,
                       LPOVERLAPPED o) {
  static decltype(&write_file) real_fn;
  auto real = system_function(real_fn, "WriteFile");
  BOOL ok = real(h, data, n, done, o);
  if (tracing && ok)
    if (auto it = open_files.find(h); it != open_files.end())
      it->second.written.append(static_cast<const char *>(data),
                                done ? *done : n);
  return ok;
}

BOOL WINAPI flush_file(HANDLE h) {
  static decltype(&flush_file) real_fn;
  auto real = system_function(real_fn, "FlushFileBuffers");
  if (tracing)
    if (auto it = open_files.find(h); it != open_files.end())
      keep({Call::Flush, it->second.file, "", it->second.written});
  return real(h);
}

BOOL WINAPI close_handle(HANDLE h) {
  static decltype(&close_handle) real_fn;
  auto real = system_function(real_fn, "CloseHandle");
  if (tracing)
    if (auto it = open_files.find(h); it != open_files.end()) {
      keep({Call::Close, it->second.file, "", ""});
      open_files.erase(it);
    }
  return real(h);
}

BOOL WINAPI replace_file(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup,
                         DWORD flags, LPVOID exclude, LPVOID reserved) {
  static decltype(&replace_file) real_fn;
  auto real = system_function(real_fn, "ReplaceFileW");
  std::string from = tracing ? full(replacement) : "",
              to = tracing ? full(replaced) : "";
  BOOL ok = real(replaced, replacement, backup, flags, exclude, reserved);
  if (ok && tracing)
    keep({Call::Put, from, to, ""});
  return ok;
}

BOOL WINAPI move_file(LPCWSTR from, LPCWSTR to, DWORD flags) {
  static decltype(&move_file) real_fn;
  auto real = system_function(real_fn, "MoveFileExW");
  std::string f = tracing ? full(from) : "", t = tracing ? full(to) : "";
  BOOL ok = real(from, to, flags);
  if (ok && tracing)
    keep({Call::Put, f, t, ""});
  return ok;
}

} // namespace

extern "C" {
decltype(&create_file) __imp_CreateFileW = create_file;
decltype(&write_file) __imp_WriteFile = write_file;
decltype(&flush_file) __imp_FlushFileBuffers = flush_file;
decltype(&close_handle) __imp_CloseHandle = close_handle;
decltype(&replace_file) __imp_ReplaceFileW = replace_file;
decltype(&move_file) __imp_MoveFileExW = move_file;
}
#endif

namespace {

// Where in the calls the first one of `kind` on `file` is, from `from` on;
// calls.size() if there is none.
size_t find(Call::Kind kind, const std::string &file, size_t from = 0) {
  for (size_t i = from; i < calls.size(); i++)
    if (calls[i].kind == kind && calls[i].file == file)
      return i;
  return calls.size();
}

std::string all_calls() {
  std::string s;
  for (const Call &c : calls)
    s += "  " + describe(c) + "\n";
  return s.empty() ? "  (none)\n" : s;
}

struct StepCase {
  const char *name;
  void (*prepare)(const harness::Sandbox &);
  bool replaced; // else rewritten in place
};

std::string cfg_of(const harness::Sandbox &b) {
  return b.images() + "/Zarn.cfg";
}

const StepCase step_cases[] = {
    {"a plain file, replaced",
     [](const harness::Sandbox &b) { b.write_cfg("#11#"); }, true},
    {"no file yet, a new one put in place", [](const harness::Sandbox &) {},
     true},
    {"a file with a second name, rewritten in place",
     [](const harness::Sandbox &b) {
       b.write_cfg("#11#");
       fs::create_hard_link(cfg_of(b), b.dir + "/backup.cfg");
     },
     false},
#ifdef _WIN32
    {"a hidden file, replaced",
     [](const harness::Sandbox &b) {
       b.write_cfg("#11#");
       SetFileAttributesW(fs::path(cfg_of(b)).c_str(), FILE_ATTRIBUTE_HIDDEN);
     },
     true},
#endif
};

TEST(HandicapStore, WrittenFlushedAndClosedBeforeItTakesTheOldFilesPlace) {
  for (const StepCase &c : step_cases) {
    SCOPED_TRACE(c.name);
    harness::Sandbox box;
    c.prepare(box);
    std::string file = norm(cfg_of(box));
    calls.clear();
    traced_folder = norm(box.dir);
    tracing = true;
    int r = sys_store_file(cfg_of(box).c_str(), "#22#", 4);
    tracing = false;
    ASSERT_EQ(r, 0);
    ASSERT_EQ(slurp(cfg_of(box)), "#22#");
    std::string seen = "the calls:\n" + all_calls();
    size_t put = calls.size();
    for (size_t i = 0; i < calls.size(); i++)
      if (calls[i].kind == Call::Put && calls[i].to == file)
        put = i;
    if (c.replaced) {
      ASSERT_LT(put, calls.size()) << "no new file put in its place\n" << seen;
      const std::string &made = calls[put].file;
      EXPECT_NE(made, file) << seen;
      // Its last flush before it went in, holding the new bytes; a close
      // after it, before it went in; nothing after the close.
      size_t flush = calls.size();
      for (size_t i = find(Call::Flush, made); i < put;
           i = find(Call::Flush, made, i + 1))
        flush = i;
      ASSERT_LT(flush, put) << "not flushed before it went in\n" << seen;
      EXPECT_EQ(calls[flush].written, "#22#")
          << "flushed before it was written\n"
          << seen;
      size_t closed = find(Call::Close, made, flush);
      EXPECT_LT(closed, put) << "not closed after its flush and before it went "
                                "in\n"
                             << seen;
    } else {
      EXPECT_EQ(put, calls.size()) << "a second name must stay the same file\n"
                                   << seen;
      size_t flush = find(Call::Flush, file);
      ASSERT_LT(flush, calls.size()) << "never flushed\n" << seen;
      EXPECT_EQ(calls[flush].written, "#22#")
          << "flushed before it was written\n"
          << seen;
      EXPECT_LT(find(Call::Close, file, flush), calls.size())
          << "not closed after its flush\n"
          << seen;
    }
#ifdef _WIN32
    SetFileAttributesW(fs::path(cfg_of(box)).c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
  }
}

} // namespace
