// Rectangles and regions between the platform's types and Qt's. Internal to
// platform/qt/.
#pragma once

#include <QRect>
#include <QRegion>
#include <vector>

#include "platform/region_engine.h"

namespace platform::qt {

inline QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

inline QRegion ToQRegion(const std::vector<Rect>& canonical) {
  std::vector<QRect> rects;
  rects.reserve(canonical.size());
  for (const Rect& r : canonical) rects.push_back(ToQRect(r));
  QRegion region;
  // Canonical banded rectangles are the form Qt keeps itself, so they go in
  // as they are, without a union per rectangle.
  if (!rects.empty()) region.setRects(rects.data(), static_cast<int>(rects.size()));
  return region;
}

inline QRegion ToQRegion(const Region& region) { return ToQRegion(region.Rects()); }

}  // namespace platform::qt
