// Kept rounds, moved as one file: a tar archive (POSIX ustar) of the kept
// runs' files under their own names, the same bytes a rounds folder holds,
// so `tar -xf` puts them into a desktop's folder and `tar -cf` of a folder
// makes one to take in. Plain C++ over bytes, as rounds_list.h.
// docs/history.md describes the file.
#pragma once

#include <string>
#include <vector>

#include "rounds_list.h"

// The archive of `files` (each named NAME.zarnreplay): in the order of their
// names, each with its run's time as its file time, owned by no one, mode
// 0644; the same files give the same bytes.
std::string rounds_archive(const std::vector<rounds_file> &files);

// The kept runs an archive holds: its regular files named as a kept run's
// (NAME.zarnreplay, in whatever folder of the archive), the first of a name
// only; every other member (folders, other files, other programs' notes) is
// passed over. False, with why, for bytes that are not a whole archive (a
// member's header damaged, a member cut short).
bool rounds_unarchive(const std::string &bytes, std::vector<rounds_file> *files,
                      std::string *why);
