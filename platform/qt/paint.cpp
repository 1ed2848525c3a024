#include "platform/qt/paint.h"

#include <QImage>
#include <QPalette>
#include <QRegion>
#include <algorithm>
#include <cstdlib>
#include <span>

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

namespace {

// Pixels x0 to x1 (inside the image) of row y, each `ratio` times, to
// `out`: as they are (a window without alpha ignores the top byte), or
// made opaque.
template <bool kMakeOpaque>
void ReadSpan(const Raster& image, int y, int x0, int x1, int ratio, uint32_t* out) {
  const Rect stored = image.Stored();
  const bool row_stored = y >= stored.top && y < stored.bottom;
  const int in0 = row_stored ? std::clamp(stored.left, x0, x1) : x1;
  const int in1 = row_stored ? std::clamp(stored.right, in0, x1) : x1;
  const uint32_t alpha = kMakeOpaque ? 0xFF000000u : 0;
  const uint32_t background = image.Background() | alpha;
  const uint32_t* pixels = image.StoredData() + static_cast<size_t>(y - stored.top) * (stored.right - stored.left);
  if (ratio == 1) {
    out = std::fill_n(out, in0 - x0, background);
    if constexpr (kMakeOpaque) {
      for (int x = in0; x < in1; ++x) *out++ = pixels[x - stored.left] | alpha;
    } else {
      out = std::copy_n(pixels + (in0 - stored.left), in1 - in0, out);
    }
    std::fill_n(out, x1 - in1, background);
    return;
  }
  for (int x = x0; x < x1; ++x)
    out = std::fill_n(out, ratio, x >= in0 && x < in1 ? pixels[x - stored.left] | alpha : background);
}

// The rectangles of a banded outline row by row, top to bottom: those of
// the band that holds the row.
class Bands {
 public:
  // From row `first` on; rows must come in increasing order.
  Bands(std::span<const Rect> rects, int first)
      : rects_(rects),
        first_(static_cast<size_t>(
            std::partition_point(rects.begin(), rects.end(), [first](const Rect& r) { return r.bottom <= first; }) -
            rects.begin())) {}
  std::pair<const Rect*, const Rect*> At(int y) {
    while (first_ < rects_.size() && rects_[first_].bottom <= y) ++first_;
    size_t end = first_;
    while (end < rects_.size() && rects_[end].top == rects_[first_].top && rects_[end].top <= y) ++end;
    return {rects_.data() + first_, rects_.data() + end};
  }

 private:
  std::span<const Rect> rects_;
  size_t first_;
};

}  // namespace

void ComposeWindow(const Window& w, const Rect& box, int ratio, bool alpha, uint32_t* out, size_t stride) {
  const int width = (box.right - box.left) * ratio;
  const int rows = box.bottom - box.top;
  if (width <= 0 || rows <= 0) return;
  const Region* outline = w.outline != 0 ? detail::RegionFromHandle(w.outline) : nullptr;
  const Rect whole = w.image.Whole();
  const std::span<const Rect> rects = w.outline == 0 ? std::span<const Rect>(&whole, 1)
                                      : outline       ? outline->Bands()
                                                      : std::span<const Rect>();
  const QRect area = ToQRect(box);
  if (ChildShowsIn(w, area)) {
    // Picture boxes over the image: Qt draws the box, as for a dialog.
    for (int y = 0; y < rows * ratio; ++y) std::fill_n(out + static_cast<size_t>(y) * stride, width, 0u);
    std::vector<Rect> shows;
    for (const Rect& r : rects) {
      if (r.top >= box.bottom) break;
      Rect part = CutRect(r, box);
      if (!IsEmptyRect(part)) shows.push_back(part);
    }
    QImage target(reinterpret_cast<uchar*>(out), width, rows * ratio, static_cast<qsizetype>(stride * 4),
                  QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    QPainter painter(&target);
    painter.translate(-QPointF(area.topLeft()));
    painter.setClipRegion(ToQRegion(shows));
    PaintWindow(painter, w, area);
    return;
  }
  Bands bands(rects, box.top);
  for (int y = box.top; y < box.bottom; ++y) {
    uint32_t* row = out + static_cast<size_t>(y - box.top) * ratio * stride;
    if (!alpha) {
      // The window's shape shows only what lies inside the outline.
      ReadSpan<false>(w.image, y, box.left, box.right, ratio, row);
    } else {
      std::fill_n(row, width, 0u);
      const auto [begin, end] = bands.At(y);
      for (const Rect* r = begin; r != end; ++r) {
        const int l = std::max(r->left, box.left), h = std::min(r->right, box.right);
        if (l < h) ReadSpan<true>(w.image, y, l, h, ratio, row + (l - box.left) * ratio);
      }
    }
    for (int k = 1; k < ratio; ++k) std::copy_n(row, width, row + k * stride);
  }
}

QRect ControlRect(const Geometry& place) {
  float tpx = TwipsPerPixelX(), tpy = TwipsPerPixelY();
  return QRect(IntDiv(place.left, tpx), IntDiv(place.top, tpy), IntDiv(place.width, tpx),
               IntDiv(place.height, tpy));
}

}  // namespace platform::qt
