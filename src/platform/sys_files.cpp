// Desktop files: pictures and why they would not load, and the crash-safe
// store of a small file.
#include "platform.h"

#include "bmp_head.h"
#include "sys_replay.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

SDL_Surface *sys_load_bmp(const char *path) {
  SDL_RWops *rw = SDL_RWFromFile(path, "rb");
  if (!rw)
    return nullptr;
  return SDL_LoadBMP_RW(rw, 1);
}

// SDL says only "Couldn't open" for a missing file, and "Error reading from
// datastream" for an empty one, one cut short or a directory.
const char *sys_load_failure(const char *path) {
  static char buf[512];
  const char *sdl_says = SDL_GetError();
  int fd = open(path, O_RDONLY);
  if (fd < 0)
    return std::strerror(errno);
  struct stat st = {};
  unsigned char head[6] = {};
  ssize_t got = 0;
  int err = 0;
  bool is_dir = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  if (!is_dir && (got = read(fd, head, sizeof head)) < 0)
    err = errno;
  close(fd);
  if (is_dir)
    return std::strerror(EISDIR);
  if (got < 0)
    return std::strerror(err);
  std::string head_says = bmp_head_failure(head, got, st.st_size);
  // Copied: SDL's text may change with the next thing SDL does.
  std::snprintf(buf, sizeof buf, "%s",
                head_says.empty() ? sdl_says : head_says.c_str());
  return buf;
}

namespace {

// The kill test's hook between the steps of a store.
void step(const char *name) {
  if (sys_test.store_step)
    sys_test.store_step(name);
}

std::string folder_of(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

// The file a path names: symbolic links followed to the end, where the last
// name may not exist yet. Empty after a loop of links.
std::string named_file(const char *path) {
  std::string p = path;
  for (int hops = 0; hops < 40; hops++) {
    char to[4096];
    ssize_t n = readlink(p.c_str(), to, sizeof to);
    if (n < 0)
      return p;
    std::string next(to, n);
    p = next[0] == '/' ? next : folder_of(p) + "/" + next;
  }
  return "";
}

// One store: the file asked for, the file that is written, and how far it
// got: the first step that failed and its error.
struct store {
  const char *path;
  std::string file;
  const void *data;
  size_t len;
  const char *failed_at = nullptr;
  int err = 0;

  // Takes one step unless one has failed; names it to the test hook.
  template <class Step> bool next(const char *name, const char *doing, Step f) {
    if (failed_at)
      return false;
    bool done = f();
    if (!done) {
      failed_at = doing;
      err = errno;
    }
    step(name);
    return done;
  }

  bool ok() const { return !failed_at; }

  int fail() const { return fail(failed_at, err); }
  int fail(const char *doing, int error) const {
    std::string link = file != path ? " (a link to " + file + ")" : "";
    std::fprintf(stderr, "zarngolf: cannot store %s%s: %s: %s\n", path,
                 link.c_str(), doing, std::strerror(error));
    return -1;
  }
};

bool write_all(int fd, const void *data, size_t len, off_t at) {
  ssize_t n = at < 0 ? write(fd, data, len) : pwrite(fd, data, len, at);
  if (n >= 0 && static_cast<size_t>(n) != len)
    errno = ENOSPC;
  return n >= 0 && static_cast<size_t>(n) == len;
}

// The console's way: the file itself is rewritten. The new bytes go over
// the old before the rest is cut off, so a kill leaves the old field or the
// new one at the start of the file, never an empty file.
int store_in_place(store &s) {
  s.failed_at = nullptr; // after a replacement that was refused
  int fd = open(s.file.c_str(), O_WRONLY | O_CREAT, 0666);
  if (!s.next("open", "opening it", [&] { return fd >= 0; }))
    return s.fail();
  struct stat st;
  bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  s.next("write", "writing it",
         [&] { return write_all(fd, s.data, s.len, plain ? 0 : -1); });
  if (plain)
    s.next("truncate", "cutting it to length",
           [&] { return ftruncate(fd, s.len) == 0; });
  // A device or a pipe has nothing to flush.
  s.next("sync", "flushing it to disk",
         [&] { return fsync(fd) == 0 || (!plain && errno == EINVAL); });
  bool closed = close(fd) == 0;
  s.next("close", "closing it", [&] { return closed; });
  return s.ok() ? 0 : s.fail();
}

// Written beside the old file and renamed over it, so that a kill or a power
// cut leaves the old contents or the new, never an empty file. Returns 1,
// having changed nothing, where the new file could not be what the old one
// was (its folder takes no new file, its owner is not kept, the rename is
// refused): the caller then rewrites in place.
int store_by_rename(store &s, const struct stat *old) {
  std::string tmp = s.file + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0)
    return errno == EACCES || errno == EPERM
               ? 1
               : s.fail("making a new file beside it", errno);
  step("create");
  bool kept = true;
  mode_t mode;
  if (old) {
    // The owner and group, then the permissions (a change of owner clears
    // the set-id bits).
    struct stat made;
    if (fstat(fd, &made) == 0 &&
        (made.st_uid != old->st_uid || made.st_gid != old->st_gid))
      kept = fchown(fd, old->st_uid, old->st_gid) == 0;
    step("owner");
    mode = old->st_mode & 07777;
  } else {
    // The permissions a plain rewrite would give.
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (kept) {
    s.next("mode", "setting a new file's permissions",
           [&] { return fchmod(fd, mode) == 0; });
    s.next("write", "writing a new file beside it",
           [&] { return write_all(fd, s.data, s.len, -1); });
    s.next("sync", "flushing a new file to disk",
           [&] { return fsync(fd) == 0; });
  }
  bool closed = close(fd) == 0;
  if (kept)
    s.next("close", "closing a new file", [&] { return closed; });
  if (kept && s.ok()) {
    if (rename(tmp.c_str(), s.file.c_str()) == 0) {
      step("rename");
      // The rename itself reaches the disk with the folder.
      int dir = open(folder_of(s.file).c_str(), O_RDONLY | O_DIRECTORY);
      if (dir >= 0) {
        fsync(dir);
        close(dir);
      }
      step("sync folder");
      return 0;
    }
    kept = errno != EACCES && errno != EPERM;
    s.next("rename", "putting a new file in its place", [] { return false; });
  }
  unlink(tmp.c_str());
  step("remove");
  return kept ? s.fail() : 1;
}

} // namespace

int sys_keep_file(const char *path, const void *data, size_t len) {
  store s{path, named_file(path), data, len};
  step("start");
  if (s.file.empty()) {
    s.file = path;
    return s.fail("following its links", ELOOP);
  }
  struct stat st;
  bool exists = lstat(s.file.c_str(), &st) == 0;
  if (!exists && errno != ENOENT)
    return s.fail("looking at it", errno);
  if (exists) {
    // A plain rewrite needs leave to write the file itself, and so does
    // this store: a file the player made read-only keeps its contents.
    if (access(s.file.c_str(), W_OK) != 0)
      return s.fail("writing it", errno);
    // A replacement would not be the same file: for a directory, a device
    // or a file with other names, the file itself is written, as the
    // console did.
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1)
      return store_in_place(s);
  }
  // A new file is made in its folder, which must be there.
  int r = store_by_rename(s, exists ? &st : nullptr);
  return r == 1 ? store_in_place(s) : r;
}
