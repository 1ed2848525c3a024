/*
 * Lists the languages of the built-in table and looks texts up in it, scanning from the start so
 * that the first matching entry wins.
 */
#include "platform/translations.h"

#include <algorithm>

namespace platform {

std::vector<std::string> TranslatedLanguages() {
  std::vector<std::string> languages;
  for (const Translation& t : Translations())
    if (std::find(languages.begin(), languages.end(), t.language) == languages.end())
      languages.emplace_back(t.language);
  return languages;
}

Translator TableTranslator(std::string_view language) {
  std::vector<std::string> languages = TranslatedLanguages();
  if (std::find(languages.begin(), languages.end(), language) == languages.end()) return {};
  // The language is copied in, since the translator may outlive the view passed here.
  return [language = std::string(language)](std::string_view source) {
    for (const Translation& t : Translations())
      if (t.language == language && t.source == source) return std::string(t.text);
    return std::string(source);
  };
}

}  // namespace platform
