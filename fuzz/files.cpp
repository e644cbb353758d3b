// The fuzz targets' scratch files (fuzz.h).
#include "fuzz.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

const std::string &own_folder() {
  // The static runs the lambda on the first call only; later calls just return the stored path.
  static const std::string folder = [] {
    const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr;
    if (!base)
      base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string t = std::string(base) + "/zarn-fuzz-XXXXXX";
    // mkdtemp overwrites the six X's in t's own buffer, so t then holds the real path.
    FUZZ_CHECK(mkdtemp(t.data()), "mkdtemp %s: %s", t.c_str(),
               std::strerror(errno));
    FUZZ_CHECK(chdir(t.c_str()) == 0, "chdir %s", t.c_str());
    FUZZ_CHECK(mkdir("images", 0777) == 0, "mkdir images");
    // Gone when the process ends normally; the fuzzer's crash exits leave it.
    std::atexit([] {
      // rmdir removes only empty folders, so files a target writes must be unlinked first.
      unlink("images/Zarn.cfg");
      unlink("images/picture.bmp");
      rmdir("images");
      char here[4096];
      // An atexit handler cannot capture t, so the path comes from the working directory.
      if (getcwd(here, sizeof here) && chdir("/") == 0)
        rmdir(here);
    });
    return t;
  }();
  return folder;
}

void write_file(const std::string &path, const uint8_t *data, size_t size) {
  // Called for its chdir, before the relative path is opened.
  own_folder();
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  FUZZ_CHECK(fd >= 0, "open %s: %s", path.c_str(), std::strerror(errno));
  size_t done = 0;
  // write may take fewer bytes than asked; size 0 leaves an empty file.
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    FUZZ_CHECK(n > 0, "write %s: %s", path.c_str(), std::strerror(errno));
    done += static_cast<size_t>(n);
  }
  close(fd);
}

} // namespace fuzz
