// Windows files: pictures and why they would not load, the crash-safe
// store of a small file, and a playback's own folder. The twin of
// sys_files.cpp; paths may hold any character (a user name with accents), so
// files are opened by their UTF-16 names.
#include "platform.h"

#include <windows.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "bmp_head.h"
#include "sys_replay.h"
#include "sys_win.h"

namespace {

// A picture file read through the C library by its UTF-16 name; SDL's own
// SDL_RWFromFile takes a name in the ANSI code page.
int rw_seek(SDL_RWops *rw, int offset, int whence) {
  FILE *f = static_cast<FILE *>(rw->hidden.unknown.data1);
  if (std::fseek(f, offset, whence) != 0) {
    SDL_SetError("Error seeking in datastream");
    return -1;
  }
  return static_cast<int>(std::ftell(f));
}

int rw_read(SDL_RWops *rw, void *ptr, int size, int maxnum) {
  FILE *f = static_cast<FILE *>(rw->hidden.unknown.data1);
  size_t n = std::fread(ptr, size, maxnum, f);
  if (n == 0 && std::ferror(f)) {
    SDL_SetError("Error reading from datastream");
    return -1;
  }
  return static_cast<int>(n);
}

int rw_write(SDL_RWops *, const void *, int, int) {
  SDL_SetError("Error writing to datastream");
  return -1;
}

int rw_close(SDL_RWops *rw) {
  std::fclose(static_cast<FILE *>(rw->hidden.unknown.data1));
  delete rw;
  return 0;
}

// The error words the C library gives for the same causes, so a player
// reads the same on every desktop.
std::string open_failure(DWORD err) {
  switch (err) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_NAME: return std::strerror(ENOENT);
  case ERROR_ACCESS_DENIED:
  case ERROR_SHARING_VIOLATION: return std::strerror(EACCES);
  default: return sys_win_error(err);
  }
}

} // namespace

SDL_Surface *sys_load_bmp(const char *path) {
  FILE *f = _wfopen(sys_win_path(path, true).c_str(), L"rb");
  if (!f) {
    SDL_SetError("Couldn't open %s", path);
    return nullptr;
  }
  auto *rw = new SDL_RWops{};
  rw->seek = rw_seek;
  rw->read = rw_read;
  rw->write = rw_write;
  rw->close = rw_close;
  rw->hidden.unknown.data1 = f;
  return SDL_LoadBMP_RW(rw, 1);
}

// SDL says only "Couldn't open" for a missing file, and "Error reading from
// datastream" for an empty one, one cut short or a folder.
const char *sys_load_failure(const char *path) {
  static std::string words;
  std::string sdl_says = SDL_GetError();
  std::wstring file = sys_win_path(path, true);
  DWORD attrs = GetFileAttributesW(file.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES)
    return (words = open_failure(GetLastError())).c_str();
  if (attrs & FILE_ATTRIBUTE_DIRECTORY)
    return std::strerror(EISDIR);
  HANDLE h =
      CreateFileW(file.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return (words = open_failure(GetLastError())).c_str();
  LARGE_INTEGER size{};
  unsigned char head[6] = {};
  DWORD got = 0;
  bool sized = GetFileSizeEx(h, &size);
  bool read = ReadFile(h, head, sizeof head, &got, nullptr);
  DWORD err = GetLastError();
  CloseHandle(h);
  if (!sized || !read)
    return (words = open_failure(err)).c_str();
  words = bmp_head_failure(head, got, size.QuadPart);
  return (words.empty() ? (words = sdl_says) : words).c_str();
}

namespace {

// The kill test's hook between the steps of a store.
void step(const char *name) {
  if (sys_test.store_step)
    sys_test.store_step(name);
}

// One store: the file, its bytes, and how far it got: the first step that
// failed and why.
struct store {
  std::wstring file;
  const void *data;
  size_t len;
  const char *failed_at = nullptr;
  std::string why;

  // Takes one step unless one has failed; names it to the test hook.
  template <class Step> bool next(const char *name, const char *doing, Step f) {
    if (failed_at)
      return false;
    bool done = f();
    if (!done) {
      failed_at = doing;
      why = sys_win_error(GetLastError());
    }
    step(name);
    return done;
  }

  bool ok() const { return !failed_at; }

  int fail() const { return fail(failed_at, why); }
  int fail(const char *doing, const std::string &reason) const {
    wchar_t full[MAX_PATH * 4];
    DWORD n = GetFullPathNameW(file.c_str(), MAX_PATH * 4, full, nullptr);
    std::string name =
        sys_utf8(n && n < MAX_PATH * 4 ? std::wstring(full, n) : file);
    std::fprintf(stderr, "zarngolf: cannot store %s: %s: %s\n", name.c_str(),
                 doing, reason.c_str());
    return -1;
  }
};

bool write_all(HANDLE h, const void *data, size_t len) {
  DWORD n = 0;
  if (!WriteFile(h, data, static_cast<DWORD>(len), &n, nullptr))
    return false;
  if (n != len)
    SetLastError(ERROR_DISK_FULL);
  return n == len;
}

// The console's way, where a new file could not be the same file (a file
// with other names) or cannot be made (a folder that takes no new file):
// the file itself is rewritten, the new bytes over the old before the rest
// is cut off, so that a kill leaves the old field or the new one.
int store_in_place(store &s) {
  HANDLE h = CreateFileW(s.file.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!s.next("open", "opening it", [&] { return h != INVALID_HANDLE_VALUE; }))
    return s.fail();
  s.next("write", "writing it", [&] { return write_all(h, s.data, s.len); });
  s.next("truncate", "cutting it to length",
         [&] { return SetEndOfFile(h) != 0; });
  s.next("sync", "flushing it to disk",
         [&] { return FlushFileBuffers(h) != 0; });
  bool closed = CloseHandle(h);
  s.next("close", "closing it", [&] { return closed; });
  return s.ok() ? 0 : s.fail();
}

// A new file beside the old, named after it: Zarn.cfg.XXXXXX.
HANDLE new_file_beside(const std::wstring &file, std::wstring &tmp) {
  static const wchar_t letters[] =
      L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned long long seed = GetTickCount64() ^ GetCurrentProcessId() << 16;
  for (int tries = 0; tries < 100; tries++) {
    tmp = file + L".";
    for (int i = 0; i < 6; i++) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      tmp += letters[(seed >> 33) % 62];
    }
    HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
      return h;
  }
  return INVALID_HANDLE_VALUE;
}

// Written beside the old file, flushed, and put in its place in one step,
// so that a kill or a power cut leaves the old contents or the new, never
// an empty file. The new file takes the old one's attributes (hidden,
// say). Returns 1, having changed nothing, where the folder takes no new
// file: the caller then rewrites in place.
int store_by_replacing(store &s, DWORD old_attrs, bool exists) {
  std::wstring tmp;
  HANDLE h = new_file_beside(s.file, tmp);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    return exists && err == ERROR_ACCESS_DENIED
               ? 1
               : s.fail("making a new file beside it", sys_win_error(err));
  }
  step("create");
  s.next("write", "writing a new file beside it",
         [&] { return write_all(h, s.data, s.len); });
  s.next("sync", "flushing a new file to disk",
         [&] { return FlushFileBuffers(h) != 0; });
  bool closed = CloseHandle(h);
  s.next("close", "closing a new file", [&] { return closed; });
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                     FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (exists && (old_attrs & kept))
    s.next("attributes", "giving a new file the old one's attributes",
           [&] { return SetFileAttributesW(tmp.c_str(), old_attrs & kept); });
  // ReplaceFileW keeps what else the old file had (its permissions, when it
  // was made); where it cannot, a plain replacing move.
  s.next("replace", "putting a new file in its place", [&] {
    return (exists &&
            ReplaceFileW(s.file.c_str(), tmp.c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ||
           MoveFileExW(tmp.c_str(), s.file.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  });
  if (s.ok())
    return 0;
  DeleteFileW(tmp.c_str());
  step("remove");
  return s.fail();
}

} // namespace

int sys_keep_file(const char *path, const void *data, size_t len) {
  store s{sys_win_path(path, false), data, len};
  step("start");
  DWORD attrs = GetFileAttributesW(s.file.c_str());
  bool exists = attrs != INVALID_FILE_ATTRIBUTES;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
    return s.fail("looking at it", open_failure(GetLastError()));
  if (exists) {
    if (attrs & FILE_ATTRIBUTE_DIRECTORY)
      return s.fail("writing it", std::strerror(EISDIR));
    // A plain rewrite needs leave to write the file itself, and so does
    // this store: a file the player made read-only keeps its contents.
    if (attrs & FILE_ATTRIBUTE_READONLY)
      return s.fail("writing it", "the file is read-only");
    HANDLE h =
        CreateFileW(s.file.c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      return s.fail("writing it", open_failure(GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    bool more_names =
        GetFileInformationByHandle(h, &info) && info.nNumberOfLinks > 1;
    CloseHandle(h);
    // A replacement would not be the same file: one with other names is
    // written itself, as the console did.
    if (more_names)
      return store_in_place(s);
  }
  int r = store_by_replacing(s, attrs, exists);
  return r == 1 ? store_in_place(s) : r;
}

// --- A playback's own folder ------------------------------------------------

namespace fs = std::filesystem;

bool sys_playback_folder(const char *file, const std::string *bytes,
                         std::string *folder, std::string *came_from) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec)
    base = fs::current_path(ec);
  folder->clear();
  for (int i = 0; i < 1000 && folder->empty(); i++) {
    unsigned long n = static_cast<unsigned long>(
        std::chrono::steady_clock::now().time_since_epoch().count() + i);
    fs::path p = base / ("zarngolf-replay-" + std::to_string(n % 1000000007));
    if (fs::create_directory(p, ec))
      *folder = p.string();
  }
  if (folder->empty())
    return false;
  fs::create_directory(fs::path(*folder) / "images", ec);
  for (const auto &e : fs::directory_iterator("images", ec)) {
    std::string ext = e.path().extension().string();
    for (char &c : ext)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".bmp")
      fs::copy_file(e.path(),
                    fs::path(*folder) / "images" / e.path().filename(), ec);
  }
  if (bytes) {
    std::ofstream f(fs::path(*folder) / file, std::ios::binary);
    f << *bytes;
  }
  *came_from = fs::current_path(ec).string();
  // Played anywhere else, the game would read and write the player's files.
  fs::current_path(*folder, ec);
  if (ec) {
    fs::remove_all(*folder, ec);
    folder->clear();
    came_from->clear();
    return false;
  }
  return true;
}

void sys_playback_folder_gone(const std::string &folder,
                              const std::string &came_from) {
  std::error_code ec;
  if (fs::equivalent(fs::current_path(ec), folder, ec)) {
    fs::current_path(came_from, ec);
    if (ec)
      std::fprintf(stderr, "zarngolf: cannot go back to %s: %s\n",
                   came_from.c_str(), ec.message().c_str());
  }
  fs::remove_all(folder, ec);
}

std::string sys_absolute(const char *path) {
  std::error_code ec;
  std::string p = fs::absolute(path, ec).string();
  return ec ? "" : p;
}
