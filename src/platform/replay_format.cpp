// Replays, the format (docs/replay.md): bytes in, bytes out.
#include "replay_format.h"

#include <cstdio>
#include <iterator>

// Stands in front of a replay in a file but not in a link: replay_file_bytes adds it and
// replay_parse_file checks and skips it.
const char replay_magic[] = "zarngolf replay\n";

namespace {

// Bits 0-3 of a press: the buttons the game acts on first, then the other
// stick directions; 15 spells the number out.
constexpr uint8_t press_codes[] = {0,  2,  4,  6, 9, 10, 11, 12,
                                   13, 14, 15, 1, 3, 5,  7};
// The table fills codes 0 to 14, so 15 is free as the escape. A button outside it, such as 8,
// costs one more byte.
constexpr unsigned spelt_out = 15;

// Bits 4-6 of a press: the places presses most often have (one frame in
// the same drain: the aim's turns; a new drain after the report's frame,
// or after the four frames a shot's screen takes), or 7: spelt out.
constexpr replay_point common_places[] = {
    {1, false}, {0, false}, {1, true}, {2, true},
    {4, true},  {0, true},  {3, true},
};
// The seven places above take 0 to 6. Their order is part of the format: moving one would change
// what existing replays mean.
constexpr unsigned place_spelt_out = 7;

// Gives the index in common_places, so {4, true} is 4; a place not listed gives the escape, and
// the caller writes it out after the press.
unsigned place_kind(const replay_point &at) {
  for (unsigned i = 0; i < std::size(common_places); i++)
    if (common_places[i] == at)
      return i;
  return place_spelt_out;
}

// The table's index is the code: button 9 gives 4. A button not listed gives -1, which
// replay_encode turns into the escape.
int code_of(uint8_t button) {
  for (size_t i = 0; i < std::size(press_codes); i++)
    if (press_codes[i] == button)
      return static_cast<int>(i);
  return -1;
}

// --- Writing
// ------------------------------------------------------------------

void put(std::string &out, uint64_t v) {
  // Seven bits go into each byte, lowest first, and the top bit says that another follows: 300
  // becomes 0xAC 0x02. Testing at the end makes zero still write one byte.
  do {
    uint8_t b = v & 0x7f;
    v >>= 7;
    out += static_cast<char>(v ? b | 0x80 : b);
  } while (v);
}

// Folds the sign into the lowest bit, so 0, -1, 1, -2 become 0, 1, 2, 3 and small numbers of
// either sign stay short in put.
uint32_t zigzag(int32_t v) {
  return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}
// The lowest bit becomes a mask of all zeros or all ones: 3 gives 1 with every bit flipped, which
// is -2.
int32_t unzigzag(uint32_t v) {
  return static_cast<int32_t>((v >> 1) ^ (~(v & 1) + 1));
}

// The length goes first, so the text may hold any byte and needs no terminator.
void put_text(std::string &out, const std::string &s) {
  put(out, s.size());
  out += s;
}

// The drained flag sits in the lowest bit: 5 frames, drained, is 11. The reader takes 32 bits in
// all, which leaves 31 for the frames.
uint64_t place(const replay_point &p) {
  return (static_cast<uint64_t>(p.frames) << 1) | (p.drained ? 1 : 0);
}

// A ball item's move from the one before: the strokes' difference (3: spelt
// out after) and the cell (0: the same).
void put_move(std::string &out, uint64_t kind, const int32_t *v,
              const replay_result &last) {
  // Any numbers a file may hold: the difference is taken wide.
  int64_t d = static_cast<int64_t>(v[1]) - last.v[1];
  bool same = v[2] == last.v[2] && v[3] == last.v[3];
  // Cells count from 1 so that 0 can mean the same cell: column 5, row 2 is 1 + 5 + 64 = 70. The
  // last cell, column 31, row 21, is 704.
  uint64_t p = same ? 0 : 1 + static_cast<uint64_t>(v[2] + 32 * v[3]);
  uint64_t dc = d >= 0 && d <= 2 ? static_cast<uint64_t>(d) : 3;
  // The kind takes bits 0-1, the strokes' difference bits 2-3 and the cell the rest. One more
  // stroke on the same hole, now at cell 70, is (1 + 280) * 4 = 1124.
  put(out, kind | (dc + 4 * p) << 2);
  // The stroke count itself follows, not the difference, so a count that falls or jumps by three
  // or more can be written too.
  if (dc == 3)
    put(out, zigzag(v[1]));
}

// The two lowest bits of the first number tell the kind: 0 a ball on the same hole, 1 a ball on
// the next, 2 a hole's score, 3 the rest. The short ball forms need an earlier ball item, which
// last_ball must point to.
void put_result(std::string &out, const replay_result &r,
                const replay_result *last_ball) {
  const int32_t *v = r.v;
  switch (r.kind) {
  case replay_result_kind::ball: {
    // The packed cell only has room for 32 columns and 22 rows; other positions are written in
    // full below.
    bool cell_fits = v[2] >= 0 && v[2] < 32 && v[3] >= 0 && v[3] < 22;
    // The hole number is widened before adding one, so the largest 32-bit value does not overflow.
    if (last_ball && cell_fits &&
        (last_ball->v[0] == v[0] ||
         static_cast<int64_t>(last_ball->v[0]) + 1 == v[0])) {
      put_move(out, last_ball->v[0] == v[0] ? 0 : 1, v, *last_ball);
      return;
    }
    // The number 7 marks a ball with all four values spelt out. It is used for the first ball, a
    // jump of holes or a position off the grid.
    put(out, 3 | 1 << 2);
    for (int i = 0; i < 4; i++)
      put(out, zigzag(v[i]));
    return;
  }
  case replay_result_kind::hole:
    // The hole number shares the first number with the kind: hole 5 is 10 after zigzag, so 10 * 4
    // + 2 = 42 is written.
    put(out, (static_cast<uint64_t>(zigzag(v[0])) << 2) | 2);
    for (int i = 1; i < 3; i++)
      put(out, zigzag(v[i]));
    return;
  case replay_result_kind::round:
    // A bare 3 is a round; it differs from the full ball's 7 by bit 2.
    put(out, 3);
    for (int i = 0; i < 3; i++)
      put(out, zigzag(v[i]));
    return;
  }
}

// --- Reading
// ------------------------------------------------------------------

struct reader {
  // The next byte to read. Each read checks what is left before moving it on. The reader owns none
  // of the bytes, so the caller's buffer must outlive it.
  const uint8_t *p;
  const uint8_t *end;
  // The caller's string, written only when something fails.
  std::string *why;
  bool failed = false;

  size_t left() const { return static_cast<size_t>(end - p); }

  // Returns false so that a caller can report and leave in one statement. The first reason is
  // kept, as it is the one closest to the cause.
  bool fail(const std::string &words) {
    if (!failed)
      *why = words;
    failed = true;
    return false;
  }

  bool num(uint32_t *v, const char *what) {
    uint64_t x = 0;
    // Undoes put. Five bytes are the most a 32-bit number needs; if the fifth still announces
    // another, the loop ends and the number is refused.
    for (int shift = 0; shift < 35; shift += 7) {
      if (p == end)
        return fail(std::string("cut short in ") + what);
      uint8_t b = *p++;
      x |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) {
        // Five groups of seven make 35 bits, so the top three must be checked before narrowing.
        if (x > 0xffffffffu)
          return fail(std::string("a number too large in ") + what);
        *v = static_cast<uint32_t>(x);
        return true;
      }
    }
    return fail(std::string("a number too large in ") + what);
  }

  bool signed_num(int32_t *v, const char *what) {
    uint32_t u;
    if (!num(&u, what))
      return false;
    *v = unzigzag(u);
    return true;
  }

  bool byte(uint8_t *v, const char *what) {
    if (p == end)
      return fail(std::string("cut short in ") + what);
    *v = *p++;
    return true;
  }

  // A count of things that take at least `each` bytes (or bits, with
  // `per_byte`): never more than the bytes left could hold.
  bool count(uint32_t *n, const char *what, size_t per_byte = 1) {
    if (!num(n, what))
      return false;
    // Tested before the caller reserves or resizes, so a short file cannot ask for a huge list.
    // With per_byte 8, ten bytes left allow a count of up to 80.
    if (*n > left() * per_byte)
      return fail(std::string("a count larger than the file in ") + what);
    return true;
  }

  bool text(std::string *s, size_t most, const char *what) {
    uint32_t n;
    if (!num(&n, what))
      return false;
    // The writer cuts its texts to the same limits, so what it writes passes here.
    if (n > most)
      return fail(std::string(what) + " longer than " + std::to_string(most) +
                  " bytes");
    if (n > left())
      return fail(std::string("cut short in ") + what);
    s->assign(reinterpret_cast<const char *>(p), n);
    p += n;
    return true;
  }
};

bool read_place(reader &in, replay_point *at, const char *what) {
  uint32_t v;
  if (!in.num(&v, what))
    return false;
  at->frames = v >> 1;
  at->drained = v & 1;
  return true;
}

bool read_press(reader &in, replay_press *press) {
  uint8_t b;
  if (!in.byte(&b, "the presses"))
    return false;
  // Button code in bits 0-3, place in bits 4-6, repeat mark in bit 7: 0x27 is code 7, button 12,
  // at place 2, one frame on in a new drain. What is spelt out follows in this order: button,
  // place, repeats.
  unsigned code = b & 15, kind = (b >> 4) & 7;
  if (code == spelt_out) {
    if (!in.byte(&press->button, "the presses"))
      return false;
  } else {
    press->button = press_codes[code];
  }
  if (kind == place_spelt_out) {
    if (!read_place(in, &press->at, "the presses"))
      return false;
  } else {
    press->at = common_places[kind];
  }
  press->times = 1;
  // A single press has no count, so the stored number starts at two: five presses are stored as 3.
  if (b & 0x80) {
    uint32_t more;
    if (!in.num(&more, "the presses"))
      return false;
    // Keeps the addition of two within 32 bits.
    if (more > 0xffffffffu - 2)
      return in.fail("a press repeated too often");
    press->times = more + 2;
  }
  return true;
}

// Mirrors put_result. last_ball is the latest ball item already read, or null before the first; it
// must advance just as it does in replay_encode, or the moves add up wrongly.
bool read_result(reader &in, replay_result *r, const replay_result *last_ball) {
  uint32_t h;
  if (!in.num(&h, "the results"))
    return false;
  int32_t *v = r->v;
  switch (h & 3) {
  case 0:
  case 1: {
    if (!last_ball)
      return in.fail("a ball's move with no ball before it");
    uint32_t rest = h >> 2;
    uint32_t d = rest & 3, cell = rest >> 2;
    // 704 is the last cell, and 0 means the ball stayed where it was.
    if (cell > 32 * 22)
      return in.fail("a ball off the course");
    r->kind = replay_result_kind::ball;
    // The kind bit is also the step in holes, 0 or 1. The sum is made wide so that it can be
    // checked before it is narrowed.
    int64_t hole = static_cast<int64_t>(last_ball->v[0]) + (h & 1);
    if (hole > INT32_MAX)
      return in.fail("a hole number too large");
    v[0] = static_cast<int32_t>(hole);
    // 3 is the escape: the stroke count follows whole instead of being added to the last one.
    if (d == 3) {
      if (!in.signed_num(&v[1], "the results"))
        return false;
    } else {
      int64_t strokes = static_cast<int64_t>(last_ball->v[1]) + d;
      if (strokes > INT32_MAX)
        return in.fail("a number of strokes too large");
      v[1] = static_cast<int32_t>(strokes);
    }
    // Cell 70 gives 69 % 32 = column 5 and, on the next line, 69 / 32 = row 2.
    v[2] = cell ? static_cast<int32_t>((cell - 1) % 32) : last_ball->v[2];
    v[3] = cell ? static_cast<int32_t>((cell - 1) / 32) : last_ball->v[3];
    return true;
  }
  case 2:
    r->kind = replay_result_kind::hole;
    // The hole number is in the upper 30 bits of the number already read, so only strokes and par
    // follow.
    v[0] = unzigzag(h >> 2);
    for (int i = 1; i < 3; i++)
      if (!in.signed_num(&v[i], "the results"))
        return false;
    return true;
  default:
    // Among the numbers whose low bits are 3, only 7 and 3 itself have a meaning; others are
    // refused.
    if (h == (3 | 1 << 2)) {
      r->kind = replay_result_kind::ball;
      for (int i = 0; i < 4; i++)
        if (!in.signed_num(&v[i], "the results"))
          return false;
      return true;
    }
    if (h != 3)
      return in.fail("an unknown kind of result");
    r->kind = replay_result_kind::round;
    for (int i = 0; i < 3; i++)
      if (!in.signed_num(&v[i], "the results"))
        return false;
    return true;
  }
}

// One bit each in a single byte. replay_decode refuses bits it does not know, so a new flag must
// be added to its mask as well.
constexpr uint8_t flag_coded = 1, flag_day = 2, flag_handicap = 4,
                  flag_no_results = 8;

} // namespace

// Writes the fields in the order in which replay_decode reads them. There are no field tags, so a
// change to order or layout here must be made there too.
std::string replay_encode(const replay &r) {
  std::string out;
  put(out, r.version);
  // Cut to the length the reader accepts; a longer text would make the whole replay unreadable.
  put_text(out, r.game.substr(0, replay_max_text));
  uint8_t flags = (r.coded ? flag_coded : 0) | (r.code_day ? flag_day : 0) |
                  (r.handicap_file ? flag_handicap : 0) |
                  (r.no_results ? flag_no_results : 0);
  out += static_cast<char>(flags);
  // Optional fields are left out entirely; the flags tell the reader whether to expect them.
  if (r.coded)
    put(out, r.code);
  if (r.handicap_file)
    put_text(out, r.handicap.substr(0, replay_max_handicap));
  put(out, r.seeds.size());
  // The first seed is whole, the others are differences from the one before: 1000, 1003 is written
  // as 1000, 6. A seed lower than the last gives a negative difference, which zigzag also keeps
  // short.
  for (size_t i = 0; i < r.seeds.size(); i++)
    put(out, i == 0
                 ? r.seeds[0]
                 : zigzag(static_cast<int32_t>(r.seeds[i] - r.seeds[i - 1])));
  put(out, r.stores.size());
  // Eight stores to a byte, the first in the lowest bit: true, false, true gives 5. Unused bits of
  // the last byte stay zero, as the reader requires.
  for (size_t i = 0; i < r.stores.size(); i += 8) {
    uint8_t bits = 0;
    for (size_t j = i; j < i + 8 && j < r.stores.size(); j++)
      bits |= static_cast<uint8_t>((r.stores[j] ? 1 : 0) << (j - i));
    out += static_cast<char>(bits);
  }
  // Equal neighbours are merged first, so a long run costs one press and a count. The number
  // written next must be that of the merged list.
  std::vector<replay_press> presses = replay_joined(r.presses);
  put(out, presses.size());
  for (const replay_press &p : presses) {
    int code = code_of(p.button);
    int kind = place_kind(p.at);
    out += static_cast<char>((code < 0 ? spelt_out : code) | kind << 4 |
                             (p.times > 1 ? 0x80 : 0));
    if (code < 0)
      out += static_cast<char>(p.button);
    if (kind == place_spelt_out)
      put(out, place(p.at));
    if (p.times > 1)
      put(out, p.times - 2);
  }
  // Only an unfinished, closed or signalled end carries a place; the reader applies the same test.
  out += static_cast<char>(r.end);
  if (r.end == replay_end::unfinished || r.end == replay_end::closed ||
      r.end == replay_end::signal)
    put(out, place(r.end_at));
  if (r.end == replay_end::signal)
    out += static_cast<char>(r.end_signal);
  put(out, r.results.size());
  // Points into r.results, which does not change during the loop.
  const replay_result *last_ball = nullptr;
  for (const replay_result &res : r.results) {
    put_result(out, res, last_ball);
    if (res.kind == replay_result_kind::ball)
      last_ball = &res;
  }
  return out;
}

// Returns true only if the bytes were understood to the last one. *r is cleared at the start, and
// after a failure it may be partly filled, so it should be used only on success.
bool replay_decode(const uint8_t *data, size_t len, replay *r,
                   std::string *why) {
  *r = replay{};
  if (len > replay_max_bytes) {
    *why = "larger than a replay can be (" + std::to_string(replay_max_bytes) +
           " bytes)";
    return false;
  }
  reader in{data, data + len, why};
  uint32_t version;
  // Tested apart from the version, so that no bytes at all is reported as empty rather than as cut
  // short.
  if (len == 0)
    return in.fail("empty");
  if (!in.num(&version, "the version"))
    return false;
  if (version == 0)
    return in.fail("format version 0 does not exist");
  // Checked before the other fields are read, since a later format may lay them out differently.
  if (version > replay_version)
    return in.fail("made by a later zarngolf (format version " +
                   std::to_string(version) + "; this one reads up to " +
                   std::to_string(replay_version) + ")");
  r->version = version;
  if (!in.text(&r->game, replay_max_text, "the game's version"))
    return false;
  uint8_t flags;
  if (!in.byte(&flags, "the flags"))
    return false;
  // An unknown flag might announce a field that cannot be skipped, so reading on would misplace
  // what follows.
  if (flags & ~(flag_coded | flag_day | flag_handicap | flag_no_results))
    return in.fail("unknown flags");
  r->coded = flags & flag_coded;
  r->code_day = flags & flag_day;
  if (r->code_day && !r->coded)
    return in.fail("a day with no course code");
  if (r->coded && !in.num(&r->code, "the course code"))
    return false;
  r->handicap_file = flags & flag_handicap;
  r->no_results = flags & flag_no_results;
  if (r->handicap_file &&
      !in.text(&r->handicap, replay_max_handicap, "the handicap file"))
    return false;
  uint32_t n;
  if (!in.count(&n, "the seconds"))
    return false;
  r->seeds.reserve(n);
  for (uint32_t i = 0; i < n; i++) {
    uint32_t v;
    if (!in.num(&v, "the seconds"))
      return false;
    // Adds each difference to the seed before it; 1000 followed by 6 gives 1003 again.
    r->seeds.push_back(
        i == 0 ? v : r->seeds.back() + static_cast<uint32_t>(unzigzag(v)));
  }
  if (!in.count(&n, "the stores", 8))
    return false;
  if ((n + 7) / 8 > in.left())
    return in.fail("cut short in the stores");
  r->stores.reserve(n);
  // Store i is bit i % 8 of byte i / 8. The reader's position moves on only after the spare bits
  // have been looked at.
  for (uint32_t i = 0; i < n; i++)
    r->stores.push_back((in.p[i / 8] >> (i % 8)) & 1);
  // With 10 stores the second byte holds two, so its upper six bits must be zero.
  if (n % 8 && in.p[n / 8] >> (n % 8))
    return in.fail("unknown bits in the stores");
  in.p += (n + 7) / 8;
  if (!in.count(&n, "the presses"))
    return false;
  // A press takes at least one byte, so the count already checked bounds this allocation.
  r->presses.resize(n);
  for (replay_press &p : r->presses)
    if (!read_press(in, &p))
      return false;
  uint8_t end;
  if (!in.byte(&end, "the end"))
    return false;
  // Checked before the cast, so r->end holds a known value. This relies on signal being the last
  // end in the enumeration.
  if (end > static_cast<uint8_t>(replay_end::signal))
    return in.fail("an unknown end");
  r->end = static_cast<replay_end>(end);
  if ((r->end == replay_end::unfinished || r->end == replay_end::closed ||
       r->end == replay_end::signal) &&
      !read_place(in, &r->end_at, "the end"))
    return false;
  if (r->end == replay_end::signal && !in.byte(&r->end_signal, "the end"))
    return false;
  if (!in.count(&n, "the results"))
    return false;
  // The list gets its full size first. Growing it inside the loop could move the items and leave
  // last_ball dangling.
  r->results.resize(n);
  const replay_result *last_ball = nullptr;
  for (replay_result &res : r->results) {
    if (!read_result(in, &res, last_ball))
      return false;
    if (res.kind == replay_result_kind::ball)
      last_ball = &res;
  }
  // Bytes left over mean the data is not one whole replay, even if all that came before could be
  // read.
  if (in.left())
    return in.fail(std::to_string(in.left()) + " bytes after the end");
  return true;
}

std::string replay_file_bytes(const replay &r) {
  return replay_magic + replay_encode(r);
}

bool replay_parse_file(const std::string &bytes, replay *r, std::string *why) {
  if (bytes.empty()) {
    *why = "empty";
    return false;
  }
  if (bytes.compare(0, replay_magic_len, replay_magic) != 0) {
    // A file that ends inside the first line, such as just "zarn", is told apart from one that is
    // something else altogether.
    bool cut = bytes.size() < replay_magic_len &&
               std::string(replay_magic).compare(0, bytes.size(), bytes) == 0;
    *why = cut ? "cut short in its first line" : "not a zarngolf replay";
    return false;
  }
  return replay_decode(reinterpret_cast<const uint8_t *>(bytes.data()) +
                           replay_magic_len,
                       bytes.size() - replay_magic_len, r, why);
}

namespace {
// A digit's position is its six-bit value. The last two, - and _, need no escaping in a link.
const char base64url_digits[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
}

std::string replay_base64url(const std::string &bytes) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    acc = (acc << 8) | c;
    bits += 8;
    // Holds back fewer than six bits between bytes. Older bits stay in acc and drift out at the
    // top; the mask keeps them out of the digit.
    while (bits >= 6) {
      bits -= 6;
      out += base64url_digits[(acc >> bits) & 63];
    }
  }
  // The two or four bits left are filled up with zeros on the right: the single byte 0x4D becomes
  // "TQ". No = padding is added.
  if (bits)
    out += base64url_digits[(acc << (6 - bits)) & 63];
  return out;
}

bool replay_unbase64url(const std::string &text, std::string *bytes) {
  bytes->clear();
  // A lone last digit carries six bits, too few for a byte, so no encoder ends that way.
  if (text.size() % 4 == 1)
    return false;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = c >= 'A' && c <= 'Z'   ? c - 'A'
            : c >= 'a' && c <= 'z' ? c - 'a' + 26
            : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '-'             ? 62
            : c == '_'             ? 63
                                   : -1;
    // This refuses spaces and = padding too. Bytes decoded so far stay in the output, so a caller
    // must look at the result first.
    if (v < 0)
      return false;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *bytes += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  // The bits left over must be the zeros an encoder pads with.
  return (acc & ((1u << bits) - 1)) == 0;
}

namespace {
const char link_key[] = "replay=";
}

std::string replay_link(const replay &r, const std::string &url) {
  // A fragment already in the address is dropped, so the link has only one; without a # the whole
  // address is kept.
  std::string base = url.substr(0, url.find('#'));
  // A page plays a link; it has nothing to check, so the results stay out.
  replay carried = r;
  // Done on the copy, so the caller's replay keeps its results. The flag tells the reader that
  // they were left out on purpose.
  carried.results.clear();
  carried.no_results = true;
  return base + "#" + link_key + replay_base64url(replay_encode(carried));
}

bool replay_from_link(const std::string &link, replay *r, std::string *why) {
  std::string payload = link;
  // Takes a whole link, a text starting with "replay=", or the bare payload. The array's size
  // counts its terminator, hence the minus one when the key is skipped.
  size_t key = link.find(std::string("#") + link_key);
  if (key != std::string::npos)
    payload = link.substr(key + 1 + sizeof link_key - 1);
  else if (link.rfind(link_key, 0) == 0)
    payload = link.substr(sizeof link_key - 1);
  // Whatever may follow in the fragment.
  payload = payload.substr(0, payload.find('&'));
  // Four digits carry three bytes, with four more allowed for rounding. Tested before decoding, so
  // an overlong text is never unpacked.
  if (payload.size() > replay_max_bytes / 3 * 4 + 4) {
    *why = "the link is longer than a replay can be";
    return false;
  }
  std::string bytes;
  // An empty payload would decode without error, so it is tested by itself.
  if (payload.empty() || !replay_unbase64url(payload, &bytes)) {
    *why = "the link's replay is not base64url";
    return false;
  }
  return replay_decode(reinterpret_cast<const uint8_t *>(bytes.data()),
                       bytes.size(), r, why);
}

// The reverse of replay_joined: a press with times 3 becomes three with times 1, in the same
// order.
std::vector<replay_press>
replay_one_by_one(const std::vector<replay_press> &presses) {
  std::vector<replay_press> out;
  for (const replay_press &p : presses)
    for (uint32_t i = 0; i < p.times; i++) {
      replay_press one = p;
      one.times = 1;
      out.push_back(one);
    }
  return out;
}

std::vector<replay_press>
replay_joined(const std::vector<replay_press> &presses) {
  std::vector<replay_press> out;
  for (const replay_press &p : presses) {
    // Only neighbours with the same button and place are merged, so the order is kept. The sum is
    // taken in 64 bits; if it would not fit in 32, a new entry starts.
    if (!out.empty() && out.back().button == p.button &&
        out.back().at == p.at &&
        static_cast<uint64_t>(out.back().times) + p.times <= 0xffffffffu) {
      out.back().times += p.times;
      continue;
    }
    out.push_back(p);
  }
  return out;
}

// Collects hole scores until a round's result closes the round; ball items are passed over.
std::vector<replay_round> replay_rounds(const replay &r) {
  std::vector<replay_round> rounds;
  replay_round now;
  for (const replay_result &res : r.results) {
    if (res.kind == replay_result_kind::hole) {
      now.strokes += res.v[1];
      now.par += res.v[2];
      now.holes++;
    } else if (res.kind == replay_result_kind::round) {
      // The recorded totals replace the sums collected from the holes.
      now.strokes = res.v[0];
      now.par = res.v[1];
      now.handicap = res.v[2];
      now.finished = true;
      rounds.push_back(now);
      now = replay_round{};
    }
  }
  // A round broken off is listed, unfinished, only if at least one hole was scored.
  if (now.holes > 0)
    rounds.push_back(now);
  // Each round is nine generations; the next round's first comes after.
  for (size_t i = 0; i < rounds.size(); i++) {
    // Round 0 has seeds 0 to 8, round 1 has 9 to 17. With only 12 seeds, round 1 ends at the last
    // one, index 11; a round past the list's end keeps its default seeds.
    size_t first = 9 * i;
    if (first < r.seeds.size()) {
      rounds[i].first_seed = r.seeds[first];
      rounds[i].last_seed = r.seeds[std::min(first + 8, r.seeds.size() - 1)];
    }
  }
  return rounds;
}

const char *replay_verdict(const replay_round &round) {
  // 100 strokes with a handicap of 28 make 72 net, which on a par of 72 is "ON PAR".
  int64_t net = round.strokes - round.handicap;
  return net > round.par    ? "OVER PAR"
         : net == round.par ? "ON PAR"
                            : "UNDER PAR";
}

namespace {

std::string name_place(const std::vector<replay_result> &rs, size_t i) {
  // The ball item before this one, or the hole it was on.
  const replay_result *before = nullptr;
  // Searches backwards from the item before i. The index is unsigned, so it is tested before it is
  // lowered and i = 0 runs no pass.
  for (size_t j = i; j-- > 0;)
    if (rs[j].kind == replay_result_kind::ball) {
      before = &rs[j];
      break;
    }
  const replay_result &r = rs[i];
  char text[96];
  switch (r.kind) {
  case replay_result_kind::ball: {
    // A shot still at 0 after the tests below means that the ball lies on the tee.
    int hole = r.v[0], shot = 0;
    bool same_hole = before && before->v[0] == r.v[0];
    // The hole number went up by one while strokes are still counted: after a ball on hole 3, one
    // on hole 4 with 5 strokes is named "hole 3, shot 5".
    bool holed = before && static_cast<int64_t>(before->v[0]) + 1 == r.v[0] &&
                 r.v[1] > 0;
    if (holed) {
      hole = before->v[0]; // the game counts on to the next hole at once
      shot = r.v[1];
    } else if (same_hole && r.v[1] == before->v[1]) {
      shot = r.v[1] + 1; // at rest before its stroke is counted
    } else if (same_hole && r.v[1] > before->v[1]) {
      shot = r.v[1];
    }
    // Otherwise a new hole's tee.
    if (shot == 0)
      std::snprintf(text, sizeof text, "hole %d, its tee", hole);
    else
      std::snprintf(text, sizeof text, "hole %d, shot %d", hole, shot);
    break;
  }
  case replay_result_kind::hole:
    std::snprintf(text, sizeof text, "hole %d, its score", r.v[0]);
    break;
  case replay_result_kind::round:
    std::snprintf(text, sizeof text, "the round's result");
    break;
  }
  return text;
}

} // namespace

// Compares the two lists in step and describes the first item that differs; an empty text means
// that they are equal.
std::string replay_first_difference(const std::vector<replay_result> &recorded,
                                    const std::vector<replay_result> &played) {
  size_t i = 0;
  while (i < recorded.size() && i < played.size() && recorded[i] == played[i])
    i++;
  if (i == recorded.size() && i == played.size())
    return "";
  // The recorded item is named, also where the played run stopped short of it. Only if the
  // recording ran out first is the played item named instead.
  if (i < recorded.size())
    return name_place(recorded, i);
  return name_place(played, i) + " (after the recorded run's end)";
}
