// The game in the user's language: in English the menu, the version dialog
// and the message boxes read in English, while the counts of people keep
// their Japanese counter word; with no translator everything is shown as
// the forms are designed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/language.h"
#include "platform/sim/font.h"
#include "platform/translations.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

// Whether `text`, drawn in the simulated desktop's font in `ink`, shows
// somewhere inside `box` of the screen: every pixel the text inks is `ink`
// there and every other pixel of its line is not.
bool ShowsText(const Raster& screen, const Rect& box, const std::string& text, uint32_t ink) {
  const int width = sim::SimTextWidth(text), height = sim::kLineHeight;
  const uint32_t paper = ink == ToPixel(RGB(0, 0, 0)) ? ToPixel(RGB(255, 255, 255)) : ToPixel(RGB(0, 0, 0));
  Raster glyphs(width, height, paper);
  sim::DrawSimText(glyphs, text, 0, 0, ink);
  for (int top = box.top; top + height <= box.bottom; ++top)
    for (int left = box.left; left + width <= box.right; ++left) {
      bool same = true;
      for (int y = 0; y < height && same; ++y)
        for (int x = 0; x < width && same; ++x)
          same = (glyphs.At(x, y) == ink) == (screen.At(left + x, top + y) == ink);
      if (same) return true;
    }
  return false;
}

class Language : public GameTest {
 protected:
  Language() { start_later = true; }
  void TearDown() override { UseTranslator({}); }

  // The menu's items and the record's caption as a right click shows them,
  // and the version dialog's caption and title as its window shows them.
  struct Seen {
    std::vector<std::string> menu;
    std::string record;
    bool caption = false, title = false;
    bool designed_title = false;  // the dialog reads シーソー一座
  };

  Seen Look(const std::string& caption, const std::string& title) {
    dir.Write("seesaw-troupe.ini", "[SAVEDATA]\nMaxPlayer=12\n");
    EXPECT_TRUE(desk.Start(Form1));
    Seen seen;
    desk.on_modal = [&](Form& form) {
      Raster screen = desk.Render();
      Rect frame = desk.ScreenRect(form);
      seen.caption = ShowsText(screen, frame, caption, ToPixel(RGB(255, 255, 255)));
      seen.title = ShowsText(screen, frame, title, ToPixel(RGB(0, 0, 0)));
      seen.designed_title = ShowsText(screen, frame, "シーソー一座", ToPixel(RGB(0, 0, 0)));
      desk.Key("Enter");
    };
    desk.on_popup = [](MenuItem&) { return &frmMenu.mver; };
    Rect seesaw = desk.ScreenRect(Form1);
    desk.Click(seesaw.left + 45, seesaw.top + 10, vbRightButton);
    EXPECT_TRUE(desk.RunFor(500));
    EXPECT_FALSE(desk.PopupsShown().empty());
    if (!desk.PopupsShown().empty()) seen.menu = desk.PopupsShown()[0];
    seen.record = Shown(frmMenu.maxplayer.Caption());
    return seen;
  }
};

TEST_F(Language, InEnglishTheMenuAndTheDialogReadInEnglishAndTheRecordKeepsItsCounter) {
  UseTranslator(TableTranslator("en"));
  Seen seen = Look("Version information", "Seesaw Troupe");
  EXPECT_EQ(seen.menu, (std::vector<std::string>{"Records so far", "-", "Version information", "-", "Exit"}));
  EXPECT_EQ(seen.record, " 12人");
  EXPECT_TRUE(seen.caption) << "the dialog's caption bar does not read 'Version information'";
  EXPECT_TRUE(seen.title) << "the dialog does not read 'Seesaw Troupe'";
  EXPECT_FALSE(seen.designed_title);
  // The forms keep their design.
  EXPECT_EQ(frmMenu.mend.Caption(), "終了");
  EXPECT_EQ(frm_Version.Label3.Caption(), "シーソー一座");
}

TEST_F(Language, WithoutATranslatorEverythingIsShownAsDesigned) {
  Seen seen = Look("バージョン情報", "シーソー一座");
  EXPECT_EQ(seen.menu, (std::vector<std::string>{"これまでの記録", "-", "バージョン情報", "-", "終了"}));
  EXPECT_EQ(seen.record, " 12人");
  EXPECT_TRUE(seen.caption);
  EXPECT_TRUE(seen.title);
}

// The counts the game writes itself (the record, the balloon's) and the texts
// already in English pass unchanged; a message box's title is translated.
TEST_F(Language, InEnglishAMessageBoxHasAnEnglishTitleAndItsEnglishText) {
  UseTranslator(TableTranslator("en"));
  desk.refuse_outline = [](Target& window) { return &window == &Form1; };
  SetAppTitle("シーソー一座");  // as main does
  desk.Start(Form1);
  ASSERT_EQ(desk.Messages().size(), 1u);
  EXPECT_EQ(desk.Messages()[0].title, "Seesaw Troupe");
  EXPECT_EQ(desk.Messages()[0].text, "It failed in plastic surgery of a window.");
  for (const char* count : {" 7人!", " 12人", " 0人", "-3人"}) EXPECT_EQ(Shown(count), count);
}

// Every text of the game's menu and version dialog that is not English has an
// English translation: a caption added without one would show in Japanese.
TEST_F(Language, EveryJapaneseTextOfTheMenuAndTheDialogHasAnEnglishTranslation) {
  Translator english = TableTranslator("en");
  ASSERT_TRUE(english);
  auto ascii = [](const std::string& text) {
    for (unsigned char c : text)
      if (c >= 0x80) return false;
    return true;
  };
  SetAppTitle("シーソー一座");  // as main does
  std::vector<std::string> texts = {AppTitle(), frm_Version.Design().caption};
  std::function<void(const MenuItem&)> add_items = [&](const MenuItem& menu) {
    for (const MenuItem* item : menu.Items()) {
      if (item != &frmMenu.maxplayer) texts.push_back(item->Caption());
      add_items(*item);
    }
  };
  add_items(frmMenu.mpop);
  for (Control* c : frm_Version.DesignedControls()) {
    if (auto* label = dynamic_cast<Label*>(c)) texts.push_back(label->Caption());
    if (auto* button = dynamic_cast<CommandButton*>(c)) texts.push_back(button->Caption());
  }
  for (const std::string& text : texts)
    EXPECT_TRUE(ascii(english(text))) << "'" << text << "' is shown as '" << english(text) << "' in English";
}

}  // namespace
}  // namespace game_test
