// Desktop files: pictures and why they would not load, and the crash-safe
// store of a small file.
#include "platform.h"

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
  if (got == 0)
    return "the file is empty";
  // A BMP gives its own length in bytes 2 to 5; a shorter file was cut.
  unsigned long length = 0;
  for (int i = 5; i >= 2; i--)
    length = length << 8 | head[i];
  bool bmp = got >= 2 && head[0] == 'B' && head[1] == 'M';
  if (bmp && (got < 6 || length > static_cast<unsigned long>(st.st_size))) {
    std::snprintf(buf, sizeof buf, "the file is cut short (%lld bytes)",
                  static_cast<long long>(st.st_size));
    return buf;
  }
  // Copied: SDL's text may change with the next thing SDL does.
  std::snprintf(buf, sizeof buf, "%s", sdl_says);
  return buf;
}

namespace {

int store_failed(const char *path, const char *why) {
  std::fprintf(stderr, "zarngolf: cannot store %s: %s\n", path, why);
  return -1;
}

std::string folder_of(const char *path) {
  const char *slash = std::strrchr(path, '/');
  if (!slash)
    return ".";
  if (slash == path)
    return "/";
  return std::string(path, slash);
}

} // namespace

int sys_store_file(const char *path, const void *data, size_t len) {
  // A plain rewrite needs leave to write the file itself, and so does this
  // store: a file the player made read-only keeps its contents.
  if (access(path, W_OK) != 0 && errno != ENOENT)
    return store_failed(path, std::strerror(errno));
  // Written beside the old file and renamed over it, so that a crash or a
  // power cut leaves the old contents or the new, never an empty file.
  std::string tmp = std::string(path) + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0)
    return store_failed(path, std::strerror(errno));
  // The same permissions a plain rewrite would give.
  struct stat old;
  mode_t mode;
  if (stat(path, &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0 &&
            write(fd, data, len) == static_cast<ssize_t>(len) && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  if (ok && rename(tmp.c_str(), path) == 0) {
    int dir = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
    return 0;
  }
  int err = errno;
  unlink(tmp.c_str());
  return store_failed(path, std::strerror(err));
}
