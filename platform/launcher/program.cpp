// The desktop program: the backend chosen (launcher.h), the Qt application
// around the forms, and the one driver they run on.
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "platform/launcher/launcher.h"
#include "platform/launcher/live_counts.h"
#include "platform/qt/language.h"
#include "platform/qt/qt_driver.h"
#include "platform/qt/text.h"
#include "platform/system.h"

namespace platform {

namespace {

qt::QtDriver* g_backend = nullptr;  // while RunProgram runs
int g_exit_status = 1;

// Qt leaves through exit() when the X connection breaks (the session ended,
// the server went away). The forms are static objects whose destructors
// would then run against a desktop that is gone; the program ends at once
// instead, as End does, and writes nothing.
void EndAtOnce() {
  std::fflush(nullptr);
  _exit(g_exit_status);
}

// The scene is shown at a whole-number scale, so that each of its pixels
// becomes a square block of the screen's: the one nearest to what the
// desktop asks for, halves down (Xft.dpi 120 and 144 show it at 1, 192 at
// 2), and the same for a QT_SCALE_FACTOR of the user's. The program itself
// always works in pixels of 96 dots per inch (qt_driver.cpp).
void ScaleByWholeNumbers() {
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
  if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
    bool number = false;
    double asked = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&number);
    if (number && asked > 0)
      qputenv("QT_SCALE_FACTOR", QByteArray::number(std::max(1.0, std::ceil(asked - 0.5))));
  }
}

}  // namespace

// Every call of the shared code into the driver comes this way.
Driver& ActiveDriver() {
  if (!g_backend) throw std::logic_error("the desktop program is not running (RunProgram)");
  g_backend->Entered();
  return *g_backend;
}

int RunProgram(int argc, char** argv, Form& startup) {
  // Windows are placed at exact screen positions: on a compositor with the
  // layer shell as its surfaces, elsewhere on X11, which allows it (a
  // Wayland session without the layer shell runs this through XWayland).
  const char* named = std::getenv("SEESAW_BACKEND");
  const launcher::Choice choice = launcher::Choose(launcher::Backends(), named ? named : "");
  if (!choice.backend) {
    std::fprintf(stderr, "seesaw-troupe: %s\n", choice.error.c_str());
    std::exit(choice.status);
  }
  choice.backend->prepare_qt();
  ScaleByWholeNumbers();
  QApplication app(argc, argv);
  qt::UseUserLanguage();
  QGuiApplication::setDesktopFileName("seesaw-troupe");
  // The dialog is often the only managed window; closing it must not quit.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setFont(qt::ToQFont(Font{}));  // menus and message boxes too
  launcher::ReportLiveCountsOnSignal();

  std::unique_ptr<qt::QtDriver> backend = choice.backend->create();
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
