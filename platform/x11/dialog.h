// A dialog on X11: the shared dialog widget (qt/dialog.h), and what a window
// manager must be told of it or may do to it: its hints before each show,
// the frame it puts around it, and the focus once it is gone.
#pragma once

#include <QTimer>

#include "platform/qt/dialog.h"

namespace platform::x11 {

class Dialog final : public qt::DialogWidget {
 public:
  Dialog(qt::DialogHost& host, HWND window, Form& form);

 protected:
  void BeforeShow() override;
  // A window manager that frames the dialog reparents it and then sends it
  // a configure notification, often with the client area where it was: no
  // move for Qt to report, but the frame is there. The host looks once Qt
  // has read the notification.
  bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override;

 private:
  // A window manager that goes away gives the dialog back to the root
  // window, and the keyboard focus to no one (or to whatever is under the
  // pointer): once no window manager runs, the dialog takes it back.
  void KeepFocusWithoutWindowManager();

  QTimer wm_gone_;  // looks until the window manager has gone
  int looks_left_ = 0;
};

}  // namespace platform::x11
