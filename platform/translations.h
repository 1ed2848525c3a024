// The translations of the program's texts (translations/*.ts) as a table
// built into the program: the catalogue of the Windows program and of the
// simulated desktop. On Linux Qt's translator reads the same sources, built
// to its own files.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/language.h"

namespace platform {

struct Translation {
  std::string_view language, source, text;
};

std::span<const Translation> Translations();

// The languages the table holds, each once.
std::vector<std::string> TranslatedLanguages();

// The translator of `language` from the table; empty (each text shown as it
// is written) for a language it does not hold.
Translator TableTranslator(std::string_view language);

}  // namespace platform
