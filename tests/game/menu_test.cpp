// The pop-up menu on the seesaw, the best record and the version dialog.
#include <optional>

#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

const char* const kProfile = "seesaw-troupe.ini";

// The record is read while Form1 starts, so each test first puts the profile in place and then
// starts the program. StackHolds sets a stack without throws; the menu is reached by a simulated
// right click.
class Menu : public GameTest {
 protected:
  // Keeps SetUp from starting the desktop: a profile written after the start would come too late
  // for MaxPlayerCount.
  Menu() { start_later = true; }

  void StartWithProfile(std::optional<std::string> bytes) {
    if (bytes) dir.Write(kProfile, *bytes);
    ASSERT_TRUE(desk.Start(Form1));
  }

  // A right click on the seesaw's board, answered by choosing `choice`
  // (nullptr dismisses the menu).
  void RightClickSeesaw(MenuItem* choice) {
    // Set before the click, because the menu asks for its answer while the click is handled. It
    // stays in force for later pop-ups until the next call replaces it.
    desk.on_popup = [choice](MenuItem&) { return choice; };
    Rect seesaw = desk.ScreenRect(Form1);
    desk.Click(seesaw.left + 45, seesaw.top + 10, vbRightButton);
  }

  // The stack holds `n` performers as far as the exit command can see.
  void StackHolds(int n) {
    // TopIndex is the index of the top performer, so an empty stack is -1. PlayerCount follows it
    // only on a tick of the clock, hence the tick before the check.
    Form1.TopIndex = n - 1;
    ASSERT_TRUE(desk.RunFor(kTick));
    ASSERT_EQ(PlayerCount, n);
  }

  // Chooses the exit command; true when the program ended.
  bool Exit() {
    RightClickSeesaw(&frmMenu.mend);
    desk.RunFor(1000);
    return desk.Ended();
  }
};

TEST_F(Menu, WithoutAProfileTheRecordIsZeroAndAnEmptyExitWritesNothing) {
  StartWithProfile(std::nullopt);
  EXPECT_EQ(MaxPlayerCount, 0);
  EXPECT_EQ(frmMenu.maxplayer.Caption(), " 0人");
  // With nobody stacked the count is 0, which does not beat the record of 0, so no file is
  // created.
  ASSERT_TRUE(Exit());
  EXPECT_FALSE(dir.Exists(kProfile));
  EXPECT_TRUE(Forms().empty()) << "every form went with the program";
}

TEST_F(Menu, ExitingWithThreeStackedByThrowsCreatesTheProfile) {
  StartWithProfile(std::nullopt);
  ASSERT_TRUE(ThrowAndLand(60, Ground() - 300));
  ASSERT_GT(StackOne(60), 0);
  ASSERT_GT(StackOne(60), 0);
  ASSERT_TRUE(desk.RunFor(kTick));
  ASSERT_EQ(PlayerCount, 3);
  ASSERT_TRUE(Exit());
  EXPECT_EQ(dir.Read(kProfile), "[SAVEDATA]\nMaxPlayer=3\n");
}

TEST_F(Menu, ThePopUpShowsTheItemsInOrder) {
  StartWithProfile(std::nullopt);
  RightClickSeesaw(nullptr);
  ASSERT_TRUE(desk.RunFor(100));
  ASSERT_EQ(desk.PopupsShown().size(), 1u);
  EXPECT_EQ(desk.PopupsShown()[0],
            (std::vector<std::string>{"これまでの記録", "-", "バージョン情報", "-", "終了"}));
  // The record's caption sits one level down, among mkiroku's own items, which is why the list
  // above does not contain it.
  ASSERT_EQ(frmMenu.mkiroku.Items().size(), 1u);
  EXPECT_EQ(frmMenu.mkiroku.Items()[0], &frmMenu.maxplayer);
  // Choosing the record item only closes the menu.
  RightClickSeesaw(&frmMenu.maxplayer);
  ASSERT_TRUE(desk.RunFor(100));
  EXPECT_FALSE(desk.Ended());
  EXPECT_EQ(desk.PopupsShown().size(), 2u);
}

TEST(MenuRecord, StoredValuesAgainstTheCaptionAndWhatExitWrites) {
  // The number ends at the first character that cannot belong to it, is rounded with halves to
  // even (2.5 gives 2, 3.5 gives 4) and is held within 32 bits. Exit writes only a stack greater
  // than that: 4 against "3.5" leaves the text as it was, blanks and all, while 3 replaces "2.5"
  // and 0 replaces "-3".
  struct Case {
    std::string stored;
    std::string caption;
    int stack;
    std::string after_exit;  // the profile's value after the exit command
  } cases[] = {
      {" 12 ", " 12人", 12, " 12 "},
      {" 12 ", " 12人", 13, "13"},
      {"12abc", " 12人", 13, "13"},
      {"abc", " 0人", 0, "abc"},
      {"abc", " 0人", 1, "1"},
      {"2.5", " 2人", 3, "3"},
      {"3.5", " 4人", 4, "3.5"},
      {"-3", "-3人", 0, "0"},
      {"", " 0人", 0, ""},
      {"5", " 5人", 5, "5"},
      {"5", " 5人", 7, "7"},
      {std::string(600, '7'), " 2147483647人", 100, std::string(600, '7')},
      {"99999999999", " 2147483647人", 100, "99999999999"},
      {"-99999999999", "-2147483648人", 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stored \"" + c.stored.substr(0, 20) + "\", stack " + std::to_string(c.stack));
    TempDir folder;
    sim::Desktop run({.app_path = folder.Path()});
    folder.Write(kProfile, "[SAVEDATA]\nMaxPlayer=" + c.stored + "\n");
    // PlayerCount is a global and would otherwise carry the previous case's stack into this one.
    PlayerCount = 0;
    ASSERT_TRUE(run.Start(Form1));
    EXPECT_EQ(frmMenu.maxplayer.Caption(), c.caption);
    Form1.TopIndex = c.stack - 1;
    ASSERT_TRUE(run.RunFor(kTick));
    run.on_popup = [](MenuItem&) { return &frmMenu.mend; };
    Rect seesaw = run.ScreenRect(Form1);
    run.Click(seesaw.left + 45, seesaw.top + 10, vbRightButton);
    run.RunFor(1000);
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(folder.Read(kProfile), "[SAVEDATA]\nMaxPlayer=" + c.after_exit + "\n");
  }
}

TEST_F(Menu, ARecordStoredByAnotherCopyMeanwhileIsNeverLowered) {
  StartWithProfile("[SAVEDATA]\nMaxPlayer=2\n");
  EXPECT_EQ(MaxPlayerCount, 2);
  // Another copy of the game exits with 10 while this one plays on.
  dir.Write(kProfile, "[SAVEDATA]\nMaxPlayer=10\n");
  // 5 beats the 2 read at start-up but not the 10 now in the file, so exit has to read the file
  // again before it decides.
  StackHolds(5);
  ASSERT_TRUE(Exit());
  EXPECT_EQ(dir.Read(kProfile), "[SAVEDATA]\nMaxPlayer=10\n");
}

TEST_F(Menu, ARecordBeatingBothIsWritten) {
  StartWithProfile("[SAVEDATA]\nMaxPlayer=2\n");
  dir.Write(kProfile, "[SAVEDATA]\nMaxPlayer=4\n");
  StackHolds(5);
  ASSERT_TRUE(Exit());
  EXPECT_EQ(dir.Read(kProfile), "[SAVEDATA]\nMaxPlayer=5\n");
}

// A stack equal to the record read at start-up, or to the one stored
// meanwhile, writes nothing: the file keeps its own text.
TEST(MenuRecordEqual, AnEqualCountWritesNothing) {
  // Each case ties with one of the two records and beats the other. 6 beats the 5 from start-up
  // but equals "6.0", which a write would turn into "6"; 5 beats the stored 3 but equals the 5
  // from start-up.
  struct Case {
    const char* at_start;
    const char* meanwhile;
    int stack;
  } cases[] = {{"5", "6.0", 6}, {"5", "3", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.at_start) + " then " + c.meanwhile);
    TempDir folder;
    sim::Desktop run({.app_path = folder.Path()});
    folder.Write(kProfile, std::string("[SAVEDATA]\nMaxPlayer=") + c.at_start + "\n");
    PlayerCount = 0;
    ASSERT_TRUE(run.Start(Form1));
    folder.Write(kProfile, std::string("[SAVEDATA]\nMaxPlayer=") + c.meanwhile + "\n");
    Form1.TopIndex = c.stack - 1;
    ASSERT_TRUE(run.RunFor(kTick));
    run.on_popup = [](MenuItem&) { return &frmMenu.mend; };
    Rect seesaw = run.ScreenRect(Form1);
    run.Click(seesaw.left + 45, seesaw.top + 10, vbRightButton);
    run.RunFor(1000);
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(folder.Read(kProfile), std::string("[SAVEDATA]\nMaxPlayer=") + c.meanwhile + "\n");
  }
}

TEST_F(Menu, EndingAnyOtherWayLeavesTheRecord) {
  StartWithProfile("[SAVEDATA]\nMaxPlayer=1\n");
  // 9 would beat the stored 1, so the unchanged file shows that the end of a session does not save
  // as the exit command does.
  StackHolds(9);
  EXPECT_FALSE(desk.EndSession(frmMenu));
  EXPECT_TRUE(desk.Ended());
  EXPECT_EQ(dir.Read(kProfile), "[SAVEDATA]\nMaxPlayer=1\n");
}

TEST_F(Menu, NoMenuWhileFlyingAndNoneForTheLeftButton) {
  StartWithProfile(std::nullopt);
  Rect seesaw = desk.ScreenRect(Form1);
  desk.Click(seesaw.left + 45, seesaw.top + 10, vbLeftButton);
  ASSERT_TRUE(desk.RunFor(100));
  EXPECT_TRUE(desk.PopupsShown().empty());
  Throw(60, Ground() - 300);
  ASSERT_TRUE(RunUntil([&] { return !desk.InputPending(); }));
  ASSERT_EQ(Form1.Flying, vbTrue);
  // The answer given is the exit command, so a menu that opened in mid-flight would also end the
  // program and fail the last check.
  RightClickSeesaw(&frmMenu.mend);
  ASSERT_TRUE(desk.RunFor(100));
  EXPECT_TRUE(desk.PopupsShown().empty());
  EXPECT_FALSE(desk.Ended());
}

TEST_F(Menu, TheVersionDialog) {
  StartWithProfile(std::nullopt);
  int opened = 0;
  std::vector<std::string> ways = {"OK", "Enter", "close box"};
  // Runs once for each dialog, while it is open. The count picks the way out: 1 is OK, 2 is Enter,
  // 3 is the close box.
  desk.on_modal = [&](Form& form) {
    ASSERT_EQ(&form, &frm_Version);
    ++opened;
    EXPECT_EQ(form.Caption(), "バージョン情報");
    EXPECT_EQ(frm_Version.Label3.Caption(), "シーソー一座");
    EXPECT_EQ(frm_Version.Label2.Caption(), "Version 1.1.0");
    EXPECT_TRUE(frm_Version.Command1.IsDefault());
    // Centred on the screen.
    Rect r = desk.ScreenRect(form);
    EXPECT_NEAR((r.left + r.right) / 2.0, 640, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2.0, 400, 1);
    if (opened == 1) desk.SavePng(std::string(SEESAW_BINARY_DIR) + "/version.png");
    desk.Key("Escape");  // no cancel button: Esc leaves it open
    const std::string& way = ways[(opened - 1) % ways.size()];
    if (way == "OK") {
      desk.Key("Space");  // OK has the focus
    } else if (way == "Enter") {
      desk.Key("Enter");
    } else {
      desk.CloseBox(form);
    }
  };
  for (int i = 0; i < 3; ++i) {
    RightClickSeesaw(&frmMenu.mver);
    ASSERT_TRUE(desk.RunFor(200));
    EXPECT_FALSE(frm_Version.Loaded());
  }
  // Without this count a dialog that never opened would pass, since the checks of its contents run
  // only in the handler.
  EXPECT_EQ(opened, 3);
  EXPECT_FALSE(desk.Ended());
}

}  // namespace
}  // namespace game_test
