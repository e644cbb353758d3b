// Replays on the page (replay_web.cpp), for sys_web.cpp: every run is
// recorded in the page's memory; a replay the page was given (its address's
// #replay=, or a file opened on it) is played back with the page's watch
// controls. The recorder and the player are the shared ones (sys_replay.h).
#pragma once

#include <SDL.h>

// Once the page has started (vid_setmode, before the course code is read):
// plays the replay the page was given, or records the run. A replay that
// cannot be read is named on the page, and the game starts as usual.
void replay_web_start();
// Whether a replay is being played back.
bool replay_web_watching();
// Watching: in_poll's work (the watch controls, the pause, the replay's
// presses in place of the page's).
int replay_web_poll(SDL_Event *event);
// The schedule's frame in ms at the watching speed; 0 as fast as the
// machine goes.
double replay_web_frame_ms(double frame_ms);
// After every poll the recorder or the player has seen: at a round's end
// the page gets the run so far, as a link and as a file.
void replay_web_round();
// The run is over (the hand-over, or its end): the page gets the whole run,
// or, playing back, the replay's end. Returns true when the page was told
// that a playback ended (the page then shows that, not its end screen).
bool replay_web_over(int status);
// Playing back a run that ended itself after the hand-over came back: the
// game says its last words and returns; the page hears of it after.
void replay_web_ends_itself();
// For the page's checks: each presentation's hash, when the page asks.
void replay_web_presented(const SDL_Surface *s);
