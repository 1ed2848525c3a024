// One translation source, read both ways: the Linux program's Qt translator
// (its .qm made by lrelease) and the Windows program's table (made by
// cmake/ts-table.cmake) show the same text for every source text, the
// translator chosen from the environment as the program chooses it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <string>

#include "platform/language.h"
#include "platform/qt/language.h"
#include "platform/translations.h"

namespace {

using namespace platform;

// Every source text of awkward_en.ts and one it lacks.
const char* const kSources[] = {
    "終了", "<記録> & \"人\" \\n", "一行目\n二行目", "未完成", "空", "消えた", "バージョン情報", "ない",
};

class TranslationSources : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
  }
  void TearDown() override {
    UseTranslator({});
    unsetenv("LANGUAGE");
  }
  int argc = 1;
  char name[16] = "test";
  char* argv[2] = {name, nullptr};
};

TEST_F(TranslationSources, QtsTranslatorAndTheTableShowTheSameTexts) {
  setenv("LANGUAGE", "en_GB", 1);
  QCoreApplication app(argc, argv);
  ASSERT_EQ(qt::UseUserLanguage(), "en");
  Translator table = TableTranslator("en");
  ASSERT_TRUE(table);
  for (const char* source : kSources) EXPECT_EQ(Shown(source), table(source)) << source;
  // What both must show, so that agreeing on nothing does not pass.
  EXPECT_EQ(table("終了"), "Exit");
  EXPECT_EQ(table("<記録> & \"人\" \\n"), "<record> & 'people' \\n");
  EXPECT_EQ(table("一行目\n二行目"), "first line\nsecond line");
  EXPECT_EQ(table("未完成"), "未完成");
  EXPECT_EQ(table("空"), "空");
  EXPECT_EQ(table("消えた"), "消えた");
}

TEST_F(TranslationSources, InJapaneseNothingIsTranslated) {
  setenv("LANGUAGE", "ja:en", 1);
  QCoreApplication app(argc, argv);
  ASSERT_EQ(qt::UseUserLanguage(), "ja");
  for (const char* source : kSources) EXPECT_EQ(Shown(source), source);
}

}  // namespace
