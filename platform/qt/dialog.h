// A form with a frame, as both backends on Qt show it: an ordinary
// fixed-size dialog with caption and close box, painted from the record's
// image, its designed labels and buttons as widgets at their places, and
// the input it hands back. The window system places it (the X11 backend
// adds what a window manager must be told, x11/dialog.h).
#pragma once

#include <QDialog>
#include <QPoint>

#include "platform/driver.h"

class QMouseEvent;

namespace platform::qt {

// What a dialog calls back: the driver that shows it (qt_driver.h).
class DialogHost {
 public:
  // `origin` is the pixel of the form at the widget's top-left corner.
  virtual void MouseInput(HWND window, shared::MouseEvent kind, const QMouseEvent& event, QPoint origin) = 0;
  // The window manager moved or framed a dialog; its client area is now at
  // `client`.
  virtual void DialogMoved(HWND window, QPoint client) = 0;
  // A dialog's button, key or close box is about to run program code.
  virtual void ProgramEntered() = 0;

 protected:
  ~DialogHost() = default;
};

class DialogWidget : public QDialog {
 public:
  DialogWidget(DialogHost& host, HWND window, Form& form);
  // The record went; events that still arrive find nothing.
  void Detach() { window_ = 0; }
  // Shows it, modally (other windows taking no input) or not, on top and
  // active, the focus on its first push button.
  void Present(bool modal);
  // Hides it and deletes it once its own event handlers are done: it may be
  // inside one now.
  void Discard();

 protected:
  HWND hwnd() const { return window_; }
  // Right before it is shown.
  virtual void BeforeShow() {}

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
  // Esc presses the cancel button, if the form has one, and never closes
  // the dialog on its own.
  void reject() override {}

  DialogHost& host_;

 private:
  HWND window_;
  Form& form_;
};

}  // namespace platform::qt
