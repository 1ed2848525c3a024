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

#ifdef _WIN32
// The system's words for an error code of GetLastError, without the line
// end it puts after them.
std::string SystemMessage(unsigned long error);
#endif

}  // namespace platform
