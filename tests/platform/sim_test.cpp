// The simulated desktop as the program meets it: pointer input routed by
// outline, the virtual clock and its timers, the nested loops of a drag, a
// modal form and a pop-up menu, and the end of the program.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "platform/driver.h"
#include "platform/gdi.h"
#include "platform/sim/desktop.h"
#include "platform/system.h"
#include "tests/platform/probe.h"

using namespace platform;
using platform::sim::Desktop;
using platform::sim::ScreenConfig;
using platform_test::PixelDesign;
using platform_test::Probe;

namespace {

using Log = std::vector<std::string>;

// A form with a timer whose ticks a test can watch.
class Ticking : public Probe {
 public:
  // The tests below load this form but do not show it. Its 300 by 300 pixel area therefore takes
  // no pointer input from the windows it would cover, while its timer runs from the moment of
  // loading.
  explicit Ticking(uint32_t interval = 30) : Probe(PixelDesign("ticking", 300, 300, 10, 10)),
                                             timer{this, "Timer1", [this] { Tick(); }, interval} {}
  std::function<void()> on_tick;
  Timer timer;

 private:
  void Tick() {
    // An empty on_tick is allowed, so a test may load the form before it has decided what to
    // watch; calling an empty std::function would throw.
    if (on_tick) on_tick();
  }
};

// ------------------------------------------------------------------ input

TEST(Pointer, APressGoesToTheTopmostWindowWhoseOutlineHoldsIt) {
  Desktop desk;
  Probe below(PixelDesign("below", 0, 0, 100, 100)), above(PixelDesign("above", 50, 0, 100, 100));
  // Call runs the lambda as program code and returns false once the program has ended, so the
  // assertion also proves that the set-up did not end it.
  ASSERT_TRUE(desk.Call([&] {
    below.Show();
    above.Show();
    // The region is relative to the window's own corner. Columns 0 to 20 of a window at x = 50
    // leave it only 50 to 70 on the screen, which is what ScreenOutline reports below.
    SetWindowRgn(above.hwnd(), CreateRectRgn(0, 0, 20, 100), true);
  }));
  // A click queues a move, a press and a release 10 ms apart, and nothing is delivered until
  // RunFor. Three clicks take 90 ms, so RunFor(100) covers them all.
  desk.Click(60, 10);   // on the outline of the window above
  desk.Click(80, 10);   // in its rectangle, outside its outline: the window below
  desk.Click(300, 10);  // on no window
  ASSERT_TRUE(desk.RunFor(100));
  // Events carry twips relative to the receiving window, at 15 to the pixel. Screen x = 60 is 10
  // pixels into a window at 50, hence 150; the second click is 80 pixels into the window at 0,
  // hence 1200.
  EXPECT_EQ(above.log, (Log{"Load", "Move 0 150 150", "Down 1 150 150", "Up 1 150 150"}));
  EXPECT_EQ(below.log, (Log{"Load", "Move 0 1200 150", "Down 1 1200 150", "Up 1 1200 150"}));
  EXPECT_EQ(desk.FormAt(60, 10), &above);
  EXPECT_EQ(desk.FormAt(80, 10), &below);
  EXPECT_EQ(desk.FormAt(300, 10), nullptr);
  EXPECT_EQ(desk.ScreenOutline(above), (std::vector<Rect>{{50, 0, 70, 100}}));
  EXPECT_EQ(desk.Pointer().x, 300);
}

TEST(Pointer, ThePressedWindowHoldsThePointerUntilEveryButtonIsUp) {
  Desktop desk;
  Probe a(PixelDesign("a", 0, 0, 50, 50)), b(PixelDesign("b", 100, 0, 50, 50));
  ASSERT_TRUE(desk.Call([&] {
    a.Show();
    b.Show();
  }));
  desk.MoveTo(10, 10);
  desk.Press(vbLeftButton);
  desk.MoveTo(120, 10);
  desk.Press(vbRightButton);
  // The left button took the pointer, but letting it go does not give the pointer back, because
  // the right one is still down. The move to 130 must still reach the first window.
  desk.Release(vbLeftButton);
  desk.MoveTo(130, 10);
  desk.Release(vbRightButton);
  desk.MoveTo(125, 10);  // nothing held: to the window under the pointer
  ASSERT_TRUE(desk.RunFor(200));
  // Coordinates stay relative to the holding window even far outside it: 120 pixels from its left
  // edge is 1800 twips, although the window is only 50 wide.
  EXPECT_EQ(a.log, (Log{"Load", "Move 0 150 150", "Down 1 150 150", "Move 1 1800 150",
                        "Down 2 1800 150", "Up 1 1800 150", "Move 2 1950 150", "Up 2 1950 150"}));
  // Only the last move arrives here, 25 pixels into a window at x = 100, which makes 375. The
  // pointer crossed this window earlier without it hearing anything.
  EXPECT_EQ(b.log, (Log{"Load", "Move 0 375 150"}));
}

TEST(Pointer, APictureBoxSwallowsWhatItShowsOver) {
  Desktop desk;
  Probe host(PixelDesign("host", 0, 0, 100, 100));
  ASSERT_TRUE(desk.Call([&] {
    host.Show();
    PictureBox& box = host.Controls().AddPictureBox("box");
    box.Move(150, 150, 300, 300);  // pixels 10 to 30
    box.SetVisible(true);
    SetWindowRgn(box.hwnd(), CreateRectRgn(0, 0, 5, 20), true);  // columns 10 to 14
  }));
  desk.Click(12, 15);  // on the box: swallowed
  desk.Click(25, 15);  // in the box's rectangle, outside its outline: the form
  ASSERT_TRUE(desk.RunFor(100));
  EXPECT_EQ(host.log, (Log{"Load", "Move 0 375 225", "Down 1 375 225", "Up 1 375 225"}));
  // FormAt answers with the form that owns the spot, so the picture box makes no difference to it
  // even where it swallows the events.
  EXPECT_EQ(desk.FormAt(12, 15), &host);
}

TEST(Pointer, AFormMayUnloadItselfFromItsOwnHandlers) {
  Desktop desk;
  Probe f(PixelDesign("f", 0, 0, 50, 50)), below(PixelDesign("below", 0, 0, 50, 50));
  Ticking t;
  // The unload happens while the press is still being delivered to this form, so the event loop
  // must not touch the window again after the handler returns.
  f.on_down = [&](int16_t) { f.Unload(); };
  int ticks = 0;
  t.on_tick = [&] {
    ++ticks;
    // The timer's form goes away inside its own tick. A single tick in 200 ms at a 30 ms interval
    // shows that the countdown was not started again afterwards.
    t.Unload();
  };
  ASSERT_TRUE(desk.Call([&] {
    below.Show();
    f.Show();
    t.Load();
  }));
  desk.Click(10, 10);
  desk.Click(20, 20);
  ASSERT_TRUE(desk.RunFor(200));
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(f.log, (Log{"Load", "Move 0 150 150", "Down 1 150 150", "QueryUnload 1", "Unload"}));
  // Both windows cover the same pixels, so losing the upper one exposes this one in the middle of
  // a click. It gets a release without a press, then the whole second click.
  EXPECT_EQ(below.log, (Log{"Load", "Up 1 150 150", "Move 0 300 300", "Down 1 300 300",
                            "Up 1 300 300"}))
      << "the release after the unload reaches the window below";
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(t.Loaded());
}

// ------------------------------------------------------------------ clock

TEST(Clock, TimersFireOnTheVirtualClockAndLateTicksCoalesce) {
  Desktop desk;
  Ticking t;
  std::vector<int64_t> at;
  t.on_tick = [&] { at.push_back(desk.Now()); };
  ASSERT_TRUE(desk.RunFor(100));
  EXPECT_TRUE(at.empty()) << "no tick before the form is loaded";

  ASSERT_TRUE(desk.Call([&] { t.Load(); }));  // at 100
  ASSERT_TRUE(desk.RunFor(100));
  EXPECT_EQ(at, (std::vector<int64_t>{130, 160, 190}));
  EXPECT_EQ(desk.Now(), 200);

  // A tick that sleeps past the next ones: one late tick, then the count
  // starts again from it.
  t.on_tick = [&] {
    at.push_back(desk.Now());
    // The fourth tick comes at 220 and sleeps until 320. The ticks due at 250, 280 and 310 merge
    // into one at 320, and the next follows 30 ms after that one, at 350, not at 340 on the old
    // grid.
    if (at.size() == 4) Sleep(100);
  };
  ASSERT_TRUE(desk.RunFor(200));
  EXPECT_EQ(at, (std::vector<int64_t>{130, 160, 190, 220, 320, 350, 380}));
  EXPECT_EQ(desk.Now(), 400);

  // Every change restarts the countdown; interval 0 and unloading stop it.
  at.clear();
  t.on_tick = [&] { at.push_back(desk.Now()); };
  ASSERT_TRUE(desk.Call([&] { t.timer.SetInterval(50); }));  // the tick due at 410 goes
  // The clock goes from 400 to 460 here. The new interval counts from the change, so the tick
  // comes at 450 and the next would be due at 500, after the timer is switched off.
  ASSERT_TRUE(desk.RunFor(60));
  ASSERT_TRUE(desk.Call([&] { t.timer.SetEnabled(false); }));
  ASSERT_TRUE(desk.RunFor(100));
  ASSERT_TRUE(desk.Call([&] { t.timer.SetEnabled(true); }));  // at 560
  // Enabled at 560 with the interval still 50, the timer ticks at 610. The run stops at 620,
  // before a second tick could come.
  ASSERT_TRUE(desk.RunFor(60));
  ASSERT_TRUE(desk.Call([&] { t.timer.SetInterval(0); }));
  ASSERT_TRUE(desk.RunFor(100));
  ASSERT_TRUE(desk.Call([&] {
    // Setting 10 starts a live countdown again, so that the unload has something to stop. Without
    // that, the silence of the next 100 ms would prove nothing about unloading.
    t.timer.SetInterval(10);
    t.Unload();
  }));
  ASSERT_TRUE(desk.RunFor(100));
  EXPECT_EQ(at, (std::vector<int64_t>{450, 610}));
  ASSERT_TRUE(desk.Call([&] { t.Load(); }));  // at 820, the design's 30 ms again
  ASSERT_TRUE(desk.RunFor(40));
  // An interval set at run time does not outlive the unload. The last one set was 10, which would
  // have given ticks at 830, 840 and so on instead of the single one at 850.
  EXPECT_EQ(at, (std::vector<int64_t>{450, 610, 850}));
}

TEST(Clock, DoEventsHandlesWhatIsDueAndSleepOnlyPassesTime) {
  Desktop desk;
  Probe f(PixelDesign("f", 0, 0, 50, 50));
  Ticking fast(10), slow(25);
  std::vector<std::string> ticks;
  fast.on_tick = [&] { ticks.push_back("fast " + NumText(desk.Now())); };
  slow.on_tick = [&] { ticks.push_back("slow " + NumText(desk.Now())); };
  ASSERT_TRUE(desk.Call([&] {
    f.Show();
    fast.Load();
    slow.Load();
  }));
  desk.Click(10, 10);  // move at 10, press at 20, release at 30

  // Call itself takes no virtual time; only the Sleep moves the clock. That leaves the move, the
  // press and both timers overdue at 25, with the release still to come at 30.
  ASSERT_TRUE(desk.Call([&] { Sleep(25); }));
  EXPECT_EQ(desk.Now(), 25);
  EXPECT_EQ(f.log, Log{"Load"}) << "a sleep handles nothing";
  EXPECT_TRUE(ticks.empty());

  // Input up to now, then each due timer once, however late; the clock stays.
  ASSERT_TRUE(desk.Call([&] { DoEvents(); }));
  EXPECT_EQ(desk.Now(), 25);
  EXPECT_EQ(f.log, (Log{"Load", "Move 0 150 150", "Down 1 150 150"}));
  // The fast timer was due at 10 and would have been due again at 20, yet it ticks once. Its next
  // tick counts from 25, which is why it comes at 35 further down.
  EXPECT_EQ(ticks, (Log{"fast 25", "slow 25"}));
  ASSERT_TRUE(desk.Call([&] { DoEvents(); }));
  EXPECT_EQ(ticks.size(), 2u) << "nothing is due any more";
  EXPECT_TRUE(desk.InputPending());

  // At 35 the release from 30 and the fast timer are due, while the slow timer waits until 50.
  // Only those two may show up in the logs.
  ASSERT_TRUE(desk.Call([&] {
    Sleep(10);
    DoEvents();
  }));
  EXPECT_EQ(f.log.back(), "Up 1 150 150");
  EXPECT_EQ(ticks, (Log{"fast 25", "slow 25", "fast 35"}));
  EXPECT_FALSE(desk.InputPending());
}

// ------------------------------------------------------------------- drag

class Draggable : public Probe {
 public:
  Draggable() : Probe(PixelDesign("weight", 100, 100, 20, 20)) {
    // The drag starts from a move with the left button down, not from the press. DragWindow runs
    // its own event loop and does not return until the drag is over, so this handler stays on the
    // stack meanwhile.
    on_move = [this](int16_t button) {
      if (button == vbLeftButton) DragWindow(hwnd());
    };
  }
};

TEST(Drag, TheWindowFollowsThePointerUntilTheLeftButtonIsReleased) {
  Desktop desk;
  Draggable w;
  Ticking clock;
  std::vector<int64_t> ticks;
  clock.on_tick = [&] { ticks.push_back(desk.Now()); };
  ASSERT_TRUE(desk.Call([&] {
    w.Show();
    clock.Load();
  }));
  desk.MoveTo(105, 105);         // 10
  desk.Press(vbLeftButton);      // 20
  desk.MoveTo(106, 105);         // 30: starts the drag, and moves the window
  desk.MoveTo(116, 125);         // 40
  desk.Press(vbRightButton);     // 50: ignored
  desk.MoveTo(126, 135);         // 60
  desk.Release(vbRightButton);   // 70: ignored
  desk.Release(vbLeftButton);    // 80: ends it
  desk.MoveTo(200, 200);         // 90
  ASSERT_TRUE(desk.RunFor(130));
  // The move at 30 that starts the drag is the last pointer event the form hears. The later moves,
  // the right button and the final release are taken by the drag's own loop.
  EXPECT_EQ(w.log, (Log{"Load", "Move 0 75 75", "Down 1 75 75", "Move 1 90 75"}))
      << "the drag consumed the pointer events";
  // The point grabbed at (105, 105) stays under the pointer, now at (126, 135).
  EXPECT_EQ(desk.ScreenRect(w), (Rect{121, 130, 141, 150}));
  EXPECT_EQ(w.Left(), 121 * 15);
  EXPECT_EQ(w.Top(), 130 * 15);
  EXPECT_EQ(ticks, (std::vector<int64_t>{30, 60, 90, 120})) << "in time, during the drag too";
  EXPECT_FALSE(desk.InputPending());

  // No button held: the call returns at once.
  ASSERT_TRUE(desk.Call([&] { DragWindow(w.hwnd()); }));
  EXPECT_EQ(desk.ScreenRect(w), (Rect{121, 130, 141, 150}));
}

TEST(Drag, ADragWithoutItsReleaseQueuedIsTheTestsMistake) {
  Desktop desk;
  Draggable w;
  ASSERT_TRUE(desk.Call([&] { w.Show(); }));
  desk.MoveTo(105, 105);
  desk.Press(vbLeftButton);
  // This move starts the drag and the next one is followed by nothing. The drag's loop can end
  // only on a left release, so with none queued it throws instead of waiting for ever.
  desk.MoveTo(110, 105);
  desk.MoveTo(115, 105);
  EXPECT_THROW(desk.RunFor(100), std::logic_error);
}

// ----------------------------------------------------------------- screen

// A form that hears the screen change and notes what the screen calls say
// then.
class Watching : public Probe {
 public:
  explicit Watching(std::string name) : Probe(PixelDesign(name, 0, 0, 10, 10)) {}
  std::function<void()> on_change;
  SysInfo info{this, "SysInfo1", [this] { Changed(); }};

 private:
  void Changed() {
    // ScreenWidth and ScreenHeight are in twips and need dividing by 15, while the work area
    // height is already in pixels.
    log.push_back("changed to " + NumText(static_cast<int32_t>(ScreenWidth() / 15)) + "x" +
                  NumText(static_cast<int32_t>(ScreenHeight() / 15)) + " above " +
                  NumText(WorkAreaHeightPixels()));
    // The callback stands between the two log lines on purpose. A second notice delivered inside
    // it would show up as another "changed" line before this one's "done".
    if (on_change) on_change();
    log.push_back("done");
  }
};

TEST(Screen, AChangeIsToldInItsTurnToTheLoadedFormsOnceEach) {
  Desktop desk;
  Watching loaded("loaded"), unloaded("unloaded");
  Draggable w;
  ASSERT_TRUE(desk.Call([&] {
    loaded.Load();
    w.Show();
  }));
  desk.ChangeScreen({1024, 768, 740});
  // The change is queued like input and due 10 ms on, so the first 5 ms must pass without a word
  // and the next 10 bring it.
  ASSERT_TRUE(desk.RunFor(5));
  EXPECT_EQ(loaded.log, (Log{"Load"})) << "not before its time";
  ASSERT_TRUE(desk.RunFor(10));
  EXPECT_EQ(loaded.log, (Log{"Load", "changed to 1024x768 above 740", "done"}));
  EXPECT_EQ(unloaded.log, Log{});
  EXPECT_EQ(desk.Render().Width(), 1024);

  // In the middle of a drag, in the order queued.
  loaded.log.clear();
  POINT at_change;
  // The pointer position at the time of the notice tells where in the queue it was handled: x =
  // 120 lies after one drag move and before the next to 130.
  loaded.on_change = [&] { at_change = desk.Pointer(); };
  desk.MoveTo(105, 105);
  desk.Press(vbLeftButton);
  desk.MoveTo(106, 105);  // starts the drag
  desk.MoveTo(120, 110);
  desk.ChangeScreen({800, 600, 600});
  desk.MoveTo(130, 120);
  desk.Release(vbLeftButton);
  ASSERT_TRUE(desk.RunFor(100));
  EXPECT_EQ(loaded.log, (Log{"changed to 800x600 above 600", "done"}));
  EXPECT_EQ(at_change.x, 120);
  // The drag carries on after the change of screen. From the press at (105, 105) to the release at
  // (130, 120) is 25 right and 15 down, added to the corner at (100, 100).
  EXPECT_EQ(desk.ScreenRect(w), (Rect{125, 115, 145, 135}));

  // A change that comes while the handlers pump events is told after them,
  // not inside.
  loaded.log.clear();
  // The first handler pumps events while the second change is still queued. Told inside it, the
  // log would read changed, changed, done, done; the expected log closes each notice before the
  // next opens.
  loaded.on_change = [&] {
    loaded.on_change = [] { DoEvents(); };
    DoEvents();
  };
  desk.ChangeScreen({1280, 800, 770});
  desk.ChangeScreen({1280, 800, 800}, 0);
  ASSERT_TRUE(desk.RunFor(100));
  EXPECT_EQ(loaded.log, (Log{"changed to 1280x800 above 770", "done", "changed to 1280x800 above 800",
                             "done"}));
  EXPECT_THROW(desk.ChangeScreen({0, 800, 800}), std::invalid_argument);
}

// -------------------------------------------------------- modal and menus

// A dialog whose client area stands at (40, 40), 200 x 100 pixels, with two
// buttons: "Other" at (50, 50)-(100, 70) and the default "OK" at
// (140, 50)-(190, 70) on the screen. Its close box is at (222, 24)-(238, 38).
class Dialog : public Probe {
 public:
  // Design is static because it runs to build the base class, before any member of the dialog
  // exists.
  Dialog() : Probe(Design()) {}
  int others = 0, oks = 0;
  CommandButton other{this, "Other", "Other", {150, 150, 750, 300}, [this] { ++others; }};
  // The trailing true makes this the default button, the one Enter presses wherever the focus is.
  // The position is in twips inside the client area: 1500 is 100 pixels, so the button starts at
  // 140 on the screen.
  CommandButton ok{this, "OK", "OK", {1500, 150, 750, 300}, [this] { OkClicked(); }, true};
  std::function<void()> on_ok = [this] { Unload(); };

 private:
  static FormDesign Design() {
    FormDesign d = PixelDesign("dialog", 40, 40, 200, 100);
    d.border_style = 3;
    return d;
  }
  void OkClicked() {
    // Counted before the callback runs, because on_ok may not come back: one test ends the program
    // from there and still expects a count of 1.
    ++oks;
    on_ok();
  }
};

TEST(Modal, KeysPressTheDialogsButtonsAndShowReturnsWhenItCloses) {
  Desktop desk;
  Dialog d;
  bool returned = false;
  // Show(vbModal) does not return until the dialog closes, so the test cannot queue anything after
  // calling it. This callback runs once the dialog is up and supplies the input its loop will
  // handle.
  desk.on_modal = [&](Form& form) {
    EXPECT_EQ(&form, &d);
    EXPECT_TRUE(d.Visible());
    desk.Key("Space");   // the focused button: the first
    desk.Key("Escape");  // no cancel button: nothing
    desk.Key("Enter");   // the default button, which unloads the dialog
  };
  ASSERT_TRUE(desk.Call([&] {
    d.Show(vbModal);
    returned = true;
  }));
  EXPECT_TRUE(returned);
  EXPECT_EQ(d.others, 1);
  EXPECT_EQ(d.oks, 1);
  EXPECT_FALSE(d.Loaded());
  // The simulated keyboard knows a fixed set of names and refuses others, so a test cannot pass by
  // pressing a key that does nothing.
  EXPECT_THROW(desk.Key("Tab"), std::invalid_argument);
}

TEST(Modal, ClicksReachOnlyTheDialogWhileItIsOpen) {
  Desktop desk;
  Dialog d;
  Probe owner(PixelDesign("owner", 400, 400, 100, 100));
  Ticking clock;
  int ticks = 0;
  clock.on_tick = [&] { ++ticks; };
  desk.on_modal = [&](Form&) {
    desk.Click(410, 410);  // another window: dropped
    desk.Click(60, 60);    // presses Other
    // A button counts as pressed only when the press and the release both fall on it. This release
    // at (120, 60) lies in the gap between the two buttons, which end at 100 and begin at 140.
    desk.MoveTo(60, 60);   // pressed on Other, let go off it: nothing
    desk.Press(vbLeftButton);
    desk.MoveTo(120, 60);
    desk.Release(vbLeftButton);
    desk.Click(45, 100);   // the client area, off the buttons: the dialog's own event
    desk.Click(100, 30);   // the caption bar: nothing
    desk.CloseBox(d);
  };
  ASSERT_TRUE(desk.Call([&] {
    owner.Show();
    clock.Load();
    d.Show(vbModal);
  }));
  EXPECT_EQ(owner.log, Log{"Load"});
  EXPECT_EQ(d.others, 1);
  EXPECT_EQ(d.oks, 0);
  EXPECT_FALSE(d.Loaded());
  // The client area starts at (40, 40), so a press at (45, 100) is 5 and 60 pixels in, or 75 and
  // 900 twips.
  EXPECT_NE(std::find(d.log.begin(), d.log.end(), "Down 1 75 900"), d.log.end());
  EXPECT_EQ(d.log.back(), "Unload");
  EXPECT_EQ(d.log[d.log.size() - 2], "QueryUnload 0") << "the close box";
  // Sixteen pointer events and the close box, 10 ms apart, end at 170. The 30 ms timer ticks at
  // 30, 60, 90, 120 and 150 in that time, which gives the five ticks below.
  EXPECT_EQ(desk.Now(), 170);
  EXPECT_EQ(ticks, 5) << "timers tick while the dialog is open";

  // The same clicks with the mouse: the close box unloads the dialog too.
  desk.on_modal = [&](Form&) {
    desk.Click(150, 60);  // OK, whose handler is changed to leave it open
    desk.Click(230, 30);
  };
  d.on_ok = [] {};
  // The dialog was unloaded by the first round, so this Show loads it afresh. Its count of OK
  // presses is a plain member and carries over, from 0 to 1.
  ASSERT_TRUE(desk.Call([&] { d.Show(vbModal); }));
  EXPECT_EQ(d.oks, 1);
  EXPECT_FALSE(d.Loaded());
}

// A dialog whose cancel button hides it rather than unloading it.
class Question : public Probe {
 public:
  Question() : Probe(Design()) {}
  std::vector<std::string> pressed;
  CommandButton yes{this, "Yes", "Yes", {150, 150, 750, 300}, [this] { pressed.push_back("Yes"); }};
  // The last two arguments are the default flag and the cancel flag. This button has only the
  // second, so Escape presses it, and Enter falls back to the focused button.
  CommandButton no{this, "No", "No", {1500, 150, 750, 300},
                   [this] {
                     pressed.push_back("No");
                     Hide();
                   },
                   false, true};

 private:
  static FormDesign Design() {
    FormDesign d = PixelDesign("question", 40, 40, 200, 100);
    d.border_style = 3;
    return d;
  }
};

TEST(Modal, EscapePressesTheCancelButtonAndHidingEndsTheLoop) {
  Desktop desk;
  Question q;
  desk.on_modal = [&](Form&) {
    desk.Key("Enter");   // no default button: the focused one
    desk.Key("Escape");  // the cancel button, which hides the dialog
    // If this key were kept and handled later it would press Yes again, so the size check after
    // RunFor guards against a third entry.
    desk.Key("Enter");   // after the loop: dropped
  };
  ASSERT_TRUE(desk.Call([&] { q.Show(vbModal); }));
  EXPECT_EQ(q.pressed, (Log{"Yes", "No"}));
  EXPECT_TRUE(q.Loaded());
  EXPECT_FALSE(q.Visible());
  ASSERT_TRUE(desk.RunFor(100));
  EXPECT_EQ(q.pressed.size(), 2u) << "keys reach only an open modal form";
}

TEST(Modal, ADialogLeftOpenWithNothingQueuedIsTheTestsMistake) {
  Desktop desk;
  Dialog d;
  // This dialog has no cancel button, so Escape leaves it open with the queue empty. Show could
  // then never return, and the simulation reports that by throwing.
  desk.on_modal = [&](Form&) { desk.Key("Escape"); };
  EXPECT_THROW(desk.Call([&] { d.Show(vbModal); }), std::logic_error);
  Probe borderless(PixelDesign("borderless", 0, 0, 1, 1));
  EXPECT_THROW(desk.CloseBox(borderless), std::invalid_argument) << "it has no close box";
}

class Menus : public Probe {
 public:
  Menus() : Probe(PixelDesign("menus", 0, 0, 10, 10)) {}
  std::vector<std::string> clicked;
  // The items form a tree through the parent passed to each one. A parent has to be declared
  // before its children, which register with it as they are constructed, and the declaration order
  // is the order shown in the pop-up.
  MenuItem top{this, "mpop", "mpop"};
  std::function<void()> on_first;
  MenuItem first{&top, "mfirst", "First", [this] {
                   clicked.push_back("First");
                   if (on_first) on_first();
                 }};
  MenuItem sub{&top, "msub", "Sub"};
  MenuItem inner{&sub, "minner", "Inner", [this] { clicked.push_back("Inner"); }};
  MenuItem line{&top, "msep", "-"};
  MenuItem last{&top, "mlast", "Last", [this] { clicked.push_back("Last"); }};
};

TEST(PopupMenu, TheChosenItemRunsBeforeThePopUpReturns) {
  Desktop desk;
  Menus menus;
  Probe owner(PixelDesign("owner", 0, 0, 50, 50));
  owner.on_down = [&](int16_t) {
    owner.PopupMenu(menus.top);
    menus.clicked.push_back("returned");
  };
  std::vector<MenuItem*> answers = {&menus.inner, nullptr, &menus.last};
  // This callback plays the user: it returns the item chosen, or null for a menu dismissed without
  // a choice. There is one answer for each of the three right clicks, and each call takes the
  // next.
  desk.on_popup = [&](MenuItem& menu) {
    EXPECT_EQ(&menu, &menus.top);
    MenuItem* answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  };
  ASSERT_TRUE(desk.Call([&] { owner.Show(); }));
  for (int i = 0; i < 3; ++i) desk.Click(10, 10, vbRightButton);
  ASSERT_TRUE(desk.RunFor(200));
  // The dismissed second menu adds only its "returned". In the other two the item's entry comes
  // first, so its handler had finished before PopupMenu gave control back.
  EXPECT_EQ(menus.clicked, (Log{"Inner", "returned", "returned", "Last", "returned"}));
  EXPECT_TRUE(menus.Loaded()) << "popping up a menu loads its form";
  EXPECT_FALSE(menus.Visible());
  ASSERT_EQ(desk.PopupsShown().size(), 3u);
  // The captions are those of the menu's direct children. Inner belongs to the submenu and is not
  // listed, though it could still be chosen.
  EXPECT_EQ(desk.PopupsShown()[0], (Log{"First", "Sub", "-", "Last"}));

  // The menu itself is not one of its own items, so naming it as the choice is refused.
  desk.on_popup = [&](MenuItem&) { return &menus.top; };
  desk.Click(10, 10, vbRightButton);
  EXPECT_THROW(desk.RunFor(100), std::logic_error) << "an item that is not in the menu";
}

// ------------------------------------------------------------ the program

TEST(Program, EndStopsEverythingFromInsideNestedLoops) {
  Desktop desk;
  Menus menus;
  Dialog d;
  Ticking clock;
  Probe owner(PixelDesign("owner", 0, 0, 50, 50));
  int ticks = 0;
  bool came_back = false;
  clock.on_tick = [&] { ++ticks; };
  // A right click pops up the menu; its item opens the dialog; the
  // dialog's OK ends the program from inside both.
  owner.on_down = [&](int16_t) {
    owner.PopupMenu(menus.top);
    came_back = true;
  };
  desk.on_popup = [&](MenuItem&) { return &menus.first; };
  menus.on_first = [&] {
    d.Show(vbModal);
    came_back = true;
  };
  d.on_ok = [] { End(); };
  // A callback may call in again; that does not catch the end.
  desk.on_modal = [&](Form&) { EXPECT_TRUE(desk.Call([&] { desk.Key("Enter"); })); };
  ASSERT_TRUE(desk.Call([&] {
    owner.Show();
    clock.Load();
  }));
  desk.Click(10, 10, vbRightButton);
  EXPECT_FALSE(desk.RunFor(1000));
  EXPECT_TRUE(desk.Ended());
  EXPECT_FALSE(came_back);
  EXPECT_EQ(d.oks, 1);
  // The right click takes 10, 20 and 30, and Enter comes at 40. The timer ticked once at 30, and
  // its next tick at 60 is never reached.
  EXPECT_EQ(desk.Now(), 40) << "the loop stopped at the key that ended it";
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(Forms().empty()) << "every window went with the program";
  EXPECT_EQ(owner.log, (Log{"Load", "Move 0 150 150", "Down 2 150 150"}))
      << "unloaded without events";

  desk.Click(10, 10);
  EXPECT_FALSE(desk.RunFor(1000));
  EXPECT_TRUE(desk.InputPending()) << "no input is handled any more";
  // After the end Call returns false without running the lambda, so came_back stays false.
  EXPECT_FALSE(desk.Call([&] { came_back = true; }));
  EXPECT_FALSE(came_back);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(desk.Now(), 40);
  EXPECT_THROW(owner.Left(), std::logic_error) << "nothing loads after the end";
}

TEST(Program, StartShowsTheStartUpFormAfterItsLoadAndEndSessionClosesForms) {
  Desktop desk;
  Probe first(PixelDesign("first", 0, 0, 10, 10)), second(PixelDesign("second", 0, 0, 10, 10));
  // The start-up form is still hidden during its own load, so a window shown from here is shown
  // first and ends up underneath it.
  first.on_load = [&] {
    EXPECT_FALSE(first.Visible());
    second.Show();
  };
  ASSERT_TRUE(desk.Start(first));
  EXPECT_TRUE(first.Visible());
  EXPECT_EQ(shared::StackingOrder().back(), &first.NativeWindow()) << "shown last, on top";
  // Both forms cover the same ten by ten pixels, so FormAt shows which of them is on top.
  EXPECT_EQ(desk.FormAt(5, 5), &first);
  ASSERT_TRUE(desk.Call([&] { second.Show(); }));
  EXPECT_EQ(desk.FormAt(5, 5), &second) << "showing again brings it to the top";

  ASSERT_TRUE(desk.EndSession(second));
  // The logged number is the reason for closing: 2 for the end of the session, against 1 when the
  // code unloads a form and 0 for the close box.
  EXPECT_EQ(second.log, (Log{"Load", "QueryUnload 2", "Unload"}));
  first.on_query_unload = [](int16_t&, int16_t) { End(); };
  EXPECT_FALSE(desk.EndSession(first));
  EXPECT_TRUE(desk.Ended());
}

TEST(Program, ANewDesktopStartsAfresh) {
  // Declared outside the block so that the form object outlives the first desktop and can be
  // examined after it.
  Probe f(PixelDesign("f", 0, 0, 10, 10));
  {
    Desktop desk;
    ASSERT_TRUE(desk.Call([&] {
      f.Show();
      SetWindowRgn(f.hwnd(), CreateRectRgn(0, 0, 5, 5), true);
      CreateRectRgn(0, 0, 1, 1);  // left behind by the program
    }));
    desk.Click(2, 2);
    // Only the move at 10 is handled; the press at 20 and the release at 30 are still queued when
    // the desktop is destroyed. Neither may appear in the log at the end.
    ASSERT_TRUE(desk.RunFor(15));
    EXPECT_THROW(Desktop(), std::logic_error) << "one desktop at a time";
  }
  EXPECT_FALSE(f.Loaded()) << "the old desktop took its forms with it";
  EXPECT_THROW(f.Load(), std::logic_error) << "no desktop, no windows";
  Desktop desk;
  EXPECT_EQ(desk.Now(), 0);
  EXPECT_FALSE(desk.InputPending());
  // Both regions are gone, the one handed to the window and the one nobody deleted, so one test's
  // leftovers cannot upset the count in the next.
  EXPECT_EQ(LiveRegionCount(), 0u);
  EXPECT_TRUE(Forms().empty());
  EXPECT_EQ(f.log, (Log{"Load", "Move 0 30 30"})) << "the old desktop's queue went with it";
}

TEST(Program, MessageBoxesAreRecordedAndAnswered) {
  Desktop desk;
  std::vector<std::string> seen;
  desk.on_message = [&](const std::string& text, const std::string& title) {
    seen.push_back(title + ": " + text);
  };
  ASSERT_TRUE(desk.Call([&] { MsgBox("It failed.", AppTitle()); }));
  ASSERT_EQ(desk.Messages().size(), 1u);
  EXPECT_EQ(desk.Messages()[0].text, "It failed.");
  EXPECT_EQ(desk.Messages()[0].title, "seesaw-troupe") << "the title defaults to the name";
  EXPECT_EQ(seen, Log{"seesaw-troupe: It failed."});
}

TEST(Program, ThePathAndNameOfTheExecutable) {
  struct Case {
    std::string app_path, exe_name, path, name;
  } cases[] = {
      {"/tmp", "seesaw-troupe", "/tmp", "seesaw-troupe"},
      {"/", "seesaw-troupe", "/", "seesaw-troupe"},
      {"/opt/seesaw/", "game.exe", "/opt/seesaw", "game"},
      {"/a/b.c", "run.me.now", "/a/b.c", "run.me"},
      {"/home/u", ".hidden", "/home/u", ".hidden"},
  };
  // Each desktop dies at the end of its pass, which lets the next one be made. The cases cover a
  // trailing slash, which is dropped except for the root, and the name, which loses only its last
  // extension and keeps a leading dot.
  for (const Case& c : cases) {
    Desktop desk({.app_path = c.app_path, .exe_name = c.exe_name});
    EXPECT_EQ(AppPath(), c.path) << c.app_path << " + " << c.exe_name;
    EXPECT_EQ(AppExeName(), c.name) << c.app_path << " + " << c.exe_name;
  }
}

TEST(Program, RandomFractionsAreSeededAndNeverOne) {
  // The desktop is local to the lambda, so each call starts a new generator from its seed and
  // leaves no desktop behind to block the next.
  auto draws = [](uint32_t seed) {
    Desktop desk({.random_seed = seed});
    Randomize();
    std::vector<float> out;
    for (int i = 0; i < 5; ++i) out.push_back(Rnd());
    return out;
  };
  EXPECT_EQ(draws(7), draws(7));
  EXPECT_NE(draws(7), draws(8));

  Desktop desk;
  Randomize();
  // The largest float below 1. A queued value must come back exactly, without being rounded up to
  // 1.
  const float below_one = std::nextafter(1.0f, 0.0f);
  desk.QueueRandom({0.25f, below_one});
  EXPECT_EQ(Rnd(), 0.25f);
  EXPECT_EQ(Rnd(), below_one);
  // Turning a wide integer into a float fraction can round up to exactly 1, so many generated
  // draws are checked once the two queued values are used up.
  for (int i = 0; i < 200000; ++i) {
    float f = Rnd();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
  }
}

TEST(Program, AFramedFormOpensCentredOnTheScreen) {
  Desktop desk;
  FormDesign d = PixelDesign("centred", 0, 0, 263, 75);
  d.border_style = 3;
  d.start_up_position = 2;
  Probe dialog(d);
  FormDesign plain = PixelDesign("plain", 0, 0, 100, 50);
  plain.start_up_position = 2;
  Probe borderless(plain);
  // 263 + 6 by 75 + 24 pixels of frame on 1280 x 800.
  EXPECT_EQ(desk.ScreenRect(dialog), Rect{}) << "not loaded yet";
  dialog.Load();
  // The whole frame is centred, not the client area: (1280 - 269) / 2 gives 505 and (800 - 99) / 2
  // gives 350, both rounded down.
  EXPECT_EQ(desk.ScreenRect(dialog), (Rect{505, 350, 774, 449}));
  // Left is that of the client area, 3 pixels of frame in from the outer edge at 505.
  EXPECT_EQ(dialog.Left(), 508 * 15);
  borderless.Load();
  // Without a frame the client size alone counts: (1280 - 100) / 2 = 590 and (800 - 50) / 2 = 375.
  EXPECT_EQ(desk.ScreenRect(borderless), (Rect{590, 375, 690, 425}));
}

}  // namespace
