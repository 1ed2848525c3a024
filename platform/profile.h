// The profile store: the two profile calls on a standard INI file. Section
// and key names are compared without regard to letter case; every line that a
// write does not touch stays exactly as it was.
#pragma once

#include <cstdint>
#include <string>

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
// Returns false when the file could not be written.
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const std::string& path);

}  // namespace platform
