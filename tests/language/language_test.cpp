// The language the user's environment chooses, and the translator in use.
#include "platform/language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace platform;

TEST(Language, TheEnvironmentChoosesJapaneseOnlyWhereItNamesJapaneseFirst) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* language;
  };
  const Case cases[] = {
      {{}, "en"},
      {{{"LANG", "ja_JP.UTF-8"}}, "ja"},
      {{{"LANG", "ja_JP.eucJP@cjknarrow"}}, "ja"},
      {{{"LANG", "JA_jp"}}, "ja"},
      {{{"LANG", "C.UTF-8"}}, "en"},
      {{{"LANG", "POSIX"}}, "en"},
      {{{"LANG", "de_DE.UTF-8"}}, "en"},
      // LC_ALL before LC_MESSAGES before LANG; an empty one counts as unset.
      {{{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, "en"},
      {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "ja"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ja_JP.UTF-8"}}, "ja"},
      // LANGUAGE's list comes first, even in the C locale, and its first
      // language offered wins.
      {{{"LANGUAGE", "ja"}, {"LANG", "C.UTF-8"}}, "ja"},
      {{{"LANGUAGE", "fr:ja:en"}, {"LANG", "en_US.UTF-8"}}, "ja"},
      {{{"LANGUAGE", "en_GB:ja"}, {"LANG", "ja_JP.UTF-8"}}, "en"},
      {{{"LANGUAGE", "::ja_JP"}}, "ja"},
      // A list that offers nothing the program has gives English, whatever
      // the locale says.
      {{{"LANGUAGE", "fr:de"}, {"LANG", "ja_JP.UTF-8"}}, "en"},
      {{{"LANGUAGE", ""}, {"LANG", "ja_JP.UTF-8"}}, "ja"},
  };
  for (const Case& c : cases) {
    auto getenv = [&](const char* name) -> const char* {
      auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    std::string described;
    for (const auto& [name, value] : c.env) described += name + "=" + value + " ";
    EXPECT_EQ(ChooseLanguage(PreferredLanguages(getenv), {"en"}), c.language) << described;
  }
}

TEST(Language, AnotherOfferedLanguageIsChosenByItsPlaceInTheList) {
  EXPECT_EQ(ChooseLanguage({"fr_FR.UTF-8", "ja"}, {"en", "fr"}), "fr");
  EXPECT_EQ(ChooseLanguage({"de", "ja_JP"}, {"en", "fr"}), "ja");
  EXPECT_EQ(ChooseLanguage({"de"}, {"en", "fr"}), "en");
  // Tags compare in lower case, from A to Z.
  EXPECT_EQ(ChooseLanguage({"ZH_TW.UTF-8"}, {"en", "zh"}), "zh");
}

TEST(Language, TextsAreShownThroughTheTranslatorInUseAndAsWrittenWithoutOne) {
  EXPECT_EQ(Shown("終了"), "終了");
  UseTranslator([](std::string_view source) { return source == "終了" ? std::string("Exit") : std::string(source); });
  EXPECT_EQ(Shown("終了"), "Exit");
  EXPECT_EQ(Shown(" 7人!"), " 7人!");
  UseTranslator({});
  EXPECT_EQ(Shown("終了"), "終了");
}

}  // namespace
