// Positions, rectangles, regions and images between the platform's types
// and Qt's, for both backends on Qt.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <cmath>
#include <vector>

#include "platform/raster.h"
#include "platform/region_engine.h"

namespace platform::qt {

// A position at a fractional scale factor, or between a surface's pixels,
// falls on the pixel it is in.
inline QPoint PixelAt(const QPointF& p) {
  return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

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

// The raster as it is, without a copy; it must outlive the image.
inline QImage ToQImage(const Raster& raster) {
  return QImage(reinterpret_cast<const uchar*>(raster.Data()), raster.Width(), raster.Height(),
                raster.Width() * 4, QImage::Format_RGB32);
}

}  // namespace platform::qt
