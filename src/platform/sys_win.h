// Inside the Windows platform: what sys_win.cpp (the clock, where the files
// are, the environment) and sys_files_win.cpp (pictures and the store) share.
// Paths are UTF-16 inside, as Windows keeps them; the game's own paths and
// anything written to standard error are UTF-8.
#pragma once

#include <string>

// UTF-8 to UTF-16 and back.
std::wstring sys_wide(const std::string &utf8);
std::string sys_utf8(const std::wstring &wide);

// Windows' words for an error code (GetLastError), without the full stop
// and line end it gives them.
std::string sys_win_error(unsigned long code);

// The folder that holds images/ with the pictures, as sys_find_files found
// it (absolute, without a trailing backslash); empty before then.
const std::wstring &sys_pictures_home();

// A path of the game's ("images/fonts.bmp") as Windows takes it: relative
// ones from the pictures' folder when `pictures`, else from the working
// directory, which holds the handicap file.
std::wstring sys_win_path(const char *path, bool pictures);
