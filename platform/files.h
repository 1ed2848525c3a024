// The folder that the profile falls back to.
#pragma once

#include <string>

namespace platform {

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config; empty when neither is known.
std::string UserConfigFolder();
// Creates the folder and its missing parents (private to the user); true
// when it exists afterwards.
bool MakeFolders(const std::string& folder);

}  // namespace platform
