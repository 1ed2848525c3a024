// The few X11 requests the backend makes itself, on the connection Qt opened.
// Everything else goes through Qt. Internal to platform/qt/.
#pragma once

#include <optional>
#include <vector>

#include "platform/regions.h"

class QWidget;

namespace platform::qt {

// Sends what Qt has buffered to the X server now. Qt 6.4 was seen to leave a
// shape set from a timer in its buffer until some later request pushed it
// out. Does nothing off X11.
void FlushX();

// Keeps a managed window (the dialog) out of the task bar and the pager.
// Call it each time before the window is shown.
void SkipTaskbarAndPager(QWidget& window);

// The window's bounding shape, what of it shows and takes the pointer:
// nullopt for the whole rectangle, else the rectangles given (logical pixels
// of the window, in canonical banded order; none: nothing shows). Sent as it
// is, banded, so that the server need not sort it; Qt's own mask would sort
// it, and cut every later flush of the window into as many pieces as it has
// rectangles.
void SetShape(QWidget& window, const std::optional<std::vector<Rect>>& rects);

}  // namespace platform::qt
