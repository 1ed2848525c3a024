// Desktop utilities: the profile beside the executable, pauses, dragging,
// closing the other forms and the pointer in twips.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/desktop.h"
#include "platform/system.h"
#include "rgn/mod_RGN_Proc.h"
#include "tests/support/temp_dir.h"

using namespace platform;
using namespace mod_RGN_Proc;

// The profile's path is the executable's folder plus its name with ".ini", so the desktop's
// settings alone decide where the file lands. Whole-file comparisons show that a second write
// replaces the value in its line and does not append another one.
TEST(Profile, ReadsAndWritesBesideTheExecutable) {
  TempDir dir;
  sim::Desktop desk({.app_path = dir.Path(), .exe_name = "troupe"});
  EXPECT_EQ(ProfilePath(), dir.File("troupe.ini"));
  EXPECT_EQ(ReadIni("SAVEDATA", "MaxPlayer"), "") << "no file yet";
  WriteIni("SAVEDATA", "MaxPlayer", "3");
  EXPECT_EQ(dir.Read("troupe.ini"), "[SAVEDATA]\nMaxPlayer=3\n");
  WriteIni("SAVEDATA", "MaxPlayer", "12");
  EXPECT_EQ(ReadIni("SAVEDATA", "MaxPlayer"), "12");
  EXPECT_EQ(dir.Read("troupe.ini"), "[SAVEDATA]\nMaxPlayer=12\n");
}

TEST(Profile, ValuesComeBackTrimmedAndCut) {
  TempDir dir;
  sim::Desktop desk({.app_path = dir.Path(), .exe_name = "troupe"});
  dir.Write("troupe.ini", "[SAVEDATA]\nMaxPlayer=   12   \nLong=" + std::string(600, '7') + "\n"
                          "Blank=     \nQuoted=\" 5 \"\n");
  EXPECT_EQ(ReadIni("SAVEDATA", "MaxPlayer"), "12");
  // Of the 600 digits written, the first 510 come back; the rest are dropped without an error.
  EXPECT_EQ(ReadIni("SAVEDATA", "Long"), std::string(510, '7'));
  EXPECT_EQ(ReadIni("SAVEDATA", "Blank"), "");
  // The quotes come off before the blanks are trimmed: `" 5 "` becomes ` 5 ` and then `5`.
  // Trimming first would leave the inner blanks in place.
  EXPECT_EQ(ReadIni("SAVEDATA", "Quoted"), "5") << "the spaces inside the quotes";
  // Section and key are found whatever their letter case, unlike form names in UnloadOtherForms.
  EXPECT_EQ(ReadIni("savedata", "maxplayer"), "12");
  EXPECT_EQ(ReadIni("OTHER", "MaxPlayer"), "");
}

// The root path already ends in a separator, so plainly adding another would give "//troupe.ini".
TEST(Profile, AnExecutableInTheRootFolderGetsOneSeparator) {
  sim::Desktop desk({.app_path = "/", .exe_name = "troupe"});
  EXPECT_EQ(AppPath(), "/");
  EXPECT_EQ(ProfilePath(), "/troupe.ini");
}

// The default desktop has 15 twips to a pixel: 100 * 15 = 1500 and 40 * 15 = 600.
TEST(Pointer, PositionInTwips) {
  sim::Desktop desk;
  desk.MoveTo(100, 40);
  desk.RunFor(50);
  EXPECT_EQ(GetCursorTwipX(), 1500);
  EXPECT_EQ(GetCursorTwipY(), 600);
}

// The pointer is first moved away from the corner, so the zeros can only come from the failed
// query and not from where it stood.
TEST(Pointer, APositionThatCannotBeHadCountsAsTheOrigin) {
  sim::Desktop desk;
  desk.MoveTo(100, 40);
  desk.RunFor(50);
  desk.pointer_unavailable = true;
  EXPECT_EQ(GetCursorTwipX(), 0);
  EXPECT_EQ(GetCursorTwipY(), 0);
}

// At 12 twips to a pixel the same position gives 100 * 12 = 1200 and 40 * 12 = 480, which a fixed
// factor of 15 would miss.
TEST(Pointer, PositionInTwipsOnAFinerScreen) {
  sim::Desktop desk({.twips_per_pixel_x = 12, .twips_per_pixel_y = 12});
  desk.MoveTo(100, 40);
  desk.RunFor(50);
  EXPECT_EQ(GetCursorTwipX(), 1200);
  EXPECT_EQ(GetCursorTwipY(), 480);
}

namespace {

// A form that logs the presses and unloads it receives. Its 600 twips make a 40 pixel square at
// the default scale.
class Recorder : public Form {
 public:
  explicit Recorder(std::string name) : Form({.name = std::move(name), .width = 600, .height = 600}) {}
  void Form_MouseDown(int16_t button, int16_t shift, float x, float y) override {
    presses.push_back(button);
  }
  // `cancel` is left as it came, so the form never vetoes its own unloading.
  void Form_Unload(int16_t& cancel) override { ++unloads; }
  std::vector<int16_t> presses;
  int unloads = 0;
};

}  // namespace

TEST(WaitMs, LetsWaitingEventsThroughThenSleeps) {
  sim::Desktop desk;
  Recorder target("Target");
  target.Show();
  // A click queued for now: the pause handles it before it sleeps.
  desk.MoveTo(10, 10, 0);
  desk.Press(vbLeftButton, 0);
  desk.Release(vbLeftButton, 0);
  // Time is the desktop's simulated clock, so pauses can be compared exactly. The later
  // expectations add up from this start: 500, then 0, 20 and 1.
  int64_t start = desk.Now();
  ASSERT_TRUE(desk.Call([] { WaitMs(0); }));
  EXPECT_FALSE(target.presses.empty());
  EXPECT_EQ(desk.Now(), start);
  ASSERT_TRUE(desk.Call([] { WaitMs(500); }));
  EXPECT_EQ(desk.Now(), start + 500);
  ASSERT_TRUE(desk.Call([] { WaitMs(-20); }));
  EXPECT_EQ(desk.Now(), start + 500) << "a negative pause is none";
  ASSERT_TRUE(desk.Call([] { WaitMs(19.5); }));
  EXPECT_EQ(desk.Now(), start + 520) << "19.5 rounds to 20";
  ASSERT_TRUE(desk.Call([] { WaitMs(0.6); }));
  EXPECT_EQ(desk.Now(), start + 521) << "0.6 rounds to 1";
}

TEST(WaitMs, EventsFirstThenThePauseAndNoneDuringIt) {
  sim::Desktop desk;
  Recorder target("Target");
  int ticks = 0;
  Timer timer(&target, "Timer1", [&] { ++ticks; }, 50);
  target.Show();
  // One click waiting now, another 100 ms later, and a tick due in 50 ms:
  // only the first comes before the pause, the others come after it.
  desk.MoveTo(10, 10, 0);
  desk.Press(vbLeftButton, 0);
  desk.Release(vbLeftButton, 0);
  desk.Press(vbLeftButton, 100);
  desk.Release(vbLeftButton, 0);
  const int64_t start = desk.Now();
  size_t presses_at_the_pause = 0;
  // The hook runs as the pause goes to sleep and so separates presses handled before it from those
  // handled later.
  desk.on_sleep = [&](uint32_t) { presses_at_the_pause = target.presses.size(); };
  ASSERT_TRUE(desk.Call([] { WaitMs(500); }));
  EXPECT_EQ(presses_at_the_pause, 1u);
  EXPECT_EQ(target.presses.size(), 1u);
  // Ten timer intervals of 50 ms fit into the pause, yet no tick may run inside it.
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(desk.Now(), start + 500);
  // Running for no time handles what fell due during the pause. The ten missed intervals arrive as
  // a single tick, not as a burst.
  ASSERT_TRUE(desk.RunFor(0));
  EXPECT_EQ(target.presses.size(), 2u);
  EXPECT_EQ(ticks, 1);
}

TEST(UnloadOtherForms, KeepsOnlyTheNamedForm) {
  sim::Desktop desk;
  Recorder menu("frmMenu"), first("Form1"), shouting("FRMMENU");
  menu.Load();
  first.Load();
  // This name differs from the kept one only in its letter case, so a comparison that ignored case
  // would leave the form loaded.
  shouting.Load();
  UnloadOtherForms("frmMenu");
  EXPECT_TRUE(menu.Loaded());
  EXPECT_FALSE(first.Loaded());
  EXPECT_FALSE(shouting.Loaded()) << "names are compared with their letter case";
  EXPECT_EQ(first.unloads, 1);
  EXPECT_EQ(Forms(), std::vector<Form*>{&menu});
}

// The form's corner is at pixel (100, 100), as 1500 / 15 = 100, so the grab at (105, 105) is 5
// pixels inside it. Keeping that offset, the pointer's end at (155, 65) puts the corner at (150,
// 60).
TEST(DragRGNWindow, TheWindowFollowsThePointerUntilTheRelease) {
  sim::Desktop desk;
  class Draggable : public Form {
   public:
    Draggable() : Form({.name = "Drag", .left = 1500, .top = 1500, .width = 300, .height = 300}) {}
    void Form_MouseMove(int16_t button, int16_t shift, float x, float y) override {
      // The flag is set before the drag begins, so that further moves with the button held cannot
      // start a second one.
      if (button == vbLeftButton && !dragged) {
        dragged = true;
        DragRGNWindow(*this);
        // DragRGNWindow returns only once the drag is over, so the position read here is the final
        // one.
        after_drag = {Left(), Top()};
      }
    }
    bool dragged = false;
    std::pair<float, float> after_drag;
  } form;
  form.Show();
  desk.Drag(105, 105, 155, 65, 5);
  ASSERT_TRUE(desk.RunFor(1000));
  EXPECT_TRUE(form.dragged);
  // The drag starts at the first move with the button held (115, 97); the
  // point grabbed at (105, 105) follows the pointer to (155, 65).
  EXPECT_EQ(form.after_drag, (std::pair<float, float>{150 * 15, 60 * 15}));
  EXPECT_FALSE(desk.InputPending());
}

// A copy in a folder it cannot write keeps its record in the user's
// configuration folder instead.
TEST(Profile, ACopyInAFolderItCannotWriteKeepsItsRecordInTheUsersConfigFolder) {
  TempDir config;
  setenv("XDG_CONFIG_HOME", (config.Path() + "/conf").c_str(), 1);
  sim::Desktop desk({.app_path = "/proc", .exe_name = "troupe"});
  EXPECT_EQ(ReadIni("SAVEDATA", "MaxPlayer"), "");
  WriteIni("SAVEDATA", "MaxPlayer", "8");
  EXPECT_EQ(config.Read("conf/troupe.ini"), "[SAVEDATA]\nMaxPlayer=8\n");
  EXPECT_EQ(ReadIni("SAVEDATA", "MaxPlayer"), "8");
  // A turn makes the folder too, for the lock file of the user's profile.
  setenv("XDG_CONFIG_HOME", (config.Path() + "/other").c_str(), 1);
  {
    IniLock turn = LockIni();
    EXPECT_TRUE(config.Exists("other/.troupe.ini.lock"));
  }
  unsetenv("XDG_CONFIG_HOME");
}

// Under a turn the record goes only where the turn is held: here not beside
// the executable, where no lock file can be made.
TEST(Profile, UnderATurnOnlyAPlaceWhoseTurnIsHeldIsWritten) {
  TempDir dir, config;
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  sim::Desktop desk({.app_path = dir.Path(), .exe_name = "troupe"});
  // A folder occupying the lock file's name keeps the lock from being made there, although the
  // executable's folder itself can be written.
  std::filesystem::create_directory(dir.File(".troupe.ini.lock"));
  {
    IniLock turn = LockIni();
    // The write still reports success, because the turn is held in the user's folder and the
    // record goes there.
    EXPECT_TRUE(WriteIni("SAVEDATA", "MaxPlayer", "6"));
  }
  EXPECT_FALSE(dir.Exists("troupe.ini"));
  EXPECT_EQ(config.Read("troupe.ini"), "[SAVEDATA]\nMaxPlayer=6\n");
  unsetenv("XDG_CONFIG_HOME");
}

TEST(Profile, AWritableFolderKeepsTheRecordBesideTheExecutable) {
  TempDir dir, config;
  // The path names a folder that does not exist, so any attempt to prepare the user's folder would
  // show up afterwards.
  setenv("XDG_CONFIG_HOME", (config.Path() + "/conf").c_str(), 1);
  sim::Desktop desk({.app_path = dir.Path(), .exe_name = "troupe"});
  WriteIni("SAVEDATA", "MaxPlayer", "4");
  EXPECT_TRUE(dir.Exists("troupe.ini"));
  EXPECT_FALSE(config.Exists("conf")) << "the user's folder was made for nothing";
  unsetenv("XDG_CONFIG_HOME");
}

// A copy in a folder of installed programs never writes beside itself, even
// where it may: its record goes to the user's configuration folder. Any
// other copy keeps it beside itself.
TEST(Profile, AnInstalledCopyNeverWritesBesideItself) {
  struct Case {
    const char* folder;
    bool installed;
  };
  const Case cases[] = {
      {"usr/bin", true},   {"usr/games", true}, {"usr/local/sbin", true}, {"home/u/.local/bin", true},
      {"opt/troupe/bin", true}, {"bin", true},  {"bin/game", false},     {"usr/binaries", false},
      {"build/release/game", false}, {"games2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    TempDir dir, config;
    const std::string folder = dir.File(c.folder);
    std::filesystem::create_directories(folder);
    setenv("XDG_CONFIG_HOME", (config.Path() + "/conf").c_str(), 1);
    sim::Desktop desk({.app_path = folder, .exe_name = "troupe"});
    EXPECT_TRUE(WriteIni("SAVEDATA", "MaxPlayer", "4"));
    EXPECT_EQ(std::filesystem::exists(folder + "/troupe.ini"), !c.installed);
    EXPECT_EQ(config.Exists("conf/troupe.ini"), c.installed);
    EXPECT_EQ(ReadIni("SAVEDATA", "MaxPlayer"), "4");
  }
  unsetenv("XDG_CONFIG_HOME");
}

// An earlier version kept an installed copy's record beside it where it
// could (run as root): that record still counts, the larger of the two
// places shows, and a new record goes to the user's folder alone, which the
// turn makes where it is missing.
TEST(Profile, TheRecordBesideAnInstalledCopyStillCounts) {
  TempDir dir, config;
  std::filesystem::create_directory(dir.File("games"));
  dir.Write("games/troupe.ini", "[SAVEDATA]\nMaxPlayer=9\n");
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  sim::Desktop desk({.app_path = dir.File("games"), .exe_name = "troupe"});
  EXPECT_EQ(ReadIni("SAVEDATA", "MaxPlayer"), "9");
  config.Write("troupe.ini", "[SAVEDATA]\nMaxPlayer=7\n");
  EXPECT_EQ(ReadIni("SAVEDATA", "MaxPlayer"), "9");
  {
    setenv("XDG_CONFIG_HOME", config.File("made").c_str(), 1);
    IniLock turn = LockIni();
    EXPECT_TRUE(WriteIni("SAVEDATA", "MaxPlayer", "10"));
    EXPECT_EQ(config.Read("made/troupe.ini"), "[SAVEDATA]\nMaxPlayer=10\n");
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  }
  {
    IniLock turn = LockIni();
    std::string why;
    EXPECT_FALSE(turn.Holds(dir.File("games/troupe.ini"), why)) << "a turn beside an installed copy";
    EXPECT_TRUE(WriteIni("SAVEDATA", "MaxPlayer", "12"));
  }
  EXPECT_EQ(dir.Read("games/troupe.ini"), "[SAVEDATA]\nMaxPlayer=9\n");
  EXPECT_EQ(config.Read("troupe.ini"), "[SAVEDATA]\nMaxPlayer=12\n");
  EXPECT_EQ(ReadIni("SAVEDATA", "MaxPlayer"), "12");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("games")),
                          std::filesystem::directory_iterator()), 1)
      << "a lock or a temporary beside the installed copy";
  unsetenv("XDG_CONFIG_HOME");
}

// An installed copy with no folder for its record says so.
TEST(Profile, AnInstalledCopyWithoutAUsersFolderSaysWhy) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("bin"));
  unsetenv("XDG_CONFIG_HOME");
  const char* home = getenv("HOME");
  const std::string saved_home = home ? home : "";
  unsetenv("HOME");
  sim::Desktop desk({.app_path = dir.File("bin"), .exe_name = "troupe"});
  std::string why;
  EXPECT_FALSE(WriteIni("SAVEDATA", "MaxPlayer", "3", &why));
  EXPECT_EQ(why, "Neither XDG_CONFIG_HOME nor HOME names a folder for it");
  EXPECT_FALSE(dir.Exists("bin/troupe.ini"));
  if (home) setenv("HOME", saved_home.c_str(), 1);
}
