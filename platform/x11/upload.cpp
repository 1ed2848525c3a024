#include "platform/x11/upload.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/qt/convert.h"
#include "platform/qt/paint.h"
#include "platform/x11/pixels.h"

namespace platform::x11 {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Pixels x0 to x1 (inside the image) of row y, each `ratio` times, to `out`.
void ReadSpan(const Raster& image, int y, int x0, int x1, int ratio, uint32_t* out) {
  const Rect stored = image.Stored();
  const bool row_stored = y >= stored.top && y < stored.bottom;
  const int in0 = row_stored ? std::clamp(stored.left, x0, x1) : x1;
  const int in1 = row_stored ? std::clamp(stored.right, in0, x1) : x1;
  const uint32_t background = image.Background() | kOpaque;
  const uint32_t* pixels = image.StoredData() + static_cast<size_t>(y - stored.top) * (stored.right - stored.left);
  if (ratio == 1) {
    out = std::fill_n(out, in0 - x0, background);
    for (int x = in0; x < in1; ++x) *out++ = pixels[x - stored.left] | kOpaque;
    std::fill_n(out, x1 - in1, background);
    return;
  }
  for (int x = x0; x < x1; ++x)
    out = std::fill_n(out, ratio, x >= in0 && x < in1 ? pixels[x - stored.left] | kOpaque : background);
}

// The rectangles of a banded outline row by row, top to bottom: those of
// the band that holds the row.
class Bands {
 public:
  explicit Bands(const std::vector<Rect>& rects) : rects_(rects) {}
  // The band of row y; rows must come in increasing order.
  std::pair<const Rect*, const Rect*> At(int y) {
    while (first_ < rects_.size() && rects_[first_].bottom <= y) ++first_;
    size_t end = first_;
    while (end < rects_.size() && rects_[end].top == rects_[first_].top && rects_[end].top <= y) ++end;
    return {rects_.data() + first_, rects_.data() + end};
  }

 private:
  const std::vector<Rect>& rects_;
  size_t first_ = 0;
};

}  // namespace

void PixelUpload::Reset(QSize size) {
  size_ = QSize(std::max(0, size.width()), std::max(0, size.height()));
  sent_.clear();
  inked_.assign(static_cast<size_t>(size_.height()), {0, size_.width()});
}

void PixelUpload::Forget(const QRect& box) {
  std::erase_if(sent_, [&box](const Sent& sent) { return sent.box.intersects(box); });
  const QRect cut = box & QRect(QPoint(0, 0), size_);
  for (int y = cut.top(); y <= cut.bottom(); ++y) {
    Span& inked = inked_[static_cast<size_t>(y)];
    inked = Union(inked, {cut.left(), cut.left() + cut.width()});
  }
}

PixelUpload::Span PixelUpload::Union(Span a, Span b) {
  if (a.first >= a.second) return b;
  if (b.first >= b.second) return a;
  return {std::min(a.first, b.first), std::max(a.second, b.second)};
}

bool PixelUpload::Refresh(QWidget& window, int depth, const Window& w, QPoint origin, int ratio,
                          const QRect& area) {
  const QRect logical = area & QRect(0, 0, size_.width() / ratio, size_.height() / ratio);
  if (logical.isEmpty()) return false;
  const QRect device(logical.topLeft() * ratio, logical.size() * ratio);
  const int x0 = device.left(), x1 = device.left() + device.width();
  const int y0 = device.top(), y1 = device.top() + device.height();
  const QRect in_form = logical.translated(origin);
  const Rect image{0, 0, w.image.Width(), w.image.Height()};
  const Rect cut = CutRect({in_form.left(), in_form.top(), in_form.left() + in_form.width(),
                            in_form.top() + in_form.height()},
                           image);
  const Region* outline = w.outline != 0 ? detail::RegionFromHandle(w.outline) : nullptr;
  const std::vector<Rect> whole{image}, none;
  const std::vector<Rect>& rects = w.outline == 0 ? whole : outline ? outline->Rects() : none;

  // Row by row, the columns to send: those that the outline shows now and
  // those that may not be transparent yet. Their box is sent.
  spans_.assign(static_cast<size_t>(device.height()), {x1, x0});
  Span columns{x1, x0};
  int top = y1, bottom = y0;
  {
    Bands bands(rects);
    for (int y = y0; y < y1; ++y) {
      const int form_y = y / ratio + origin.y();
      Span now{x1, x0};
      if (form_y >= cut.top && form_y < cut.bottom) {
        const auto [first, end] = bands.At(form_y);
        for (const Rect* r = first; r != end; ++r) {
          const int l = std::max(r->left, cut.left), h = std::min(r->right, cut.right);
          if (l < h) now = Union(now, {(l - origin.x()) * ratio, (h - origin.x()) * ratio});
        }
      }
      Span& inked = inked_[static_cast<size_t>(y)];
      const Span send = Union(now, {std::max(inked.first, x0), std::min(inked.second, x1)});
      // What lies outside the area stays as it was.
      inked = Union(Union(now, {inked.first, std::min(inked.second, x0)}), {std::max(inked.first, x1), inked.second});
      if (send.first >= send.second) continue;
      spans_[static_cast<size_t>(y - y0)] = now;
      columns = Union(columns, send);
      top = std::min(top, y);
      bottom = y + 1;
    }
  }
  if (top >= bottom) return false;
  // In whole logical pixels (an exposure need not be).
  auto down = [ratio](int v) { return v / ratio * ratio; };
  auto up = [ratio](int v) { return (v + ratio - 1) / ratio * ratio; };
  const QRect box(QPoint(down(columns.first), down(top)), QPoint(up(columns.second) - 1, up(bottom) - 1));

  // The box composed: the image where the outline shows, else transparent.
  const int width = box.width();
  fresh_.assign(static_cast<size_t>(width) * box.height(), 0u);
  const QRect box_in_form(box.left() / ratio + origin.x(), box.top() / ratio + origin.y(),
                          (box.width() + ratio - 1) / ratio, (box.height() + ratio - 1) / ratio);
  if (qt::ChildShowsIn(w, box_in_form)) {
    // Picture boxes over the image: Qt draws the box, as for a dialog.
    std::vector<Rect> shows;
    for (const Rect& r : rects) {
      if (r.top >= cut.bottom) break;
      Rect part = CutRect(r, cut);
      if (!IsEmptyRect(part)) shows.push_back(part);
    }
    QImage target(reinterpret_cast<uchar*>(fresh_.data()), width, box.height(), width * 4,
                  QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    QPainter painter(&target);
    painter.translate(-(QPointF(box.topLeft()) / ratio + origin));
    painter.setClipRegion(qt::ToQRegion(shows));
    qt::PaintWindow(painter, w, box_in_form);
  } else {
    Bands bands(rects);
    for (int y = box.top(); y < box.top() + box.height(); y += ratio) {
      const Span& shows = spans_[static_cast<size_t>(y - y0)];
      if (shows.first >= shows.second) continue;
      const int form_y = y / ratio + origin.y();
      uint32_t* row = fresh_.data() + static_cast<size_t>(y - box.top()) * width;
      const auto [first, end] = bands.At(form_y);
      for (const Rect* r = first; r != end; ++r) {
        const int l = std::max({r->left, cut.left, box_in_form.left()});
        const int h = std::min({r->right, cut.right, box_in_form.left() + box_in_form.width()});
        if (l < h) ReadSpan(w.image, form_y, l, h, ratio, row + (l - origin.x()) * ratio - box.left());
      }
      for (int k = 1; k < ratio; ++k) std::copy_n(row, width, row + k * width);
    }
  }
  const uint16_t sequence = PutPixels(window, depth, box, fresh_.data(), width);
  if (sent_.size() == kSentKept) sent_.erase(sent_.begin());
  sent_.push_back({box, sequence});
  return true;
}

bool PixelUpload::SentSince(const QRect& box, uint16_t sequence) const {
  for (const Sent& sent : sent_)
    if (static_cast<int16_t>(sent.sequence - sequence) > 0 && sent.box.contains(box)) return true;
  return false;
}

}  // namespace platform::x11
