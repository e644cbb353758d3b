#include "spawn_child.h"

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
