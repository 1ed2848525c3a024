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

// Holds off every other client of the X server until UngrabServer, so that
// what is sent between is seen as one change.
void GrabServer();
void UngrabServer();

// What the X server says of the pointer now, or nullopt off X11.
struct PointerState {
  bool left_held;       // the left button is down
  bool over_x_window;   // it is over one of the server's windows, not over the bare root
};
std::optional<PointerState> QueryPointer();

// XWayland: the X server of a Wayland desktop, which hears of the pointer
// only while it is over one of its own windows.
bool IsXWayland();

// Keeps a managed window (the dialog) out of the task bar and the pager.
// Call it each time before the window is shown.
void SkipTaskbarAndPager(QWidget& window);

// Which of a window's shapes: the bounding shape, what of it shows and takes
// the pointer (the server draws into the window only inside it), or the
// input shape, what takes the pointer only (for a window that shows through
// its transparency where a compositor draws it).
enum class ShapeKind { Bounding, Input };

// One of the window's shapes: nullopt for the whole rectangle, else the
// rectangles given (logical pixels of the window, in canonical banded order;
// none: nothing). Sent as it is, banded, so that the server need not sort
// it; Qt's own mask would sort it, and cut every later flush of the window
// into as many pieces as it has rectangles.
void SetShape(QWidget& window, ShapeKind kind, const std::optional<std::vector<Rect>>& rects);

}  // namespace platform::qt
