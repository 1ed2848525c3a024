// Names that match whatever the case of their letters: form and control
// names, profile sections and keys. Only A to Z fold, the same in every
// locale (the C library's tolower follows the user's, which Qt sets) and
// without a call into it per character.
#pragma once

#include <algorithm>
#include <string_view>

namespace platform {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool SameName(std::string_view a, std::string_view b) {
  return a == b || std::equal(a.begin(), a.end(), b.begin(), b.end(),
                              [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace platform
