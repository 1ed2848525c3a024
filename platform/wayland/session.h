// Which backend a session gets: the Wayland one where the compositor offers
// the layer shell, X11 (through XWayland on a Wayland session) elsewhere.
// SEESAW_BACKEND=wayland or SEESAW_BACKEND=x11 forces either.
#pragma once

#include <memory>

#include "platform/driver.h"
#include "platform/wayland/display.h"

namespace platform::wayland {

// The connection to play on, or nullptr for X11. Call before Qt starts:
// Qt then takes its Wayland platform for the dialogs. A forced Wayland
// session that cannot be had ends the program with the reason.
std::unique_ptr<Display> ChooseSession();

// The backend on that connection; call once the QApplication is made.
std::unique_ptr<Driver> MakeBackend(std::unique_ptr<Display> display);

}  // namespace platform::wayland
