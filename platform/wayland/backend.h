// The Wayland backend: the driver table of driver.h for a compositor that
// offers the layer shell, through the shared driver on Qt (qt/qt_driver.h).
// The launcher makes it (kEntry) where the session's compositor offers the
// layer shell, or SEESAW_BACKEND asks for it.
//
// How the records map onto Wayland:
//  - a borderless form is a surface of the backend's own connection
//    (surface.h), shown while the form is visible: a subsurface of the
//    stage, a layer surface on the overlay layer of the game's output, at
//    the form's place, transparent outside its outline and taking the
//    pointer only inside it. As on X11 it covers only the outline's box, in
//    blocks (qt/view.h);
//  - the game's screen is the output's usable area (display.h): the ground
//    is its bottom, with or without panels; its top-left corner is the
//    game's (0, 0), and the stage learns where it lies on the output
//    (Stage::corner), so that what is carried over a panel or onto another
//    output is shown there, on a carrier of that output (Stage);
//  - what changed goes to the compositor when the program waits (the event
//    loop about to sleep, DoEvents, Sleep, each step of a drag), every form
//    in one commit of the stage, so that windows move, reshape and repaint
//    at once;
//  - a dialog is a Qt widget on Qt's own Wayland connection: an ordinary
//    toplevel that the compositor places; the message box too. The timers,
//    modal forms, message box and text are the shared piece of both
//    backends on Qt (qt/qt_driver.h);
//  - the pop-up menu is a popup of the stage at the pointer (menu.h);
//  - the pointer: the compositor sends every event to the surface it is
//    over, and while a button is held to the surface pressed (an implicit
//    grab), but not every compositor keeps that grab for a subsurface
//    (sway 1.7 does not). So for a drag the stage itself takes the pointer
//    everywhere, and the release comes to one of the program's surfaces
//    wherever it happens. Positions come relative to the surface the
//    pointer is on, and compositors differ in whether a pressed surface
//    that moves moves the reference (sway keeps the one of the press for
//    layer surfaces). So the pressed surface stands still for the whole
//    drag, showing nothing, while a second surface shows the form following
//    the pointer; at the release the first takes over again. While a drag
//    is on, the carriers take the pointer over every output, panels
//    included, and the second surface is on the stage (over the game's
//    output, its panels too) or on the carrier of the output the pointer is
//    on; a form let go on another output stays on that carrier while it
//    stands there (the weight falls there, then goes home).
#pragma once

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/qt/backend_entry.h"
#include "platform/qt/dialog.h"
#include "platform/qt/qt_driver.h"
#include "platform/wayland/display.h"
#include "platform/wayland/surface.h"

namespace platform::wayland {

class Menu;

// The backend as the launcher lists it: available where WAYLAND_DISPLAY
// names a compositor that offers the layer shell (with SEESAW_BACKEND=
// wayland, wherever libwayland finds one).
extern const qt::BackendEntry kEntry;

class Backend final : public qt::QtDriver {
 public:
  explicit Backend(std::unique_ptr<Display> display);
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

  // ------------------------------------------------------ from the dialogs
  void MouseInput(HWND window, shared::MouseEvent kind, const QMouseEvent& event, QPoint origin) override;
  void DialogMoved(HWND, QPoint) override {}  // the compositor places dialogs

 protected:
  std::unique_ptr<qt::TopLevel> NewTopLevel() override;
  void TakeDown(Window& w, qt::TopLevel& top) override;
  void FlushConnection() override { display_->Flush(); }
  // Commits every surface that changed, and sends it all.
  void SendChanges() override;
  // Reads what waits on the backend's own connection and hands on its input.
  void TakeOwnEvents() override;
  void ShowDialog(Window& w, bool modal) override;
  // Places and shapes the surface for the form's place, size and outline.
  void ApplyView(Window& w) override;
  void RepaintTopLevel(const Window& w, QRect area) override;

 private:
  // The backend's side of a top-level window: a dialog's widget (in
  // TopLevel), or a borderless form's surfaces, its view what they show.
  struct Native : qt::TopLevel {
    std::unique_ptr<FormSurface> surface;  // a borderless form while shown
    // While the form is dragged, or stands on another output: the surface
    // that shows it, on `away_on` (the stage, or a carrier), while
    // `surface`, pressed or not, keeps its place and shows nothing.
    std::unique_ptr<FormSurface> away;
    Stage* away_on = nullptr;
  };
  static Native* NativeOf(const Window& w) { return static_cast<Native*>(TopLevelOf(w)); }
  void RenewStage();
  // A carrier on each output whose place is known, none where the game's
  // output is not (output_for_surfaces).
  void FollowOutputs();
  // The usable area's corner on the output was told.
  void CornerMoved();
  // Where a stage's (0, 0) lies in the game's pixels, and the part of the
  // game's pixels its output shows.
  QPoint OriginOf(const Stage& stage) const;
  QRect OutputOf(const Stage& stage) const;
  // The stage that shows what is at that point: a carrier's off the game's
  // output, the stage's on it (panels included) or on none.
  Stage* StageAt(QPoint point);
  // The carrier on the game's output shows nothing: the stage does there.
  Stage* ShownOn(Stage* stage);
  // The form's second surface goes once its own has shown again.
  void RetireAway(Native& native);
  void DeliverInput();
  void HandlePointer(const InputEvent& e);
  void PointerLost(const InputEvent& leave);
  // The window whose own surface that is (not a dragged form's second one).
  Window* WindowOfSurface(wl_surface* surface);
  // The pointer on the screen from a position on a surface.
  std::optional<QPoint> ScreenPoint(wl_surface* surface, double x, double y);

  std::unique_ptr<Display> display_;
  std::unique_ptr<Stage> stage_;
  struct Carrier {
    std::unique_ptr<Stage> stage;
    QRect place;  // its output's, in the compositor's layout
  };
  std::vector<Carrier> carriers_;
  QRect game_place_;  // the game's output's, in the compositor's layout
  std::optional<QPoint> corner_;  // the stage's on the game's output, as last told
  // The surfaces the pointer may be on: the forms', a form's second one,
  // the stage and the carriers (no window, no FormSurface), each on its
  // stage.
  struct Target {
    HWND window = 0;
    FormSurface* surface = nullptr;
    Stage* stage = nullptr;
  };
  std::map<wl_surface*, Target> surfaces_;
  Stage* pointer_stage_ = nullptr;  // the stage showing what is at the pointer
  std::vector<std::unique_ptr<FormSurface>> retired_;  // go at the next commit
  Menu* menu_ = nullptr;  // while a pop-up menu is open
  wl_surface* pointer_surface_ = nullptr;
  QPointF pointer_local_;
  std::optional<QPoint> pointer_;  // on the screen, while known
  QPoint left_pressed_at_;  // where the left button last went down
  uint32_t buttons_ = 0;           // held: vbLeftButton, vbRightButton, vbMiddleButton
  uint32_t press_serial_ = 0;      // of the last press
  HWND grabbed_ = 0;               // the window pressed, while a button is held
  // A leave with a button held, until what comes next (or a moment) says
  // whether the pointer went to another of the program's surfaces.
  std::optional<InputEvent> left_;
  QTimer leave_wait_;
  bool flushing_ = false;
  bool screen_changed_ = false;  // the usable area changed; the game is told next
};

}  // namespace platform::wayland
