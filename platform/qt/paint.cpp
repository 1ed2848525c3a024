#include "platform/qt/paint.h"

#include <QImage>
#include <QPalette>
#include <QRegion>
#include <algorithm>
#include <cstdlib>

#include "platform/numeric.h"
#include "platform/qt/convert.h"
#include "platform/system.h"

namespace platform::qt {

namespace {

QRect SizeRect(const Window& w) {
  Rect r = w.PixelRect();
  return QRect(0, 0, r.right - r.left, r.bottom - r.top);
}

// What of a window shows, in its own pixels: its rectangle, cut to its outline.
QRegion ShapeOf(const Window& w) {
  QRegion shape(SizeRect(w));
  if (w.outline != 0) {
    const Region* outline = detail::RegionFromHandle(w.outline);
    shape &= outline ? ToQRegion(*outline) : QRegion();
  }
  return shape;
}

// Only `area` of it, and of that only the part the image keeps pixel by
// pixel is copied: the rest is one colour (raster.h).
void DrawImage(QPainter& painter, const Window& w, const QRect& area) {
  const Raster& image = w.image;
  const QRect part = area & QRect(0, 0, image.Width(), image.Height());
  if (part.isEmpty()) return;
  const Rect kept = image.Stored();
  const QRect stored = kept.right > kept.left ? ToQRect(kept) & part : QRect();
  for (const QRect& plain : QRegion(part).subtracted(stored))
    painter.fillRect(plain, QColor::fromRgb(image.Background()));
  if (stored.isEmpty()) return;
  const int width = kept.right - kept.left;
  const QImage pixels(reinterpret_cast<const uchar*>(image.StoredData()), width, kept.bottom - kept.top,
                      width * 4, QImage::Format_RGB32);
  painter.drawImage(stored.topLeft(), pixels, stored.translated(-kept.left, -kept.top));
}

void DrawLineControl(QPainter& painter, const LineControl& line, const QColor& window_text) {
  float tpx = TwipsPerPixelX(), tpy = TwipsPerPixelY();
  QPoint from(IntDiv(line.X1(), tpx), IntDiv(line.Y1(), tpy));
  QPoint to(IntDiv(line.X2(), tpx), IntDiv(line.Y2(), tpy));
  QColor colour = line.Color() < 0 ? window_text
                                   : QColor::fromRgb(ToPixel(static_cast<COLORREF>(line.Color())));
  painter.setPen(QPen(colour, 1));
  // A wider pen adds parallel lines below (or right of) the first.
  bool flat = std::abs(to.x() - from.x()) >= std::abs(to.y() - from.y());
  for (int k = 0; k < std::max(line.WidthPixels(), 1); ++k) {
    QPoint step = flat ? QPoint(0, k) : QPoint(k, 0);
    painter.drawLine(from + step, to + step);
  }
}

// A dialog's lines and pictures, back to front; its labels and buttons are
// widgets of their own.
void DrawDesignedControls(QPainter& painter, const Window& w, const QColor& window_text) {
  for (const Control* c : w.form->DesignedControls()) {
    if (auto* line = dynamic_cast<const LineControl*>(c)) {
      DrawLineControl(painter, *line, window_text);
    } else if (auto* image = dynamic_cast<const Image*>(c); image && image->GetPicture()) {
      QRect place = ControlRect(image->Place());
      painter.save();
      painter.setClipRect(place, Qt::IntersectClip);
      painter.drawImage(place.topLeft(), ToQImage(image->GetPicture()->Image()));
      painter.restore();
    }
  }
}

// The shown picture boxes of `container`, each cut to its outline and to
// `shape`, what shows of the container (its own pixels).
void DrawChildren(QPainter& painter, const Window& container, const QRegion& shape) {
  for (const Window* child : container.children) {
    if (!child->visible) continue;
    QRect place = ToQRect(child->PixelRect());
    QRegion clip = shape.intersected(place);
    if (clip.isEmpty()) continue;
    clip &= ShapeOf(*child).translated(place.topLeft());
    if (clip.isEmpty()) continue;
    painter.save();
    painter.setClipRegion(clip, Qt::IntersectClip);
    painter.translate(place.topLeft());
    DrawImage(painter, *child, clip.boundingRect().translated(-place.topLeft()));
    DrawChildren(painter, *child, clip.translated(-place.topLeft()));
    painter.restore();
  }
}

}  // namespace

void PaintWindow(QPainter& painter, const Window& w, const QRect& area) {
  DrawImage(painter, w, area);
  if (w.kind == Window::Kind::Dialog)
    DrawDesignedControls(painter, w, QPalette().color(QPalette::WindowText));
  // The shape of a window with many rectangles is only built when a picture
  // box may show over it.
  if (ChildShowsIn(w, SizeRect(w))) DrawChildren(painter, w, ShapeOf(w));
}

bool ChildShowsIn(const Window& w, const QRect& area) {
  for (const Window* child : w.children)
    if (child->visible && area.intersects(ToQRect(child->PixelRect()))) return true;
  return false;
}

QRect ControlRect(const Geometry& place) {
  float tpx = TwipsPerPixelX(), tpy = TwipsPerPixelY();
  return QRect(IntDiv(place.left, tpx), IntDiv(place.top, tpy), IntDiv(place.width, tpx),
               IntDiv(place.height, tpy));
}

}  // namespace platform::qt
