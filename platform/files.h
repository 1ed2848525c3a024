// Small questions about the file system that the profile's place depends on.
#pragma once

#include <string>

namespace platform {

bool FileExists(const std::string& path);
// Whether a new file can be created in the folder (tried for real: a folder
// may look writable and lie on a read-only file system).
bool FolderWritable(const std::string& folder);
// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config; empty when neither is known.
std::string UserConfigFolder();
// Creates the folder and its missing parents (private to the user); true
// when it exists afterwards.
bool MakeFolders(const std::string& folder);

}  // namespace platform
