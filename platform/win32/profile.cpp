// The profile calls of profile.h on the system's own, KERNEL32's
// GetPrivateProfileStringA and WritePrivateProfileStringA. Texts and the
// path cross in the ANSI code page, as the system reads and writes them.
//
// The system reads and writes a few odd files differently from the INI store
// of the other builds; on this build the system's way holds. The files the
// program itself writes read alike on both (tests/win32/profile_cases.cpp
// and, for the differences, tests/win32/profile_differences.txt).
#include "platform/win32/windows_api.h"

#include "platform/profile.h"

namespace platform {

uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* default_value,
                                  char* buffer, uint32_t size, const std::string& path) {
  if (buffer == nullptr || size == 0) return 0;
  // The system lists the names of sections or keys for a null one; the
  // profile store finds nothing then.
  if (section == nullptr || key == nullptr) {
    ::lstrcpynA(buffer, default_value ? default_value : "", static_cast<int>(size));
    return static_cast<uint32_t>(::lstrlenA(buffer));
  }
  return ::GetPrivateProfileStringA(section, key, default_value, buffer, size, path.c_str());
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const std::string& path) {
  // A null key or value would delete a section or an entry.
  if (section == nullptr || key == nullptr || value == nullptr || path.empty()) return false;
  return ::WritePrivateProfileStringA(section, key, value, path.c_str()) != 0;
}

}  // namespace platform
