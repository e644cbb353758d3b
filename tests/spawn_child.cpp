#include "spawn_child.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h.
#include <tlhelp32.h>

#include <cstdlib>

#include "sys_win.h"

namespace {

// One argument as the C library's start-up splits the command line again:
// quoted when it holds blanks or quotes, backslashes doubled before a quote.
std::wstring quoted(const std::wstring &arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
    return arg;
  std::wstring q = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      slashes++;
      continue;
    }
    q.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    q += c;
  }
  q.append(2 * slashes, L'\\');
  return q + L"\"";
}

// A temporary file the child writes to, through an inherited handle of its
// own; this program reads it by name, with a file position of its own.
struct Capture {
  std::wstring name;
  HANDLE child = INVALID_HANDLE_VALUE;
  Capture() {
    wchar_t dir[MAX_PATH], file[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, L"zgc", 0, file);
    name = file;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    child = CreateFileW(file, GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  }
  ~Capture() {
    CloseHandle(child);
    DeleteFileW(name.c_str());
  }
  Capture(const Capture &) = delete;
  Capture &operator=(const Capture &) = delete;
  std::string text() const {
    std::string s;
    HANDLE h =
        CreateFileW(name.c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    char buf[4096];
    DWORD n;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
      s.append(buf, n);
    CloseHandle(h);
    return s;
  }
};

// The job every child is put in: when this program ends, however it ends
// (a test that crashes, ctest stopping one that ran too long), the system
// ends its children with it. A game left waiting at its title screen would
// otherwise keep Wine, and the run waiting on Wine, going for ever.
HANDLE children_job() {
  static HANDLE job = [] {
    HANDLE j = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (j)
      SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits,
                              sizeof limits);
    return j;
  }();
  return job;
}

} // namespace

std::vector<std::string> environment_now() {
  std::vector<std::string> env;
  wchar_t *block = GetEnvironmentStringsW();
  for (wchar_t *v = block; *v; v += wcslen(v) + 1)
    env.push_back(sys_utf8(v));
  FreeEnvironmentStringsW(block);
  return env;
}

std::vector<unsigned long> processes_named(const std::string &file_name) {
  std::vector<unsigned long> ids;
  HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (all == INVALID_HANDLE_VALUE)
    return ids;
  PROCESSENTRY32W p{};
  p.dwSize = sizeof p;
  for (BOOL more = Process32FirstW(all, &p); more;
       more = Process32NextW(all, &p))
    if (_wcsicmp(p.szExeFile, sys_wide(file_name).c_str()) == 0)
      ids.push_back(p.th32ProcessID);
  CloseHandle(all);
  return ids;
}

bool ends_with_this_program(unsigned long id) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  BOOL in = FALSE;
  if (h) {
    IsProcessInJob(h, children_job(), &in);
    CloseHandle(h);
  }
  return in;
}

ChildRun run_child(const std::vector<std::string> &argv, const std::string &dir,
                   const std::vector<std::string> *env, unsigned timeout_ms,
                   const char *until) {
  ChildRun r;
  std::wstring line;
  for (const std::string &a : argv)
    line += (line.empty() ? L"" : L" ") + quoted(sys_wide(a));
  std::wstring block;
  if (env) {
    for (const std::string &v : *env)
      block += sys_wide(v) + L'\0';
    block += L'\0';
  }
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE in =
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                  OPEN_EXISTING, 0, nullptr);
  Capture out, err;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out.child;
  si.hStdError = err.child;
  PROCESS_INFORMATION pi{};
  std::wstring where = sys_wide(dir);
  r.started = CreateProcessW(
      sys_wide(argv[0]).c_str(), line.data(), nullptr, nullptr, TRUE,
      CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW | CREATE_SUSPENDED,
      env ? block.data() : nullptr, where.empty() ? nullptr : where.c_str(),
      &si, &pi);
  if (r.started) {
    // In the job before it runs a single instruction.
    if (!AssignProcessToJobObject(children_job(), pi.hProcess))
      r.err = "not tied to the test: AssignProcessToJobObject failed with "
              "error " +
              std::to_string(GetLastError()) + "\n";
    ResumeThread(pi.hThread);
    ULONGLONG end = GetTickCount64() + timeout_ms;
    for (;;) {
      ULONGLONG now = GetTickCount64();
      DWORD wait = until ? 50 : timeout_ms;
      r.ended =
          now < end && WaitForSingleObject(pi.hProcess, wait) == WAIT_OBJECT_0;
      if (r.ended || now >= end || !until ||
          out.text().find(until) != std::string::npos)
        break;
    }
    if (!r.ended) {
      TerminateProcess(pi.hProcess, 1000);
      WaitForSingleObject(pi.hProcess, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    r.status = code;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    r.out = out.text();
    r.err += err.text();
  } else {
    r.err = "CreateProcess failed with error " + std::to_string(GetLastError());
  }
  CloseHandle(in);
  return r;
}
#else
#include <unistd.h>

#include <vector>

// ZARN_EMULATOR is the emulator's command as string literals, each followed
// by a comma; empty in a native build.
static const char *const emulator[] = {ZARN_EMULATOR nullptr};

// emulator... -0 argv[0] path argv[1]...: the program sees its own argv[0].
static std::vector<char *> emulated(const char *path, char *const argv[]) {
  std::vector<char *> words;
  for (const char *const *e = emulator; *e; e++)
    words.push_back(const_cast<char *>(*e));
  words.push_back(const_cast<char *>("-0"));
  words.push_back(argv[0] ? argv[0] : const_cast<char *>(path));
  words.push_back(const_cast<char *>(path));
  for (char *const *a = argv[0] ? argv + 1 : argv; *a; a++)
    words.push_back(*a);
  words.push_back(nullptr);
  return words;
}

int spawn_child(pid_t *pid, const char *path,
                const posix_spawn_file_actions_t *actions, char *const argv[],
                char *const envp[]) {
  if (!emulator[0])
    return posix_spawn(pid, path, actions, nullptr, argv, envp);
  std::vector<char *> words = emulated(path, argv);
  return posix_spawn(pid, emulator[0], actions, nullptr, words.data(), envp);
}

int exec_child(const char *path, char *const argv[]) {
  if (!emulator[0])
    return execv(path, argv);
  std::vector<char *> words = emulated(path, argv);
  return execv(emulator[0], words.data());
}
#endif
