// The profile's place on Windows: beside the executable, or, for a copy in a
// folder the user cannot write (Program Files), in the user's roaming
// application data.
#include "platform/win32/windows_api.h"

#include "platform/files.h"

namespace platform {

bool FileExists(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderWritable(const std::string& folder) {
  // Tried for real: a folder's attributes do not tell what its access list
  // allows, and a virtualised Program Files would even seem to take it.
  std::string base = folder.empty() ? std::string(".") : folder;
  char probe[MAX_PATH];
  if (::GetTempFileNameA(base.c_str(), "sst", 0, probe) == 0) return false;
  ::DeleteFileA(probe);
  return true;
}

std::string UserConfigFolder() {
  char folder[MAX_PATH];
  DWORD length = ::GetEnvironmentVariableA("APPDATA", folder, sizeof folder);
  if (length == 0 || length >= sizeof folder) return {};
  return folder;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  DWORD attributes = ::GetFileAttributesA(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  size_t separator = folder.find_last_of("\\/");
  if (separator != std::string::npos && separator > 0 && folder[separator - 1] != ':' &&
      !MakeFolders(folder.substr(0, separator)))
    return false;
  return ::CreateDirectoryA(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace platform
