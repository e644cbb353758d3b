// Kept rounds as one tar archive (see rounds_archive.h).
#include "rounds_archive.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

#include "replay_format.h"

namespace {

constexpr size_t block = 512;

// The header's fields: where each starts and how long it is.
struct field {
  size_t at, len;
};
constexpr field name_f{0, 100}, mode_f{100, 8}, uid_f{108, 8}, gid_f{116, 8},
    size_f{124, 12}, mtime_f{136, 12}, sum_f{148, 8}, type_f{156, 1},
    magic_f{257, 6}, version_f{263, 2}, major_f{329, 8}, minor_f{337, 8},
    prefix_f{345, 155};

// An octal number, zero-filled to the field's length less its end.
void put_octal(std::string &h, field f, uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llo", static_cast<int>(f.len - 1),
                static_cast<unsigned long long>(v));
  std::memcpy(&h[f.at], text, f.len - 1);
}

// The sum of the header's bytes with its own field as spaces; the older
// signed sum as well, which some writers made.
void sums(const char *h, long *unsigned_sum, long *signed_sum) {
  *unsigned_sum = *signed_sum = 0;
  for (size_t i = 0; i < block; i++) {
    bool in_sum = i >= sum_f.at && i < sum_f.at + sum_f.len;
    *unsigned_sum += in_sum ? ' ' : static_cast<unsigned char>(h[i]);
    *signed_sum += in_sum ? ' ' : static_cast<signed char>(h[i]);
  }
}

// A field's text up to its first NUL.
std::string text_of(const char *h, field f) {
  size_t n = 0;
  while (n < f.len && h[f.at + n])
    n++;
  return std::string(h + f.at, n);
}

// An octal field (spaces and NULs around it allowed); false for anything
// else, or GNU's base-256 form, which no kept run needs.
bool octal_of(const char *h, field f, uint64_t *v) {
  size_t i = f.at, end = f.at + f.len;
  while (i < end && h[i] == ' ')
    i++;
  bool any = false;
  *v = 0;
  for (; i < end && h[i] >= '0' && h[i] <= '7'; i++) {
    if (*v >> 60)
      return false;
    *v = *v * 8 + static_cast<uint64_t>(h[i] - '0');
    any = true;
  }
  for (; i < end; i++)
    if (h[i] != ' ' && h[i] != '\0')
      return false;
  return any;
}

bool all_zero(const char *h) {
  return std::all_of(h, h + block, [](char c) { return c == 0; });
}

bool kept_run_name(const std::string &file) {
  size_t ext = std::strlen(rounds_extension);
  if (file.size() <= ext ||
      file.compare(file.size() - ext, ext, rounds_extension) != 0)
    return false;
  int64_t when;
  return rounds_name_time(file.substr(0, file.size() - ext), &when);
}

} // namespace

std::string rounds_archive(const std::vector<rounds_file> &files) {
  std::vector<const rounds_file *> sorted;
  for (const rounds_file &f : files)
    sorted.push_back(&f);
  std::sort(sorted.begin(), sorted.end(),
            [](const rounds_file *a, const rounds_file *b) {
              return a->name < b->name;
            });
  std::string out;
  for (const rounds_file *f : sorted) {
    std::string h(block, '\0');
    std::memcpy(&h[name_f.at], f->name.data(),
                std::min(f->name.size(), name_f.len));
    put_octal(h, mode_f, 0644);
    put_octal(h, uid_f, 0);
    put_octal(h, gid_f, 0);
    put_octal(h, size_f, f->bytes.size());
    int64_t when = 0;
    size_t ext = std::strlen(rounds_extension);
    if (f->name.size() > ext)
      rounds_name_time(f->name.substr(0, f->name.size() - ext), &when);
    put_octal(h, mtime_f, static_cast<uint64_t>(std::max<int64_t>(when, 0)));
    h[type_f.at] = '0';
    std::memcpy(&h[magic_f.at], "ustar", 6);
    std::memcpy(&h[version_f.at], "00", 2);
    put_octal(h, major_f, 0);
    put_octal(h, minor_f, 0);
    long sum, ignored;
    sums(h.data(), &sum, &ignored);
    char text[8];
    std::snprintf(text, sizeof text, "%06lo", sum);
    std::memcpy(&h[sum_f.at], text, 7); // six digits, NUL, then the space
    h[sum_f.at + 7] = ' ';
    out += h;
    out += f->bytes;
    out.append((block - f->bytes.size() % block) % block, '\0');
  }
  // The end: two blocks of zeros.
  out.append(2 * block, '\0');
  return out;
}

bool rounds_unarchive(const std::string &bytes, std::vector<rounds_file> *files,
                      std::string *why) {
  std::set<std::string> seen;
  size_t at = 0;
  for (;;) {
    if (at + block > bytes.size()) {
      // An end without its zero blocks is still whole where the members
      // were; a header cut short is not.
      if (at == bytes.size())
        return true;
      *why = "it is cut short";
      return false;
    }
    const char *h = bytes.data() + at;
    if (all_zero(h))
      return true;
    uint64_t sum = 0, size = 0;
    long unsigned_sum, signed_sum;
    sums(h, &unsigned_sum, &signed_sum);
    if (!octal_of(h, sum_f, &sum) || (static_cast<long>(sum) != unsigned_sum &&
                                      static_cast<long>(sum) != signed_sum)) {
      *why = "it is not a tar archive, or it is damaged at byte " +
             std::to_string(at);
      return false;
    }
    if (!octal_of(h, size_f, &size) || size > bytes.size()) {
      *why = "a member's size is damaged at byte " + std::to_string(at);
      return false;
    }
    at += block;
    if (size > bytes.size() - at) {
      *why = "it is cut short";
      return false;
    }
    char type = h[type_f.at];
    std::string path = text_of(h, name_f);
    if (text_of(h, magic_f) == "ustar") {
      std::string prefix = text_of(h, prefix_f);
      if (!prefix.empty())
        path = prefix + "/" + path;
    }
    std::string file = path.substr(path.find_last_of('/') + 1);
    bool regular = type == '0' || type == '\0';
    if (regular && kept_run_name(file) && size <= replay_max_bytes &&
        seen.insert(file).second)
      files->push_back({file, bytes.substr(at, size)});
    at += (size + block - 1) / block * block;
    if (at > bytes.size())
      at = bytes.size(); // the last member's padding left off
  }
}
