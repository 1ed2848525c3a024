#include "platform/x11/upload.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "platform/qt/convert.h"
#include "platform/qt/paint.h"
#include "platform/x11/pixels.h"

namespace platform::x11 {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
// The rows of a box are composed into at most this many words (256 KiB) at
// a time, and sent as they fill them.
constexpr size_t kRowsWords = size_t{64} * 1024;

// Pixels x0 to x1 (inside the image) of row y, each `ratio` times, to
// `out`: as they are (a window without alpha ignores the top byte), or
// made opaque.
template <bool kMakeOpaque>
void ReadSpan(const Raster& image, int y, int x0, int x1, int ratio, uint32_t* out) {
  const Rect stored = image.Stored();
  const bool row_stored = y >= stored.top && y < stored.bottom;
  const int in0 = row_stored ? std::clamp(stored.left, x0, x1) : x1;
  const int in1 = row_stored ? std::clamp(stored.right, in0, x1) : x1;
  const uint32_t alpha = kMakeOpaque ? kOpaque : 0;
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
  Bands(const std::vector<Rect>& rects, int first)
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
  const std::vector<Rect>& rects_;
  size_t first_;
};

}  // namespace

void PixelUpload::Reset(QSize size) {
  size_ = QSize(std::max(0, size.width()), std::max(0, size.height()));
  sent_.clear();
}

void PixelUpload::Forget(const QRect& box) {
  std::erase_if(sent_, [&box](const Sent& sent) { return sent.box.intersects(box); });
}

bool PixelUpload::Send(QWidget& window, int depth, bool alpha, const Window& w, QPoint origin, int ratio,
                       const QRegion& area) {
  const QRegion cut = area & QRect(0, 0, size_.width() / ratio, size_.height() / ratio);
  if (cut.isEmpty()) return false;
  // One image of the box, unless the parts lie far apart.
  const QRect box = cut.boundingRect();
  int64_t covered = 0;
  for (const QRect& r : cut) covered += int64_t{r.width()} * r.height();
  if (2 * covered >= int64_t{box.width()} * box.height()) {
    SendBox(window, depth, alpha, w, origin, ratio, box);
  } else {
    for (const QRect& r : cut) SendBox(window, depth, alpha, w, origin, ratio, r);
  }
  return true;
}

void PixelUpload::SendBox(QWidget& window, int depth, bool alpha, const Window& w, QPoint origin, int ratio,
                          const QRect& box) {
  const QRect in_form = box.translated(origin);
  const Rect image = w.image.Whole();
  const Rect form_box = CutRect({in_form.left(), in_form.top(), in_form.left() + in_form.width(),
                                 in_form.top() + in_form.height()},
                                image);
  const Region* outline = w.outline != 0 ? detail::RegionFromHandle(w.outline) : nullptr;
  const std::vector<Rect> whole{image}, none;
  const std::vector<Rect>& rects = w.outline == 0 ? whole : outline ? outline->Rects() : none;

  const int width = box.width() * ratio;
  const int rows = box.height() * ratio;
  // Whole logical rows at a time.
  const int chunk = std::max(ratio, static_cast<int>(kRowsWords / static_cast<size_t>(width)) / ratio * ratio);
  rows_.resize(static_cast<size_t>(std::min(rows, chunk)) * static_cast<size_t>(width));
  const bool children = qt::ChildShowsIn(w, in_form);
  // Pixels outside the image, or outside the outline where they are
  // transparent, are 0.
  const bool zeros = children || alpha || !Encloses(image, {in_form.left(), in_form.top(),
                                                            in_form.left() + in_form.width(),
                                                            in_form.top() + in_form.height()});
  QRegion shows;
  if (children) {
    // Picture boxes over the image: Qt draws the box, as for a dialog.
    std::vector<Rect> parts;
    for (const Rect& r : rects) {
      if (r.top >= form_box.bottom) break;
      Rect part = CutRect(r, form_box);
      if (!IsEmptyRect(part)) parts.push_back(part);
    }
    shows = qt::ToQRegion(parts);
  }
  Bands bands(rects, in_form.top());
  uint16_t sequence = 0;
  for (int top = 0; top < rows; top += chunk) {
    const int height = std::min(chunk, rows - top);
    uint32_t* first = rows_.data();
    if (zeros) std::fill_n(first, static_cast<size_t>(height) * static_cast<size_t>(width), 0u);
    if (children) {
      QImage target(reinterpret_cast<uchar*>(first), width, height, width * 4, QImage::Format_ARGB32_Premultiplied);
      target.setDevicePixelRatio(ratio);
      QPainter painter(&target);
      const QRect part(in_form.left(), in_form.top() + top / ratio, in_form.width(), height / ratio);
      painter.translate(-QPointF(part.topLeft()));
      painter.setClipRegion(shows);
      qt::PaintWindow(painter, w, part);
    } else {
      for (int y = top; y < top + height; y += ratio) {
        const int form_y = in_form.top() + y / ratio;
        if (form_y < form_box.top || form_y >= form_box.bottom) continue;
        uint32_t* row = first + static_cast<size_t>(y - top) * static_cast<size_t>(width);
        if (!alpha) {
          // The bounding shape shows only what lies inside the outline.
          ReadSpan<false>(w.image, form_y, form_box.left, form_box.right, ratio,
                          row + (form_box.left - in_form.left()) * ratio);
        } else {
          const auto [begin, end] = bands.At(form_y);
          for (const Rect* r = begin; r != end; ++r) {
            const int l = std::max(r->left, form_box.left), h = std::min(r->right, form_box.right);
            if (l < h) ReadSpan<true>(w.image, form_y, l, h, ratio, row + (l - in_form.left()) * ratio);
          }
        }
        for (int k = 1; k < ratio; ++k) std::copy_n(row, width, row + k * width);
      }
    }
    sequence = PutPixels(window, depth, QRect(box.left() * ratio, box.top() * ratio + top, width, height), first,
                         width);
  }
  if (sent_.size() == kSentKept) sent_.erase(sent_.begin());
  sent_.push_back({QRect(box.topLeft() * ratio, box.size() * ratio), sequence});
}

bool PixelUpload::SentSince(const QRect& box, uint16_t sequence) const {
  for (const Sent& sent : sent_)
    if (static_cast<int16_t>(sent.sequence - sequence) > 0 && sent.box.contains(box)) return true;
  return false;
}

}  // namespace platform::x11
