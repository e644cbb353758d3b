// What the tests take from POSIX and Windows' C library lacks: setting and
// unsetting variables, a fresh temporary folder. Included by harness.h.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sys_win.h"

// Windows keeps the environment twice: the C library's (getenv) and the
// process's, which SDL 2 reads and children inherit. Both are set, as the
// game's platform sets them, from UTF-8. An empty value is the process's
// alone: the C library removes a variable set empty.
inline int setenv(const char *name, const char *value, int overwrite) {
  if (!overwrite && std::getenv(name))
    return 0;
  std::wstring n = sys_wide(name), v = sys_wide(value);
  _wputenv_s(n.c_str(), v.c_str());
  return SetEnvironmentVariableW(n.c_str(), v.c_str()) ? 0 : -1;
}

inline int unsetenv(const char *name) {
  std::wstring n = sys_wide(name);
  _wputenv_s(n.c_str(), L"");
  SetEnvironmentVariableW(n.c_str(), nullptr);
  return 0;
}

// glibc's generator, which the game draws from, comes with the platform
// layer on Windows (its C library has another); declared here for the tests
// that replay it.
extern "C" void srandom(unsigned seed);
extern "C" long random(void);

// As POSIX mkdtemp: the template's last six X's made unique, the folder
// made.
inline char *mkdtemp(char *tmpl) {
  std::string t = tmpl;
  if (t.size() < 6 || t.compare(t.size() - 6, 6, "XXXXXX") != 0)
    return nullptr;
  static unsigned long long seed =
      GetTickCount64() * 2654435761ULL ^ GetCurrentProcessId();
  for (int tries = 0; tries < 100; tries++) {
    char six[7];
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    std::snprintf(six, sizeof six, "%06llx", (seed >> 20) & 0xffffff);
    t.replace(t.size() - 6, 6, six);
    std::error_code ec;
    if (std::filesystem::create_directory(t, ec)) {
      t.copy(tmpl, t.size());
      return tmpl;
    }
  }
  return nullptr;
}
#endif

#include <filesystem>
#include <string>

namespace harness {

// A template for mkstemp or mkdtemp in the system's folder for temporary
// files (/tmp, or %TEMP%), names starting with `prefix`.
inline std::string temp_template(const std::string &prefix) {
  return (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX"))
      .string();
}

} // namespace harness
