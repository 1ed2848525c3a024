#include "platform/x11/dialog.h"

#include <xcb/xcb.h>

#include "platform/x11/window_manager.h"

namespace platform::x11 {

Dialog::Dialog(qt::DialogHost& host, HWND window, Form& form) : qt::DialogWidget(host, window, form) {
  wm_gone_.setInterval(100);
  connect(&wm_gone_, &QTimer::timeout, this, [this] { KeepFocusWithoutWindowManager(); });
}

// The window manager drops the window's state whenever it is hidden.
void Dialog::BeforeShow() { SetDialogHints(*this); }

bool Dialog::nativeEvent(const QByteArray& type, void* message, qintptr* result) {
  if (type == "xcb_generic_event_t") {
    uint8_t kind = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f;
    // A window the window manager gives back to the root window is unmapped
    // and mapped again there. It lets go of its windows before it goes: it
    // may still own the screen, and set the focus, after this.
    if (kind == XCB_MAP_NOTIFY && AtRoot(*this)) {
      looks_left_ = 30;
      KeepFocusWithoutWindowManager();
    }
    if (kind == XCB_REPARENT_NOTIFY || kind == XCB_CONFIGURE_NOTIFY)
      QTimer::singleShot(0, this, [this] {
        if (hwnd() != 0 && isVisible()) host_.DialogMoved(hwnd(), geometry().topLeft());
      });
  }
  return qt::DialogWidget::nativeEvent(type, message, result);
}

void Dialog::KeepFocusWithoutWindowManager() {
  if (hwnd() == 0 || !isVisible() || looks_left_-- <= 0) return wm_gone_.stop();
  if (WindowManagerRuns()) {
    if (!wm_gone_.isActive()) wm_gone_.start();
    return;
  }
  TakeFocus(*this);
  wm_gone_.stop();
}

}  // namespace platform::x11
