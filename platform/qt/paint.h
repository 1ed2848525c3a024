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

// Writes `box` (the window's own pixels, inside its image) of a top-level
// window as it shows, as 32-bit words 0xAARRGGBB premultiplied, `ratio`
// device pixels for each of its own (a square block): to `out`, the box's
// top-left device pixel, with rows `stride` words apart. With `alpha`, the
// image where the outline shows, opaque, and 0 (transparent) elsewhere;
// without, for a window whose own shape hides what lies outside the
// outline, the image as it is. Straight from the image; where a picture box
// shows in the box, through PaintWindow.
void ComposeWindow(const Window& w, const Rect& box, int ratio, bool alpha, uint32_t* out, size_t stride);

// A designed control's place (twips in the client area) in pixels.
QRect ControlRect(const Geometry& place);

}  // namespace platform::qt
