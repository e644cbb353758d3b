// Desktop files: pictures and why they would not load, the crash-safe
// store of a small file, and a playback's own folder.
#include "platform.h"

#include "bmp_head.h"
#include "sys_replay.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A 32-bit build without wide offsets cannot list folders on every file
// system (CMakeLists.txt sets them).
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");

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

// --- A playback's own folder ------------------------------------------------

namespace {

std::string joined(const std::string &folder, const std::string &name) {
  if (folder.empty() || folder.back() == '/')
    return folder + name;
  return folder + "/" + name;
}

// The working directory, or "" if it cannot be told.
std::string current_folder() {
  std::string buf(256, '\0');
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE)
      return "";
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// Where temporary files go, looked for as the C++ library does; else the
// working directory, by its full name: the playback leaves it and comes
// back.
std::string temp_folder() {
  const char *env = nullptr;
  for (const char *name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
    if ((env = std::getenv(name)) != nullptr)
      break;
  std::string folder = env ? env : "/tmp";
  struct stat st;
  if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return folder;
  folder = current_folder();
  return folder.empty() ? "." : folder;
}

// A picture by its name's ending, in any case (a name that only starts
// with a dot has no ending).
bool is_picture(const char *name) {
  const char *dot = std::strrchr(name, '.');
  if (!dot || dot == name)
    return false;
  std::string ending = dot;
  for (char &c : ending)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ending == ".bmp";
}

// A plain file's bytes into a new file with its permissions.
bool copy_file(const std::string &from, const std::string &to) {
  int in = open(from.c_str(), O_RDONLY);
  if (in < 0)
    return false;
  struct stat st;
  int out =
      fstat(in, &st) == 0 && S_ISREG(st.st_mode)
          ? open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 07777)
          : -1;
  bool ok = out >= 0;
  char buf[16384];
  for (ssize_t n; ok && (n = read(in, buf, sizeof buf)) != 0;)
    ok = n > 0 && write_all(out, buf, static_cast<size_t>(n), -1);
  close(in);
  if (out >= 0 && close(out) != 0)
    ok = false;
  if (out >= 0 && !ok)
    unlink(to.c_str());
  return ok;
}

// A file, or a folder with everything in it; links are removed, not
// followed.
void remove_tree(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return;
  if (!S_ISDIR(st.st_mode)) {
    unlink(path.c_str());
    return;
  }
  std::vector<std::string> names;
  if (DIR *d = opendir(path.c_str())) {
    while (const dirent *e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.push_back(e->d_name);
    closedir(d);
  }
  for (const std::string &name : names)
    remove_tree(joined(path, name));
  rmdir(path.c_str());
}

} // namespace

bool sys_playback_folder(const char *file, const std::string *bytes,
                         std::string *folder, std::string *came_from) {
  std::string base = temp_folder();
  folder->clear();
  for (int i = 0; i < 1000 && folder->empty(); i++) {
    unsigned long n = static_cast<unsigned long>(
        std::chrono::steady_clock::now().time_since_epoch().count() + i);
    std::string p =
        joined(base, "zarngolf-replay-" + std::to_string(n % 1000000007));
    if (mkdir(p.c_str(), 0777) == 0)
      *folder = p;
  }
  if (folder->empty())
    return false;
  std::string pictures = joined(*folder, "images");
  // A picture left behind would stop the playback at its first frame with
  // a misleading word, so a folder that cannot be read whole is no folder.
  int why = mkdir(pictures.c_str(), 0777) == 0 ? 0 : errno;
  if (DIR *d = why == 0 ? opendir("images") : nullptr) {
    errno = 0;
    while (const dirent *e = readdir(d)) {
      if (is_picture(e->d_name) &&
          !copy_file(joined("images", e->d_name), joined(pictures, e->d_name)))
        why = errno ? errno : EIO;
      errno = 0;
    }
    if (errno != 0)
      why = errno;
    closedir(d);
  }
  if (why != 0) {
    std::fprintf(stderr, "zarngolf: cannot copy images/ into %s: %s\n",
                 folder->c_str(), std::strerror(why));
    remove_tree(*folder);
    folder->clear();
    return false;
  }
  if (bytes) {
    if (FILE *f = std::fopen(joined(*folder, file).c_str(), "wb")) {
      std::fwrite(bytes->data(), 1, bytes->size(), f);
      std::fclose(f);
    }
  }
  *came_from = current_folder();
  // Played anywhere else, the game would read and write the player's files.
  if (chdir(folder->c_str()) != 0) {
    remove_tree(*folder);
    folder->clear();
    came_from->clear();
    return false;
  }
  return true;
}

void sys_playback_folder_gone(const std::string &folder,
                              const std::string &came_from) {
  struct stat here, own;
  if (stat(".", &here) == 0 && stat(folder.c_str(), &own) == 0 &&
      here.st_dev == own.st_dev && here.st_ino == own.st_ino &&
      chdir(came_from.c_str()) != 0)
    std::fprintf(stderr, "zarngolf: cannot go back to %s: %s\n",
                 came_from.c_str(), std::strerror(errno));
  remove_tree(folder);
}

std::string sys_absolute(const char *path) {
  if (path[0] == '/')
    return path;
  std::string here = path[0] ? current_folder() : "";
  return here.empty() ? "" : joined(here, path);
}
