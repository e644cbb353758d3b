// Starting the game or a helper program as a child of a test. Every test that
// does so goes through spawn_child or exec_child: in a cross build the children
// are the target's programs, and with no binfmt handler on the build machine a
// plain spawn of one fails (ENOEXEC after a successful fork), so they run
// through the emulator the tests themselves run under.
#pragma once

#ifdef _WIN32
// On Windows the tests run under Wine themselves when cross-built, and so
// do their children: a child is started with CreateProcess, nothing in
// front of it.
#include <string>
#include <vector>

struct ChildRun {
  bool started = false;
  bool ended = false; // by itself, within the time given
  unsigned long status = 0;
  std::string out, err; // standard output and standard error
};

// Runs argv (argv[0] the program's path) in `dir` with the environment
// `env` ("NAME=value" each; this program's own when null), standard input
// empty, standard output and error kept apart; waits up to `timeout_ms`, or
// until its standard output holds `until`, then ends it (status 1000).
ChildRun run_child(const std::vector<std::string> &argv, const std::string &dir,
                   const std::vector<std::string> *env = nullptr,
                   unsigned timeout_ms = 60000, const char *until = nullptr);

// This program's environment, "NAME=value" each.
std::vector<std::string> environment_now();

// The processes running a program file of this name ("zarngolf.exe"), by id.
std::vector<unsigned long> processes_named(const std::string &file_name);

// Whether process `id` is a child of this program's that ends with it.
bool ends_with_this_program(unsigned long id);
#else
#include <spawn.h>
#include <sys/types.h>

// As posix_spawn(pid, path, actions, nullptr, argv, envp), with the
// emulator's command in front of path when the tests were cross-built (argv[0]
// is then passed on to the program as its own). The emulator is named by an
// absolute path, so envp needs no PATH.
int spawn_child(pid_t *pid, const char *path,
                const posix_spawn_file_actions_t *actions, char *const argv[],
                char *const envp[]);

// As execv(path, argv), through the same emulator: for a child forked by
// hand that changes itself (its user, its descriptors) before it becomes the
// program. Returns only if that failed.
int exec_child(const char *path, char *const argv[]);
#endif
