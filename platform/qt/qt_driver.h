// The driver base of the two backends on Qt: X11's (platform/x11/) and
// Wayland's (platform/wayland/) show the forms each on its own window
// system, but both run on Qt's event loop and show their dialogs as Qt
// widgets (dialog.h). So the timers, the nested loops of modal forms, the
// message box, the text, the end of the program and the application's
// calls are this one piece; a backend fills in how what it was asked goes
// out to its window system, what of its own it reads, and how it shows a
// dialog.
//
// Timers are precise QTimers on one wake-up (timers.h); a modal form runs
// Qt's event loop from inside the handler that showed it, until it is hidden
// or unloaded.
#pragma once

#include <QEventLoop>
#include <QPoint>
#include <QTimer>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver.h"
#include "platform/qt/timers.h"
#include "platform/qt/dialog.h"

class QMouseEvent;

namespace platform::qt {

class QtDriver : public Driver, public DialogHost {
 public:
  QtDriver();
  ~QtDriver() override;
  QtDriver(const QtDriver&) = delete;
  QtDriver& operator=(const QtDriver&) = delete;

  // ---------------------------------------------------------------- screen
  float TwipsPerPixelX() override;
  float TwipsPerPixelY() override;

  // --------------------------------------------------------------- windows
  // A picture box has no window of its own: its container's shows it
  // (PaintWindow), so its changes repaint there.
  void Placed(Window& w) override;
  void OutlineChanged(Window& w) override;
  void Invalidated(Window& w, const Rect& pixels) override;

  // ------------------------------------------------------------------ text
  int TextWidthPixels(const Font& font, std::string_view text) override;
  Rect DrawText(Window& w, const Font& font, std::string_view text, int x, int y, uint32_t pixel) override;

  // ---------------------------------------------------------------- events
  void DoEvents() override;
  void Sleep(uint32_t ms) override;
  void TimerChanged(Timer& t) override;
  void TimerDestroyed(Timer& t) override;
  void RunModal(Form& form) override;
  void MsgBox(std::string_view text, std::string_view title) override;
  [[noreturn]] void End() override;

  // ----------------------------------------------------------- application
  std::string ExecutablePath() override;
  uint32_t RandomSeed() override;

  // ------------------------------------------------------ from the dialogs
  void ProgramEntered() override { timers_.ProgramEntered(); }

 protected:
  // ------------------------------------------------- what a backend fills in
  // Sends what was asked of the window system so far (End: the program
  // goes next).
  virtual void FlushConnection() = 0;
  // What the program changed goes to the screen: before a pause (Sleep) and
  // after the events DoEvents handled.
  virtual void ShowChanges() { FlushConnection(); }
  // Reads and handles what a connection of the backend's own brought, which
  // Qt's event loop does not read (DoEvents, before Qt's events).
  virtual void TakeOwnEvents() {}
  // Shows a dialog's window, modally (RunModal, other windows taking no
  // input) or not.
  virtual void ShowDialog(Window& w, bool modal) = 0;
  // Places and shapes a top-level window's own for the form's place, size
  // and outline.
  virtual void ApplyView(Window& w) = 0;
  // Repaints `area` (the window's own pixels) of a top-level window where
  // it shows.
  virtual void RepaintTopLevel(const Window& w, QRect area) = 0;

  // ----------------------------------------------------- for the backends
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
  // Every call from the program notes an effect on them (Timers::NoteEffect).
  Timers timers_;

 private:
  struct ModalRun {
    explicit ModalRun(HWND window) : window(window) {}
    HWND window;
    QEventLoop loop;
  };

  std::vector<ModalRun*> modal_runs_;
};

}  // namespace platform::qt
