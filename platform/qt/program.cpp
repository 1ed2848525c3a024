// The desktop program: the Qt application around the forms, and the one
// backend it runs on.
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "platform/qt/backend.h"
#include "platform/qt/signals.h"
#include "platform/qt/text.h"
#include "platform/system.h"
#include "platform/wayland/session.h"

namespace platform {

namespace {

Driver* g_backend = nullptr;  // while RunProgram runs
int g_exit_status = 1;

// Qt leaves through exit() when the X connection breaks (the session ended,
// the server went away). The forms are static objects whose destructors
// would then run against a desktop that is gone; the program ends at once
// instead, as End does, and writes nothing.
void EndAtOnce() {
  std::fflush(nullptr);
  _exit(g_exit_status);
}

// Qt aborts when it finds no X server to open; the program says so in one
// line and ends with status 1 instead.
void EndUnlessXServer() {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb") return;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  if (reached) return;
  const char* display = std::getenv("DISPLAY");
  if (display && *display)
    std::fprintf(stderr, "seesaw-troupe: cannot open the display '%s'\n", display);
  else
    std::fprintf(stderr, "seesaw-troupe: no display to play on (DISPLAY is not set)\n");
  std::exit(1);
}

}  // namespace

Driver& ActiveDriver() {
  if (!g_backend) throw std::logic_error("the desktop program is not running (RunProgram)");
  return *g_backend;
}

int RunProgram(int argc, char** argv, Form& startup) {
  // Windows are placed at exact screen positions: on a compositor with the
  // layer shell as its surfaces, elsewhere on X11, which allows it (a
  // Wayland session without the layer shell runs this through XWayland).
  std::unique_ptr<wayland::Display> wayland_session = wayland::ChooseSession();
  if (wayland_session) qputenv("QT_QPA_PLATFORM", "wayland");
  else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  // The scene is shown at a whole-number scale, so that each of its pixels
  // becomes a square block of the screen's: the one nearest to what the
  // desktop asks for, halves down (Xft.dpi 120 and 144 show it at 1, 192 at
  // 2), and the same for a QT_SCALE_FACTOR of the user's. The program
  // itself always works in pixels of 96 dots per inch (qt_driver.cpp).
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
  if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
    bool number = false;
    double asked = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&number);
    if (number && asked > 0)
      qputenv("QT_SCALE_FACTOR", QByteArray::number(std::max(1.0, std::ceil(asked - 0.5))));
  }
  EndUnlessXServer();
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName("seesaw-troupe");
  // The dialog is often the only managed window; closing it must not quit.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setFont(qt::ToQFont(Font{}));  // menus and message boxes too
  qt::ReportCountsOnSignal();

  std::unique_ptr<Driver> backend = wayland_session ? wayland::MakeBackend(std::move(wayland_session))
                                                    : std::make_unique<qt::Backend>();
  g_backend = backend.get();
  std::atexit(EndAtOnce);
  startup.Load();
  if (startup.Loaded()) startup.Show();
  int result = QApplication::exec();
  // Only End leaves the program on its own; whatever else quit the loop,
  // the forms go while the backend is still there.
  shared::ResetWindows();
  g_backend = nullptr;
  g_exit_status = result;
  return result;
}

}  // namespace platform
