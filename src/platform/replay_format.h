// Replays: one run of the program kept as what the game was given (its clock
// seconds, the handicap file as it was found, every press and where in the
// game's loops it came, how the run ended) and what it made of them (each
// ball at rest, each hole, each round), so that a playback can say where it
// stops matching. The file's layout and its version rule are in
// docs/replay.md. Plain C++ over bytes: no SDL, no game state, no files;
// every home (and the fuzzers) calls these as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The newest format this code writes; it reads every version up to it.
constexpr unsigned replay_version = 1;
// The file's first bytes: a line that names what it is.
extern const char replay_magic[]; // "zarngolf replay\n"
constexpr size_t replay_magic_len = 16;
// Larger files are refused before they are read (a nine-hole round is about
// 400 bytes; this is thousands of rounds).
constexpr size_t replay_max_bytes = 1 << 20;
// The longest handicap file kept, and the longest version text.
constexpr size_t replay_max_handicap = 4096;
constexpr size_t replay_max_text = 64;

// Where in the game's loops a press (or the end) came: the frames the game
// presented since the previous press (or since the start), and whether a
// poll found nothing waiting in between (a new drain of the waiting loop:
// B and SELECT in one drain of a wait differ from the two in two).
struct replay_point {
  uint32_t frames = 0;
  bool drained = false;
  bool operator==(const replay_point &) const = default;
};

// A press as the game received it: a joystick button down, after the key
// and pad tables. `times` equal presses follow one another, each one frame
// and no drain after the one before it only when they share `at`.
struct replay_press {
  replay_point at;
  uint8_t button = 0;
  uint32_t times = 1;
  bool operator==(const replay_press &) const = default;
};

enum class replay_end : uint8_t {
  unfinished = 0,  // written at a hole's end; the run went on (or was killed)
  handed_over = 1, // quit: the process went to the menu program
  ended = 2,       // quit: the hand-over came back and the game ended itself
  closed = 3,      // the window was closed (at `end_at`)
  signal = 4,      // a signal ended it (at `end_at`; `end_signal`)
};

// What the game made of its input, read from its state at polls.
enum class replay_result_kind : uint8_t {
  ball = 0,  // the ball or the strokes changed: {holeno, strokes, x, y}
  hole = 1,  // a hole's score entered: {hole, strokes, par}
  round = 2, // the ninth hole entered: {strokes, par, handicap, 0}; the
             // handicap is the one the round end judges with
};
struct replay_result {
  replay_result_kind kind = replay_result_kind::ball;
  // ball: {holeno, strokes, x, y}; hole: {hole, strokes, par, 0}; round:
  // {strokes, par, handicap, 0}
  int32_t v[4] = {};
  bool operator==(const replay_result &) const = default;
};

struct replay {
  unsigned version = replay_version;
  std::string game;   // the version of the game that recorded it
  bool coded = false; // a course code was played
  uint32_t code = 0;  // its first second
  bool code_day = false;
  // The handicap file "images/Zarn.cfg" as the run found it.
  bool handicap_file = false; // false: there was none, or it could not be read
  std::string handicap;
  std::vector<uint32_t> seeds; // the second each hole was generated from
  std::vector<uint8_t> stores; // each store of the handicap: 1 done, 0 failed
  std::vector<replay_press> presses;
  replay_end end = replay_end::unfinished;
  replay_point end_at; // closed, signal, and where an unfinished one stops
  uint8_t end_signal = 0;
  std::vector<replay_result> results;
  // A link's: the results were left out, and a playback has nothing to
  // check.
  bool no_results = false;
  bool operator==(const replay &) const = default;
};

// The body (no magic line): what the file holds after its first line, and
// what a link carries.
std::string replay_encode(const replay &r);
// Reads a body. False, with why in one line, for anything that is not a
// whole, well-formed body of a version up to replay_version; never reads
// past `len`, never allocates more than the bytes could hold.
bool replay_decode(const uint8_t *data, size_t len, replay *r,
                   std::string *why);

// A whole file: the magic line, then the body.
std::string replay_file_bytes(const replay &r);
bool replay_parse_file(const std::string &bytes, replay *r, std::string *why);

// base64url without padding, and back (false on any other character or a
// length no encoding has).
std::string replay_base64url(const std::string &bytes);
bool replay_unbase64url(const std::string &text, std::string *bytes);

// The address that plays `r` on the page at `url`: url#replay=<payload>.
std::string replay_link(const replay &r, const std::string &url);
// A replay from such an address, from its fragment or from the bare payload.
bool replay_from_link(const std::string &link, replay *r, std::string *why);

// Presses one at a time: the `times` of each spelt out, and joined again.
std::vector<replay_press> replay_one_by_one(const std::vector<replay_press> &p);
std::vector<replay_press> replay_joined(const std::vector<replay_press> &p);

// A round of the results, for --verify's lines. A file may hold any 32-bit
// numbers: their sums and differences are taken wide.
struct replay_round {
  int64_t strokes = 0, par = 0, handicap = 0;
  int holes = 0;
  bool finished = false;
  uint32_t first_seed = 0, last_seed = 0;
};
// The rounds the results hold (a round cut short last, unfinished).
std::vector<replay_round> replay_rounds(const replay &r);
// "OVER PAR", "ON PAR", "UNDER PAR", as the round end judges net = strokes -
// handicap against par.
const char *replay_verdict(const replay_round &round);

// Where two result lists first differ, as a player names it ("hole 3, shot
// 2"), from the recorded one; empty when they match.
std::string replay_first_difference(const std::vector<replay_result> &recorded,
                                    const std::vector<replay_result> &played);
