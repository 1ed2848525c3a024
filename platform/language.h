// The user's language: the texts a program shows, as the user reads them.
// The program's own texts (the captions of its menu and its dialog, the
// titles and texts of its message boxes) are written in its own language,
// Japanese, and stay so in its code and its form designs; a catalogue gives
// them in another language. The backends pass every text they show through
// Shown, so a form keeps its design whatever the language.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The language the program's texts are written in.
inline constexpr std::string_view kSourceLanguage = "ja";
// What a user sees whose languages include neither that nor any other that
// a catalogue offers.
inline constexpr std::string_view kFallbackLanguage = "en";

// The language a tag names, in lower case: "ja" for "ja_JP.UTF-8" and
// "ja-JP", "en" for "en@quot"; empty for "C", "POSIX" and an empty tag.
std::string LanguageOf(std::string_view tag);

// The language to show: that of the first of the user's `preferred` tags
// whose language is the source language or one of `offered`; the fallback
// language where none is.
std::string ChooseLanguage(const std::vector<std::string>& preferred,
                           const std::vector<std::string>& offered);

// The user's languages as a POSIX system names them, most wanted first: the
// list in LANGUAGE (separated by colons) where it names any; else the locale
// of the messages, the first of LC_ALL, LC_MESSAGES and LANG that is set and
// not empty.
std::vector<std::string> PreferredLanguages(const std::function<const char*(const char*)>& getenv);

// One language's translations: the text shown for `source`, or `source`
// itself where the catalogue has none.
using Translator = std::function<std::string(std::string_view source)>;

// The texts are shown through `translator` from now on; an empty one shows
// each as it is written, as a program starts.
void UseTranslator(Translator translator);

// `text` as the user reads it.
std::string Shown(std::string_view text);

}  // namespace platform
