// The user's language on Windows (language.cpp).
#pragma once

#include <string>

namespace platform::win32 {

// Chooses the language from the user's languages for the user interface,
// and from now on shows the program's texts in it; returns the language.
std::string UseUserLanguage();

}  // namespace platform::win32
