// A window's shapes, through the SHAPE extension: what of the window shows
// and takes the pointer.
#pragma once

#include <optional>
#include <vector>

#include "platform/regions.h"

class QWidget;

namespace platform::x11 {

// Which of a window's shapes: the bounding shape, what of it shows and takes
// the pointer (the server draws into the window only inside it), or the
// input shape, what takes the pointer only (for a window that shows through
// its transparency where a compositor draws it).
enum class ShapeKind { Bounding, Input };

// One of the window's shapes: nullopt for the whole rectangle, else the
// rectangles given (logical pixels of the window, in canonical banded order;
// none: nothing). Sent as it is, banded, so that the server need not sort
// it; Qt's own mask would sort it, and cut every later flush of the window
// into as many pieces as it has rectangles. Buffered: FlushX sends it.
void SetShape(QWidget& window, ShapeKind kind, const std::optional<std::vector<Rect>>& rects);

}  // namespace platform::x11
