// The few X11 requests the backend makes itself, on the connection Qt opened.
// Everything else goes through Qt. Internal to platform/qt/.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QRect>
#include <cstdint>
#include <functional>
#include <map>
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
// it, and cut every later repaint into as many pieces as it has rectangles.
void SetShape(QWidget& window, const std::optional<std::vector<Rect>>& rects);

// Takes the Expose events of some windows from Qt and reports each burst of
// them as one box (logical pixels of the window) once the burst is complete.
// A reshaped window is exposed in as many pieces as its outline has
// rectangles; Qt would flush each piece on its own.
class ExposeCollector final : public QAbstractNativeEventFilter {
 public:
  // `find` gives the widget that shows an X window whose exposures are
  // collected (nullptr for any other window); `exposed` gets the boxes.
  ExposeCollector(std::function<QWidget*(uint32_t window)> find,
                  std::function<void(QWidget&, QRect)> exposed)
      : find_(std::move(find)), exposed_(std::move(exposed)) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  std::function<QWidget*(uint32_t)> find_;
  std::function<void(QWidget&, QRect)> exposed_;
  std::map<uint32_t, QRect> pending_;  // by window: the box of the burst so far
};

}  // namespace platform::qt
