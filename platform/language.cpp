/*
 * Finds the language a user wants and puts shown texts through a replaceable translator.
 * PreferredLanguages collects tags through the lookup it is given, and ChooseLanguage compares
 * them with the offered ones after LanguageOf has reduced both sides to a bare language. Apart
 * from that choice, UseTranslator sets the one translator that Shown reads on each call.
 */
#include "platform/language.h"

#include <algorithm>

namespace platform {

namespace {

// Built on first use, so Shown works even when called while other static objects are still being
// constructed.
Translator& TheTranslator() {
  static Translator translator;
  return translator;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string LanguageOf(std::string_view tag) {
  // language[_territory][.codeset][@modifier] or language[-region...]
  std::string language(tag.substr(0, tag.find_first_of("_-.@")));
  std::transform(language.begin(), language.end(), language.begin(), Lower);
  // The codeset is already cut off here, so "C.UTF-8" also ends up empty.
  if (language == "c" || language == "posix") return {};
  return language;
}

std::string ChooseLanguage(const std::vector<std::string>& preferred,
                           const std::vector<std::string>& offered) {
  for (const std::string& tag : preferred) {
    std::string language = LanguageOf(tag);
    // A "C" entry names no language, so the next tag gets its turn.
    if (language.empty()) continue;
    if (language == kSourceLanguage) return language;
    for (const std::string& other : offered)
      if (LanguageOf(other) == language) return language;
  }
  return std::string(kFallbackLanguage);
}

std::vector<std::string> PreferredLanguages(const std::function<const char*(const char*)>& getenv) {
  std::vector<std::string> tags;
  if (const char* list = getenv("LANGUAGE")) {
    std::string_view rest = list;
    while (!rest.empty()) {
      size_t colon = rest.find(':');
      // Empty entries are dropped: "de::fr" gives "de" and "fr". Without a colon, substr takes all
      // that is left.
      if (std::string_view tag = rest.substr(0, colon); !tag.empty()) tags.emplace_back(tag);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  if (!tags.empty()) return tags;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* locale = getenv(name);
    if (locale && *locale) {
      tags.emplace_back(locale);
      // The first non-empty variable decides, even if it is "C": LANG is then not consulted, and
      // ChooseLanguage ends at the fallback.
      break;
    }
  }
  return tags;
}

void UseTranslator(Translator translator) { TheTranslator() = std::move(translator); }

std::string Shown(std::string_view text) {
  const Translator& translator = TheTranslator();
  return translator ? translator(text) : std::string(text);
}

}  // namespace platform
