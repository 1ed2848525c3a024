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
#include <utility>

#include "platform/files.h"
#include "platform/profile.h"

namespace platform {

namespace {

// The folder part of a path (with its final separator) and its last part.
std::pair<std::string, std::string> Split(const std::string& path) {
  size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return {"", path};
  return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

// The path of the file that `path` names, as the system sees it: links
// followed, long names, the file's own letter case. Empty where there is
// no such file yet.
std::string FinalPath(const std::string& path) {
  ::HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  char final_path[MAX_PATH * 4];
  DWORD length = ::GetFinalPathNameByHandleA(file, final_path, sizeof final_path, FILE_NAME_NORMALIZED);
  ::CloseHandle(file);
  if (length == 0 || length >= sizeof final_path) return {};
  return std::string(final_path, length);
}

// The name of the mutex that stands for the profile at `path`, the same
// whatever path names the file (another drive letter, subst, a link or
// junction, short names, letter case): made of the identity of the folder
// it lies in (its volume's serial number and its index there) and the
// file's name in capitals, hashed. Where the file exists, its final path
// counts, so a link to a file elsewhere stands for that file. False, with
// why, when the folder cannot be opened: nothing can be written there.
bool TurnName(const std::string& path, std::string& name, std::string& why) {
  std::string final_path = FinalPath(path);
  auto [folder, file_name] = Split(final_path.empty() ? path : final_path);
  if (folder.empty()) folder = ".\\";
  ::HANDLE handle = ::CreateFileA(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION identity{};
  bool known = handle != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(handle, &identity);
  DWORD error = ::GetLastError();
  if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  if (!known) {
    why = SystemMessage(error);
    return false;
  }
  ::CharUpperBuffA(file_name.data(), static_cast<DWORD>(file_name.size()));
  uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (unsigned char c : file_name) hash = (hash ^ c) * 1099511628211u;
  char text[64];
  std::snprintf(text, sizeof text, "%08lx-%08lx%08lx-%016llx", identity.dwVolumeSerialNumber,
                identity.nFileIndexHigh, identity.nFileIndexLow, static_cast<unsigned long long>(hash));
  name = std::string("Local\\seesaw-troupe profile ") + text;
  return true;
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

// A named mutex per profile file (see TurnName), in the session's
// namespace. One whose holder ended without letting go is taken over: the
// system's write of a profile has no half-done state to wait for.
ProfileLock::ProfileLock(const std::vector<std::string>& paths, std::chrono::milliseconds patience) {
  turns_.resize(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    Turn& turn = turns_[i];
    if (!TurnName(paths[i], turn.name, turn.why)) continue;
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
