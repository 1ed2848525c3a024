// One backend of the desktop program as the launcher lists it
// (platform/launcher/launcher.h): each backend's folder fills in one, and
// the launcher tries them in its order.
#pragma once

#include <memory>
#include <string>

namespace platform::qt {

class QtDriver;

struct BackendEntry {
  // As SEESAW_BACKEND names it.
  const char* name;
  // Whether it can play here, asked before Qt starts; when not, `why` says
  // so in one line. `named`: SEESAW_BACKEND asked for this one.
  bool (*available)(bool named, std::string* why);
  // Tells Qt which of its platforms to start on (QT_QPA_PLATFORM), for what
  // Qt shows: called for the one chosen, before Qt starts.
  void (*prepare_qt)();
  // The driver, once the Qt application is made.
  std::unique_ptr<QtDriver> (*create)();
};

}  // namespace platform::qt
