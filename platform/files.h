// The folders that the profile may lie in besides the executable's.
#pragma once

#include <string>

namespace platform {

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config; on Windows %APPDATA%. Empty when none is known.
std::string UserConfigFolder();

// Creates the folder and its missing parents (private to the user); true
// when it exists afterwards, else `why` (when given) says why not, in words
// for the user.
bool MakeFolders(const std::string& folder, std::string* why = nullptr);

// Whether `folder` is one that installed programs live in, which belongs to
// the system or a package manager rather than to the game: on Linux a folder
// named bin, games or sbin, under any prefix (/usr/games, /usr/local/bin,
// ~/.local/bin, /opt/.../bin). Never on Windows, where a copy stays beside
// itself wherever it may write.
bool IsProgramFolder(const std::string& folder);

#ifdef _WIN32
// The system's words for an error code of GetLastError, without the line
// end it puts after them.
std::string SystemMessage(unsigned long error);
#endif

}  // namespace platform
