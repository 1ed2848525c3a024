// Forms and their controls: loading, unloading and reloading from the
// design, the collection of forms, controls added at run time, drawing.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/driver.h"
#include "platform/sim/desktop.h"
#include "platform/system.h"
#include "tests/platform/probe.h"

using namespace platform;
using platform::sim::Desktop;
using platform_test::PixelDesign;
using platform_test::Probe;

namespace {

using Log = std::vector<std::string>;

TEST(Forms, LoadOnFirstUseUnloadAndReloadFromTheDesign) {
  Desktop desk;
  // PixelDesign takes pixels and the form reports twips, 15 to a pixel, so left 10 reads as 150
  // below.
  Probe f(PixelDesign("f", 10, 20, 30, 40, RGB(1, 2, 3)));
  EXPECT_FALSE(f.Loaded());
  EXPECT_TRUE(Forms().empty());
  EXPECT_EQ(f.Left(), 150) << "reading a property loads the form";
  EXPECT_TRUE(f.Loaded());
  EXPECT_EQ(f.log, Log{"Load"});
  EXPECT_EQ(Forms(), std::vector<Form*>{&f});
  EXPECT_FALSE(f.Visible()) << "a form loads hidden";

  // Each property changed from here on must be back at its design value after the reload.
  f.Move(0, 0, 600, 600);
  f.SetCaption("changed");
  f.SetTag("tag");
  f.SetBackColor(RGB(9, 9, 9));
  f.SetCurrentX(100);
  f.SetVisible(true);
  // The handle is read while the window exists, so that the checks after the unload can show it
  // finds nothing, then or after the reload.
  HWND first = f.hwnd();
  f.Unload();
  EXPECT_FALSE(f.Loaded());
  EXPECT_TRUE(Forms().empty());
  EXPECT_EQ(shared::WindowFromHandle(first), nullptr) << "the record went with the form";

  // Reading the caption loads the form again, which is where the second "Load" in the log comes
  // from.
  EXPECT_EQ(f.Caption(), "f");
  EXPECT_EQ(f.log, (Log{"Load", "QueryUnload 1", "Unload", "Load"}));
  EXPECT_EQ(f.Left(), 150);
  EXPECT_EQ(f.Top(), 300);
  EXPECT_EQ(f.Width(), 450);
  EXPECT_EQ(f.Tag(), "");
  EXPECT_EQ(f.BackColor(), RGB(1, 2, 3));
  EXPECT_EQ(f.CurrentX(), 0);
  EXPECT_FALSE(f.Visible());
  const Raster& image = f.NativeWindow().image;
  EXPECT_EQ(image.Width(), 30);
  EXPECT_EQ(image.Height(), 40);
  // All 30 x 40 pixels hold the design's back colour, so nothing of the first window's image came
  // back.
  EXPECT_EQ(image.Count(ToPixel(RGB(1, 2, 3))), 30 * 40);
  EXPECT_NE(f.hwnd(), first) << "a stale handle never finds the new window";
}

TEST(Forms, UnloadEventsRunInOrderAndEitherMayCancel) {
  struct Case {
    const char* what;
    bool cancel_query, cancel_unload;
    int16_t mode;
    bool stays_loaded;
    Log log;
  } cases[] = {
      {"nobody cancels", false, false, vbFormCode, false, {"Load", "QueryUnload 1", "Unload"}},
      {"QueryUnload cancels", true, false, vbFormCode, true, {"Load", "QueryUnload 1"}},
      {"Unload cancels", false, true, vbFormCode, true, {"Load", "QueryUnload 1", "Unload"}},
      {"the session ends", false, false, vbAppWindows, false, {"Load", "QueryUnload 2", "Unload"}},
  };
  for (const Case& c : cases) {
    // A new desktop and form for each case let Forms() start empty. The form is declared second
    // and so is destroyed first, which matters for the cases that leave it loaded.
    Desktop desk;
    Probe f(PixelDesign("f", 0, 0, 10, 10));
    // The hooks cancel with different values, vbTrue here and 1 in the next one, and both must
    // count. A cancel here also keeps the Unload event from running, as the second case's log
    // shows.
    f.on_query_unload = [&](int16_t& cancel, int16_t) { cancel = c.cancel_query ? vbTrue : 0; };
    f.on_unload = [&](int16_t& cancel) { cancel = c.cancel_unload ? 1 : 0; };
    f.Load();
    f.Unload(c.mode);
    EXPECT_EQ(f.Loaded(), c.stays_loaded) << c.what;
    EXPECT_EQ(f.log, c.log) << c.what;
    EXPECT_EQ(Forms().size(), c.stays_loaded ? 1u : 0u) << c.what;
  }
}

TEST(Forms, UnloadingFromInsideItsOwnEventsIsHarmless) {
  Desktop desk;
  Probe f(PixelDesign("f", 0, 0, 10, 10));
  // Unloading again from the unload events does nothing; reading the form
  // meanwhile finds it still loaded.
  f.on_query_unload = [&](int16_t&, int16_t) { f.Unload(); };
  f.on_unload = [&](int16_t&) {
    f.Unload();
    // The log checked below holds one "Load" only, so this read did not load the form a second
    // time.
    EXPECT_EQ(f.Width(), 150);
  };
  f.Load();
  f.Unload();
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(f.log, (Log{"Load", "QueryUnload 1", "Unload"}));

  // A form that unloads itself while loading has no window to give.
  Probe quitter(PixelDesign("quitter", 0, 0, 10, 10));
  // The hook runs inside the load that Left() starts, so the form is gone before Left() has a
  // value to return.
  quitter.on_load = [&] { quitter.Unload(); };
  EXPECT_THROW(quitter.Left(), std::logic_error);
  EXPECT_FALSE(quitter.Loaded());
}

TEST(Forms, TheCollectionKeepsTheLoadOrder) {
  Desktop desk;
  Probe a(PixelDesign("a", 0, 0, 10, 10)), b(PixelDesign("b", 0, 0, 10, 10)),
      c(PixelDesign("c", 0, 0, 10, 10));
  // The forms are built in the order a, b, c but loaded as b, c, a, so the two orders can't be
  // confused.
  b.Load();
  c.Load();
  a.Load();
  EXPECT_EQ(Forms(), (std::vector<Form*>{&b, &c, &a}));
  c.Unload();
  b.Hide();  // loads nothing new, moves nothing
  EXPECT_EQ(Forms(), (std::vector<Form*>{&b, &a}));
  // A form loaded again goes to the end of the collection, not back to its old place between b and
  // a.
  c.Load();
  EXPECT_EQ(Forms(), (std::vector<Form*>{&b, &a, &c}));
}

// A host with two designed controls. They are built in the order they are declared, and
// DesignedControls() lists them in that order.
class WithControls : public Probe {
 public:
  WithControls() : Probe(PixelDesign("host", 0, 0, 100, 100)) {}
  Timer timer{this, "Timer1", [] {}, 0, false};
  Label label{this, "Label1", "x", {}};
};

TEST(Forms, NamesFoldCaseFromAToZ) {
  Desktop desk;
  WithControls f;
  // The name holds both ends of the alphabet, so a case fold that misses A or Z would fail the
  // lookup.
  PictureBox& edges = f.Controls().AddPictureBox("Azaz");
  EXPECT_EQ(f.Controls().Find("aZAz"), &edges);
}

TEST(Forms, PictureBoxesAddedAtRunTimeLiveWhileTheFormIsLoaded) {
  Desktop desk;
  WithControls f;
  PictureBox& box = f.Controls().AddPictureBox("Work");
  EXPECT_TRUE(f.Loaded()) << "adding a control loads the form";
  EXPECT_EQ(f.Controls().Find("work"), &box) << "names are compared without letter case";
  EXPECT_EQ(f.Controls().FindPictureBox("WORK"), &box);
  PictureBox& other = f.Controls().AddPictureBox("Other");
  // Asking for one box and then the other shows that a lookup does not just repeat the box it
  // found before.
  EXPECT_EQ(f.Controls().FindPictureBox("other"), &other);
  EXPECT_EQ(f.Controls().FindPictureBox("Work"), &box);
  EXPECT_EQ(f.Controls().Find("Timer1"), &f.timer);
  EXPECT_EQ(f.Controls().FindPictureBox("Timer1"), nullptr) << "a timer is no picture box";
  EXPECT_EQ(f.Controls().Find("Nothing"), nullptr);
  EXPECT_THROW(f.Controls().AddPictureBox("Work"), std::invalid_argument);
  EXPECT_THROW(f.Controls().AddPictureBox("timer1"), std::invalid_argument)
      << "a designed control's name is taken too";
  EXPECT_EQ(f.DesignedControls(), (std::vector<Control*>{&f.timer, &f.label}));
  EXPECT_EQ(f.AddedPictureBoxes(), (std::vector<PictureBox*>{&box, &other}));

  // A new box: hidden, 1200 twips square, at the corner of its form.
  EXPECT_FALSE(box.Visible());
  EXPECT_EQ(box.Left(), 0);
  // 1200 twips are 80 pixels on this 15-twips screen.
  EXPECT_EQ(box.Width(), 1200);
  EXPECT_EQ(box.Height(), 1200);
  EXPECT_EQ(box.NativeWindow().parent, &f.NativeWindow());
  EXPECT_EQ(f.NativeWindow().children, (std::vector<Window*>{&box.NativeWindow(), &other.NativeWindow()}));

  // The handle is taken before the unload because the box lives only while its form is loaded.
  // Neither box reference is used after that.
  HWND box_window = box.hwnd();
  f.Unload();
  EXPECT_EQ(shared::WindowFromHandle(box_window), nullptr);
  EXPECT_EQ(f.Controls().Find("Work"), nullptr) << "reloaded from the design";
  EXPECT_EQ(f.Controls().FindPictureBox("Work"), nullptr) << "the box found last went with it";
  EXPECT_TRUE(f.AddedPictureBoxes().empty());
  // The name is free again, though adding it twice to the same loaded form threw above.
  EXPECT_NO_THROW(f.Controls().AddPictureBox("Work"));
}

TEST(Forms, DrawingGoesIntoTheImageAtWholePixels) {
  Desktop desk;
  const uint32_t paper = ToPixel(RGB(255, 255, 255)), red = ToPixel(RGB(255, 0, 0));
  Probe f(PixelDesign("f", 0, 0, 20, 14, RGB(255, 255, 255)));
  // A reference, not a copy: the checks below see each drawing and each new size through it.
  const Raster& image = f.NativeWindow().image;

  // A line from pixel (1, 2) to (6, 2): 29 twips is still pixel 1.
  f.Line(29, 30, 90, 30, RGB(255, 0, 0));
  EXPECT_EQ(image.Count(red), 5);
  EXPECT_EQ(image.At(1, 2), red);
  EXPECT_EQ(image.At(6, 2), paper) << "the end point is left out";
  // The pen moves to the line's end point in twips, though the pixel there is not drawn.
  EXPECT_EQ(f.CurrentX(), 90);
  EXPECT_EQ(f.CurrentY(), 30);

  // Text at CurrentX, CurrentY in the fore colour; CurrentX moves on.
  f.SetForeColor(RGB(0, 0, 255));
  f.SetCurrentX(30);
  f.SetCurrentY(15);
  f.Print("1");
  EXPECT_EQ(image.At(2 + 2, 1 + 2), ToPixel(RGB(0, 0, 255))) << "the top of the 1";
  // A narrow character is 5 pixels wide, so the pen moves 75 twips, from 30 to 105. The wide
  // character measured next takes 10 pixels.
  EXPECT_EQ(f.CurrentX(), 30 + 5 * 15);
  EXPECT_EQ(f.TextWidth("Ab人"), (5 + 5 + 10) * 15);
  EXPECT_EQ(f.TextWidth(""), 0);

  // A picture at its own size at IntDiv(x), IntDiv(y).
  Picture dot(2, 1, RGB(0, 255, 0));
  // 22 twips divide down to pixel 1 and 150 to pixel 10, so the picture of two pixels covers
  // columns 1 and 2 of row 10.
  f.PaintPicture(dot, 22, 150, SRCCOPY);
  EXPECT_EQ(image.At(1, 10), ToPixel(RGB(0, 255, 0)));
  EXPECT_EQ(image.At(2, 10), ToPixel(RGB(0, 255, 0)));
  EXPECT_EQ(image.At(3, 10), paper);
  EXPECT_THROW(f.PaintPicture(dot, 0, 0, 0x00EE0086), std::invalid_argument) << "only SRCCOPY";

  // A new size keeps the shared part and fills the rest with the back colour.
  f.SetBackColor(RGB(255, 255, 255));
  // Setting the back colour has wiped the earlier red line, though the colour was the same. The 20
  // red pixels counted below are therefore this line's alone: columns 0 to 19 of row 0.
  f.Line(0, 0, 300, 0, RGB(255, 0, 0));
  f.SetWidth(25 * 15);
  EXPECT_EQ(image.Width(), 25);
  EXPECT_EQ(image.Count(red), 20);
  EXPECT_EQ(image.At(22, 5), paper);
  f.SetHeight(-30);
  EXPECT_TRUE(image.Empty()) << "a negative size counts as none";
  EXPECT_EQ(f.Height(), -30) << "the twips stay as set";

  // Cls fills with the back colour and brings the pen home.
  f.Move(0, 0, 150, 150);
  // The move has given the form an image again, 10 x 10 pixels, which is the 100 counted after
  // Cls.
  f.SetCurrentX(45);
  f.SetBackColor(RGB(1, 1, 1));
  f.Cls();
  EXPECT_EQ(image.Count(ToPixel(RGB(1, 1, 1))), 100);
  EXPECT_EQ(f.CurrentX(), 0);
  EXPECT_EQ(f.CurrentY(), 0);
}

TEST(Forms, ANewBackColourClearsTheImage) {
  Desktop desk;
  Probe f(PixelDesign("f", 0, 0, 4, 4, RGB(255, 255, 255)));
  // The diagonal leaves red pixels from (0, 0) to (3, 3). All 16 pixels hold the new colour only
  // if those are replaced too.
  f.Line(0, 0, 60, 60, RGB(255, 0, 0));
  f.SetBackColor(RGB(0, 128, 0));
  EXPECT_EQ(f.NativeWindow().image.Count(ToPixel(RGB(0, 128, 0))), 16);
}

// A menu with one clickable item and a separator, whose caption is "-". Both take the address of
// top, so top has to be declared before them.
class MenuHolder : public Probe {
 public:
  MenuHolder() : Probe(PixelDesign("menus", 0, 0, 10, 10)) {}
  MenuItem top{this, "mpop", "mpop"};
  MenuItem item{&top, "mitem", "first", [this] { ++clicks; }};
  MenuItem line{&top, "sep", "-"};
  int clicks = 0;
};

TEST(Forms, AMenuCaptionLoadsItsFormAndUnloadingRestoresIt) {
  Desktop desk;
  MenuHolder m;
  // Nothing has loaded the form so far; setting the caption does, as the single "Load" in the log
  // shows.
  m.item.SetCaption("changed");
  EXPECT_TRUE(m.Loaded());
  EXPECT_EQ(m.log, Log{"Load"});
  EXPECT_EQ(m.top.Items(), (std::vector<MenuItem*>{&m.item, &m.line}));
  EXPECT_TRUE(m.line.IsSeparator());
  m.item.Click();
  m.top.Click();  // no handler
  EXPECT_EQ(m.clicks, 1);
  m.Unload();
  EXPECT_EQ(m.item.Caption(), "first");
}

// A form whose design has its timer enabled at interval 30, the state that each reload must bring
// back.
class Ticker : public Probe {
 public:
  Ticker() : Probe(PixelDesign("ticker", 0, 0, 10, 10)) {}
  Timer timer{this, "Timer1", [] {}, 30, true};
};

TEST(Forms, ATimerRunsOnlyWhileItsFormIsLoaded) {
  Desktop desk;
  Ticker t;
  // Enabled with an interval in the design is not enough: the form has to be loaded as well.
  EXPECT_FALSE(t.timer.Running());
  t.timer.SetInterval(50);
  EXPECT_TRUE(t.Loaded()) << "setting a timer loads its form";
  EXPECT_TRUE(t.timer.Running());
  t.timer.SetEnabled(false);
  EXPECT_FALSE(t.timer.Running());
  // Turned on again with interval 50 still set, so that the interval of 0 is the only thing left
  // to stop it.
  t.timer.SetEnabled(true);
  t.timer.SetInterval(0);
  EXPECT_FALSE(t.timer.Running()) << "interval 0 stops it";
  t.Unload();
  EXPECT_FALSE(t.timer.Running());
  EXPECT_EQ(t.timer.Interval(), 30u) << "back to the design";
  t.Load();
  EXPECT_TRUE(t.timer.Running());
}

}  // namespace

// The forms are globals; their destructors run after the registry of windows
// is gone. A form still loaded when the program returns from main used to
// tear its window down through that destroyed registry.
Form left_loaded({.name = "LeftLoaded", .width = 300, .height = 300});

// The statement runs in a child process, so std::exit does not end the test program. The global
// form is destroyed during that exit, and a crash there would end the child by a signal instead of
// code 0.
TEST(ProgramExit, AFormStillLoadedWhenMainReturnsIsLeftAsItIs) {
  EXPECT_EXIT(
      {
        static Desktop* desk = new Desktop;  // kept alive to the very end
        left_loaded.Show();
        std::exit(desk != nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
