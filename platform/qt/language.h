// The user's language in the Qt programs: Qt's translator with the
// translation file of the language chosen from the user's environment
// (language.h), one of the files built from translations/ into the program.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace platform::qt {

// A file built into the program: its key (a translation file's language)
// and its bytes.
struct EmbeddedFile {
  std::string_view key;
  const unsigned char* data;
  size_t size;
};

// The translation files (.qm), one per language.
std::span<const EmbeddedFile> TranslationFiles();

// Chooses the language from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, and from
// now on shows the program's texts in it. Called once the application
// object exists; returns the language chosen.
std::string UseUserLanguage();

}  // namespace platform::qt
