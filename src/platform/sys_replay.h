// Replays, live: recording a run and playing one back, where the platform
// hands the game its presses, its clock seconds and its handicap file (as
// course codes are: sys_course.h). Shared by every home; each home calls the
// hooks below from its own in_poll, vid_flip, srandom, store, hand-over and
// exit. The game never knows. The format itself is replay_format.h.
#pragma once

#include <SDL.h>

#include <string>

#include "replay_format.h"

enum class replay_mode {
  off,
  record, // playing as usual, the run written to a file
  watch,  // playing a replay back in the window
  verify, // playing it back with no window, checking its results
};

// --- Starting (the command line, before SDL starts) ---------------------

// --record FILE. The file is written at the start, at each hole's end and
// at the end, each time whole and safely (aside, flushed, renamed). A null
// path records into no file, for replay_written alone.
void replay_record(const char *path);
// Told the run and its file's bytes each time the recording is written
// (the rounds a home keeps: sys_rounds.h); null for none.
extern void (*replay_written)(const replay &run, const std::string &bytes);
// --replay FILE / --verify FILE: reads and checks the whole file. A file
// that cannot be played is named on stderr in one line, and the program
// ends with status 2 before anything starts.
void replay_play(const char *path, replay_mode mode);
// Reads and checks a replay file: false, and why in one line, if it cannot
// be played.
bool replay_read(const char *path, replay *r, std::string *why);
// The same from a replay already in memory (the browser's link, tests).
void replay_play(const replay &r, replay_mode mode);
replay_mode replay_now();
// Back to nothing (tests; a new run in the same program).
void replay_stop();

// --- The hooks every home calls ----------------------------------------------

// Once the working directory holds images/ (sys_init, before SDL starts):
// recording keeps the handicap file as found; playing back moves the game
// into a private folder of its own holding the pictures and the recorded
// handicap file, so that nothing of the player's is read or written.
void replay_begin();
// Every presentation of the game's (vid_flip).
void replay_presented();
// Recording: a poll of in_poll that found nothing waiting.
void replay_empty_poll();
// Recording: a poll that hands the game a press of `button`.
void replay_pressed(int button);
// Playing back, in place of the device's events: 1 and a joystick button
// down when the next press is due at this poll, 0 otherwise (the poll finds
// nothing). Ends the program where the run ended.
int replay_next(SDL_Event *event);
// Watching: the frames (at 1x) to hold the picture before the next press,
// when the game sits waiting for it (a replay keeps no time for the waits:
// a message would flash by): 36 (0.6 s), 6 for the same button again (the
// aim's turns); 0 when no press is waited for.
int replay_hold();
// The seed of one generation, after course_seed: the recorded second when
// playing back; kept when recording.
unsigned replay_seed(unsigned seed);
// A store of the handicap file about to be made. Playing back: whether the
// recorded one was done (1: store into the private folder; 0: fail without
// a word from the device); recording: -1, store as usual, then call
// replay_stored with the outcome.
int replay_store_due();
void replay_stored(bool done);
// The hand-over to the menu program is about to be made (recording: the run
// ends here unless it comes back). Playing back: true, and the hand-over
// must not be made; the replay ends as the recorded run did (returning, so
// the game ends itself, or ending the program).
bool replay_handover();
// Recording: the hand-over came back (the game goes on to end itself).
void replay_handover_returned();
// The program ends with `status` (sys_exit): recording writes the run;
// playing back checks it. Returns the status to end with.
int replay_exit(int status);
// The window was closed at this poll (recording).
void replay_closed();
// A signal the recording caught (SIGINT, SIGTERM), noticed at a poll: the
// run is written and the signal ends the program as it would have.
void replay_check_signal();

// What each home's file store is without the hooks above (sys_files.cpp,
// sys_files_win.cpp): sys_store_file (here) is it with them, and the
// recording keeps itself with it.
int sys_keep_file(const char *path, const void *data, size_t len);

// A playback's own folder, from the same files: made new under the
// temporary folder (else the working one), with a copy of each picture of
// images/ (*.bmp) and, if `bytes` are given, the file `file` (a name
// inside it) holding them; the working directory moves into it. False if
// no folder could be made. `came_from` is the working directory it left
// ("" if that is unknown).
bool sys_playback_folder(const char *file, const std::string *bytes,
                         std::string *folder, std::string *came_from);
// Back to `came_from` if still in `folder`; the folder and all in it gone.
void sys_playback_folder_gone(const std::string &folder,
                              const std::string &came_from);
// `path` made absolute against the working directory ("" if that fails).
std::string sys_absolute(const char *path);

// --- Watching ----------------------------------------------------------------

// Watching: paused, and the speed (1, 2, 4, 8; 0 as fast as the machine
// goes). The window's title while watching.
extern bool replay_paused;
extern int replay_speed;
std::string replay_title();
// The watch keys, for --help and the title.
extern const char replay_watch_help[];
// The help's lines on --record, --replay, --verify and --link.
extern const char replay_help[];

// --- What the tests look at --------------------------------------------------

// The replay being recorded or played back.
const replay &replay_current();
// Playing back: the results the playback made so far.
const std::vector<replay_result> &replay_played();
