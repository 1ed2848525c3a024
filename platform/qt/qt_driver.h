// The driver base of the two backends on Qt: X11's (platform/x11/) and
// Wayland's (platform/wayland/) show the forms each on its own window
// system, but both run on Qt's event loop and show their dialogs as Qt
// widgets (dialog.h). So what they do alike is this one piece: the timers,
// the nested loops of modal forms, the message box, the text, the end of
// the program and the application's calls; making and removing a window's
// state, following a drag, the sequence of a screen change; and when a
// window's view is applied. A backend fills in how what it was asked goes
// out to its window system, what of its own it reads, and how it shows a
// dialog.
//
// A window's place, size and outline changes only mark it: its view (where
// its window stands, what part of the form it shows, its shape) is applied
// once, when the changes show (ShowChanges: the event loop about to wait,
// DoEvents, Sleep), whatever changed in between. A screen change or a
// canvas draw so costs one round per window.
//
// Timers are precise QTimers on one wake-up (timers.h); a modal form runs
// Qt's event loop from inside the handler that showed it, until it is hidden
// or unloaded.
#pragma once

#include <QEventLoop>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver.h"
#include "platform/qt/dialog.h"
#include "platform/qt/timers.h"

class QMouseEvent;

namespace platform::qt {

// The backend's side of a top-level window (Window::backend_data): what
// both backends keep of it; each adds its own.
struct TopLevel {
  virtual ~TopLevel() = default;
  QPointer<DialogWidget> dialog;  // a dialog's widget, made when it is first shown
  QRect view;                     // the part of the form its window shows (form pixels)
};

class QtDriver : public Driver, public DialogHost {
 public:
  QtDriver();
  ~QtDriver() override;
  QtDriver(const QtDriver&) = delete;
  QtDriver& operator=(const QtDriver&) = delete;

  // The program is about to call the driver (the launcher's ActiveDriver,
  // the one way in): a tick that asks for anything is not one that can be
  // held back (timers.h).
  void Entered() { timers_.NoteEffect(); }

  // ---------------------------------------------------------------- screen
  float TwipsPerPixelX() override;
  float TwipsPerPixelY() override;

  // --------------------------------------------------------------- windows
  // A top-level window gets the backend's state (NewTopLevel) and loses it
  // again (TakeDown). A picture box has no window of its own: its
  // container's shows it (paint.h), so its changes repaint there.
  void Created(Window& w) final;
  void Destroyed(Window& w) final;
  void Placed(Window& w) final;
  void OutlineChanged(Window& w) final;
  void Invalidated(Window& w, const Rect& pixels) final;

  // ------------------------------------------------------------------ text
  int TextWidthPixels(const Font& font, std::string_view text) final;
  Rect DrawText(Window& w, const Font& font, std::string_view text, int x, int y, uint32_t pixel) final;

  // ---------------------------------------------------------------- events
  void DoEvents() final;
  void Sleep(uint32_t ms) final;
  void TimerChanged(Timer& t) final;
  void TimerDestroyed(Timer& t) final;
  void RunModal(Form& form) final;
  void MsgBox(std::string_view text, std::string_view title) final;
  [[noreturn]] void End() final;

  // ----------------------------------------------------------- application
  std::string ExecutablePath() final;
  uint32_t RandomSeed() final;

  // ------------------------------------------------------ from the dialogs
  void ProgramEntered() final { timers_.ProgramEntered(); }

 protected:
  // ------------------------------------------------- what a backend fills in
  // A top-level window's state, made when its record is (Created).
  virtual std::unique_ptr<TopLevel> NewTopLevel() = 0;
  // The record goes: the window leaves the window system. Its state is
  // taken off the record already (w.backend_data is null) and deleted
  // after this.
  virtual void TakeDown(Window& w, TopLevel& top) = 0;
  // Sends what was asked of the window system so far (End: the program
  // goes next).
  virtual void FlushConnection() = 0;
  // Sends what changed to the window system, once the marked views are
  // applied (ShowChanges).
  virtual void SendChanges() { FlushConnection(); }
  // Reads and handles what a connection of the backend's own brought, which
  // Qt's event loop does not read (DoEvents, before Qt's events).
  virtual void TakeOwnEvents() {}
  // Shows a dialog's window, modally (RunModal, other windows taking no
  // input) or not.
  virtual void ShowDialog(Window& w, bool modal) = 0;
  // Places and shapes a top-level window's own for the form's place, size
  // and outline: its view.
  virtual void ApplyView(Window& w) = 0;
  // Repaints `area` (the form's own pixels) of a top-level window where
  // it shows.
  virtual void RepaintTopLevel(const Window& w, QRect area) = 0;
  // Whether a repaint of the top-level window does anything now: one that
  // does not show may be painted whole when it does.
  virtual bool Paints(const Window&) const { return true; }

  // ----------------------------------------------------- for the backends
  static TopLevel* TopLevelOf(const Window& w) { return static_cast<TopLevel*>(w.backend_data); }

  // What the program changed goes to the screen: each marked window's
  // view applied, then SendChanges. Before a pause (Sleep), after the
  // events DoEvents handled, whenever the event loop is about to wait.
  void ShowChanges();
  // The window's view is to be applied again at the next ShowChanges.
  void Mark(const Window& w);
  // Applies a marked window's view now: it is about to show.
  void ApplyMarkedView(Window& w);

  // The screen changed under the windows: each is placed on it again (what
  // shows of a form depends on where the screen is), and the program hears
  // of it when its own screen changed (the monitor or its work area). When
  // the program's (0, 0) moved on the desktop by `origin_moved`, a window
  // being dragged stays where it is, under the pointer, grabbed at the same
  // point.
  void FollowScreen(bool program_screen_changed, QPoint origin_moved = {});

  // A drag under way: the window follows the pointer by its moves.
  struct DragState {
    HWND window;
    QPoint pointer;  // where the pointer was at the last move followed
    bool released = false;
  };
  std::optional<DragState> drag_;
  // Starts following the pointer, from `pressed_at`, where the left button
  // went down (the point the press grabbed stays under the pointer), to
  // `pointer` now: the window catches up at once with the way the pointer
  // went since the press (a drag starts at a move, which may be a long one).
  void StartDrag(HWND window, QPoint pressed_at, QPoint pointer);
  // The pointer moved to `pointer` (screen pixels) during the drag: the
  // window moves by as much.
  void FollowDrag(QPoint pointer);

  // A dialog shown without modality shows once the handler that showed it
  // returns; one shown modally is shown by RunModal.
  void ShowDialogSoon(HWND window);
  // Repaints `area` (the window's own pixels) wherever it shows: a picture
  // box's in its container's window, cut on the way up to each container.
  void Repaint(const Window& w, QRect area);
  // A picture box moved, was shown or hidden, or goes: where it stood before
  // is not known, so all of its container repaints.
  void RepaintContainer(const Window& child);
  static QRect SizeOf(const Window& w);  // its own pixels
  // Loaded and shown: a loop that waits on a window ends when it is not.
  static bool IsOpen(HWND window);
  // The window was hidden or unloaded: its modal runs end.
  void EndModalRuns(HWND window);
  bool InModalRun() const { return !modal_runs_.empty(); }
  // Hands a widget's mouse event to the program: the button pressed or
  // released (for a move, the buttons held) as the program names them, at
  // the form's pixel under the pointer; `origin` is the pixel of the form at
  // the widget's top-left corner. A button the program does not know goes
  // nowhere.
  static void DeliverWidgetMouse(HWND window, shared::MouseEvent kind, const QMouseEvent& event, QPoint origin,
                                 int16_t shift);

  QTimer wake_;  // when the earliest timer is due
  Timers timers_;

 private:
  struct ModalRun {
    explicit ModalRun(HWND window) : window(window) {}
    HWND window;
    QEventLoop loop;
  };

  std::vector<ModalRun*> modal_runs_;
  std::vector<HWND> marked_;  // whose views are to be applied, in the order marked
};

}  // namespace platform::qt
