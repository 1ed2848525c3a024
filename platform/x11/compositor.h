// Whether a compositor draws the screen, followed as it comes and goes.
#pragma once

#include <functional>

namespace platform::x11 {

// Whether what shows on the screen is drawn by a compositor from each
// window's own pixels: on XWayland always, elsewhere while a compositing
// manager owns the _NET_WM_CM_S<screen> selection. Such a window shows
// through its transparency, and its outline need only take the pointer.
// Known without asking the server: the owner is watched (through the
// XFIXES extension's events) from the first call on, and `changed` runs
// (from the event loop) whenever it comes or goes.
bool Composited();
void WatchCompositor(std::function<void()> changed);

}  // namespace platform::x11
