// A borderless form on X11: an override-redirect window, so that it stands
// exactly where it is put, keeps its place in the stacking order, takes no
// focus and has no task-bar entry, with or without a window manager.
//
// With `alpha` its X window is 32-bit where the server offers such a
// visual, and transparent outside the form's outline: a compositor draws it
// as it is, and needs no X shape to show the desktop around the outline
// (compositors that draw every window's whole rectangle and ignore X shapes,
// XWayland on wlroots and weston, need that). Without, the window has the
// screen's own depth, and its X shape alone cuts it to the outline.
//
// The widget sends its pixels itself (upload.h): Qt's backing store would
// repaint and send all that the shared code invalidated, through shared
// memory and a round trip to the server for each repaint. The program's
// repaints go straight to the upload (Send); Qt's paint events (an
// exposure) reach it too. Qt paints only where the server's pixel format is
// not one of 32-bit words.
#pragma once

#include <QPoint>
#include <QWidget>

#include "platform/driver.h"
#include "platform/x11/upload.h"

class QMouseEvent;

namespace platform::x11 {

// What a form widget calls back: the backend that shows it (backend.h).
class FormHost {
 public:
  // `origin` is the pixel of the form at the widget's top-left corner.
  virtual void MouseInput(HWND window, shared::MouseEvent kind, const QMouseEvent& event, QPoint origin) = 0;
  // Around a repaint: a new outline waiting for it goes to the server with
  // it. PaintEnded is called when PaintBegins said true.
  virtual bool PaintBegins(HWND window) = 0;
  virtual void PaintEnded(HWND window) = 0;

 protected:
  ~FormHost() = default;
};

class FormWidget : public QWidget {
 public:
  FormWidget(FormHost& host, HWND window, bool alpha);
  // The record went; events that still arrive find nothing.
  void Detach() { window_ = 0; }
  // The pixel of the form at the widget's top-left corner: the widget may
  // show only part of its form (backend.h).
  void SetOrigin(QPoint origin);
  bool HasAlpha() const { return alpha_; }
  // Sends every pixel again at the next paint, which it asks for.
  void Resend();
  // Sends what of `area` (the widget's own pixels) the program changed, with
  // the new outline waiting for it, at once; the caller flushes. Nothing
  // before the window is first exposed, whose paint sends all of it.
  void Send(const QRegion& area);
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
  // Whether the upload can send to the X window as it is now, at `ratio`
  // device pixels per logical one.
  bool Uploads(int ratio);

  FormHost& host_;
  HWND window_;
  QPoint origin_;
  const bool alpha_;
  const bool sends_pixels_;
  bool painting_ = false;  // inside an update and its paint
  PixelUpload upload_;
  WId depth_of_ = 0;  // the X window whose depth is known
  int depth_ = 0;
  bool takes_words_ = false;  // of that depth (TakesWords)
};

}  // namespace platform::x11
