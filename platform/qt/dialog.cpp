/*
 * Builds a dialog's labels and buttons once from the form's design, paints the rest from the
 * window's record, and passes mouse input, moves and presses on to the host or the form. Program
 * code started by a button, Esc or the close box may unload the form while the handler is still
 * running. So the handlers that run it announce it to the host first, then check the window
 * handle, and Discard puts off the deletion.
 */
#include "platform/qt/dialog.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/convert.h"
#include "platform/qt/paint.h"
#include "platform/qt/text.h"

namespace platform::qt {

DialogWidget::DialogWidget(DialogHost& host, HWND window, Form& form)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           (form.Design().control_box ? Qt::WindowCloseButtonHint
                                                      : Qt::WindowFlags())),
      host_(host),
      window_(window),
      form_(form) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFont(SceneFont(form.Design().font));
  // ToQImage only points at the raster's pixels; the copy gives the icon pixels of its own.
  if (const Picture* icon = form.Design().icon)
    setWindowIcon(QIcon(QPixmap::fromImage(ToQImage(icon->Image()).copy())));

  for (Control* c : form.DesignedControls()) {
    if (auto* label = dynamic_cast<Label*>(c)) {
      auto* text = new QLabel(QString::fromStdString(Shown(label->Caption())), this);
      text->setGeometry(ControlRect(label->Place()));
      text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      if (const Font* own = label->OwnFont()) text->setFont(SceneFont(*own));
    } else if (auto* button = dynamic_cast<CommandButton*>(c)) {
      auto* push = new QPushButton(QString::fromStdString(Shown(button->Caption())), this);
      push->setGeometry(ControlRect(button->Place()));
      push->setDefault(button->IsDefault());
      // In a QDialog a push button is auto-default unless told otherwise, and would take over
      // Enter on getting the focus; this leaves Enter with the designed default.
      push->setAutoDefault(false);
      // The button may be pressed once more after its form went (a click
      // already queued): then nothing runs.
      HWND owner = window;
      connect(push, &QPushButton::clicked, this, [this, owner, button] {
        host_.ProgramEntered();
        if (shared::WindowFromHandle(owner)) button->Click();
      });
    }
  }
}

// A call with `modal` false leaves a dialog already shown as modal in that state; BeforeShow runs
// only when the dialog is really about to be shown.
void DialogWidget::Present(bool modal) {
  // Qt takes a new modality only at the next show; a shown dialog keeps its
  // own unless it is to go modal now.
  if (isVisible() && modal && windowModality() != Qt::ApplicationModal) hide();
  if (!isVisible()) {
    setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    BeforeShow();
    show();
  }
  raise();
  activateWindow();
  // The first push button has the focus, as it takes it on a real desktop.
  if (auto* button = findChild<QPushButton*>()) button->setFocus(Qt::ActiveWindowFocusReason);
}

void DialogWidget::Discard() {
  // Comes first, so that events set off by hiding, or arriving before the deletion, already see a
  // zero handle.
  Detach();
  hide();
  deleteLater();
}

void DialogWidget::paintEvent(QPaintEvent* event) {
  Window* w = shared::WindowFromHandle(window_);
  if (!w) return;
  QPainter painter(this);
  PaintWindow(painter, *w, event->rect());
}

void DialogWidget::mousePressEvent(QMouseEvent* event) {
  host_.MouseInput(window_, shared::MouseEvent::Down, *event, QPoint());
}

void DialogWidget::mouseReleaseEvent(QMouseEvent* event) {
  host_.MouseInput(window_, shared::MouseEvent::Up, *event, QPoint());
}

void DialogWidget::mouseMoveEvent(QMouseEvent* event) {
  host_.MouseInput(window_, shared::MouseEvent::Move, *event, QPoint());
}

// Plain Esc stops here even without a cancel button. The return right after Click keeps the loop
// from going on over controls that the click may have removed.
void DialogWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    for (Control* c : form_.DesignedControls())
      if (auto* button = dynamic_cast<CommandButton*>(c); button && button->IsCancel()) {
        host_.ProgramEntered();
        if (shared::WindowFromHandle(window_)) button->Click();
        return;
      }
    return;
  }
  QDialog::keyPressEvent(event);  // Enter presses the default button
}

// The base class is not called: the dialog stays open until the form's own unloading takes it
// down, so the program can still refuse.
void DialogWidget::closeEvent(QCloseEvent* event) {
  // The close box unloads the form; the backend takes the widget down then.
  event->ignore();
  host_.ProgramEntered();
  if (window_ != 0) shared::CloseRequested(window_, vbFormControlMenu);
}

void DialogWidget::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized())
    QTimer::singleShot(0, this, [this] {
      // Runs from the event loop, after the state change is done, so both conditions are tested
      // again; with `this` as context the timer is dropped if the dialog is deleted first.
      if (window_ == 0 || !isMinimized()) return;
      setWindowState(windowState() & ~Qt::WindowMinimized);
      show();
      raise();
      activateWindow();
    });
}

void DialogWidget::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // Positions set before the dialog is shown are not reported.
  if (window_ != 0 && isVisible()) host_.DialogMoved(window_, geometry().topLeft());
}

}  // namespace platform::qt
