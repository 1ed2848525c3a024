// The profile store: the two profile calls on a standard INI file, and a lock
// that copies of the program take turns with. Section and key names are
// compared without regard to letter case; every line that a write does not
// touch stays exactly as it was. A file that begins with a UTF-16 byte order
// mark (little- or big-endian) is read and written in UTF-16, as the Windows
// profile functions do; texts cross these calls in UTF-8 all the same.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Copies the value of `key` in `section` into `buffer`, which holds `size`
// characters, and ends it with a NUL. A value longer than size - 1 characters
// is cut to its first size - 1. A missing file, section or key gives
// `default_value` (nullptr counts as the empty text). Blanks around the value
// are not part of it. Returns the number of characters copied, NUL excluded.
// A damaged file is read as far as it can be; the call never fails.
uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* default_value,
                                  char* buffer, uint32_t size, const std::string& path);

// Makes the entry hold `value`, creating the file, the section and the entry
// when missing. The file is replaced as a whole (written beside it, then
// renamed into place), so a failed or interrupted write leaves the old file.
// A file that is not a regular one, cannot be read, or is read-only is left
// as it is. Returns false when the file could not be written, and then puts
// into `why` (when given) the cause, in words for the user.
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const std::string& path, std::string* why = nullptr);

// Both calls follow symbolic links, but not one that a user other than the
// caller and root left in a folder that everyone may write to and that is
// sticky (/tmp): such a link reads as a missing file and refuses a write.

// A turn at profile files. While a copy of the program holds the turn at a
// file, every other copy that asks for the same file, by whatever path,
// waits, for `patience` at most at each file (so a holder that never lets
// go of one file costs no copy its wait at the next); held from the re-read
// of a value to its write, it keeps copies from writing over each other. A
// file reached by two of the paths is taken once. A save that was killed
// leaves its temporary file beside the profile; the next copy to take the
// turn removes it. On Linux the turn is an advisory lock on a lock file
// beside the profile (links followed), made and removed with each turn; on
// Windows a named mutex, named for the file's folder and name as the file
// system knows them.
class ProfileLock {
 public:
  static constexpr std::chrono::milliseconds kPatience{10000};

  ProfileLock() = default;
  explicit ProfileLock(const std::vector<std::string>& paths, std::chrono::milliseconds patience = kPatience);
  ~ProfileLock() { Release(); }
  ProfileLock(ProfileLock&& other) noexcept : turns_(std::move(other.turns_)) { other.turns_.clear(); }
  ProfileLock& operator=(ProfileLock&& other) noexcept {
    if (this != &other) {
      Release();
      turns_ = std::move(other.turns_);
      other.turns_.clear();
    }
    return *this;
  }
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

  // Whether the turn at paths[i] is held; when it is not, Why(i) says why.
  bool Holds(size_t i) const { return i < turns_.size() && turns_[i].held; }
  std::string Why(size_t i) const { return i < turns_.size() ? turns_[i].why : "Not asked for"; }

 private:
  struct Turn {
    std::intptr_t handle = -1;  // the lock's file or mutex; -1 when not held by this entry
    bool held = false;          // held here or by an earlier entry of the same file
    std::string name;           // the lock file's path, or the mutex's name
    std::string why;
  };
  void Release();
  std::vector<Turn> turns_;
};

}  // namespace platform
