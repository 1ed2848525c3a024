// The few X11 requests the backend makes itself, on the connection Qt opened.
// Everything else goes through Qt. Internal to platform/qt/.
#pragma once

class QWidget;

namespace platform::qt {

// Sends what Qt has buffered to the X server now. Qt 6.4 was seen to leave a
// shape set from a timer in its buffer until some later request pushed it
// out. Does nothing off X11.
void FlushX();

// Keeps a managed window (the dialog) out of the task bar and the pager.
// Call it each time before the window is shown.
void SkipTaskbarAndPager(QWidget& window);

}  // namespace platform::qt
