// The X11 backend: the driver table of driver.h on Qt 6 Widgets, on X11,
// through the shared driver on Qt (qt/qt_driver.h). The launcher makes it
// (kEntry) where no Wayland compositor with the layer shell is chosen.
//
// How the records map onto Qt:
//  - a top-level form gets a widget when it is first shown (form_widget.h,
//    dialog.h); its outline becomes the X window's bounding shape
//    (shapes.h), so the window shows and takes the pointer only inside it;
//  - a borderless form's X window covers only what of the form can show:
//    the outline's box, cut to the form and the screen, widened to whole
//    blocks (qt/view.h) so that a swaying outline rarely moves or resizes
//    it. The form's place and size, and all the shared code sees, stay as
//    they are; the widget paints and reads the pointer with the offset. A
//    screen-sized stack window so needs no screen-sized window and backing
//    store, and the server no screen-sized clipping;
//  - where a compositor draws the screen from the windows' pixels
//    (compositor.h: XWayland, or a compositing manager running), a
//    borderless form's X window is 32-bit, transparent outside its outline
//    (compositors that ignore X shapes, XWayland on wlroots and weston, draw
//    it whole), and the outline is only its input shape. Elsewhere the
//    window has the screen's depth and the outline is its bounding shape,
//    which goes to the server with the next repaint (PaintBegins,
//    PaintEnded): no one ever sees a pixel inside it that is not painted
//    yet. A compositor that comes or goes is followed: the windows are made
//    again for it;
//  - what the shared code invalidated waits, in the form's pixels, until the
//    changes show; then each borderless form sends its pixels itself, only
//    those the invalidated area may have changed (upload.h), all of a
//    repaint in one go;
//  - picture boxes have no widget: the top-level window paints them;
//  - the nested loops of a drag and the pop-up menu are Qt's event loop run
//    from inside the handler that asked;
//  - the program's screen is the primary monitor less what panels take
//    (work_area.h): the top-left corner of its work area, at the monitor's
//    top, is the program's (0, 0), so that a panel on the left covers
//    nothing of the game, and the work area's bottom is the ground. Whatever Qt or the X server says of the monitors, their
//    places or the panels, the backend reads the screen again at the next
//    turn of the event loop and, when it changed, follows it (the shared
//    driver's FollowScreen).
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <optional>
#include <utility>
#include <vector>

#include "platform/qt/backend_entry.h"
#include "platform/qt/qt_driver.h"
#include "platform/x11/form_widget.h"

class QMouseEvent;
class QScreen;
class QWidget;

namespace platform::x11 {

// The backend as the launcher lists it: available wherever an X server
// answers (or Qt is to start on a platform the user named).
extern const qt::BackendEntry kEntry;

class Backend final : public qt::QtDriver, public FormHost {
 public:
  Backend();
  ~Backend() override;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // ---------------------------------------------------------------- screen
  int ScreenWidthPixels() override;
  int ScreenHeightPixels() override;
  int WorkAreaHeightPixels() override;
  bool CursorPos(POINT* p) override;
  Rect FrameExtents(const Window& w) override;

  // --------------------------------------------------------------- windows
  void VisibilityChanged(Window& w) override;
  void CaptionChanged(Window& w) override;

  // ---------------------------------------------------------------- events
  void DragWindow(Window& w) override;
  MenuItem* PopupMenu(MenuItem& menu, Window& owner) override;

  // ------------------------------------------------------ from the widgets
  void MouseInput(HWND window, shared::MouseEvent kind, const QMouseEvent& event, QPoint origin) override;
  // The first frame re-centres a dialog that was centred without it.
  void DialogMoved(HWND window, QPoint client) override;
  bool PaintBegins(HWND window) override;
  void PaintEnded(HWND window) override;

 protected:
  std::unique_ptr<qt::TopLevel> NewTopLevel() override;
  void TakeDown(Window& w, qt::TopLevel& top) override;
  void FlushConnection() override;
  void SendChanges() override;
  void ShowDialog(Window& w, bool modal) override { ShowWidget(w, modal); }
  void ApplyView(Window& w) override;
  void RepaintTopLevel(const Window& w, QRect area) override;
  bool Paints(const Window& w) const override;

 private:
  // A window's shape, in the widget's own pixels: none (the whole
  // rectangle), or the rectangles that show (empty: nothing shows).
  using Shape = std::optional<std::vector<Rect>>;

  // The program's screen in Qt's logical pixels of the desktop: the
  // primary monitor's place and size, how far in from its left edge the
  // work area begins (the program's x 0) and how far down from its top it
  // reaches (the ground); and all the monitors' box, where a form can show.
  struct GameScreen {
    QRect monitor;
    int work_left = 0;
    int work_height = 0;
    QRect desktop;
    bool operator==(const GameScreen&) const = default;
    // The program's (0, 0) on the desktop.
    QPoint origin() const { return monitor.topLeft() + QPoint(work_left, 0); }
  };
  static GameScreen ReadScreen();
  // Reads the screen again and follows it: at the next turn of the event
  // loop, once for a burst of notices.
  void ScreenMayHaveChanged() { screen_check_.start(); }
  void CheckScreen();
  void WatchScreen(QScreen* screen);
  // The desktop's logical pixels to the program's, and back.
  QPoint ToProgram(QPoint desktop) const { return desktop - screen_.origin(); }
  QPoint ToDesktop(QPoint program) const { return program + screen_.origin(); }

  // A borderless form's widget and the shapes its X window has.
  struct FormWindow {
    QPointer<FormWidget> widget;  // made when the form is first shown
    Shape shape;     // what the widget's X window was last given
    WId shaped = 0;  // the X window that got it
    bool input_only = false;  // as its input shape only (SendShape)
    Shape target;    // the outline's, sent with the next repaint
  };
  // The backend's side of a top-level window: a dialog's widget (in
  // TopLevel), or a borderless form's.
  struct Native : qt::TopLevel {
    FormWindow form;
  };
  static Native* NativeOf(const Window& w) { return static_cast<Native*>(TopLevelOf(w)); }
  static QWidget* WidgetOf(const Native& native);
  QWidget* EnsureWidget(Window& w);
  // Gives the widget `shape`, in the order described above.
  void Reshape(const Window& w, Native& native, QWidget& widget, Shape shape, bool moved_in_form);
  void SendShape(FormWindow& form, QWidget& widget, const Shape& shape);
  // A compositor came or went: the outlines go as the other kind of shape.
  void CompositorChanged();
  void ShowWidget(Window& w, bool modal);
  void RememberFrame(const QWidget& dialog);

  // A borderless form's repaint waits, in the form's pixels, until the
  // program is done changing (SendChanges); then the part of it that its
  // window shows goes to the upload at once (FormWidget::Send), without
  // Qt's repaint, whose update would post a request and wake the loop once
  // more for it.
  void PaintPending();

  std::vector<std::pair<HWND, QRegion>> pending_;
  GameScreen screen_;
  QTimer screen_check_;
  QPoint last_pointer_;  // of the last mouse event that reached a window
  QPoint left_pressed_at_;  // where the left button last went down on a window
  Rect dialog_frame_;    // what the window manager last put around a dialog
  bool compositor_changed_ = false;  // during a drag, followed after it
};

}  // namespace platform::x11
