// Your rounds: every run that ends at least one hole is kept as a replay in
// the player's own folder, beside the handicap file, and `zarngolf --rounds`
// lists them. The recorder (sys_replay.cpp) tells this file the run's bytes
// each time it writes them; the game never knows. Where the rounds are on
// each home, the list's columns and the streak: docs/history.md.
#pragma once

#include <string>

#include "replay_format.h"

// The folder of kept rounds, from the folder the game runs in: beside
// images/Zarn.cfg.
extern const char rounds_folder[]; // "images/rounds"

// --no-history: this run keeps none of its rounds.
void rounds_off();
// Whether this run keeps its rounds (not turned off).
bool rounds_wanted();

// The recorder's hook: the run as it stands and its file's bytes, each time
// the recorder writes it (at the start, at each hole's end, at the end).
// The run's name is fixed at the first call, from the UTC clock; the file
// is written, whole, from the first call where the run has ended a hole. A
// folder that cannot take it is said once on stderr and the run goes on.
void rounds_keep(const replay &run, const std::string &bytes);

// The command line's words for the rounds, read before the others:
// `--rounds` (with `--json` or alone) lists them and ends the program;
// `--no-history` is taken out of argv; a kept run's name where a replay's
// file goes (after --replay, --verify, --link, or alone) becomes the path of
// its file. Returns the words left in argv.
int rounds_args(int argc, char *argv[]);
// Once the command line is read: a run that plays (not a replay being
// watched or checked) is recorded for the rounds unless they are off.
void rounds_start();
// --help's lines on the rounds.
extern const char rounds_help[];

// --rounds (--json): the kept rounds on stdout, the files that cannot be
// read named on stderr; ends the program (status 0, or 1 when the folder
// cannot be read).
[[noreturn]] void rounds_print(bool json);

// --replay/--verify's file: `arg` itself where such a file is, else a kept
// run of that name (with or without its extension), else `arg`.
std::string rounds_file_of(const char *arg);

// The UTC clock a run is named by, in nanoseconds since 1970: the system's
// real-time clock (clock_gettime), never the C library's time(), which is
// the game's. Tests put their own in place.
extern long long (*rounds_clock_ns)();
long long rounds_system_clock_ns();
// A new run in the same program (tests): no name yet, keeping on.
void rounds_reset();
// The path of this run's kept file, once named ("" before).
const std::string &rounds_kept_path();
