// The profile's second place on Windows: the user's roaming application
// data, for a record that cannot be written beside the executable (Program
// Files).
#include "platform/win32/windows_api.h"

#include "platform/files.h"

namespace platform {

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
