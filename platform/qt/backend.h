// The desktop backend: the driver table of driver.h on Qt 6 Widgets, on X11.
// Internal to platform/qt/; RunProgram (program.cpp) makes the one instance.
//
// How the records map onto Qt:
//  - a top-level form gets a widget when it is first shown (windows.h); its
//    outline is the widget's mask, which Qt hands to the X server as the
//    window's bounding shape, so the window shows and takes the pointer only
//    inside it;
//  - picture boxes have no widget: the top-level window paints them;
//  - timers are precise QTimers; the nested loops (drag, pop-up menu, modal
//    form) are Qt's event loop run from inside the handler that asked.
#pragma once

#include <QEventLoop>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/driver.h"
#include "platform/qt/timers.h"

class QMouseEvent;

namespace platform::qt {

class Backend final : public Driver {
 public:
  Backend();
  ~Backend() override;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // ---------------------------------------------------------------- screen
  int ScreenWidthPixels() override;
  int ScreenHeightPixels() override;
  float TwipsPerPixelX() override;
  float TwipsPerPixelY() override;
  int WorkAreaHeightPixels() override;
  bool CursorPos(POINT* p) override;
  Rect FrameExtents(const Window& w) override;

  // --------------------------------------------------------------- windows
  void Created(Window& w) override;
  void Destroyed(Window& w) override;
  void Placed(Window& w) override;
  void VisibilityChanged(Window& w) override;
  void OutlineChanged(Window& w) override;
  void Invalidated(Window& w, const Rect& pixels) override;
  void CaptionChanged(Window& w) override;

  // ------------------------------------------------------------------ text
  int TextWidthPixels(const Font& font, std::string_view text) override;
  Rect DrawText(Window& w, const Font& font, std::string_view text, int x, int y,
                uint32_t pixel) override;

  // ---------------------------------------------------------------- events
  void DoEvents() override;
  void Sleep(uint32_t ms) override;
  void TimerChanged(Timer& t) override;
  void TimerDestroyed(Timer& t) override;
  void DragWindow(Window& w) override;
  MenuItem* PopupMenu(MenuItem& menu, Window& owner) override;
  void RunModal(Form& form) override;
  void MsgBox(std::string_view text, std::string_view title) override;
  [[noreturn]] void End() override;

  // ----------------------------------------------------------- application
  std::string ExecutablePath() override;
  uint32_t RandomSeed() override;

  // ------------------------------------------------------ from the widgets
  void MouseInput(HWND window, detail::MouseEvent kind, const QMouseEvent& event);
  // The window manager moved a dialog; its client area is now at `client`.
  void DialogMoved(HWND window, QPoint client);
  // A dialog's button, key or close box is about to run program code.
  void ProgramEntered() { timers_.ProgramEntered(); }

 private:
  // The backend's side of a top-level window (Window::backend_data).
  struct Native {
    QPointer<QWidget> widget;  // made when the window is first shown
    // The outline the widget was last given: none (the whole rectangle), or
    // the rectangles that show (empty: nothing shows).
    std::optional<std::vector<Rect>> shape;
  };
  struct DragState {
    HWND window;
    QPoint pointer;  // where the pointer was at the last move followed
    bool released = false;
  };
  struct ModalRun {
    explicit ModalRun(HWND window) : window(window) {}
    HWND window;
    QEventLoop loop;
  };

  static Native* NativeOf(const Window& w) { return static_cast<Native*>(w.backend_data); }
  QWidget* EnsureWidget(Window& w);
  void ApplyGeometry(Window& w);
  void ApplyOutline(Window& w);
  void ShowWidget(Window& w, bool modal);
  static QRect SizeOf(const Window& w);  // its own pixels
  // Repaints `area` (the window's own pixels) wherever it shows.
  void Repaint(const Window& w, QRect area);
  void FollowDrag(QPoint pointer);
  void EndModalRuns(HWND window);
  void RememberFrame(const QWidget& dialog);

  QTimer wake_;  // when the earliest timer is due
  Timers timers_;
  std::optional<DragState> drag_;
  std::vector<ModalRun*> modal_runs_;
  QPoint last_pointer_;  // of the last mouse event that reached a window
  Rect dialog_frame_;    // what the window manager last put around a dialog
};

}  // namespace platform::qt
