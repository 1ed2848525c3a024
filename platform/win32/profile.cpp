// The profile calls of profile.h on the system's own, KERNEL32's
// GetPrivateProfileStringA and WritePrivateProfileStringA. Texts and the
// path cross in the ANSI code page, as the system reads and writes them; the
// system itself reads and writes a UTF-16 profile in UTF-16.
//
// The system reads and writes a few odd files differently from the INI store
// of the other builds; on this build the system's way holds. The files the
// program itself writes read alike on both (tests/win32/profile_cases.cpp
// and, for the differences, tests/win32/profile_differences.txt).
#include "platform/win32/windows_api.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/profile.h"

namespace platform {

namespace {

// The mutex that stands for the profile at `path`: named after the file's
// full path in capitals (the file system ignores letter case), hashed, since
// a name may not hold "\" and has a limit on its length.
std::string MutexName(const std::string& path) {
  char full[MAX_PATH * 4];
  DWORD length = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  std::string name = (length > 0 && length < sizeof full) ? std::string(full, length) : path;
  ::CharUpperBuffA(name.data(), static_cast<DWORD>(name.size()));
  uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (unsigned char c : name) hash = (hash ^ c) * 1099511628211u;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("Local\\seesaw-troupe profile ") + hex;
}

}  // namespace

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
                                const std::string& path, std::string* why) {
  // A null key or value would delete a section or an entry.
  if (section == nullptr || key == nullptr || value == nullptr || path.empty()) {
    if (why) *why = "Nothing to write";
    return false;
  }
  if (::WritePrivateProfileStringA(section, key, value, path.c_str())) return true;
  if (why) *why = SystemMessage(::GetLastError());
  return false;
}

// A named mutex per profile file, in the session's namespace. One whose
// holder ended without letting go is taken over: the system's write of a
// profile has no half-done state to wait for.
ProfileLock::ProfileLock(const std::vector<std::string>& paths, std::chrono::milliseconds patience) {
  turns_.resize(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    Turn& turn = turns_[i];
    turn.name = MutexName(paths[i]);
    bool taken_before = false;
    for (size_t j = 0; j < i; ++j) taken_before |= turns_[j].handle != -1 && turns_[j].name == turn.name;
    if (taken_before) {
      turn.held = true;
      continue;
    }
    ::HANDLE mutex = ::CreateMutexA(nullptr, FALSE, turn.name.c_str());
    if (mutex == nullptr) {
      turn.why = SystemMessage(::GetLastError());
      continue;
    }
    DWORD wait = ::WaitForSingleObject(mutex, static_cast<DWORD>(patience.count()));
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
      turn.handle = reinterpret_cast<std::intptr_t>(mutex);
      turn.held = true;
    } else {
      turn.why = wait == WAIT_TIMEOUT ? "Another copy of the game kept it busy" : SystemMessage(::GetLastError());
      ::CloseHandle(mutex);
    }
  }
}

void ProfileLock::Release() {
  for (Turn& turn : turns_) {
    if (turn.handle == -1) continue;
    ::HANDLE mutex = reinterpret_cast<::HANDLE>(turn.handle);
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
  }
  turns_.clear();
}

}  // namespace platform
