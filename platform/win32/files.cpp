// The profile's second place on Windows: the user's roaming application
// data, for a record that cannot be written beside the executable (Program
// Files).
#include "platform/win32/windows_api.h"

#include "platform/files.h"

namespace platform {

// Looks up the user's folder, creates a folder along with its missing parents, and words system
// error codes as text, which MakeFolders uses to report why it failed.
std::string UserConfigFolder() {
  char folder[MAX_PATH];
  DWORD length = ::GetEnvironmentVariableA("APPDATA", folder, sizeof folder);
  // Zero means unset or empty; a value too long returns the size needed, leaving the buffer
  // unusable.
  if (length == 0 || length >= sizeof folder) return {};
  return folder;
}

bool MakeFolders(const std::string& folder, std::string* why) {
  auto fail = [&](DWORD error) {
    if (why) *why = SystemMessage(error);
    return false;
  };
  if (folder.empty()) return fail(ERROR_PATH_NOT_FOUND);
  DWORD attributes = ::GetFileAttributesA(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES)
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || fail(ERROR_DIRECTORY);
  size_t separator = folder.find_last_of("\\/");
  // Parents come first, since CreateDirectoryA makes only the last level. For C:\a\b this recurses
  // into C:\a, where the separator after the colon ends the recursion.
  if (separator != std::string::npos && separator > 0 && folder[separator - 1] != ':' &&
      !MakeFolders(folder.substr(0, separator), why))
    return false;
  return ::CreateDirectoryA(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS ||
         fail(::GetLastError());
}

bool IsProgramFolder(const std::string&) { return false; }

std::string SystemMessage(unsigned long error) {
  char text[512];
  DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                  0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' '))
    --length;
  if (length == 0) return "error " + std::to_string(error);
  return std::string(text, length);
}

}  // namespace platform
