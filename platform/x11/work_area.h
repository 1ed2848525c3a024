// The work area of a monitor as the X server's panels leave it, and the
// notices that it may have changed.
#pragma once

#include <QRect>
#include <functional>
#include <optional>

namespace platform::x11 {

// What of a monitor (the root window's pixels) no panel takes: the monitor
// less the room that panels reserve on it with _NET_WM_STRUT_PARTIAL (or
// _NET_WM_STRUT), along the edges of the root window as large as it is now.
// The panels are the window manager's clients and the shown windows on the
// root window itself, so that a panel counts while a window manager starts,
// ends or is gone; from the first look on, the server tells the program of
// what may change them (WatchWorkArea). The window manager's own work area,
// _NET_WORKAREA, is a single box for all monitors together, so a panel on
// one of them takes its room out of every one; it counts only when no
// window reserves anything (a window manager that keeps room itself).
// nullopt off X11.
std::optional<QRect> WorkAreaOf(const QRect& monitor);

// Calls `changed` whenever what WorkAreaOf reads may have changed: the
// window manager's work area (recomputed whenever a panel reserves other
// room), its list of clients, the current desktop; a window of another
// program shown on the root window, or a panel there hidden, moved, resized
// or gone; the struts of any window WorkAreaOf looked at. Once per program.
void WatchWorkArea(std::function<void()> changed);

}  // namespace platform::x11
