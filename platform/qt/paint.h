// How a window shows, painted from its record: its image, a dialog's
// designed lines and pictures over it, and its shown picture boxes over
// both. What every window of the Qt backends paints with: the X11 forms'
// own pixels, the dialogs' widgets, the Wayland surfaces.
#pragma once

#include <QPainter>
#include <QRect>

#include "platform/driver.h"

namespace platform::qt {

// Paints `area` (the window's own pixels) of a window as it shows, each
// picture box cut to its own outline and to what shows of its container.
void PaintWindow(QPainter& painter, const Window& w, const QRect& area);

// Whether a shown picture box of the window reaches into `area` (its own
// pixels): only then is more than its image painted there.
bool ChildShowsIn(const Window& w, const QRect& area);

// A designed control's place (twips in the client area) in pixels.
QRect ControlRect(const Geometry& place);

}  // namespace platform::qt
