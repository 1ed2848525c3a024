// The Qt widgets that show the window records: one top-level widget per
// shown form, painted from the record's image, and the mouse input they hand
// back. Picture boxes get no widget: their container paints them. Internal to
// platform/qt/.
#pragma once

#include <QDialog>
#include <QTimer>
#include <QWidget>

#include "platform/driver.h"
#include "platform/qt/shown.h"

class QMouseEvent;

namespace platform::qt {

// What the widgets call back: the backend that shows them (X11's, or
// Wayland's for its dialogs).
class WidgetHost {
 public:
  // `origin` is the pixel of the form at the widget's top-left corner.
  virtual void MouseInput(HWND window, shared::MouseEvent kind, const QMouseEvent& event, QPoint origin) = 0;
  // The window manager moved or framed a dialog; its client area is now at
  // `client`.
  virtual void DialogMoved(HWND window, QPoint client) = 0;
  // A dialog's button, key or close box is about to run program code.
  virtual void ProgramEntered() = 0;
  // Around a borderless form's repaint: a new outline waiting for it goes
  // to the server with it. PaintEnded is called when PaintBegins said true.
  virtual bool PaintBegins(HWND window) { return false; }
  virtual void PaintEnded(HWND window) {}

 protected:
  ~WidgetHost() = default;
};

// Paints `area` (the window's own pixels) of a window as it shows: its
// image, a dialog's designed lines and pictures over it, and its shown
// picture boxes over both, each cut to its own outline and to what shows of
// its container.
void PaintWindow(QPainter& painter, const Window& w, const QRect& area);

// A borderless form: an override-redirect window, so that it stands exactly
// where it is put, keeps its place in the stacking order, takes no focus and
// has no task-bar entry, with or without a window manager.
//
// With `alpha` its X window is 32-bit where the server offers such a
// visual, and transparent outside the form's outline: a compositor draws it
// as it is, and needs no X shape to show the desktop around the outline
// (compositors that draw every window's whole rectangle and ignore X shapes,
// XWayland on wlroots and weston, need that). Without, the window has the
// screen's own depth, and its X shape alone cuts it to the outline.
//
// The widget sends its pixels itself (ShownPixels): Qt's backing store would
// repaint and send all that the shared code invalidated, through shared
// memory and a round trip to the server for each repaint. Qt paints only
// where the server's pixel format is not one of 32-bit words.
class FormWidget : public QWidget {
 public:
  FormWidget(WidgetHost& backend, HWND window, bool alpha);
  // The record went; events that still arrive find nothing.
  void Detach() { window_ = 0; }
  // The pixel of the form at the widget's top-left corner: the widget may
  // show only part of its form (backend.h).
  void SetOrigin(QPoint origin);
  bool HasAlpha() const { return alpha_; }
  // Sends every pixel again at the next paint, which it asks for.
  void Resend();
  QPaintEngine* paintEngine() const override { return sends_pixels_ ? nullptr : QWidget::paintEngine(); }

 protected:
  // Lets the backend reshape the window around a repaint (backend.h), and
  // sends what the repaint changed in one go.
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // An exposure: the server has lost the pixels there.
  bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  int Ratio() const;

  WidgetHost& backend_;
  HWND window_;
  QPoint origin_;
  const bool alpha_;
  const bool sends_pixels_;
  bool painting_ = false;  // inside an update and its paint
  ShownPixels shown_;
  WId depth_of_ = 0;  // the X window whose depth is known
  int depth_ = 0;
};

// A form with a frame: an ordinary fixed-size dialog with caption and close
// box, its designed labels and buttons as widgets at their places.
class DialogWidget : public QDialog {
 public:
  DialogWidget(WidgetHost& backend, HWND window, Form& form);
  void Detach() { window_ = 0; }
  // Gives the focus to the first push button, which takes it on a real
  // desktop too.
  void FocusFirstButton();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  // A window manager that minimises the dialog anyway (it offers no button
  // for it): the dialog comes back at once, since it is modal and not in
  // the task bar, and would leave the game waiting on nothing to be seen.
  void changeEvent(QEvent* event) override;
  bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override;
  // Esc presses the cancel button, if the form has one, and never closes
  // the dialog on its own.
  void reject() override {}

 private:
  // A window manager that goes away gives the dialog back to the root
  // window, and the keyboard focus to no one (or to whatever is under the
  // pointer): once no window manager runs, the dialog takes it back.
  void KeepFocusWithoutWindowManager();

  WidgetHost& backend_;
  HWND window_;
  Form& form_;
  QTimer wm_gone_;  // looks until the window manager has gone
  int looks_left_ = 0;
};

}  // namespace platform::qt
