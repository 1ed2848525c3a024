/*
 * Finds the user's configuration folder from the environment, creates folder chains parent first,
 * and tells program folders by the last component of their path alone.
 */
#include "platform/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

std::string UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config";
  return {};
}

bool MakeFolders(const std::string& folder, std::string* why) {
  auto fail = [&](int error) {
    if (why) *why = std::error_code(error, std::generic_category()).message();
    return false;
  };
  struct stat info;
  if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode) || fail(ENOTDIR);
  size_t slash = folder.find_last_of('/');
  // For /a/b/c this goes up to /a/b, then /a, where the slash at index 0 ends the recursion.
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash), why)) return false;
  // With "a/b/" the recursion has already made "a/b", so EEXIST here counts as success.
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST || fail(errno);
}

bool IsProgramFolder(const std::string& folder) {
  std::string_view name = folder;
  while (name.size() > 1 && name.ends_with('/')) name.remove_suffix(1);
  name.remove_prefix(name.find_last_of('/') + 1);  // npos + 1 is 0: a bare name
  return name == "bin" || name == "games" || name == "sbin";
}

}  // namespace platform
