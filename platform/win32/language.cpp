// The user's language on Windows: the user's languages for the user
// interface, most wanted first, chosen from as on Linux (language.h), with
// the translations built into the program as a table.
#include "platform/win32/language.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/language.h"
#include "platform/translations.h"

namespace platform::win32 {

namespace {

std::string Narrow(const wchar_t* text) {
  std::string narrow;
  for (; *text; ++text) narrow += static_cast<char>(*text < 0x80 ? *text : '?');  // tags are ASCII
  return narrow;
}

std::vector<std::string> UserInterfaceLanguages() {
  std::vector<std::string> tags;
  ULONG count = 0, size = 0;
  if (::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) && size > 0) {
    std::wstring list(size, L'\0');
    if (::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, list.data(), &size))
      for (const wchar_t* tag = list.c_str(); *tag; tag += std::wcslen(tag) + 1) tags.push_back(Narrow(tag));
  }
  if (tags.empty()) {  // the one language of the user interface
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    if (::LCIDToLocaleName(MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT), name,
                           LOCALE_NAME_MAX_LENGTH, 0))
      tags.push_back(Narrow(name));
  }
  return tags;
}

}  // namespace

std::string UseUserLanguage() {
  std::string language = ChooseLanguage(UserInterfaceLanguages(), TranslatedLanguages());
  UseTranslator(TableTranslator(language));
  return language;
}

}  // namespace platform::win32
