// How often the shared driver of the desktop backends applies a window's
// view (its place, size and shape on the window system): the game's forms
// change place, size and outline many times over in a screen change and in
// a canvas draw, and each window's view is applied once, when the changes
// show, from its record as it stands then.
#include <gtest/gtest.h>

#include <QApplication>
#include <map>
#include <ostream>
#include <memory>
#include <vector>

#include "game/Form1.h"
#include "game/Form2.h"
#include "game/Form3.h"
#include "game/Form4.h"
#include "platform/driver.h"
#include "platform/qt/convert.h"
#include "platform/qt/qt_driver.h"
#include "platform/regions.h"
#include "platform/system.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform;

// A backend on the shared Qt driver that shows nothing: it records each
// view applied, the window's place then, each flush of its connection and
// what it was asked to repaint.
class Recorder final : public qt::QtDriver {
 public:
  using QtDriver::FollowScreen;
  using QtDriver::ShowChanges;

  int width = 1280, height = 800, work_height = 760;
  std::map<HWND, std::vector<Rect>> views;  // the places applied, in order
  int flushes = 0;
  std::map<HWND, QRegion> repainted;  // in the form's own pixels

  int ScreenWidthPixels() override { return width; }
  int ScreenHeightPixels() override { return height; }
  int WorkAreaHeightPixels() override { return work_height; }
  bool CursorPos(POINT*) override { return false; }
  Rect FrameExtents(const Window&) override { return {}; }
  void VisibilityChanged(Window&) override {}
  void CaptionChanged(Window&) override {}
  void DragWindow(Window&) override {}
  MenuItem* PopupMenu(MenuItem&, Window&) override { return nullptr; }
  void MouseInput(HWND, shared::MouseEvent, const QMouseEvent&, QPoint) override {}
  void DialogMoved(HWND, QPoint) override {}

 protected:
  std::unique_ptr<qt::TopLevel> NewTopLevel() override { return std::make_unique<qt::TopLevel>(); }
  void TakeDown(Window&, qt::TopLevel&) override {}
  void FlushConnection() override { ++flushes; }
  void ShowDialog(Window&, bool) override {}
  void ApplyView(Window& w) override { views[w.hwnd].push_back(w.PixelRect()); }
  void RepaintTopLevel(const Window& w, QRect area) override { repainted[w.hwnd] += area; }
};

Recorder* g_recorder = nullptr;

class ViewRounds : public ::testing::Test {
 protected:
  // Qt without a display, its runtime folder one of the test's own (gone
  // after the application).
  static void SetUpTestSuite() {
    static TempDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.Path().c_str());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "view_rounds_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
  }

  void SetUp() override {
    recorder = std::make_unique<Recorder>();
    g_recorder = recorder.get();
    Form1.Load();
    Form1.Show();
    // A stack of ten, as the game builds it.
    Form1.TopIndex = 9;
    for (int i = 0; i <= Form1.TopIndex; ++i) Form1.Performers[i].X = 600 * i;
    recorder->ShowChanges();
    recorder->views.clear();
    recorder->flushes = 0;
  }

  void TearDown() override {
    shared::ResetWindows();
    g_recorder = nullptr;
  }

  std::unique_ptr<Recorder> recorder;
};

TEST_F(ViewRounds, AScreenChangeAppliesEachWindowsViewOnceWhereTheGameLeftIt) {
  recorder->width = 1024, recorder->height = 768, recorder->work_height = 728;
  recorder->FollowScreen(true);
  recorder->ShowChanges();  // the event loop, about to wait
  // The stack window took the new screen's size, the seesaw the new ground.
  EXPECT_EQ(Form3.NativeWindow().PixelRect(), (Rect{0, 0, 1024, 728}));
  EXPECT_EQ(Form1.NativeWindow().PixelRect().bottom, 728);
  for (Window* w : shared::StackingOrder()) {
    SCOPED_TRACE(w->form->Name());
    EXPECT_EQ(recorder->views[w->hwnd], std::vector<Rect>{w->PixelRect()});
  }
  EXPECT_EQ(recorder->views.size(), shared::StackingOrder().size());
}

TEST_F(ViewRounds, ACanvasDrawAppliesTheCanvasWindowsViewOnce) {
  // The fourth idle tick: the stack sways, drawn anew on its canvas.
  Form1.SwayTicks = 3;
  Form1.Timer1.Fire();
  recorder->ShowChanges();
  EXPECT_EQ(recorder->views, (std::map<HWND, std::vector<Rect>>{{Form3.hwnd(), {Rect{0, 0, 1280, 760}}}}));
  EXPECT_LE(recorder->flushes, 2) << "the draw's own DoEvents, and the event loop's";
}

// The stack window is cleared and drawn anew at every sway; what changes on
// the screen is only where the stack stood and where it stands now, and
// only that is repainted.
TEST_F(ViewRounds, ASwayRepaintsOnlyWhereTheStackStoodAndStands) {
  // The box of the stack's outline on the stack window (the bottom
  // performer may stand a little beyond its left edge).
  auto stack_box = [] {
    Rect box{};
    GetRgnBox(Form3.NativeWindow().outline, &box);
    return qt::ToQRect(CutRect(box, Form3.NativeWindow().image.Whole()));
  };
  Form1.SwayTicks = 3;
  Form1.Timer1.Fire();
  recorder->ShowChanges();
  const QRect before = stack_box();
  recorder->repainted.clear();
  Form1.SwayTicks = 3;
  Form1.Timer1.Fire();
  recorder->ShowChanges();
  const QRect now = stack_box();
  ASSERT_FALSE(now.isEmpty());
  const QRegion& area = recorder->repainted[Form3.hwnd()];
  EXPECT_TRUE((QRegion(now) - area).isEmpty()) << "the stack as it stands now is repainted";
  EXPECT_TRUE((area - QRegion(before | now)).isEmpty())
      << "nothing beyond the stack's old and new box is repainted (of " << area.boundingRect().width() << "x"
      << area.boundingRect().height() << ")";
}

}  // namespace

namespace platform {
void PrintTo(const Rect& r, std::ostream* out) {
  *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

Driver& ActiveDriver() {
  if (!g_recorder) throw std::logic_error("no driver");
  g_recorder->Entered();
  return *g_recorder;
}
}  // namespace platform
